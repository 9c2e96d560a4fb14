/*
 * Turns MB_ flags into a message box and the pressed button into an ID code. showMessageBox() has
 * describeBox() decode the flags into a BoxInfo, then passes it to the installed answerer or, when
 * none is set, builds a QMessageBox from it. Either way, activation and focus are given back
 * before it returns. The answerer is one function-local static, shared by all callers.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

namespace vcl {

namespace {

MessageBoxAnswerer& answerer()
{
    static MessageBoxAnswerer current;
    return current;
}

int idOf(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Abort: return IDABORT;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Ignore: return IDIGNORE;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    // Cancel ends up here, and so does any button without a case of its own, NoButton included.
    default: return IDCANCEL;
    }
}

}  // namespace

MessageBoxAnswerer setMessageBoxAnswerer(MessageBoxAnswerer next)
{
    MessageBoxAnswerer previous = std::move(answerer());
    answerer() = std::move(next);
    return previous;
}

BoxInfo describeBox(const QString& text, const QString& caption, int flags, QWidget* owner)
{
    BoxInfo info;
    info.text = text;
    info.caption = caption;
    info.flags = flags;
    info.owner = owner;
    QList<QMessageBox::StandardButton> order;
    switch (flags & 0xF) {
    case MB_OKCANCEL: order = {QMessageBox::Ok, QMessageBox::Cancel}; break;
    case MB_ABORTRETRYIGNORE: order = {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}; break;
    case MB_YESNOCANCEL: order = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}; break;
    case MB_YESNO: order = {QMessageBox::Yes, QMessageBox::No}; break;
    case MB_RETRYCANCEL: order = {QMessageBox::Retry, QMessageBox::Cancel}; break;
    default: order = {QMessageBox::Ok};
    }
    info.buttons = {};
    for (auto button : order)
        info.buttons |= button;
    // These bits hold a position in order, not a button, which is why the list is kept beside the
    // unordered button set. MB_YESNO | MB_DEFBUTTON2 is 0x104, giving index 1 and so No. An index
    // past the end, such as MB_DEFBUTTON3 with two buttons, falls back to the first button.
    const int defaultIndex = (flags >> 8) & 0xF;
    info.defaultButton = order.value(defaultIndex, order.first());
    switch (flags & 0xF0) {
    case MB_ICONSTOP: info.icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: info.icon = QMessageBox::Question; break;
    case MB_ICONWARNING: info.icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: info.icon = QMessageBox::Information; break;
    default: info.icon = QMessageBox::NoIcon;
    }
    return info;
}

int showMessageBox(const QString& text, const QString& caption, int flags, QWidget* owner)
{
    const BoxInfo info = describeBox(text, caption, flags, owner);
    // The window and control that were active get the focus back when the box closes.
    const QPointer<QWidget> active = QApplication::activeWindow();
    // QPointer becomes null if the widget is deleted while the box's nested loop runs, so the
    // checks after the box also cover that case.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    int result = IDCANCEL;
    if (answerer()) {
        result = answerer()(info);
    } else {
        QMessageBox box(info.icon, info.caption, info.text, info.buttons, info.owner);
        box.setWindowModality(Qt::ApplicationModal);
        box.setDefaultButton(info.defaultButton);
        box.exec();
        result = idOf(box.standardButton(box.clickedButton()));
    }
    if (active) {
        // The window is activated before its control gets the focus, and the control only if it
        // still belongs to that window.
        active->activateWindow();
        if (focus && focus->window() == active)
            focus->setFocus(Qt::ActiveWindowFocusReason);
    }
    return result;
}

}  // namespace vcl
