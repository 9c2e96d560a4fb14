#pragma once
// Edits, buttons, labels and static text; includes the panels, bevels and the mask edit.
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "vcl/Controls.h"

namespace vcl {

// QKeyEvent::matches, with the platform's bindings of each standard key remembered.
bool keyMatches(const QKeyEvent* event, QKeySequence::StandardKey key);

// The common base of every edit field (TEdit, TMaskEdit, and the data-aware TDBEdit).
//
// Hooks for a derived edit:
// - EditCanModify(): asked before a key, a paste, a cut or a drop changes the text; return false
//   to refuse it (the edit beeps). A data-aware edit puts its row into edit state here; an
//   exception refuses the change and goes to the error box.
// - Change(): runs after the text has changed, by typing or by an assignment; the base runs
//   OnChange. Override to note the change first, then call the base.
// - keyPressEvent(): guarded; a derived edit may look at the key first and then call the base.
// An assignment by code that leaves the text as it is runs no Change(). A failure in a change
// caused by an assignment passes on to the code that assigned; one caused by a key goes to the
// error box.
class TCustomEdit : public QLineEdit, public TControl {
    Q_OBJECT
    VCL_CONTROL_PROPERTIES
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(vcl::TEditCharCase CharCase READ CharCase WRITE setCharCase)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE setMaxLength)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE setAutoSelect)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(vcl::TBorderStyle BorderStyle READ BorderStyle WRITE setBorderStyle)
public:
    explicit TCustomEdit(QObject* owner);

    virtual QString Text() const;
    virtual void setText(const QString& text);
    TEditCharCase CharCase() const { return m_charCase; }
    void setCharCase(TEditCharCase charCase);
    // 0: no limit.
    int MaxLength() const { return m_maxLength; }
    void setMaxLength(int length);
    bool ReadOnly() const { return isReadOnly(); }
    bool AutoSelect() const { return m_autoSelect; }
    void setAutoSelect(bool autoSelect) { m_autoSelect = autoSelect; }
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize) { m_autoSize = autoSize; }
    TBorderStyle BorderStyle() const { return hasFrame() ? bsSingle : bsNone; }
    void setBorderStyle(TBorderStyle style) { setFrame(style != bsNone); }

    void SelectAll();
    void Clear() { setText(QString()); }

    forms::TNotifyEvent OnChange() const { return m_onChange; }
    void setOnChange(forms::TNotifyEvent handler) { m_onChange = std::move(handler); }
    forms::TNotifyEvent OnEnter() const { return m_onEnter; }
    void setOnEnter(forms::TNotifyEvent handler) { m_onEnter = std::move(handler); }
    forms::TNotifyEvent OnExit() const { return m_onExit; }
    void setOnExit(forms::TNotifyEvent handler) { m_onExit = std::move(handler); }

    bool bindEvent(const QByteArray& event, QObject* owner, const QMetaMethod& handler) override;

protected:
    virtual bool EditCanModify() { return true; }
    virtual void Change();

    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

    // Whether `event` would change the text of an editable field.
    static bool isEditingKey(const QKeyEvent* event);
    // Runs `edit` (which changes the widget's text through QLineEdit) and then, once the widget
    // is back, Change() if the text changed.
    void runEdit(const std::function<void()>& edit);

private:
    void textChangedByWidget();

    TEditCharCase m_charCase = ecNormal;
    int m_maxLength = 0;
    bool m_autoSelect = true;
    bool m_autoSize = true;
    int m_editDepth = 0;
    bool m_changedInEdit = false;
    forms::TNotifyEvent m_onChange, m_onEnter, m_onExit;
};

class TEdit : public TCustomEdit {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TEdit(QObject* owner);
};

// A push button. An `&` in the caption marks the accelerator letter (Alt+letter), which acts
// only while the button can take the focus.
class TButton : public QPushButton, public TControl {
    Q_OBJECT
    VCL_CONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(bool Default READ Default WRITE setDefault)
    Q_PROPERTY(bool Cancel READ Cancel WRITE setCancel)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE setModalResult)
public:
    Q_INVOKABLE explicit TButton(QObject* owner);

    QString Caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }
    bool Default() const { return isDefault(); }
    bool Cancel() const { return m_cancel; }
    void setCancel(bool cancel) { m_cancel = cancel; }
    int ModalResult() const { return m_modalResult; }
    void setModalResult(int result) { m_modalResult = result; }

    // Runs OnClick as a click by the user would (failures pass on to the caller).
    void Click();

    forms::TNotifyEvent OnClick() const { return m_onClick; }
    void setOnClick(forms::TNotifyEvent handler) { m_onClick = std::move(handler); }
    bool bindEvent(const QByteArray& event, QObject* owner, const QMetaMethod& handler) override;

protected:
    bool event(QEvent* event) override;

private:
    bool m_cancel = false;
    int m_modalResult = 0;
    forms::TNotifyEvent m_onClick;
};

// A caption. With AutoSize its width (and height) follow the caption and the font; without it
// the caption sits in the fixed width as Alignment says.
class TLabel : public QLabel, public TControl {
    Q_OBJECT
    VCL_CONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(vcl::TAlignment Alignment READ Alignment WRITE setAlignment)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE setWordWrap)
    Q_PROPERTY(bool Transparent READ Transparent WRITE setTransparent)
    Q_PROPERTY(bool ShowAccelChar READ ShowAccelChar WRITE setShowAccelChar)
public:
    Q_INVOKABLE explicit TLabel(QObject* owner);

    QString Caption() const { return m_caption; }
    void setCaption(const QString& caption);
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize);
    TAlignment Alignment() const { return m_alignment; }
    void setAlignment(TAlignment alignment);
    bool WordWrap() const { return wordWrap(); }
    bool Transparent() const { return m_transparent; }
    void setTransparent(bool transparent);
    bool ShowAccelChar() const { return m_showAccelChar; }
    void setShowAccelChar(bool show);

protected:
    void changeEvent(QEvent* event) override;
    virtual void adjustBounds();

private:
    void showCaption();
    QString m_caption;
    // Widths of texts measured in the current font (the same caption comes back often, as the
    // same names do); emptied when the font changes.
    QHash<QString, int> m_textWidths;
    int m_lineHeight = -1;
    bool m_autoSize = true;
    TAlignment m_alignment = taLeftJustify;
    bool m_transparent = true;
    bool m_showAccelChar = true;
};

// Static text: like a label, a windowed control with a place in the tab order that never takes
// the focus; its caption wraps at word boundaries within its width.
class TStaticText : public TLabel {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TStaticText(QObject* owner);
};

}  // namespace vcl

#include "vcl/ExtCtrls.h"
#include "vcl/Mask.h"
