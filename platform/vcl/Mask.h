#pragma once
// An edit whose text goes through an input mask such as "99999;1;_".
#include "vcl/StdCtrls.h"

namespace vcl {

// A parsed edit mask: "<positions>;<keep literals>;<blank character>".
// Position characters: 0 digit, 9 optional digit, # digit or sign, L letter, l optional letter,
// A letter or digit, a optional letter or digit, C any character, c optional any character;
// \x takes x as a literal; every other character is a literal.
class EditMask {
public:
    EditMask() = default;
    explicit EditMask(const QString& mask);

    bool isEmpty() const { return m_slots.isEmpty(); }
    int size() const { return int(m_slots.size()); }
    bool isLiteral(int position) const { return m_slots.at(position).literal; }
    QChar literal(int position) const { return m_slots.at(position).ch; }
    bool accepts(int position, QChar ch) const;
    bool keepsLiterals() const { return m_keepLiterals; }
    QChar blank() const { return m_blank; }
    const QString& source() const { return m_source; }

private:
    struct Slot {
        QChar ch;
        bool literal = false;
    };
    QString m_source;
    QList<Slot> m_slots;
    bool m_keepLiterals = true;
    QChar m_blank = QLatin1Char('_');
};

// With a mask, typing puts an accepted character into the position at the caret (others are
// refused with a beep), deleting empties a position and leaves the others where they are, and
// Text() reads back one character per position: the character, or a blank for an empty one
// (literals included when the mask keeps them). A text assigned by code fills the positions from
// the left without checking its characters; positions it does not reach become empty. An
// assignment that leaves every position as it was runs no change handler.
// Without a mask it is a plain edit.
class TMaskEdit : public TCustomEdit {
    Q_OBJECT
    Q_PROPERTY(QString EditMask READ EditMask WRITE setEditMask)
    Q_PROPERTY(QString EditText READ EditText WRITE setEditText)
public:
    Q_INVOKABLE explicit TMaskEdit(QObject* owner);

    QString EditMask() const { return m_mask.source(); }
    void setEditMask(const QString& mask);
    // What the field displays, blanks shown as the mask's blank character.
    QString EditText() const;
    void setEditText(const QString& text);

    QString Text() const override;
    void setText(const QString& text) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Puts `cells` on screen and runs Change() when they differ from what was there.
    void store(const QList<QChar>& cells, int caret);
    void display(int caret);
    int nextInputPosition(int from) const;
    int previousInputPosition(int from) const;
    void clearRange(QList<QChar>& cells, int from, int to) const;
    QList<QChar> cellsFrom(const QString& text) const;

    ::vcl::EditMask m_mask;
    QList<QChar> m_cells;  // one per position; QChar() is empty
};

}  // namespace vcl
