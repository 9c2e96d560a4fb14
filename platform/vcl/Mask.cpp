/*
 * Parses an edit mask into one slot per position and holds a masked edit's text as one cell per
 * slot, a null QChar marking an empty input position. While a mask is set, the cells are the text
 * and the line edit only shows them. Assignments and keys alike build a fresh list of cells for
 * store(), which replaces the old list, redraws and runs Change() if Text() differs. Without a
 * mask, reading, assigning and typing fall back to TCustomEdit.
 */
#include "Mask.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include "vcl/Guard.h"

namespace vcl {

// --- EditMask ---------------------------------------------------------------------------------

EditMask::EditMask(const QString& mask) : m_source(mask)
{
    QString positions = mask;
    // The last two ";"-fields, when present, are the keep-literals flag and the blank character.
    const QStringList fields = mask.split(QLatin1Char(';'));
    // "99999;1;_" splits into blank '_', literals kept and positions "99999". With two fields, as
    // in "99999;0", the blank stays '_' and Text() leaves literals out. Joining the rest again
    // keeps semicolons that belong to the positions.
    if (fields.size() >= 3 && fields.at(fields.size() - 1).size() == 1) {
        m_blank = fields.last().at(0);
        m_keepLiterals = fields.at(fields.size() - 2) != QLatin1String("0");
        positions = fields.mid(0, fields.size() - 2).join(QLatin1Char(';'));
    } else if (fields.size() >= 2) {
        m_keepLiterals = fields.last() != QLatin1String("0");
        positions = fields.mid(0, fields.size() - 1).join(QLatin1Char(';'));
    }
    for (int i = 0; i < positions.size(); ++i) {
        const QChar c = positions.at(i);
        if (c == QLatin1Char('!') || c == QLatin1Char('>') || c == QLatin1Char('<'))
            continue;  // case and alignment modifiers
        // The escaped character is consumed here, before the test for position characters, so "\0"
        // gives a literal 0. A backslash at the very end has nothing to escape and becomes a
        // literal.
        if (c == QLatin1Char('\\') && i + 1 < positions.size()) {
            m_slots.append({positions.at(++i), true});
            continue;
        }
        const bool input = QStringLiteral("09#LlAaCc").contains(c);
        m_slots.append({c, !input});
    }
}

bool EditMask::accepts(int position, QChar ch) const
{
    const Slot& slot = m_slots.at(position);
    if (slot.literal)
        return false;
    switch (slot.ch.toLatin1()) {
    case '0':
    case '9':
        return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
    case '#':
        return (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char('+') || ch == QLatin1Char('-');
    case 'L':
    case 'l':
        return ch.isLetter();
    case 'A':
    case 'a':
        return ch.isLetterOrNumber();
    // Only C and c get here, since the constructor marks characters outside its list as literals.
    default:
        return ch.unicode() >= 32;
    }
}

// --- TMaskEdit --------------------------------------------------------------------------------

TMaskEdit::TMaskEdit(QObject* owner) : TCustomEdit(owner) {}

void TMaskEdit::setEditMask(const QString& mask)
{
    const QString before = Text();
    m_mask = ::vcl::EditMask(mask);
    // One cell per new position must exist before store() runs, because its first Text() call
    // reads m_cells by mask position.
    m_cells.clear();
    for (int i = 0; i < m_mask.size(); ++i)
        m_cells.append(m_mask.isLiteral(i) ? m_mask.literal(i) : QChar());
    if (m_mask.isEmpty()) {
        TCustomEdit::setText(before);
        return;
    }
    store(cellsFrom(before), 0);
}

QList<QChar> TMaskEdit::cellsFrom(const QString& text) const
{
    QList<QChar> cells;
    int next = 0;
    for (int i = 0; i < m_mask.size(); ++i) {
        if (m_mask.isLiteral(i)) {
            cells.append(m_mask.literal(i));
            // For "99/99;1" the text "12/34" steps over its slash here; for "99/99;0" the text is
            // "1234" and the 3 directly follows the 2.
            if (m_mask.keepsLiterals())
                ++next;  // the text carries the literal at this place
            continue;
        }
        QChar c = next < text.size() ? text.at(next) : QChar();
        ++next;
        if (c == QLatin1Char(' ') || c == m_mask.blank())
            c = QChar();
        cells.append(c);
    }
    return cells;
}

QString TMaskEdit::Text() const
{
    if (m_mask.isEmpty())
        return TCustomEdit::Text();
    QString out;
    for (int i = 0; i < m_mask.size(); ++i) {
        if (m_mask.isLiteral(i)) {
            if (m_mask.keepsLiterals())
                out += m_mask.literal(i);
        } else {
            // An empty position reads as a space, whatever the blank character, so later
            // characters keep their places: "1_3" on screen reads "1 3".
            out += m_cells.at(i).isNull() ? QLatin1Char(' ') : m_cells.at(i);
        }
    }
    return out;
}

void TMaskEdit::setText(const QString& text)
{
    if (m_mask.isEmpty()) {
        TCustomEdit::setText(text);
        return;
    }
    store(cellsFrom(text), 0);
}

QString TMaskEdit::EditText() const
{
    if (m_mask.isEmpty())
        return TCustomEdit::Text();
    QString out;
    // Literal positions need no test, because their cells hold the literal itself.
    for (int i = 0; i < m_mask.size(); ++i)
        out += m_cells.at(i).isNull() ? m_mask.blank() : m_cells.at(i);
    return out;
}

void TMaskEdit::setEditText(const QString& text)
{
    if (m_mask.isEmpty()) {
        TCustomEdit::setText(text);
        return;
    }
    QList<QChar> cells;
    for (int i = 0; i < m_mask.size(); ++i) {
        // Literals take up a place here whatever the keep flag: with "99/99;0;_" this takes
        // "12/34" where setText() takes "1234".
        QChar c = i < text.size() ? text.at(i) : QChar();
        if (m_mask.isLiteral(i))
            c = m_mask.literal(i);
        else if (c == m_mask.blank() || c == QLatin1Char(' '))
            c = QChar();
        cells.append(c);
    }
    store(cells, 0);
}

void TMaskEdit::display(int caret)
{
    // Otherwise textChanged would reach Change() through textChangedByWidget(), while store() is
    // the one to decide on that call.
    const QSignalBlocker blocker(this);
    // The mask decides the length. Setting a length puts the text through the widget again,
    // so only when it is not already so.
    if (QLineEdit::maxLength() != 32767)
        QLineEdit::setMaxLength(32767);
    QLineEdit::setText(EditText());
    // Placed after setText(), which moves the cursor to the end.
    setCursorPosition(std::clamp(caret, 0, m_mask.size()));
}

void TMaskEdit::store(const QList<QChar>& cells, int caret)
{
    const QString before = Text();
    m_cells = cells;
    display(caret);
    // Cells and widget both hold the new text by now, so a handler can read it. A space typed into
    // an empty C position leaves Text() equal and runs no Change().
    if (Text() != before)
        Change();
}

int TMaskEdit::nextInputPosition(int from) const
{
    for (int i = std::max(0, from); i < m_mask.size(); ++i)
        if (!m_mask.isLiteral(i))
            return i;
    // size() means no input position is left; clearRange() clips it to an empty range.
    return m_mask.size();
}

int TMaskEdit::previousInputPosition(int from) const
{
    // In "99/99", starting at 2 skips the slash and gives 1; starting at -1 gives -1.
    for (int i = std::min(from, m_mask.size() - 1); i >= 0; --i)
        if (!m_mask.isLiteral(i))
            return i;
    return -1;
}

void TMaskEdit::clearRange(QList<QChar>& cells, int from, int to) const
{
    for (int i = std::max(0, from); i < std::min(to, m_mask.size()); ++i)
        if (!m_mask.isLiteral(i))
            cells[i] = QChar();
}

void TMaskEdit::keyPressEvent(QKeyEvent* event)
{
    if (m_mask.isEmpty()) {
        TCustomEdit::keyPressEvent(event);
        return;
    }
    guarded([&] {
        event->accept();
        const bool selection = hasSelectedText();
        const int selStart = selection ? selectionStart() : cursorPosition();
        const int selEnd = selection ? selStart + selectedText().size() : cursorPosition();

        if (!isEditingKey(event)) {
            if (keyMatches(event, QKeySequence::Copy)) {
                QApplication::clipboard()->setText(selectedText());
                return;
            }
            // Moving the caret and selecting; everything else (Tab, Enter, Escape) goes on.
            const int key = event->key();
            if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End ||
                keyMatches(event, QKeySequence::SelectAll))
                QLineEdit::keyPressEvent(event);
            else
                event->ignore();
            return;
        }
        // The line edit's own undo would change the shown text without the cells, and display()
        // resets its history through setText().
        if (isReadOnly() || keyMatches(event, QKeySequence::Undo) || keyMatches(event, QKeySequence::Redo)) {
            QApplication::beep();
            return;
        }

        // Keys work on a copy, so the early returns below leave the field's cells as they were.
        QList<QChar> cells = m_cells;
        int caret = selStart;
        if (event->key() == Qt::Key_Backspace) {
            if (selection) {
                clearRange(cells, selStart, selEnd);
            } else {
                // In "99/99" with the caret at 3, the slash is skipped: position 1 is emptied and
                // the caret lands there.
                caret = previousInputPosition(selStart - 1);
                if (caret < 0)
                    return;
                clearRange(cells, caret, caret + 1);
            }
        } else if (event->key() == Qt::Key_Delete || keyMatches(event, QKeySequence::Cut) ||
                   keyMatches(event, QKeySequence::DeleteEndOfWord) || keyMatches(event, QKeySequence::DeleteStartOfWord) ||
                   keyMatches(event, QKeySequence::DeleteEndOfLine) || keyMatches(event, QKeySequence::DeleteCompleteLine)) {
            if (keyMatches(event, QKeySequence::Cut))
                QApplication::clipboard()->setText(selectedText());
            // Without a selection, Delete empties the next input position and the caret stays; the
            // word and line deletions do nothing.
            if (selection)
                clearRange(cells, selStart, selEnd);
            else if (event->key() == Qt::Key_Delete)
                clearRange(cells, nextInputPosition(selStart), nextInputPosition(selStart) + 1);
            else
                return;
        } else {
            const QString typed =
                keyMatches(event, QKeySequence::Paste) ? QApplication::clipboard()->text() : event->text();
            // A refused first character changes nothing, not even the selection.
            if (typed.isEmpty() || nextInputPosition(caret) >= m_mask.size() ||
                !m_mask.accepts(nextInputPosition(caret), typed.at(0))) {
                QApplication::beep();
                return;
            }
            if (selection)
                clearRange(cells, selStart, selEnd);
            // Pasting "1234" into an empty "99/99" gives "12/34", as the caret jumps over the
            // slash. Pasting "12a4" into "99999" keeps the 12 and stops with a beep at the a.
            for (const QChar ch : typed) {
                const int position = nextInputPosition(caret);
                if (position >= m_mask.size() || !m_mask.accepts(position, ch)) {
                    QApplication::beep();
                    break;
                }
                cells[position] = ch;
                caret = nextInputPosition(position + 1);
            }
        }
        if (cells == m_cells) {
            display(caret);
            return;
        }
        // Asked only when a cell would really change, and before store(), so a refusal or an
        // exception leaves cells and widget untouched.
        if (!EditCanModify()) {
            QApplication::beep();
            return;
        }
        store(cells, caret);
    });
}

}  // namespace vcl
