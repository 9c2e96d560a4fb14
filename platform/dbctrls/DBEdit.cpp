#include <QFocusEvent>
#include <QKeyEvent>

#include "dbctrls/DBCtrls.h"
#include "vcl/Guard.h"

namespace dbctrls {

TDBEdit::TDBEdit(QObject* owner) : TCustomEdit(owner)
{
    m_link.OnDataChange = [this] { loadFromField(); };
    m_link.OnUpdateData = [this] { writeToField(); };
}

void TDBEdit::setReadOnly(bool readOnly)
{
    m_link.setReadOnly(readOnly);
    QLineEdit::setReadOnly(readOnly);
}

bool TDBEdit::EditCanModify() { return m_link.Edit(); }

void TDBEdit::Change()
{
    // A load from the field is no change of the user's: nothing to write back.
    if (!m_loading)
        m_link.setModified();
    TCustomEdit::Change();
}

void TDBEdit::loadFromField()
{
    if (rebindIfStale())
        return;
    db::TField* field = m_link.Field();
    int maxLength = -1;  // the box's own
    if (MaxLength() == 0) {
        const bool text = field && (field->DataType() == db::ftString || field->DataType() == db::ftFixedChar ||
                                    field->DataType() == db::ftWideString);
        maxLength = text && field->Size() > 0 ? field->Size() : 32767;
    }
    // Setting the length sets the text again (selection, cursor, undo): only a new length is set.
    // A load of the text already shown leaves the box as it is, a selected answer selected.
    const bool sameLength = maxLength < 0 || maxLength == QLineEdit::maxLength();
    if (!sameLength)
        QLineEdit::setMaxLength(maxLength);
    const QString value = field ? field->Text() : QString();
    const bool outer = m_loading;
    m_loading = true;
    try {
        TCustomEdit::setText(value);
    } catch (...) {
        m_loading = outer;
        throw;
    }
    m_loading = outer;
}

void TDBEdit::writeToField()
{
    if (db::TField* field = m_link.Field())
        field->setText(Text());
}

void TDBEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        vcl::guarded([this] {
            m_link.Reset();
            SelectAll();
        });
        return;
    }
    TCustomEdit::keyPressEvent(event);
}

void TDBEdit::focusOutEvent(QFocusEvent* event)
{
    // Only a move to another control of the window hands the text over; a box popping up or
    // another window becoming active leaves it pending.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
        vcl::guarded([this] {
            try {
                m_link.UpdateRecord();
            } catch (...) {
                SelectAll();
                setFocus(Qt::OtherFocusReason);
                throw;
            }
        });
    }
    TCustomEdit::focusOutEvent(event);
}

}  // namespace dbctrls
