/*
 * Plays the student on the real windows: key presses and clicks go in through QTest, and the
 * results are read back from the global form and data module pointers. A Station first installs
 * its message box answerer, so boxes are answered in code: the end-of-exam question is counted and
 * put to endAnswer, and other texts collect in errors. The windows and data module must be created
 * before the typing and clicking methods are used, because those follow the global pointers
 * unchecked. shutDown() clears the pointers, and running() and several state queries test them.
 */
#include "StationDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTest>

#include "uDMPrincipal.h"
#include "uExamen.h"
#include "uFIdent.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

namespace stationdriver {

namespace {
const QString kEndQuestion = QStringLiteral("Ha terminado de contestar su examen. Desea Revisar sus respuestas?");
}

void quietOffscreenPlatform()
{
    // The static local makes the first call install the handler and later calls do nothing. The
    // lambda can use it without a capture and passes other messages on to the handler that was
    // there before.
    static const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (type == QtWarningMsg && text == QLatin1String("This plugin does not support raise()")) return;
            if (previous) previous(type, context, text);
        });
}

void writeSettings(const QString& configDir, const QString& connection, const QString& user,
                   const QString& password)
{
    // The result is not looked at here: a folder that could not be made shows up as the failing
    // open below.
    QDir(configDir).mkpath(QStringLiteral("velnure"));
    QFile ini(configDir + QStringLiteral("/velnure/station.ini"));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw rtl::Exception(QStringLiteral("cannot write ") + ini.fileName());
    // Comes before the write, since the text written next holds the password.
    ini.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // One arg() call with three values fills the places in a single pass, so a "%2" inside the
    // connection string stays as it is.
    ini.write(QStringLiteral("[Database]\nConnection=%1\nUser=%2\nPassword=%3\n").arg(connection, user, password).toUtf8());
    ini.close();
    qputenv("XDG_CONFIG_HOME", configDir.toLocal8Bit());
}

Station::Station()
{
    vcl::setMessageBoxAnswerer([this](const vcl::BoxInfo& box) {
        // The question is recognised by its exact text; with any other wording it would count as
        // an error. Without an endAnswer the reply is No.
        if (box.text == kEndQuestion) {
            ++endQuestions;
            return endAnswer ? endAnswer() : int(vcl::IDNO);
        }
        errors << box.text;
        return box.flags & vcl::MB_YESNO ? int(vcl::IDNO) : int(vcl::IDOK);
    });
}

Station::~Station()
{
    // The forms go while the answerer is still in place, so a box raised during their destruction
    // is still answered and recorded. The answerer holds `this` and must be removed before the
    // object ends.
    shutDown();
    vcl::setMessageBoxAnswerer(nullptr);
}

void Station::createIdentification()
{
    Application->Initialize();
    Application->CreateForm(fInicio);
}

void Station::createDataModule() { Application->CreateForm(DMPrincipal); }

void Station::createExam()
{
    Application->CreateForm(fExamen);
    fInicio->Show();
    // Lets pending show events be handled before the first key is typed.
    QCoreApplication::processEvents();
}

void Station::shutDown()
{
    if (Application) Application->DestroyComponents();
    // The objects are gone, so the pointers are cleared. That also lets the destructor call this
    // again after an explicit shutDown().
    fExamen = nullptr;
    DMPrincipal = nullptr;
    fInicio = nullptr;
}

bool Station::running() const { return fInicio && DMPrincipal && fExamen; }

void Station::typeNumber(const QString& digits)
{
    fInicio->eNFicha->setFocus();
    fInicio->eNFicha->setText(QString());
    QTest::keyClicks(fInicio->eNFicha, digits);
}

void Station::typeKey(QChar key) { QTest::keyClicks(fInicio->eNFicha, QString(key)); }

// isVisible() also needs every parent to be visible, so this turns false once the identification
// window is hidden.
bool Station::studentShown() const { return fInicio && fInicio->pControl->isVisible(); }

void Station::clickStart() { QTest::mouseClick(fInicio->bComenzar, Qt::LeftButton); }

bool Station::examShown() const { return fExamen && fExamen->isVisible(); }

void Station::answer(QChar letter) { QTest::keyClicks(fExamen->eResp, QString(letter)); }

int Station::currentQuestion() const { return DMPrincipal ? DMPrincipal->tRespNOPREG->AsInteger() : -1; }

bool Station::atSheetEnd() const { return DMPrincipal && DMPrincipal->tResp->Eof(); }

bool Station::atLastRow() const
{
    // The index counts from 0: with 10 rows the last one is 9.
    return DMPrincipal && DMPrincipal->tResp->CurrentIndex() == DMPrincipal->tResp->RecordCount() - 1;
}

void Station::reviewFromFirst()
{
    // The navigator's buttons in their order: first, prior, next, last, post.
    const auto buttons = fExamen->DBNavigator->findChildren<QAbstractButton*>();
    if (buttons.isEmpty()) throw rtl::Exception(QStringLiteral("the navigator has no buttons"));
    QTest::mouseClick(buttons.first(), Qt::LeftButton);
    fExamen->eResp->setFocus();
}

// Changes nothing, so it can be called in the middle of a failure. A question shown as -1 means
// that the question query is empty.
QString Station::sheetState() const
{
    if (!running()) return QStringLiteral("not running");
    auto* dm = DMPrincipal;
    const auto buttons = fExamen->DBNavigator->findChildren<QAbstractButton*>();
    return QStringLiteral("row %1 of %2 (question %3, answer '%4', state %5, bof %6, eof %7), question shown %8, "
                          "box '%9', first button %10, exam window %11")
        .arg(dm->tResp->CurrentIndex())
        .arg(dm->tResp->RecordCount())
        .arg(dm->tRespNOPREG->AsInteger())
        .arg(dm->tRespRESPUESTA->AsString())
        .arg(int(dm->tResp->State()))
        .arg(dm->tResp->Bof())
        .arg(dm->tResp->Eof())
        .arg(dm->qPreg->IsEmpty() ? -1 : dm->qPreg->FieldByName(QStringLiteral("NoPreg"))->AsInteger())
        .arg(fExamen->eResp->Text())
        .arg(buttons.isEmpty() ? QStringLiteral("none") : buttons.first()->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"))
        .arg(fExamen->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"))
        + QStringLiteral(", selected %1, cursor %2").arg(fExamen->eResp->hasSelectedText()).arg(fExamen->eResp->cursorPosition());
}

void Station::openSearch()
{
    // The same button opens and closes the panel, so a click without this check could close an
    // open one. closeSearch() tests the opposite case.
    if (!fInicio->pBuscar->isVisible()) QTest::mouseClick(fInicio->bBuscar, Qt::LeftButton);
}

void Station::setSurname(const QString& text)
{
    fInicio->eApPat->setFocus();
    fInicio->eApPat->setText(text);
}

void Station::typeSurnameKey(QChar key) { QTest::keyClicks(fInicio->eApPat, QString(key)); }

void Station::closeSearch()
{
    if (fInicio->pBuscar->isVisible()) QTest::mouseClick(fInicio->bBuscar, Qt::LeftButton);
}

void Station::clickExit() { QTest::mouseClick(fInicio->bSalir, Qt::LeftButton); }

}  // namespace stationdriver
