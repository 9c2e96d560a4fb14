// Window layout: a self-sizing window follows its visible panels, aligned panels share the
// client area the classic way, Tab follows TabOrder, accelerators act only on focusable buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <functional>

#include "TestWindow.h"
#include "forms/Reader.h"

using namespace vcl;

namespace {

// Gives each test a newly loaded window, not yet shown, with pControl and pBuscar still hidden.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { Application->CreateForm(testWindow); }
    void TearDown() override
    {
        Application->DestroyComponents();
        // The window is gone by now; clearing the global keeps later tests from using it.
        testWindow = nullptr;
    }
};

TEST_F(WindowTest, ClientAreaFollowsTheVisiblePanels)
{
    struct Step {
        // A pointer to member lets the table name a panel without holding a window; it is applied
        // to testWindow in the loop.
        TPanel* TTestWindow::*panel;
        bool visible;
        QSize client;
    };
    // The steps build on each other. From 297 x 212, pControl adds 53 in height and pBuscar 302 in
    // width. The client area is the extent of the visible panels and not a sum: with pBuscar
    // shown, hiding pControl leaves the height at 265, and it drops to 212 once both are hidden.
    const Step steps[] = {
        {&TTestWindow::pControl, true, {297, 265}},  {&TTestWindow::pBuscar, true, {599, 265}},
        {&TTestWindow::pControl, false, {599, 265}}, {&TTestWindow::pBuscar, false, {297, 212}},
        {&TTestWindow::pControl, true, {297, 265}},  {&TTestWindow::pControl, false, {297, 212}},
    };
    EXPECT_EQ(testWindow->size(), QSize(297, 212));  // hidden, as created
    showActive(testWindow);
    EXPECT_EQ(testWindow->size(), QSize(297, 212));
    for (const Step& step : steps) {
        (testWindow->*step.panel)->setVisible(step.visible);
        EXPECT_EQ(testWindow->size(), step.client) << (testWindow->*step.panel)->objectName().toStdString() << " "
                                                   << step.visible;
    }
    // The window's corner stays where it was designed.
    EXPECT_EQ(testWindow->Left(), 74);
    EXPECT_EQ(testWindow->Top(), 108);
}

TEST_F(WindowTest, TabFollowsTabOrderAndSkipsHiddenPanels)
{
    showActive(testWindow);
    // No control named: the first tab stop gets the focus.
    EXPECT_EQ(QApplication::focusWidget(), testWindow->eNFicha);
    // Sets the starting control itself, so each check is independent of where the previous one
    // ended.
    auto tabFrom = [](QWidget* from) {
        from->setFocus();
        QTest::keyClick(from, Qt::Key_Tab);
        return QApplication::focusWidget();
    };
    EXPECT_EQ(tabFrom(testWindow->eNFicha), testWindow->bBuscar);
    EXPECT_EQ(tabFrom(testWindow->bBuscar), testWindow->bSalir);
    // With both optional panels hidden the ring is three controls long and wraps to the first.
    // Showing pControl puts bComenzar after bSalir, and showing pBuscar puts eApPat after that.
    EXPECT_EQ(tabFrom(testWindow->bSalir), testWindow->eNFicha);
    testWindow->pControl->setVisible(true);
    EXPECT_EQ(tabFrom(testWindow->bSalir), testWindow->bComenzar);
    testWindow->pBuscar->setVisible(true);
    EXPECT_EQ(tabFrom(testWindow->bComenzar), testWindow->eApPat);
}

TEST_F(WindowTest, AnAcceleratorActsOnlyWhileItsButtonCanTakeTheFocus)
{
    showActive(testWindow);
    // Returns the running total of clicks, so an unchanged number means that the last key press
    // did nothing.
    auto altC = [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
        return testWindow->events.count(QStringLiteral("comenzar"));
    };
    EXPECT_EQ(altC(), 0);  // start panel hidden
    testWindow->pControl->setVisible(true);
    EXPECT_EQ(altC(), 1);
    EXPECT_EQ(QApplication::focusWidget(), testWindow->bComenzar);
    testWindow->bComenzar->setEnabled(false);
    EXPECT_EQ(altC(), 1);
}

// The heights add up to the client height: 25 + 265 + 138 + 105 = 533. The alClient children give
// no size of their own, as it follows from what their neighbours leave.
const char* const kExamLayout = R"(object fAlign: TForm
  Width = 780
  Height = 560
  object pControl: TPanel
    Width = 772
    Height = 25
    Align = alTop
  end
  object pInstrucciones: TPanel
    Top = 25
    Width = 772
    Height = 265
    Align = alTop
    object eInst: TPanel
      Align = alClient
    end
    object eInstIma: TPanel
      Left = 596
      Width = 175
      Align = alRight
    end
  end
  object pPreguntas: TPanel
    Top = 290
    Width = 772
    Height = 138
    Align = alClient
  end
  object pRespuestas: TPanel
    Top = 428
    Width = 772
    Height = 105
    Align = alBottom
    object eListOpci: TPanel
      Align = alClient
    end
    object Panel1: TPanel
      Left = 642
      Width = 129
      Align = alRight
    end
  end
end
)";

TEST(Align, LaysOutTheExamWindowAndGivesAHiddenPanelsHeightToTheClientPanel)
{
    auto* form = new TForm(nullptr);
    forms::ReadComponent(form, QString::fromLatin1(kExamLayout));
    auto geometry = [form](const char* name) { return form->findChild<QWidget*>(QString::fromLatin1(name))->geometry(); };
    // The definition gives the outer size, 780 x 560; the window frame takes 8 of the width and 27
    // of the height.
    EXPECT_EQ(form->size(), QSize(772, 533));
    EXPECT_EQ(geometry("pControl"), QRect(0, 0, 772, 25));
    EXPECT_EQ(geometry("pInstrucciones"), QRect(0, 25, 772, 265));
    // Children lie inside a border of one pixel, so 772 leaves 770: 175 go to the right-hand panel
    // and 595 to this one, and 265 leaves 263 in height.
    EXPECT_EQ(geometry("eInst"), QRect(1, 1, 595, 263));
    EXPECT_EQ(geometry("eInstIma"), QRect(596, 1, 175, 263));
    EXPECT_EQ(geometry("pPreguntas"), QRect(0, 290, 772, 138));
    EXPECT_EQ(geometry("pRespuestas"), QRect(0, 428, 772, 105));
    EXPECT_EQ(geometry("eListOpci"), QRect(1, 1, 641, 103));
    EXPECT_EQ(geometry("Panel1"), QRect(642, 1, 129, 103));

    auto* instructions = form->findChild<TPanel*>(QStringLiteral("pInstrucciones"));
    instructions->setVisible(false);
    // The client panel moves up to 25 and takes over the hidden height, 138 + 265 = 403.
    EXPECT_EQ(geometry("pPreguntas"), QRect(0, 25, 772, 403));
    instructions->setVisible(true);
    // Shown again, the panel returns above the client panel and not below it.
    EXPECT_EQ(geometry("pInstrucciones"), QRect(0, 25, 772, 265));
    EXPECT_EQ(geometry("pPreguntas"), QRect(0, 290, 772, 138));

    // Maximized: the fixed heights hold, the client panel takes the rest.
    form->setWindowState(wsMaximized);
    form->Show();
    // Lets the window system deliver the maximized size before it is read.
    QTest::qWait(20);
    const QSize screen = form->size();
    EXPECT_GT(screen.height(), 533);
    EXPECT_EQ(geometry("pRespuestas"), QRect(0, screen.height() - 105, screen.width(), 105));
    EXPECT_EQ(geometry("pPreguntas"), QRect(0, 290, screen.width(), screen.height() - 290 - 105));
    // 129 for the panel's own width and 1 for the border at the right.
    EXPECT_EQ(geometry("Panel1"), QRect(screen.width() - 130, 1, 129, 103));
    delete form;
}

// The exam layout with a rich-text view filling the question panel.
struct ExamWithText {
    ExamWithText()
    {
        forms::ReadComponent(form, QString::fromLatin1(kExamLayout));
        auto* questions = form->findChild<TPanel*>(QStringLiteral("pPreguntas"));
        text = new QTextEdit(questions);
        // A QTextEdit is not one of the vcl controls, so its alignment is set as a dynamic
        // property; the Realign call below lays it out.
        text->setProperty("Align", int(alClient));
        text->setReadOnly(true);  // no caret, which blinks
        QString words;
        // Enough words to wrap over many lines, so that a change of width moves the line breaks.
        for (int i = 0; i < 300; ++i)
            words += QStringLiteral("palabra%1 ").arg(i);
        text->setPlainText(words);
        questions->Realign();
    }
    // The text view is a child within the form and goes with it.
    ~ExamWithText() { delete form; }
    TPanel* panel(const char* name) const { return form->findChild<TPanel*>(QString::fromLatin1(name)); }
    void show() const
    {
        form->Show();
        // Gives pending layout and paint events time to run before anything is measured or
        // grabbed.
        QTest::qWait(20);
    }

    TForm* form = new TForm(nullptr);
    QTextEdit* text = nullptr;
};

// While the window is hidden its panels move and resize and its text changes; once shown, the
// view must show what a window built and shown in that state at once shows.
TEST(Align, AViewResizedWhileItsWindowWasHiddenShowsAsAFreshOne)
{
    struct Case {
        const char* what;
        // whileShown may be empty and is tested before use, since calling an empty std::function
        // throws; whileHidden is set in each case.
        std::function<void(ExamWithText&)> whileShown, whileHidden;
    };
    const auto hideInstructions = [](ExamWithText& e) { e.panel("pInstrucciones")->setVisible(false); };
    const auto showInstructions = [](ExamWithText& e) { e.panel("pInstrucciones")->setVisible(true); };
    const Case cases[] = {
        {"taller, then back", hideInstructions, showInstructions},
        {"shorter", {}, hideInstructions},
        {"narrower", {}, [](ExamWithText& e) { e.form->setClientWidth(600); }},
        {"narrower and new text", {},
         [](ExamWithText& e) {
             e.form->setClientWidth(600);
             e.text->setPlainText(e.text->toPlainText() + QStringLiteral(" fin"));
         }},
        {"narrower and back", {}, [](ExamWithText& e) {
             // The final width equals the first, so comparing sizes before and after would show no
             // change although the text was laid out for 600 in between.
             e.form->setClientWidth(600);
             e.form->setClientWidth(772);
         }},
    };
    for (const Case& c : cases) {
        ExamWithText shown;
        shown.show();
        if (c.whileShown)
            c.whileShown(shown);
        // This window has been laid out and painted once before the change, and so may hold stale
        // state; the fresh one below gets the same changes before it is first shown.
        shown.form->Hide();
        c.whileHidden(shown);
        shown.show();

        ExamWithText fresh;
        if (c.whileShown)
            c.whileShown(fresh);
        c.whileHidden(fresh);
        fresh.show();

        SCOPED_TRACE(c.what);
        // Ends the test on a mismatch, as comparing the views and images of windows of different
        // size would tell nothing more.
        ASSERT_EQ(shown.form->size(), fresh.form->size());
        EXPECT_EQ(shown.text->geometry(), fresh.text->geometry());
        EXPECT_EQ(shown.text->viewport()->geometry(), fresh.text->viewport()->geometry());
        EXPECT_EQ(shown.text->document()->pageSize(), fresh.text->document()->pageSize());
        EXPECT_EQ(shown.text->document()->size(), fresh.text->document()->size());
        // Compares pixels, which catches a wrong scroll position or leftover painting that the
        // geometry checks above would miss.
        EXPECT_EQ(shown.form->grab().toImage(), fresh.form->grab().toImage());
    }
}

}  // namespace
