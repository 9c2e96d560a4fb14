#pragma once
// Windows and the application object: creating the station's objects, the message loop, the
// error box of the run and the start-up failure report.
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <new>

#include "forms/Reader.h"
#include "vcl/Controls.h"
#include "vcl/Dialogs.h"
#include "vcl/Guard.h"

namespace vcl {


using TCloseEvent = std::function<void(QObject* Sender, TCloseAction& Action)>;

// A top-level window. Left/Top/Width/Height are the outer bounds (frame included, as designed:
// a 4-pixel border and a 19-pixel caption); ClientWidth/ClientHeight the inside. With AutoSize
// the client area is the extent of the visible child controls, recomputed when one shows or hides.
class TForm : public QWidget, public TControl {
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE setLeft)
    Q_PROPERTY(int Top READ Top WRITE setTop)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
    Q_PROPERTY(int Height READ Height WRITE setHeight)
    Q_PROPERTY(int ClientWidth READ ClientWidth WRITE setClientWidth)
    Q_PROPERTY(int ClientHeight READ ClientHeight WRITE setClientHeight)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(vcl::TColor Color READ Color WRITE setColor)
    Q_PROPERTY(vcl::TFont* Font READ Font)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE setParentFont)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(vcl::TWindowState WindowState READ WindowState WRITE setWindowState)
    Q_PROPERTY(vcl::TPosition Position READ Position WRITE setPosition)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    Q_PROPERTY(QWidget* ActiveControl READ ActiveControl WRITE setActiveControl)
    Q_PROPERTY(bool KeyPreview READ KeyPreview WRITE setKeyPreview)
    Q_PROPERTY(int PixelsPerInch READ PixelsPerInch WRITE setPixelsPerInch)
    Q_PROPERTY(int TextHeight READ TextHeight WRITE setTextHeight)
    Q_PROPERTY(bool OldCreateOrder READ OldCreateOrder WRITE setOldCreateOrder)
    Q_PROPERTY(bool Scaled READ Scaled WRITE setScaled)
public:
    using vcl::TControl::setTabOrder;
    using QWidget::setTabOrder;
    // The frame around the client area of a designed window.
    static constexpr int FrameWidth = 8;    // 4 left + 4 right
    static constexpr int FrameHeight = 27;  // 19 caption + 4 top + 4 bottom

    // Owned by `owner`: when that is the Application, the application frees it at the end.
    Q_INVOKABLE explicit TForm(QObject* owner);
    ~TForm() override;

    int Left() const override;
    void setLeft(int left) override;
    int Top() const override;
    void setTop(int top) override;
    int Width() const override;
    void setWidth(int width) override;
    int Height() const override;
    void setHeight(int height) override;
    int ClientWidth() const { return width(); }
    void setClientWidth(int width);
    int ClientHeight() const { return height(); }
    void setClientHeight(int height);

    QString Caption() const { return windowTitle(); }
    void setCaption(const QString& caption) { setWindowTitle(caption); }
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize);
    TWindowState WindowState() const;
    void setWindowState(TWindowState state);
    TPosition Position() const { return m_position; }
    void setPosition(TPosition position) { m_position = position; }
    bool Visible() const { return isVisible(); }
    QWidget* ActiveControl() const;
    void setActiveControl(QWidget* control);
    bool KeyPreview() const { return m_keyPreview; }
    void setKeyPreview(bool preview) { m_keyPreview = preview; }
    int PixelsPerInch() const { return 96; }
    void setPixelsPerInch(int) {}
    int TextHeight() const { return m_textHeight; }
    void setTextHeight(int height) { m_textHeight = height; }
    bool OldCreateOrder() const { return false; }
    void setOldCreateOrder(bool) {}
    bool Scaled() const { return false; }
    void setScaled(bool) {}

    // Makes the window visible (in its WindowState) and brings it to the front; OnShow runs
    // inside, after the window became visible and before it is on screen.
    void Show();
    void Hide();
    void setVisible(bool visible) override;
    // Runs OnClose with caHide (caNone keeps the window); closing the main window ends the run
    // (Application->Terminate), any other is hidden (caHide) or freed later (caFree).
    // The close box and Alt+F4 take the same road.
    void Close();
    // Moves the focus to `control` (when the window shows; otherwise it gets it when shown).
    void FocusControl(QWidget* control);

    TCloseEvent OnClose() const { return m_onClose; }
    void setOnClose(TCloseEvent handler) { m_onClose = std::move(handler); }
    forms::TNotifyEvent OnShow() const { return m_onShow; }
    void setOnShow(forms::TNotifyEvent handler) { m_onShow = std::move(handler); }
    forms::TNotifyEvent OnHide() const { return m_onHide; }
    void setOnHide(forms::TNotifyEvent handler) { m_onHide = std::move(handler); }

    bool bindEvent(const QByteArray& event, QObject* owner, const QMetaMethod& handler) override;
    void Loaded() override;
    void Realign() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void applyColor() override;

private:
    void adjustToContents();

    bool m_autoSize = false;
    TPosition m_position = poDesigned;
    bool m_keyPreview = false;
    int m_textHeight = 13;
    bool m_inShow = false;
    QPointer<QWidget> m_pendingFocus;
    TCloseEvent m_onClose;
    forms::TNotifyEvent m_onShow, m_onHide;
};

// The application: title, icon, the objects it owns, the message loop and the error box.
class TApplication : public QObject {
    Q_OBJECT
public:
    TApplication();
    ~TApplication() override;

    // Makes sure the Qt application exists (without reading any command line).
    void Initialize();

    // Makes a T owned by the application, storing it in `var` before its construction begins,
    // and loads its form definition (":/forms/" + class name in upper case): components in
    // order, references completed, then Loaded() in order. On a failure frees the half-built
    // object, empties `var` and passes the failure on. The first window made is the main window.
    // Nothing is shown.
    template <class T>
    void CreateForm(T*& var)
    {
        Initialize();
        void* memory = ::operator new(sizeof(T));
        var = static_cast<T*>(memory);
        T* object = nullptr;
        try {
            object = new (memory) T(this);
        } catch (...) {
            var = nullptr;
            ::operator delete(memory);
            throw;
        }
        try {
            loadOwned(object, forms::formResourcePath(T::staticMetaObject.className()));
        } catch (...) {
            var = nullptr;
            throw;
        }
    }

    // Shows the main window and runs the message loop until Terminate (closing the main window);
    // returns at once when there is no main window.
    void Run();
    // Asks the loop to end after the message in progress.
    void Terminate();
    bool Terminated() const { return m_terminated; }
    // Runs the messages waiting now.
    void ProcessMessages();

    // The default handler of a failure that escapes a handler: EAbort is silent, every other
    // failure is shown by ShowException. Call inside a catch block (the guard does).
    void HandleException(QObject* Sender = nullptr);
    // The error box: caption Title(), the message with the full stop rule, stop icon, OK.
    void ShowException(const rtl::Exception& e);
    void ShowException(const QString& message);

    // A modal box; returns IDOK, IDYES, IDNO, ...
    int MessageBox(const QString& text, const QString& caption, int flags = MB_OK);

    // From the program file's name: no folder, cut before the first ".", lower case after the first
    // character ("EXAM.STATION.EXE" gives "Exam").
    QString Title() const;
    void setTitle(const QString& title) { m_title = title; }
    QIcon Icon() const;

    TForm* MainForm() const { return m_mainForm; }
    // The objects the application owns, in order of creation.
    QList<QObject*> Components() const;
    // Frees the owned objects, the last created first. Failures reported by the components while
    // they are freed (forms::reportException) are shown in the error box; returns how many.
    int DestroyComponents();

    // Takes ownership of `object` (a window made with this application as its owner registers).
    void InsertComponent(QObject* object);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadOwned(QObject* object, const QString& resource);

    QList<QPointer<QObject>> m_components;
    QPointer<TForm> m_mainForm;
    QString m_title;
    bool m_terminated = false;
    bool m_running = false;
    int m_reportedFailures = 0;
};

extern TApplication* Application;

// The title for a program file path (see TApplication::Title).
QString titleFromProgramPath(const QString& path);
// The error box's text: "." appended when the last character lies above "." in character order.
QString errorBoxText(const QString& message);
// The start-up failure report's text:
// "Exception <class> in module <module> at <address>.\r\n<message><"." unless empty or ending in ".">\r\n".
QString startupReportText(const QString& className, const QString& module, quintptr address, const QString& message);

// The program's whole run: `body` creates the objects and runs the loop. A failure escaping it
// is reported in one "Application Error" box (no owner, stop icon, OK) and gives exit code 1.
// Then the owned objects are freed, the last created first; a failure reported while they are
// freed is shown in the error box and also gives exit code 1. Returns the exit code.
int RunProgram(int& argc, char** argv, const std::function<void()>& body);

// The application icon: 32 x 32 pixels, 16 colours.
QIcon mainIcon();

}  // namespace vcl
