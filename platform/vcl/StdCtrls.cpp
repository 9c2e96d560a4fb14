/*
 * Gives Qt's line edit, push button and label the properties and events that forms use. Text
 * changes in an edit pass through runEdit(), which holds Change() back until the widget has
 * finished; a textChanged signal outside it runs Change() at once. Handlers started by Qt events
 * run inside guarded(), while a failure caused by an assignment reaches the assigning code. Labels
 * keep the raw caption apart from the shown text and size themselves by measuring the latter.
 */
#include "StdCtrls.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QValidator>

#include "vcl/Guard.h"

namespace vcl {

namespace {

// Turns every letter entered, typed, pasted or dropped, into the edit's character case.
class CaseValidator : public QValidator {
public:
    CaseValidator(TEditCharCase charCase, QObject* parent) : QValidator(parent), m_case(charCase) {}
    State validate(QString& input, int&) const override
    {
        // setCharCase() installs this validator only for upper or lower case, so the other branch
        // means lower. It converts and never refuses input.
        input = m_case == ecUpperCase ? input.toUpper() : input.toLower();
        return Acceptable;
    }

private:
    TEditCharCase m_case;
};

QString applyCase(const QString& text, TEditCharCase charCase)
{
    switch (charCase) {
    case ecUpperCase: return text.toUpper();
    case ecLowerCase: return text.toLower();
    default: return text;
    }
}

// The caption as shown: "&&" is an ampersand, a single "&" marks the accelerator and is dropped.
QString withoutAccelerator(const QString& caption)
{
    // "Save && &Close" becomes "Save & Close": an ampersand gives way to the character after it,
    // which is copied unexamined. One at the very end is dropped.
    QString out;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        else if (caption.at(i) == QLatin1Char('&'))
            continue;
        out += caption.at(i);
    }
    return out;
}

}  // namespace

bool keyMatches(const QKeyEvent* event, QKeySequence::StandardKey key)
{
    // The theme's bindings of a standard key, asked once: asking means going through its table.
    static auto* bindings = new QHash<int, QList<QKeySequence>>;
    // The table lives until the program ends, so bindings that change after the first question are
    // not picked up.
    auto known = bindings->constFind(int(key));
    if (known == bindings->cend())
        known = bindings->insert(int(key), QKeySequence::keyBindings(key));
    // As QKeyEvent::matches: the keypad and group switch modifiers make no difference.
    const int combination = int((event->modifiers() | event->key()) & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier));
    return known->contains(QKeySequence(combination));
}

// --- TCustomEdit ------------------------------------------------------------------------------

TCustomEdit::TCustomEdit(QObject* owner) : QLineEdit(qobject_cast<QWidget*>(owner)), TControl(this)
{
    setTabStopPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    TControl::setColor(clWindow);
    setAutoFillBackground(false);
    connect(this, &QLineEdit::textChanged, this, [this] { textChangedByWidget(); });
}

QString TCustomEdit::Text() const { return text(); }

void TCustomEdit::setText(const QString& value)
{
    // Converted before the comparison, so assigning "abc" to an upper-case edit that shows "ABC"
    // runs no Change().
    const QString wanted = applyCase(value, m_charCase);
    if (wanted == text())
        return;
    runEdit([&] { QLineEdit::setText(wanted); });
}

void TCustomEdit::setCharCase(TEditCharCase charCase)
{
    m_charCase = charCase;
    // The old validator is a child of this edit and would otherwise stay until the edit is
    // destroyed.
    delete validator();
    setValidator(charCase == ecNormal ? nullptr : new CaseValidator(charCase, this));
    // Text already in the field is assigned again to take the new case. Going back to ecNormal
    // does not bring back the earlier letters.
    setText(text());
}

void TCustomEdit::setMaxLength(int length)
{
    m_maxLength = std::max(0, length);
    // 32767 is QLineEdit's default limit; m_maxLength keeps the 0, so MaxLength() still reads as
    // no limit.
    QLineEdit::setMaxLength(m_maxLength > 0 ? m_maxLength : 32767);
}

void TCustomEdit::SelectAll() { selectAll(); }

bool TCustomEdit::bindEvent(const QByteArray& event, QObject* owner, const QMetaMethod& handler)
{
    if (event == "OnChange")
        setOnChange(forms::notifyHandler(owner, handler));
    else if (event == "OnEnter")
        setOnEnter(forms::notifyHandler(owner, handler));
    else if (event == "OnExit")
        setOnExit(forms::notifyHandler(owner, handler));
    else
        return false;
    return true;
}

void TCustomEdit::Change()
{
    if (m_onChange)
        m_onChange(this);
}

bool TCustomEdit::isEditingKey(const QKeyEvent* event)
{
    // Tested by key, because the text of these keys is at most a control character, which the next
    // test leaves out.
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return true;
    const QString text = event->text();
    // The bound of 32 leaves out Tab (9), Enter (13) and Escape (27). Combinations with Ctrl, Alt
    // or Meta count only if they match a standard key below.
    if (!text.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
        text.at(0).unicode() >= 32 && text.at(0).unicode() != 127)
        return true;
    return keyMatches(event, QKeySequence::Paste) || keyMatches(event, QKeySequence::Cut) ||
           keyMatches(event, QKeySequence::Undo) || keyMatches(event, QKeySequence::Redo) ||
           keyMatches(event, QKeySequence::DeleteStartOfWord) || keyMatches(event, QKeySequence::DeleteEndOfWord) ||
           keyMatches(event, QKeySequence::DeleteEndOfLine) || keyMatches(event, QKeySequence::DeleteCompleteLine);
}

void TCustomEdit::runEdit(const std::function<void()>& edit)
{
    // Edits can nest when something run by the widget assigns text again. Saving the outer flag
    // lets each level report only its own change, and the depth counter keeps signals held back
    // until the outermost level ends.
    const bool outer = m_changedInEdit;
    m_changedInEdit = false;
    ++m_editDepth;
    try {
        edit();
    } catch (...) {
        --m_editDepth;
        m_changedInEdit = outer;
        throw;
    }
    // The state is restored before Change(), so a handler that assigns text starts an edit of its
    // own, and an exception from it leaves nothing to undo. Several signals within one edit still
    // give one Change().
    --m_editDepth;
    const bool changed = m_changedInEdit;
    m_changedInEdit = outer;
    if (changed)
        Change();
}

void TCustomEdit::textChangedByWidget()
{
    // Inside runEdit() the change is only noted. Outside it the caller is Qt's signal code, which
    // an exception must not unwind, hence the guard.
    if (m_editDepth > 0)
        m_changedInEdit = true;
    else
        guarded([this] { Change(); });
}

void TCustomEdit::keyPressEvent(QKeyEvent* event)
{
    guarded([&] {
        // Asked before the widget sees the key, so even Backspace in an empty field asks. A
        // read-only edit skips the question, as QLineEdit refuses the change itself.
        if (!isReadOnly() && isEditingKey(event) && !EditCanModify()) {
            QApplication::beep();
            event->accept();
            return;
        }
        runEdit([&] { QLineEdit::keyPressEvent(event); });
    });
}

void TCustomEdit::inputMethodEvent(QInputMethodEvent* event)
{
    guarded([&] {
        // An event without a commit string only updates the composition in progress, so it needs
        // no permission.
        if (!isReadOnly() && !event->commitString().isEmpty() && !EditCanModify())
            return;
        runEdit([&] { QLineEdit::inputMethodEvent(event); });
    });
}

void TCustomEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (m_onEnter)
        guarded([this] { m_onEnter(this); });
}

void TCustomEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (m_onExit)
        guarded([this] { m_onExit(this); });
}

void TCustomEdit::contextMenuEvent(QContextMenuEvent* event) { event->ignore(); }

// QLineEdit's own handling would insert the dropped text without asking EditCanModify().
void TCustomEdit::dropEvent(QDropEvent* event) { event->ignore(); }

void TCustomEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The middle button would paste the selection past EditCanModify() and the mask.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

TEdit::TEdit(QObject* owner) : TCustomEdit(owner) {}

// --- TButton ----------------------------------------------------------------------------------

TButton::TButton(QObject* owner) : QPushButton(qobject_cast<QWidget*>(owner)), TControl(this)
{
    setTabStopPolicy(Qt::StrongFocus);
    // Qt makes buttons in a dialog auto-default, so Enter would press whichever has the focus;
    // this leaves Enter to the one set as Default.
    setAutoDefault(false);
    connect(this, &QAbstractButton::clicked, this, [this] { guarded([this] { Click(); }); });
}

void TButton::Click()
{
    if (m_onClick)
        m_onClick(this);
}

bool TButton::bindEvent(const QByteArray& event, QObject* owner, const QMetaMethod& handler)
{
    if (event != "OnClick")
        return false;
    setOnClick(forms::notifyHandler(owner, handler));
    return true;
}

bool TButton::event(QEvent* e)
{
    if (e->type() == QEvent::Shortcut) {
        // The accelerator presses the button only while it could take the focus.
        if (CanFocus()) {
            // Moving the focus first lets the edit being left run its OnExit before OnClick.
            // Click() is called directly, so the clicked signal does not run the handler a second
            // time.
            setFocus(Qt::ShortcutFocusReason);
            guarded([this] { Click(); });
        }
        return true;
    }
    return QPushButton::event(e);
}

// --- TLabel -----------------------------------------------------------------------------------

TLabel::TLabel(QObject* owner) : QLabel(qobject_cast<QWidget*>(owner)), TControl(this)
{
    setFocusPolicy(Qt::NoFocus);
    // Captions that look like markup are shown as written.
    setTextFormat(Qt::PlainText);
    QLabel::setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMargin(0);
    adjustBounds();
}

void TLabel::setCaption(const QString& caption)
{
    m_caption = caption;
    showCaption();
}

void TLabel::showCaption()
{
    // Only the shown text loses its ampersands; m_caption keeps them, so Caption() returns what
    // was set and ShowAccelChar can be switched back.
    setText(m_showAccelChar ? withoutAccelerator(m_caption) : m_caption);
    adjustBounds();
}

void TLabel::setAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    adjustBounds();
}

void TLabel::setAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    const Qt::Alignment horizontal = alignment == taRightJustify ? Qt::AlignRight
                                     : alignment == taCenter     ? Qt::AlignHCenter
                                                                 : Qt::AlignLeft;
    QLabel::setAlignment(horizontal | Qt::AlignTop);
}

void TLabel::setTransparent(bool transparent)
{
    m_transparent = transparent;
    setAutoFillBackground(!transparent);
}

void TLabel::setShowAccelChar(bool show)
{
    m_showAccelChar = show;
    showCaption();
}

void TLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // Widths are keyed by text alone, so those of the old font would be taken for the new one
        // if they stayed.
        m_textWidths.clear();
        m_lineHeight = -1;
    }
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        adjustBounds();
}

void TLabel::adjustBounds()
{
    if (!m_autoSize)
        return;
    const QString shown = text();
    auto known = m_textWidths.constFind(shown);
    // A negative line height means nothing has been measured since the font last changed.
    if (known == m_textWidths.cend() || m_lineHeight < 0) {
        const QFontMetrics metrics(font());
        // A bound on what is kept: a label showing ever new texts starts over now and then.
        if (m_textWidths.size() >= 256)
            m_textWidths.clear();
        // Also replaces the iterator that clear() may just have made invalid.
        known = m_textWidths.insert(shown, metrics.horizontalAdvance(shown));
        m_lineHeight = metrics.height();
    }
    const int width = known.value();
    // An unchanged size skips both the resize and the notice to the parent.
    if (width != this->width() || m_lineHeight != height()) {
        resize(width, m_lineHeight);
        notifyParent();
    }
}

// With AutoSize on, the width fits the whole caption on one line, so wrapping shows only in a
// fixed width.
TStaticText::TStaticText(QObject* owner) : TLabel(owner) { setWordWrap(true); }

}  // namespace vcl
