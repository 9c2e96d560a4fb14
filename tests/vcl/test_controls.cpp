// Edits, labels, fonts and the closing of windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QTest>

#include "TestWindow.h"

using namespace vcl;

namespace {

TEST(Edit, UpperCaseAndChangeHandlerOnlyOnRealChanges)
{
    TEdit edit(nullptr);
    edit.setCharCase(ecUpperCase);
    QStringList seen;
    edit.setOnChange([&](QObject*) { seen << edit.Text(); });
    QTest::keyClick(&edit, Qt::Key_P);
    QKeyEvent enye(QEvent::KeyPress, Qt::Key_Ntilde, Qt::NoModifier, QStringLiteral("ñ"));
    QApplication::sendEvent(&edit, &enye);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("P"), QStringLiteral("PÑ")}));
    edit.setText(QStringLiteral("PÑ"));  // the same text
    EXPECT_EQ(seen.size(), 2);
    edit.setText(QStringLiteral("lopez"));
    EXPECT_EQ(edit.Text(), QStringLiteral("LOPEZ"));
    EXPECT_EQ(seen.size(), 3);
    edit.setOnChange(nullptr);
    edit.setText(QString());
    EXPECT_EQ(seen.size(), 3);
}

TEST(Edit, AFailingHandlerPassesOnFromAnAssignmentAndGoesToTheBoxFromAKey)
{
    TEdit edit(nullptr);
    edit.setOnChange([](QObject*) { throw rtl::EDatabaseError(QStringLiteral("Field value out of range")); });
    EXPECT_THROW(edit.setText(QStringLiteral("x")), rtl::EDatabaseError);
    std::vector<QString> boxes;
    const auto previous = setMessageBoxAnswerer([&](const BoxInfo& box) {
        boxes.push_back(box.text);
        return IDOK;
    });
    QTest::keyClick(&edit, Qt::Key_Y);
    setMessageBoxAnswerer(previous);
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("Field value out of range.")});
    EXPECT_EQ(edit.Text(), QStringLiteral("xy"));
}

// A derived edit that refuses changes by key, as a data-aware edit does on a read-only data set.
class TRefusingEdit : public TEdit {
public:
    using TEdit::TEdit;
    int asked = 0;

protected:
    bool EditCanModify() override
    {
        ++asked;
        return false;
    }
};

// The edits ask for standard keys with the theme's bindings remembered: the answer must be Qt's
// for every combination bound to one of them, with and without the keypad, and for plain typing.
TEST(Edit, RememberedKeyBindingsAnswerAsQtDoes)
{
    const QKeySequence::StandardKey keys[] = {
        QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Copy, QKeySequence::Undo, QKeySequence::Redo,
        QKeySequence::SelectAll, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine};
    QList<QKeyCombination> presses = {Qt::Key_A, Qt::SHIFT | Qt::Key_A, Qt::Key_5, Qt::Key_Backspace,
                                      Qt::Key_Delete, Qt::SHIFT | Qt::Key_Delete, Qt::SHIFT | Qt::Key_Insert,
                                      Qt::CTRL | Qt::Key_Insert, Qt::CTRL | Qt::Key_A};
    for (QKeySequence::StandardKey key : keys)
        for (const QKeySequence& binding : QKeySequence::keyBindings(key))
            presses << binding[0];
    for (const QKeyCombination press : QList<QKeyCombination>(presses))
        presses << QKeyCombination(press.keyboardModifiers() | Qt::KeypadModifier, press.key());
    for (const QKeyCombination press : presses) {
        const QKeyEvent event(QEvent::KeyPress, press.key(), press.keyboardModifiers());
        for (QKeySequence::StandardKey key : keys)
            EXPECT_EQ(keyMatches(&event, key), event.matches(key))
                << QKeySequence(press).toString().toStdString() << " standard key " << int(key);
    }
}

TEST(Edit, ADerivedEditIsAskedBeforeAKeyChangesTheText)
{
    TRefusingEdit edit(nullptr);
    int changes = 0;
    edit.setOnChange([&](QObject*) { ++changes; });
    QTest::keyClick(&edit, Qt::Key_A);
    QTest::keyClick(&edit, Qt::Key_Left);  // moves, changes nothing: not asked
    EXPECT_EQ(edit.asked, 1);
    EXPECT_EQ(edit.Text(), QString());
    EXPECT_EQ(changes, 0);
    edit.setText(QStringLiteral("by code"));  // code is not asked
    EXPECT_EQ(changes, 1);
}

class WindowControls : public ::testing::Test {
protected:
    void SetUp() override { Application->CreateForm(testWindow); }
    void TearDown() override
    {
        Application->DestroyComponents();
        testWindow = nullptr;
    }
};

TEST_F(WindowControls, FontsFollowTheDefinition)
{
    const QFont windowFont = testWindow->font();
    EXPECT_EQ(windowFont.pixelSize(), 11);
    EXPECT_FALSE(windowFont.bold());
    EXPECT_EQ(testWindow->eNFicha->font().pixelSize(), 16);
    EXPECT_TRUE(testWindow->Label1->font().bold());
    EXPECT_EQ(testWindow->Label1->font().pixelSize(), 11);
    // A control with no font of its own takes the window's.
    EXPECT_EQ(testWindow->bSalir->font(), windowFont);
    EXPECT_TRUE(testWindow->bSalir->ParentFont());
    EXPECT_EQ(testWindow->bSalir->Font()->Height(), -11);
}

TEST_F(WindowControls, LabelsSizeToTheCaptionUnlessFixed)
{
    TLabel* label = testWindow->Label1;
    const QFontMetrics metrics(label->font());
    EXPECT_EQ(label->width(), metrics.horizontalAdvance(QStringLiteral("Revisa que tus datos sean corrector")));
    label->setCaption(QStringLiteral("LOPEZ"));
    EXPECT_EQ(label->width(), metrics.horizontalAdvance(QStringLiteral("LOPEZ")));
    EXPECT_EQ(testWindow->Label3->geometry(), QRect(16, 40, 81, 13));
    EXPECT_TRUE(testWindow->Label3->alignment() & Qt::AlignRight);
    EXPECT_EQ(testWindow->bComenzar->Caption(), QStringLiteral("&Comenzar"));
}

// Sizes are kept per caption and font: a caption that comes back, and every caption after a font
// change (its own or one it follows), must measure as in a fresh label.
TEST_F(WindowControls, ALabelSizesAsFreshForACaptionThatComesBackAndAfterAFontChange)
{
    auto* own = testWindow->Label1;                  // a font of its own
    auto* following = new TLabel(testWindow->Panel2);  // follows the window's font
    auto fresh = [](TLabel* label, const QString& caption) {
        const QFontMetrics metrics(label->font());
        return QSize(metrics.horizontalAdvance(caption), metrics.height());
    };
    const QString captions[] = {QStringLiteral("MARÍA JOSÉ"), QStringLiteral("WWW"), QStringLiteral("MARÍA JOSÉ"),
                                QString(), QStringLiteral("WWW")};
    for (TLabel* label : {own, following})
        for (const QString& caption : captions) {
            label->setCaption(caption);
            EXPECT_EQ(label->size(), fresh(label, caption)) << caption.toStdString();
        }
    const QSize before = following->size();
    own->Font()->setHeight(-20);
    testWindow->Font()->setHeight(-16);
    ASSERT_NE(fresh(following, QStringLiteral("WWW")), before);
    for (TLabel* label : {own, following}) {
        EXPECT_EQ(label->size(), fresh(label, QStringLiteral("WWW")));
        label->setCaption(QStringLiteral("MARÍA JOSÉ"));
        EXPECT_EQ(label->size(), fresh(label, QStringLiteral("MARÍA JOSÉ")));
    }
}

TEST_F(WindowControls, OnShowRunsOnceVisibleAndClosingFollowsTheAction)
{
    TTestWindow* other = nullptr;
    Application->CreateForm(other);  // not the main window
    other->Show();
    EXPECT_EQ(other->events, QStringList{QStringLiteral("show visible=1")});
    other->Hide();
    other->setVisible(true);  // not through Show(): the handler runs all the same
    EXPECT_EQ(other->events.count(QStringLiteral("show visible=1")), 2);

    other->closeAction = caNone;
    other->Close();
    EXPECT_TRUE(other->isVisible());
    other->closeAction = caHide;
    other->close();  // the close box takes the same road
    EXPECT_FALSE(other->isVisible());
    EXPECT_FALSE(Application->Terminated());
    EXPECT_EQ(other->events.count(QStringLiteral("close 1")), 2);

    // The main window's close ends the run, through its own button too.
    testWindow->Show();
    QTest::mouseClick(testWindow->bSalir, Qt::LeftButton);
    EXPECT_EQ(testWindow->events.mid(1), (QStringList{QStringLiteral("salir"), QStringLiteral("close 1")}));
    EXPECT_TRUE(Application->Terminated());
}

}  // namespace

namespace {

TEST_F(WindowControls, FocusControlWaitsForTheWindowAndRefusesAHiddenControl)
{
    testWindow->FocusControl(testWindow->bSalir);  // hidden window: given when it shows
    showActive(testWindow);
    EXPECT_EQ(QApplication::focusWidget(), testWindow->bSalir);
    EXPECT_THROW(testWindow->FocusControl(testWindow->bComenzar), rtl::EInvalidOperation);
    testWindow->pControl->setVisible(true);
    testWindow->FocusControl(testWindow->bComenzar);
    EXPECT_EQ(QApplication::focusWidget(), testWindow->bComenzar);
    EXPECT_EQ(testWindow->ActiveControl(), testWindow->bComenzar);
}

}  // namespace
