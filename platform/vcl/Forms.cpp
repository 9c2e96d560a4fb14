/*
 * Implements windows and the application object that owns them, from creation through the message
 * loop to orderly destruction. RunProgram sets up Qt, runs the body that creates the objects and
 * enters Run, then frees what was created before Qt itself goes. Closing a window by any route
 * ends in TForm::Close, and for the main window that sets the flag Run's loop watches. Code called
 * from Qt events runs behind guarded, so failures end in HandleException and its error box. The
 * global Application ties the parts together and must be initialised before widgets are made.
 */
#include "Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QShowEvent>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

#include "forms/Component.h"
#include "forms/DataModule.h"

namespace vcl {

// Made during static initialisation, before any Qt application exists. Its constructor therefore
// touches nothing of Qt; Initialize does that work later.
TApplication* Application = new TApplication;

// --- TForm ------------------------------------------------------------------------------------

TForm::TForm(QObject* owner) : QWidget(nullptr, Qt::Window), TControl(this)
{
    setFocusPolicy(Qt::NoFocus);
    realignOnChanges();
    setParentFont(false);
    setColor(clBtnFace);
    if (QApplication::instance())
        setWindowIcon(mainIcon());
    // Registers already in the constructor, so a form made without CreateForm is also freed by
    // DestroyComponents. When loadOwned registers it again, the duplicate is ignored.
    if (auto* application = qobject_cast<TApplication*>(owner))
        application->InsertComponent(this);
}

// Frees the children while the TForm members still exist; left to the QObject destructor, they
// would go later and in creation order.
TForm::~TForm() { forms::freeChildrenReversed(this); }

int TForm::Left() const { return x(); }
void TForm::setLeft(int left) { move(left, y()); }
int TForm::Top() const { return y(); }
void TForm::setTop(int top) { move(x(), top); }
// The outer width is the client width plus 8: a client area of 400 reports 408, and setting 408
// gives 400 back. Setting less than 8 leaves a client width of 0.
int TForm::Width() const { return width() + FrameWidth; }
void TForm::setWidth(int width) { setClientWidth(width - FrameWidth); }
// Same rule with 27 for the height: a client height of 300 reports 327.
int TForm::Height() const { return height() + FrameHeight; }
void TForm::setHeight(int height) { setClientHeight(height - FrameHeight); }

void TForm::setClientWidth(int width)
{
    // With AutoSize on, the Realign that follows may replace the requested size with the extent of
    // the children.
    resize(std::max(0, width), height());
    Realign();
}

void TForm::setClientHeight(int height)
{
    resize(width(), std::max(0, height));
    Realign();
}

void TForm::setAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    adjustToContents();
}

TWindowState TForm::WindowState() const
{
    const Qt::WindowStates states = windowState();
    // Qt keeps the states as flags, and a minimised window can still carry the maximised one.
    // Minimised is tested first so that it wins.
    if (states & Qt::WindowMinimized)
        return wsMinimized;
    return states & Qt::WindowMaximized ? wsMaximized : wsNormal;
}

void TForm::setWindowState(TWindowState state)
{
    QWidget::setWindowState(state == wsMaximized   ? Qt::WindowMaximized
                            : state == wsMinimized ? Qt::WindowMinimized
                                                   : Qt::WindowNoState);
}

QWidget* TForm::ActiveControl() const { return focusWidget(); }

void TForm::setActiveControl(QWidget* control)
{
    // On a hidden form the control is remembered for showEvent. Passing null also lands in the
    // else branch and drops a remembered control.
    if (isVisible() && control)
        control->setFocus(Qt::OtherFocusReason);
    else
        m_pendingFocus = control;
}

void TForm::FocusControl(QWidget* control)
{
    if (!control)
        return;
    // A hidden form skips the check below, since its controls cannot be visible yet; showEvent
    // gives the focus later.
    if (!isVisible()) {
        m_pendingFocus = control;
        return;
    }
    if (!control->isEnabled() || !control->isVisible())
        throw rtl::EInvalidOperation(QStringLiteral("Cannot focus a disabled or invisible window"));
    control->setFocus(Qt::OtherFocusReason);
}

void TForm::Show()
{
    // A window already visible only comes to the front; OnShow does not run again.
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    // Qt delivers the show event inside setVisible. The flag tells showEvent to leave OnShow to
    // this method, so the handler runs once.
    m_inShow = true;
    setVisible(true);
    m_inShow = false;
    raise();
    activateWindow();
    // Here, so that a failure in the handler passes on to the code that showed the window.
    if (m_onShow)
        m_onShow(this);
}

void TForm::Hide() { hide(); }

void TForm::setVisible(bool visible)
{
    if (visible && !isVisible())
        tellPendingGeometry();
    QWidget::setVisible(visible);
}

void TForm::Close()
{
    // The handler receives the action by reference and may change it; without a handler the window
    // is hidden.
    TCloseAction action = caHide;
    if (m_onClose)
        m_onClose(this, action);
    if (action == caNone)
        return;
    // For the main window every action except caNone ends the run, even caMinimize or caFree. The
    // window is not freed here but in DestroyComponents.
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (action) {
    case caMinimize:
        showMinimized();
        break;
    case caFree:
        hide();
        // Deferred, because Close may be running inside a handler or event of this very form. The
        // application's QPointer to it becomes null by itself.
        deleteLater();
        break;
    default:
        hide();
    }
}

bool TForm::bindEvent(const QByteArray& event, QObject* owner, const QMetaMethod& handler)
{
    if (event == "OnClose") {
        setOnClose([owner, handler](QObject* sender, TCloseAction& action) {
            // Qt's call layout: slot 0 is for the return value, then come pointers to the
            // arguments. Passing the address of action lets the handler's choice reach Close.
            void* args[] = {nullptr, &sender, &action};
            forms::invokeHandler(owner, handler, args);
        });
    } else if (event == "OnShow") {
        setOnShow(forms::notifyHandler(owner, handler));
    } else if (event == "OnHide") {
        setOnHide(forms::notifyHandler(owner, handler));
    } else {
        return false;
    }
    return true;
}

void TForm::Loaded()
{
    TControl::Loaded();
    updateTabOrder(this);
    // Measures again now that the children are read; AutoSize may have been set before they
    // existed.
    adjustToContents();
}

void TForm::Realign()
{
    // Alignment comes first, because adjustToContents measures the bounds it produces.
    alignChildren();
    adjustToContents();
}

void TForm::adjustToContents()
{
    if (!m_autoSize)
        return;
    // The extent is measured from the client origin, so space left of and above the children
    // stays. Children at (8,8) sized 100x20 and at (8,40) sized 60x25 give 108x65.
    int right = 0, bottom = 0;
    bool any = false;
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow())
            continue;
        const TControl* control = controlOf(w);
        // For a plain widget isHidden is used because isVisible would be false for every child
        // while the form itself is hidden.
        if (control ? !control->Visible() : w->isHidden())
            continue;
        any = true;
        right = std::max(right, w->x() + w->width());
        bottom = std::max(bottom, w->y() + w->height());
    }
    // With no visible child the form keeps its size instead of shrinking to nothing.
    if (any && (right != width() || bottom != height()))
        resize(right, bottom);
}

void TForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example on restoring a minimised window,
    // and must not run OnShow again.
    if (event->spontaneous())
        return;
    // Exceptions must not travel through Qt's event delivery, so the whole step runs behind the
    // guard.
    guarded([this] {
        Realign();
        if (m_pendingFocus) {
            m_pendingFocus->setFocus(Qt::OtherFocusReason);
            m_pendingFocus = nullptr;
        } else if (!focusWidget()) {
            focusNextPrevChild(true);
        }
        // Shown other than by Show() (setVisible): the handler runs here, behind the guard.
        if (!m_inShow && m_onShow)
            m_onShow(this);
    });
}

void TForm::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous() && m_onHide)
        guarded([this] { m_onHide(this); });
}

void TForm::closeEvent(QCloseEvent* event)
{
    // The close box and Alt+F4 take the road of Close(); it decides what happens to the window.
    event->ignore();
    guarded([this] { Close(); });
}

void TForm::applyColor()
{
    QPalette p = palette();
    p.setColor(QPalette::Window, toQColor(Color()));
    setPalette(p);
    setAutoFillBackground(true);
}

// --- TApplication -----------------------------------------------------------------------------

TApplication::TApplication() = default;

TApplication::~TApplication() = default;

void TApplication::Initialize()
{
    if (!QApplication::instance()) {
        // The station reads no command line: Qt sees only the program's path.
        static QByteArray program = QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
        // QApplication keeps references to argc and argv for its whole life, hence the statics.
        static int argc = 1;
        static char* argv[] = {program.data(), nullptr};
        new QApplication(argc, argv);
    }
    auto* app = qobject_cast<QApplication*>(QApplication::instance());
    if (app) {
        // Otherwise Qt would end the loop when the last window closes; here Terminate decides
        // that.
        app->setQuitOnLastWindowClosed(false);
        QApplication::setWindowIcon(mainIcon());
        app->removeEventFilter(this);
        app->installEventFilter(this);
    }
    forms::setExceptionReporter([this](std::exception_ptr failure) {
        // Counted before showing, so even a silent EAbort counts. DestroyComponents compares this
        // counter before and after.
        ++m_reportedFailures;
        try {
            // HandleException works on the current exception, so the stored one is thrown again to
            // make it current.
            std::rethrow_exception(failure);
        } catch (...) {
            HandleException(nullptr);
        }
    });
}

// A request to end the whole application (the session ending, a quit from the desktop) goes to
// the main window alone, whatever window shows: its close ends the run the one ordinary way.
bool TApplication::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true keeps Qt from quitting, so OnClose can still refuse with caNone. Without a
    // main window the request takes Qt's normal way.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit && m_mainForm) {
        guarded([this] { m_mainForm->Close(); });
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TApplication::loadOwned(QObject* object, const QString& resource)
{
    // Reading comes first: a form whose definition fails to load never becomes the main window.
    forms::ReadComponent(object, resource);
    InsertComponent(object);
    if (!m_mainForm)
        if (auto* form = qobject_cast<TForm*>(object))
            m_mainForm = form;
}

void TApplication::InsertComponent(QObject* object)
{
    for (const auto& owned : m_components)
        if (owned == object)
            return;
    m_components.append(object);
}

QList<QObject*> TApplication::Components() const
{
    QList<QObject*> out;
    for (const auto& owned : m_components)
        if (owned)
            out << owned.data();
    return out;
}

int TApplication::DestroyComponents()
{
    const int before = m_reportedFailures;
    // Each entry leaves the list before its object is deleted, and objects registered meanwhile
    // are freed too. Entries already destroyed elsewhere are null, which delete ignores.
    while (!m_components.isEmpty()) {
        QPointer<QObject> last = m_components.takeLast();
        delete last.data();
    }
    m_mainForm = nullptr;
    m_terminated = false;  // the run is over; a later one starts afresh
    return m_reportedFailures - before;
}

void TApplication::Run()
{
    Initialize();
    if (!m_mainForm)
        return;
    m_running = true;
    // Terminate may have been called while the objects were created; then nothing is shown and no
    // loop starts.
    if (!m_terminated)
        guarded([this] { m_mainForm->Show(); });
    // The flag decides, not the return of exec: a loop ended by anything but Terminate is started
    // again.
    while (!m_terminated)
        QApplication::exec();
    m_running = false;
}

void TApplication::Terminate()
{
    // The exit call below has no effect when no loop is running, so the flag must carry the
    // request to Run.
    m_terminated = true;
    if (QCoreApplication::instance())
        QCoreApplication::exit(0);
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(); }

void TApplication::HandleException(QObject*)
{
    // A bare throw with no current exception would end the process.
    if (!std::current_exception())
        return;
    try {
        try {
            throw;
        } catch (const rtl::EAbort&) {
        } catch (const rtl::Exception& e) {
            ShowException(e);
        } catch (const std::exception& e) {
            ShowException(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            ShowException(QStringLiteral("Unknown exception"));
        }
    } catch (const std::exception& e) {
        qWarning("failure while showing a failure: %s", e.what());
    } catch (...) {
        qWarning("failure while showing a failure");
    }
}

void TApplication::ShowException(const rtl::Exception& e) { ShowException(e.Message()); }

void TApplication::ShowException(const QString& message)
{
    showMessageBox(errorBoxText(message), Title(), MB_OK | MB_ICONSTOP, QApplication::activeWindow());
}

int TApplication::MessageBox(const QString& text, const QString& caption, int flags)
{
    return showMessageBox(text, caption, flags, QApplication::activeWindow());
}

QString TApplication::Title() const
{
    if (!m_title.isEmpty())
        return m_title;
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                      : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return titleFromProgramPath(path);
}

QIcon TApplication::Icon() const { return mainIcon(); }

// --- texts ------------------------------------------------------------------------------------

QString titleFromProgramPath(const QString& path)
{
    // Both separators are cut, then everything from the first dot: "C:\Tools\MYPROG.v2.exe"
    // becomes "MYPROG" and then "Myprog".
    QString name = path.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    name = name.section(QLatin1Char('.'), 0, 0);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString errorBoxText(const QString& message)
{
    // Letters, digits and "?" lie above "." and get a full stop, so "Done?" becomes "Done?.";
    // "Done!" and "(none)" stay as they are.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

QString startupReportText(const QString& className, const QString& module, quintptr address, const QString& message)
{
    // Unlike errorBoxText, any ending but "." gets the full stop, so "Done!" becomes "Done!.".
    const QString stop = !message.isEmpty() && !message.endsWith(QLatin1Char('.')) ? QStringLiteral(".") : QString();
    // The texts go in with one arg call, so a "%1" inside the message is not replaced. The address
    // has at least eight hex digits: 0x4a1f gives "00004A1F".
    return QStringLiteral("Exception %1 in module %2 at %3.\r\n%4%5\r\n")
        .arg(className, module, QStringLiteral("%1").arg(quint64(address), 8, 16, QLatin1Char('0')).toUpper(),
             message, stop);
}

// --- the run ----------------------------------------------------------------------------------

namespace {

QString demangledClassName(const std::exception& e)
{
    int status = 0;
    // The demangler allocates with malloc, so the result is released with free. On failure the raw
    // type name is used.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                std::free);
    const QString full = status == 0 ? QString::fromLatin1(name.get()) : QString::fromLatin1(typeid(e).name());
    return full.section(QStringLiteral("::"), -1);
}

void reportStartupFailure(const QString& className, const QString& message)
{
    // No address of the failing code is known here; the module is the program file.
    const QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    showMessageBox(startupReportText(className, module, 0, message), QStringLiteral("Application Error"),
                   MB_OK | MB_ICONSTOP | MB_TASKMODAL, nullptr);
}

}  // namespace

int RunProgram(int& argc, char** argv, const std::function<void()>& body)
{
    std::unique_ptr<QApplication> ownApp;
    if (!QApplication::instance()) {
        static QByteArray program;
        program = argc > 0 ? QByteArray(argv[0]) : QByteArray("program");
        static int qtArgc = 1;
        static char* qtArgv[] = {nullptr, nullptr};
        qtArgc = 1;
        qtArgv[0] = program.data();  // the name may have a new buffer on a later run
        // Qt gets only the program name; the other arguments are not passed to it.
        ownApp = std::make_unique<QApplication>(qtArgc, qtArgv);
    }
    Application->Initialize();
    int exitCode = 0;
    try {
        body();
    } catch (const rtl::Exception& e) {
        reportStartupFailure(QString::fromLatin1(e.ClassName()), e.Message());
        exitCode = 1;
    } catch (const std::exception& e) {
        reportStartupFailure(demangledClassName(e), QString::fromLocal8Bit(e.what()));
        exitCode = 1;
    } catch (...) {
        reportStartupFailure(QStringLiteral("Exception"), QString());
        exitCode = 1;
    }
    // Runs after a failed body too, and before the Qt application goes, since widgets must not
    // outlive it.
    if (Application->DestroyComponents() > 0)
        exitCode = 1;
    ownApp.reset();
    return exitCode;
}

QIcon mainIcon()
{
    static QIcon icon(QStringLiteral(":/vcl/MAINICON.xpm"));
    return icon;
}

// --- the guard --------------------------------------------------------------------------------

void handleCurrentException() noexcept
{
    // An exception leaving a noexcept function would end the process, so a failure here is only
    // logged.
    try {
        if (Application)
            Application->HandleException(nullptr);
    } catch (...) {
        qWarning("failure in the error handler");
    }
}

}  // namespace vcl
