// The identification window as a student uses it: its size, the file-number field under the
// keyboard, the keys that reach the buttons, and its close.
#include "Windows.h"

using namespace windows;

namespace {

class Identification : public Window {
protected:
    void SetUp() override { startStation(QString::fromUtf8(kSchool)); }

    // '>' Right, '<' Left, '#' Backspace, '~' Delete; any other character is typed.
    void press(const QString& keys)
    {
        auto* field = fInicio->eNFicha;
        for (const QChar k : keys) {
            switch (k.unicode()) {
            case '>': QTest::keyClick(field, Qt::Key_Right); break;
            case '<': QTest::keyClick(field, Qt::Key_Left); break;
            case '#': QTest::keyClick(field, Qt::Key_Backspace); break;
            case '~': QTest::keyClick(field, Qt::Key_Delete); break;
            default: QTest::keyClicks(field, QString(k));
            }
        }
    }
};

}  // namespace

TEST_F(Identification, TheClientAreaIsTheExtentOfTheVisiblePanels)
{
    const QPoint corner(fInicio->Left(), fInicio->Top());
    EXPECT_EQ(corner, QPoint(74, 108));
    const struct {
        const char* what;
        std::function<void()> act;
        QSize client;
    } steps[] = {
        {"at start", [] {}, {297, 212}},
        {"a student", [&] { typeNumber(QStringLiteral("1")); }, {297, 265}},
        {"search open beside the student", [&] { QTest::mouseClick(fInicio->bBuscar, Qt::LeftButton); }, {599, 265}},
        {"search open, nobody", [&] { typeNumber(QStringLiteral("17")); }, {599, 265}},
        {"search closed, nobody", [&] { QTest::mouseClick(fInicio->bBuscar, Qt::LeftButton); }, {297, 212}},
        {"search closed, a student", [&] { typeNumber(QStringLiteral("12")); }, {297, 265}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(fInicio->size(), s.client);
        EXPECT_EQ(QPoint(fInicio->Left(), fInicio->Top()), corner);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Identification, TheFieldTakesDigitsInPlaceAndReadsBackFivePositions)
{
    const struct {
        const char* keys;
        const char* text;  // read back
        int number;        // iNFicha
        bool shown;
    } cases[] = {
        {"12", "12   ", 12, true},
        {">>12", "  12 ", 12, true},     // after two empty positions
        {"1>2", "1 2  ", -1, false},     // a gap
        {"12#", "1    ", 1, true},
        {"12<<~", " 2   ", 2, false},    // the other digit keeps its position
        {"a-1x.2 ", "12   ", 12, true},  // only digits are taken
        {"00000", "00000", 0, true},
        {"0", "0    ", 0, true},
        {"123456", "12345", 12345, false},
        {"1#", "     ", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        typeNumber(QString());
        QTest::keyClick(fInicio->eNFicha, Qt::Key_Home);
        press(QString::fromLatin1(c.keys));
        EXPECT_EQ(fInicio->eNFicha->Text(), QString::fromLatin1(c.text));
        EXPECT_EQ(fInicio->iNFicha, c.number);
        EXPECT_EQ(studentShown(), c.shown);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Identification, AnAssignmentRunsTheLookUpOnlyWhenAPositionChanges)
{
    typeNumber(QStringLiteral("1"));
    countLookUps();
    const struct {
        const char* text;
        const char* readBack;
        int lookUps;  // so far
        bool shown;
    } steps[] = {
        {"1", "1    ", 0, true},       // what the field already shows
        {"1    ", "1    ", 0, true},
        {"", "     ", 0, false},       // no number: nothing to look up
        {"1", "1    ", 1, true},
        {"123456", "12345", 2, false},  // the first five characters
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.text);
        fInicio->eNFicha->setText(QString::fromLatin1(s.text));
        EXPECT_EQ(fInicio->eNFicha->Text(), QString::fromLatin1(s.readBack));
        EXPECT_EQ(lookUps, s.lookUps);
        EXPECT_EQ(studentShown(), s.shown);
    }
}

TEST_F(Identification, TheLookUpShowsTheFirstRowAndANullAsAnEmptyLabel)
{
    const struct {
        const char* number;
        const char* names;  // Nombre/Apaterno/Amaterno
    } cases[] = {
        {"5", "/GUZMÁN/DÍAZ"},
        {"3", "ANA/GIL/"},
        {"9", "IVÁN//MORA"},
        {"6", "LEO/GALVÁN/RUIZ"},  // two names for one number: the first in the look-up's order
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        typeNumber(QString::fromLatin1(c.number));
        EXPECT_TRUE(studentShown());
        EXPECT_EQ(QStringList({fInicio->lNombre->Caption(), fInicio->lApPat->Caption(), fInicio->lApMat->Caption()})
                      .join(u'/'),
                  QString::fromUtf8(c.names));
        EXPECT_EQ(fInicio->size(), QSize(297, 265));
    }
    // A student without a given name starts like any other.
    typeNumber(QStringLiteral("5"));
    start();
    EXPECT_TRUE(fExamen->isVisible());
    EXPECT_EQ(DMPrincipal->tRespNFICHA->AsInteger(), 5);
}

TEST_F(Identification, TabRunsThroughTheFieldTheButtonsAndTheOpenSearch)
{
    fInicio->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fInicio));
    auto tabbing = [](QWidget* from, int presses) {
        from->setFocus();
        QList<QWidget*> order{QApplication::focusWidget()};
        for (int i = 0; i < presses; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget();
        }
        return order;
    };
    // A gap in the field is no error when the focus leaves it.
    typeNumber(QString());
    QTest::keyClicks(fInicio->eNFicha, QStringLiteral("1"));
    QTest::keyClick(fInicio->eNFicha, Qt::Key_Right);
    QTest::keyClicks(fInicio->eNFicha, QStringLiteral("2"));
    EXPECT_EQ(tabbing(fInicio->eNFicha, 3),
              QList<QWidget*>({fInicio->eNFicha, fInicio->bBuscar, fInicio->bSalir, fInicio->eNFicha}));
    EXPECT_TRUE(boxes.empty());

    typeNumber(QStringLiteral("1"));
    QTest::mouseClick(fInicio->bBuscar, Qt::LeftButton);
    EXPECT_EQ(tabbing(fInicio->eNFicha, 7),
              QList<QWidget*>({fInicio->eNFicha, fInicio->bBuscar, fInicio->bSalir, fInicio->bComenzar, fInicio->eApPat,
                               fInicio->eApMat, fInicio->eNom, fInicio->DBGrid1}));
}

TEST_F(Identification, AltCStartsOnlyWhileTheStartPanelShows)
{
    typeNumber(QStringLiteral("17"));  // nobody
    QTest::keyClick(fInicio->eNFicha, Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(fInicio->isVisible());
    EXPECT_FALSE(fExamen->isVisible());
    EXPECT_FALSE(DMPrincipal->tResp->Filtered());  // no sheet prepared

    typeNumber(QStringLiteral("12"));
    QTest::keyClick(fInicio->eNFicha, Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(fExamen->isVisible());
    EXPECT_EQ(DMPrincipal->tRespNFICHA->AsInteger(), 12);
}

// Every way of closing the window runs its close handler once, and the answer handler is
// detached before the first data set closes.
class Closing : public Identification, public ::testing::WithParamInterface<int> {};

TEST_P(Closing, RunsFormCloseOnceAndDetachesTheAnswerHandlerFirst)
{
    typeNumber(QStringLiteral("1"));
    QTest::mouseClick(fInicio->bBuscar, Qt::LeftButton);
    typeInto(fInicio->eApPat, QStringLiteral("G"));
    ASSERT_TRUE(DMPrincipal->qBuscar->Active());
    ASSERT_TRUE(fExamen->eResp->OnChange());

    QStringList log;
    const auto formClose = fInicio->OnClose();
    fInicio->setOnClose([&](QObject* sender, vcl::TCloseAction& action) {
        log << QStringLiteral("FormClose");
        formClose(sender, action);
    });
    const QList<db::TDataSet*> sets = {DMPrincipal->qPreg, DMPrincipal->tOpci, DMPrincipal->qPers, DMPrincipal->tResp,
                                       DMPrincipal->qBuscar, DMPrincipal->qtemp};
    for (auto* set : sets)
        set->setBeforeClose([&log](db::TDataSet* ds) {
            log << ds->objectName() + (fExamen->eResp->OnChange() ? QStringLiteral(" while answering") : QString());
        });

    switch (GetParam()) {
    case 0: fInicio->close(); break;  // the close box
    case 1: QTest::mouseClick(fInicio->bSalir, Qt::LeftButton); break;
    case 2: QTest::keyClick(fInicio->eNFicha, Qt::Key_S, Qt::AltModifier); break;
    }
    for (auto* set : sets)
        set->setBeforeClose(nullptr);

    EXPECT_EQ(log, QStringList({"FormClose", "qPreg", "tOpci", "qPers", "tResp"}));
    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(DMPrincipal->qBuscar->Active());
    EXPECT_TRUE(boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, Closing, ::testing::Values(0, 1, 2), [](const auto& info) {
    return std::string(info.param == 0 ? "CloseBox" : info.param == 1 ? "Salir" : "AltS");
});

// The platform hands a quit request to every window: the exam window closes and the run goes on,
// where the request should reach the main window alone and end the run.
TEST_F(Identification, AQuitRequestWhileTheExamShowsClosesTheMainWindowOnce)
{
    typeNumber(QStringLiteral("1"));
    start();
    ASSERT_TRUE(fExamen->isVisible());
    int closes = 0;
    const auto formClose = fInicio->OnClose();
    fInicio->setOnClose([&](QObject* sender, vcl::TCloseAction& action) {
        ++closes;
        formClose(sender, action);
    });
    QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
    QCoreApplication::processEvents();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(DMPrincipal->tResp->Active());
}
