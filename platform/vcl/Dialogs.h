#pragma once
// Modal message boxes, and the one seam through which tests answer them.
#include <QMessageBox>
#include <QString>
#include <functional>

namespace vcl {

// Flags of TApplication::MessageBox: buttons | icon | default button.
enum : int {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONHAND = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON1 = 0x0,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_APPLMODAL = 0x0,
    MB_SYSTEMMODAL = 0x1000,
    MB_TASKMODAL = 0x2000,
};
// What a box returns: the button pressed.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Everything a box shows; the answerer sees it.
struct BoxInfo {
    QString text;
    QString caption;
    int flags = MB_OK;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::Ok;
    QWidget* owner = nullptr;  // nullptr: a box with no owner window
};

// Answers a box instead of a person: returns IDOK, IDYES, IDNO, ...
using MessageBoxAnswerer = std::function<int(const BoxInfo&)>;
// Replaces the answerer; nullptr brings back the real, application-modal QMessageBox with its
// nested loop. Returns the previous one.
MessageBoxAnswerer setMessageBoxAnswerer(MessageBoxAnswerer answerer);

// The box described by `flags`, modal over every window; the focus returns to where it was.
int showMessageBox(const QString& text, const QString& caption, int flags, QWidget* owner = nullptr);
BoxInfo describeBox(const QString& text, const QString& caption, int flags, QWidget* owner = nullptr);

}  // namespace vcl
