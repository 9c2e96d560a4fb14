// The application object: creating the station's objects, the error box of the run through the
// one guard, the Yes/No box, the start-up failure report and the end of the run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "TestWindow.h"
#include "vcl/Forms.h"

using namespace vcl;

namespace {

// Records every box and answers it with `answer`.
class BoxRecorder {
public:
    // The answerer holds this, so a recorder must stay alive and in place for as long as it is
    // installed.
    explicit BoxRecorder(int answer = IDOK)
    {
        m_previous = setMessageBoxAnswerer([this, answer](const BoxInfo& box) {
            boxes.push_back(box);
            return answer;
        });
    }
    // Puts back the answerer found at construction, normally the one of the test environment,
    // which fails a test on an unexpected box.
    ~BoxRecorder() { setMessageBoxAnswerer(std::move(m_previous)); }
    std::vector<BoxInfo> boxes;

private:
    MessageBoxAnswerer m_previous;
};

struct TextCase {
    const char* message;
    const char* shown;
};

// The stop is added when the last character has a higher code than '.', which is 46. So '?' (63),
// ':' (58), digits and letters get one, while '!' (33), ')' (41), ',' (44), a blank (32) and '.'
// itself do not. An empty message stays empty.
class ErrorBoxText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ErrorBoxText, AddsAFullStopAfterACharacterAboveIt)
{
    EXPECT_EQ(errorBoxText(QString::fromUtf8(GetParam().message)).toStdString(), GetParam().shown);
}

// Cases are named by index because a test name may hold only letters, digits and underscores,
// which these messages break.
INSTANTIATE_TEST_SUITE_P(Table, ErrorBoxText,
                         ::testing::Values(TextCase{"Desea continuar?", "Desea continuar?."},
                                           TextCase{"lost connection", "lost connection."},
                                           TextCase{"code 17", "code 17."}, TextCase{"fields:", "fields:."},
                                           TextCase{"done.", "done."}, TextCase{"stop!", "stop!"},
                                           TextCase{"(in table)", "(in table)"}, TextCase{"blank ", "blank "},
                                           TextCase{"a,", "a,"}, TextCase{"", ""}, TextCase{"acción", "acción."}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The address is padded to eight upper-case hex digits, 0x1A2B giving 00001A2B, and each line ends
// in CR LF.
TEST(StartupReport, FollowsTheRunTimeLibrarysFormat)
{
    EXPECT_EQ(startupReportText(QStringLiteral("EIBInterBaseError"), QStringLiteral("pVelnure"), 0x1A2B,
                                QStringLiteral("Unable to complete network request to host \"exam\""))
                  .toStdString(),
              "Exception EIBInterBaseError in module pVelnure at 00001A2B.\r\n"
              "Unable to complete network request to host \"exam\".\r\n");
    // Its own rule: anything but a final "." gets one; an empty message stays empty.
    EXPECT_EQ(startupReportText(QStringLiteral("E"), QStringLiteral("m"), 0, QStringLiteral("stop!")).toStdString(),
              "Exception E in module m at 00000000.\r\nstop!.\r\n");
    EXPECT_EQ(startupReportText(QStringLiteral("E"), QStringLiteral("m"), 0, QStringLiteral("done.")).toStdString(),
              "Exception E in module m at 00000000.\r\ndone.\r\n");
    EXPECT_EQ(startupReportText(QStringLiteral("E"), QStringLiteral("m"), 0, QString()).toStdString(),
              "Exception E in module m at 00000000.\r\n\r\n");
}

// The directory goes, then everything from the first dot, and the rest is lower-cased after its
// first character, which is kept as it is: EXAM.STATION.EXE gives Exam, pVelnure gives pvelnure.
TEST(ApplicationTitle, ComesFromTheProgramFileName)
{
    EXPECT_EQ(titleFromProgramPath(QStringLiteral("C:\\Station\\EXAM.STATION.EXE")), QStringLiteral("Exam"));
    EXPECT_EQ(titleFromProgramPath(QStringLiteral("/opt/station/pVelnure")), QStringLiteral("pvelnure"));
    EXPECT_EQ(titleFromProgramPath(QStringLiteral("/usr/bin/x")), QStringLiteral("x"));
    EXPECT_EQ(Application->Title(), QStringLiteral("test_vcl"));
}

TEST(ErrorBox, AFailureInAHandlerIsShownAndTheLoopGoesOn)
{
    BoxRecorder recorder;
    TButton button(nullptr);
    button.setOnClick([](QObject*) { throw rtl::EDatabaseError(QStringLiteral("violation of PRIMARY or UNIQUE KEY?")); });
    button.show();
    // The click returns normally: the exception is turned into a box before it can pass through
    // Qt's event delivery.
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    const BoxInfo& box = recorder.boxes.front();
    EXPECT_EQ(box.text, QStringLiteral("violation of PRIMARY or UNIQUE KEY?."));
    EXPECT_EQ(box.caption, Application->Title());
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    // A silent abort shows nothing; a failure in a queued call leaves the loop running.
    button.setOnClick([](QObject*) { rtl::Abort(); });
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(recorder.boxes.size(), 1u);

    QEventLoop loop;
    bool after = false;
    // The throw happens inside guarded, so it does not leave the timer's slot. The second timer,
    // due later, shows that the same loop still delivers events.
    QTimer::singleShot(0, [] { guarded([] { throw std::runtime_error("plain failure"); }); });
    QTimer::singleShot(5, [&] {
        after = true;
        loop.quit();
    });
    loop.exec();
    EXPECT_TRUE(after);
    ASSERT_EQ(recorder.boxes.size(), 2u);
    EXPECT_EQ(recorder.boxes.back().text, QStringLiteral("plain failure."));
}

// The key press makes the change handler throw, which brings up the box; the fake box moves the
// focus to the form, and the edit must have it again afterwards.
TEST(ErrorBox, GivesTheFocusBackToTheControlThatHadIt)
{
    TForm form(nullptr);
    TEdit edit(&form);
    edit.setParentComponent(&form);
    // The application has a focus widget only while one of its windows is active, so the form is
    // activated before the edit asks for the focus.
    showActive(&form);
    edit.setFocus();
    QWidget* focusDuringBox = nullptr;
    const auto previous = setMessageBoxAnswerer([&](const BoxInfo&) {
        // A real box takes the focus away while it shows.
        focusDuringBox = QApplication::focusWidget();
        form.setFocus();
        return IDOK;
    });
    edit.setOnChange([](QObject*) { throw rtl::EConvertError(QStringLiteral("'x' is not a valid integer value")); });
    QTest::keyClick(&edit, Qt::Key_X);
    // The answerer refers to locals of this test, so it is replaced before they go out of scope.
    setMessageBoxAnswerer(previous);
    EXPECT_EQ(focusDuringBox, &edit);
    EXPECT_EQ(QApplication::focusWidget(), &edit);
}

TEST(MessageBox, YesNoAnswersSixOrSeven)
{
    // Both answers are tried, so a fixed return value could not pass.
    for (int answer : {IDYES, IDNO}) {
        BoxRecorder recorder(answer);
        EXPECT_EQ(Application->MessageBox(QStringLiteral("Ha terminado de contestar su examen. Desea Revisar sus respuestas?"),
                                          QStringLiteral("Fin de Examen"), MB_YESNO),
                  answer);
        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(recorder.boxes[0].caption, QStringLiteral("Fin de Examen"));
        // MB_YESNO carries neither an icon flag nor a default-button flag, which means no icon and
        // the first button, Yes, as default.
        EXPECT_EQ(recorder.boxes[0].icon, QMessageBox::NoIcon);
        EXPECT_EQ(recorder.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(recorder.boxes[0].defaultButton, QMessageBox::Yes);
    }
}

TEST(MessageBox, WithoutAnAnswererIsARealModalBoxWithItsOwnLoop)
{
    // Takes away the environment's answerer too, so the call below opens a real box.
    const auto previous = setMessageBoxAnswerer(nullptr);
    bool modal = false;
    // MessageBox does not return until the box is answered, so the click is queued beforehand and
    // runs inside the box's own loop.
    QTimer::singleShot(20, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        modal = box->windowModality() == Qt::ApplicationModal;
        box->button(QMessageBox::No)->click();
    });
    const int answer = Application->MessageBox(QStringLiteral("Desea Revisar?"), QStringLiteral("Fin de Examen"), MB_YESNO);
    setMessageBoxAnswerer(previous);
    EXPECT_EQ(answer, IDNO);
    EXPECT_TRUE(modal);
}

class CreateFormTest : public ::testing::Test {
protected:
    // The Application object outlives each test, so its windows are freed here, and the global is
    // cleared because it would otherwise point at a freed window.
    void TearDown() override
    {
        Application->DestroyComponents();
        testWindow = nullptr;
    }
};

TEST_F(CreateFormTest, StoresTheObjectBeforeConstructionAndMakesTheFirstWindowMain)
{
    Application->CreateForm(testWindow);
    ASSERT_NE(testWindow, nullptr);
    // The constructor compared the global with its own address, so this holds only if CreateForm
    // stored the pointer before running it.
    EXPECT_TRUE(testWindow->constructedInVariable);
    EXPECT_EQ(Application->MainForm(), testWindow);
    EXPECT_FALSE(testWindow->isVisible());
    EXPECT_EQ(testWindow->objectName(), QStringLiteral("testWindow"));
    EXPECT_EQ(testWindow->Caption(), QStringLiteral("Ficha de identificación"));
    EXPECT_EQ(testWindow->Left(), 74);
    EXPECT_EQ(testWindow->Top(), 108);

    // A later window joins the component list in order of creation but does not displace the main
    // one.
    TTestWindow* second = nullptr;
    Application->CreateForm(second);
    EXPECT_EQ(Application->MainForm(), testWindow);
    EXPECT_EQ(Application->Components(), (QList<QObject*>{testWindow, second}));
}

TEST_F(CreateFormTest, AFailedLoadFreesTheObjectEmptiesTheVariableAndPassesOn)
{
    TBrokenWindow* broken = nullptr;
    try {
        Application->CreateForm(broken);
        FAIL() << "loaded a broken definition";
    } catch (const rtl::EReadError& e) {
        // The message must name the property that could not be read, so a broken definition can be
        // traced.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Colour")));
    }
    // The caller's variable must not keep the address of the freed object.
    EXPECT_EQ(broken, nullptr);
    EXPECT_TRUE(Application->Components().isEmpty());
    EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST_F(CreateFormTest, RunShowsTheMainWindowAndEndsWhenItCloses)
{
    Application->CreateForm(testWindow);
    // Becomes null when the window is deleted, so the last check can be made without touching
    // freed memory.
    QPointer<TTestWindow> window = testWindow;
    bool shownInLoop = false;
    // Queued before Run, which blocks; it fires once the loop is turning and the window has been
    // shown.
    QTimer::singleShot(0, [&] {
        shownInLoop = window->isVisible();
        window->close();  // the close box
    });
    Application->Run();
    EXPECT_TRUE(shownInLoop);
    EXPECT_TRUE(Application->Terminated());
    // The window is still alive here: Run ends the loop, and DestroyComponents below does the
    // freeing.
    EXPECT_EQ(window->events, (QStringList{QStringLiteral("show visible=1"), QStringLiteral("close 1")}));
    Application->DestroyComponents();
    EXPECT_TRUE(window.isNull());
}

TEST(RunProgram, AStartupFailureIsReportedOnceAndGivesExitCodeOne)
{
    BoxRecorder recorder;
    QPointer<TTestWindow> created;
    int argc = 1;
    char name[] = "test_vcl";
    char* argv[] = {name, nullptr};
    const int code = RunProgram(argc, argv, [&] {
        Application->Initialize();
        Application->CreateForm(testWindow);
        created = testWindow;
        // Thrown after a window exists, so the test also covers the clean-up of a half-started
        // program.
        throw rtl::EDatabaseError(QStringLiteral("Unable to complete network request to host \"nowhere\""));
    });
    // RunProgram has freed the window, so the global is cleared for the tests that follow.
    testWindow = nullptr;
    EXPECT_EQ(code, 1);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    const BoxInfo& box = recorder.boxes[0];
    EXPECT_EQ(box.caption, QStringLiteral("Application Error"));
    EXPECT_EQ(box.text.toStdString(),
              "Exception EDatabaseError in module test_vcl at 00000000.\r\n"
              "Unable to complete network request to host \"nowhere\".\r\n");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(box.owner, nullptr);
    // The window made before the failure was never shown and is freed.
    EXPECT_TRUE(created.isNull());
}

// A component that fails while it is freed, as a final commit can.
class TFailsWhenFreed : public QObject {
public:
    using QObject::QObject;
    // The error is reported and not thrown, since an exception leaving a destructor ends the
    // process.
    ~TFailsWhenFreed() override
    {
        forms::reportException(std::make_exception_ptr(rtl::EDatabaseError(QStringLiteral("deadlock"))));
    }
};

TEST(RunProgram, ANormalEndFreesEverythingAndAFailureWhileFreeingIsReported)
{
    int argc = 1;
    char name[] = "test_vcl";
    char* argv[] = {name, nullptr};
    QStringList freed;
    EXPECT_EQ(RunProgram(argc, argv, [&] {
                  for (const char* n : {"first", "second"}) {
                      auto* object = new QObject(Application);
                      // The object is already being destroyed when this signal comes, so the name
                      // is captured and not read from it.
                      QObject::connect(object, &QObject::destroyed, [&freed, n] { freed << QString::fromLatin1(n); });
                      Application->InsertComponent(object);
                  }
              }),
              0);
    // The last created first.
    EXPECT_EQ(freed, (QStringList{QStringLiteral("second"), QStringLiteral("first")}));

    // Installed for the second run alone; a box during the first would reach the environment's
    // answerer and fail the test.
    BoxRecorder recorder;
    // The body succeeds, yet the code is 1, because the failure comes while the components are
    // freed. Its text has the form of an ordinary error box, not of the start-up report.
    EXPECT_EQ(RunProgram(argc, argv, [] { Application->InsertComponent(new TFailsWhenFreed(Application)); }), 1);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, QStringLiteral("deadlock."));
}

}  // namespace
