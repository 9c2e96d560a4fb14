/*
 * Shows the rows of a list data set as a scrolling column of texts and writes the key of the
 * picked row into the bound field. loadList copies keys and texts into two parallel lists, and
 * painting, searching and hit testing work on those copies. A pick goes to the field and not to
 * the highlight: showKey finds the highlighted row again from the field's value. Two links drive
 * this, m_link for the bound field and m_listLink for the rows.
 */
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "dbctrls/DBCtrls.h"
#include "vcl/Guard.h"

namespace dbctrls {

namespace {

constexpr int kTextIndent = 2;
constexpr qint64 kSearchPause = 2000;  // ms after which typing starts a new search

// Keys are compared by their text, so an integer 5 matches a string "5" when the two data sets
// type the column differently. A null equals nothing, not even another null, so an empty field
// selects no row.
bool sameKey(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull() || !a.isValid() || !b.isValid())
        return false;
    return a.toString() == b.toString();
}

}  // namespace

// Follows the list data set: any change of its rows reloads the list.
class TDBLookupListBox::ListLink : public db::TDataLink {
public:
    explicit ListLink(TDBLookupListBox* box) : m_box(box) {}

protected:
    void ActiveChanged() override { m_box->loadList(); }
    void DataSetChanged() override { m_box->loadList(); }
    void LayoutChanged() override { m_box->loadList(); }
    void RecordChanged(db::TField*) override { m_box->loadList(); }

private:
    TDBLookupListBox* m_box;
};

TDBLookupListBox::TDBLookupListBox(QObject* owner)
    : QAbstractScrollArea(qobject_cast<QWidget*>(owner)), TControl(this), m_listLink(new ListLink(this))
{
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setTabStopPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    TControl::setColor(vcl::clWindow);
    // paintEvent fills the whole viewport itself.
    viewport()->setAutoFillBackground(false);
    m_lookupSource = new db::TDataSource(this);
    m_link.OnActiveChange = [this] { bindList(); };
    m_link.OnDataChange = [this] {
        if (rebindIfStale())
            return;
        // The list is bound before the key is looked for, since the field may now be a lookup
        // field with another data set.
        bindList();
        showKey();
    };
}

TDBLookupListBox::~TDBLookupListBox()
{
    // The callbacks capture this, and m_link belongs to a base class, which outlives the members
    // declared here.
    m_link.OnActiveChange = nullptr;
    m_link.OnDataChange = nullptr;
    // Detached in the destructor's body, while the members loadList uses still exist.
    m_listLink->setDataSource(nullptr);
}

void TDBLookupListBox::setListSource(db::TDataSource* source)
{
    m_listSource = source;
    bindList();
}

void TDBLookupListBox::setListField(const QString& name)
{
    m_listFieldName = name;
    loadList();
}

void TDBLookupListBox::setKeyField(const QString& name)
{
    m_keyFieldName = name;
    loadList();
}

// In lookup mode the list follows the lookup field's data set through a source of our own.
void TDBLookupListBox::bindList()
{
    db::TField* field = m_link.Field();
    db::TDataSource* wanted = m_listSource;
    if (field && field->FieldKind() == db::fkLookup) {
        // The private source is redirected, not replaced, so in lookup mode a new data set reaches
        // the link without a new source being set on it.
        m_lookupSource->setDataSet(field->LookupDataSet());
        wanted = m_lookupSource;
    }
    if (m_listLink->DataSource() != wanted)
        m_listLink->setDataSource(wanted);
}

// A lookup field only displays; the stored value lives in the key field of the same data set. With
// KeyFields "A;B" only "A" is used. The result can be null, and both callers test for it.
db::TField* TDBLookupListBox::writtenField() const
{
    db::TField* field = m_link.Field();
    if (!field || field->FieldKind() != db::fkLookup)
        return field;
    db::TDataSet* ds = field->DataSet();
    const QString key = field->KeyFields().section(u';', 0, 0).trimmed();
    return ds ? ds->FindField(key) : nullptr;
}

QVariant TDBLookupListBox::KeyValue() const
{
    db::TField* field = writtenField();
    return field ? field->Value() : QVariant();
}

// Rebuilds both lists from nothing. A closed list, or a key or text column that is not found,
// leaves them empty. In lookup mode the names come from the field and those set on the control are
// ignored.
void TDBLookupListBox::loadList()
{
    m_keys.clear();
    m_texts.clear();
    db::TDataSet* list = m_listLink->Active() ? m_listLink->DataSet() : nullptr;
    db::TField* lookup = m_link.Field();
    const bool lookupMode = lookup && lookup->FieldKind() == db::fkLookup;
    const QString keyName = lookupMode ? lookup->LookupKeyFields() : m_keyFieldName;
    const QString textName = (lookupMode ? lookup->LookupResultField() : m_listFieldName).section(u';', 0, 0);
    db::TField* keyField = list ? list->FindField(keyName.section(u';', 0, 0).trimmed()) : nullptr;
    db::TField* textField = list ? list->FindField(textName.trimmed()) : nullptr;
    if (keyField && textField) {
        // FetchedCount bounds the loop, so rows not yet fetched would be missing from the list.
        list->FetchAll();
        for (int row = 0; row < list->FetchedCount(); ++row) {
            m_keys.append(list->valueAt(row, keyField));
            m_texts.append(list->valueAt(row, textField).toString());
        }
    }
    // The range comes first: a scroll bar clamps its value, so showKey could not scroll to a row
    // beyond the old range.
    updateScrollRange();
    showKey();
}

// The first match wins when keys repeat. Without a match m_selected is -1, nothing is highlighted
// and the scroll position stays.
void TDBLookupListBox::showKey()
{
    const QVariant key = KeyValue();
    m_selected = -1;
    for (int row = 0; row < m_keys.size(); ++row)
        if (sameKey(m_keys.at(row), key)) {
            m_selected = row;
            break;
        }
    makeVisible(m_selected);
    viewport()->update();
}

// Rows out of range are ignored, so the key handler may pass -1 or the row count. Picking the key
// the field already holds does not start an edit.
void TDBLookupListBox::pick(int row)
{
    if (row < 0 || row >= m_keys.size())
        return;
    db::TField* field = writtenField();
    if (!field || sameKey(m_keys.at(row), KeyValue()))
        return;
    if (!m_link.Edit())
        return;
    field->setValue(m_keys.at(row));
}

// Typing "b" and then "e" within the pause looks for "be". A character that matches nothing is
// dropped: after "b" and a failed "x", the next "e" still tries "be". The clock restarts on a miss
// too.
void TDBLookupListBox::search(const QString& typed)
{
    if (!m_searchClock.isValid() || m_searchClock.elapsed() > kSearchPause)
        m_searchText.clear();
    m_searchClock.restart();
    const QString wanted = m_searchText + typed;
    for (int row = 0; row < m_texts.size(); ++row)
        if (m_texts.at(row).startsWith(wanted, Qt::CaseInsensitive)) {
            m_searchText = wanted;
            pick(row);
            return;
        }
}

// At least 1, because other methods divide by it.
int TDBLookupListBox::RowHeight() const { return std::max(1, QFontMetrics(font()).height()); }

int TDBLookupListBox::VisibleRows() const { return std::max(1, viewport()->height() / RowHeight()); }

// The scroll bar counts rows, not pixels, so its value is the index of the top row.
int TDBLookupListBox::TopRow() const { return verticalScrollBar()->value(); }

// Takes a point in the box's own coordinates, frame included. With rows 16 high and top row 3, a y
// of 40 inside the viewport gives 3 + 40 / 16 = 5. Below the last text the result is -1.
int TDBLookupListBox::rowAt(const QPoint& point) const
{
    const QPoint inside = viewport()->mapFrom(this, point);
    if (!viewport()->rect().contains(inside))
        return -1;
    const int row = TopRow() + inside.y() / RowHeight();
    return row < m_texts.size() ? row : -1;
}

QRect TDBLookupListBox::rowRect(int row) const
{
    const QRect inViewport(0, (row - TopRow()) * RowHeight(), viewport()->width(), RowHeight());
    return inViewport.translated(viewport()->pos());
}

// With 20 texts and 6 visible rows the range is 0 to 14, so the last page is full. When all rows
// fit it is 0 to 0 and the bar hides.
void TDBLookupListBox::updateScrollRange()
{
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, int(m_texts.size()) - VisibleRows()));
    bar->setPageStep(VisibleRows());
    bar->setSingleStep(1);
}

// Scrolls no further than needed: from top row 0 with 6 visible, row 9 sets the bar to 4 and
// becomes the bottom row.
void TDBLookupListBox::makeVisible(int row)
{
    if (row < 0)
        return;
    if (row < TopRow())
        verticalScrollBar()->setValue(row);
    else if (row >= TopRow() + VisibleRows())
        verticalScrollBar()->setValue(row - VisibleRows() + 1);
}

// The height holds a whole number of rows: what does not fit a row is cut off the bottom.
void TDBLookupListBox::cutHeight()
{
    // The resize below can come back here through resizeEvent; the flag ends that recursion.
    if (m_cutting)
        return;
    const int frame = 2 * frameWidth();
    // With a frame of 2 on each side, rows of 16 and a height of 105, (105 - 4) / 16 gives 6 rows
    // and a height of 100.
    const int rows = std::max(1, (height() - frame) / RowHeight());
    const int wanted = rows * RowHeight() + frame;
    if (wanted != height()) {
        m_cutting = true;
        resize(width(), wanted);
        m_cutting = false;
    }
}

void TDBLookupListBox::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QPalette& pal = palette();
    painter.fillRect(viewport()->rect(), vcl::toQColor(Color()));
    const int h = RowHeight();
    const int w = viewport()->width();
    // One row more than fits whole, for a strip left at the bottom.
    const int last = std::min(int(m_texts.size()), TopRow() + VisibleRows() + 1);
    for (int row = TopRow(); row < last; ++row) {
        const QRect place(0, (row - TopRow()) * h, w, h);
        const bool selected = row == m_selected;
        if (selected)
            painter.fillRect(place, pal.color(QPalette::Highlight));
        painter.setPen(selected ? pal.color(QPalette::HighlightedText)
                                : isEnabled() ? pal.color(QPalette::Text) : pal.color(QPalette::Disabled, QPalette::Text));
        const QRect text = place.adjusted(kTextIndent, 0, 0, 0);
        // The text's clip is undone before the focus rectangle, which spans the full row.
        painter.save();
        painter.setClipRect(text);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_texts.at(row));
        painter.restore();
        if (selected && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = place;
            focus.backgroundColor = pal.color(QPalette::Highlight);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
}

void TDBLookupListBox::mousePressEvent(QMouseEvent* event)
{
    vcl::guarded([&] {
        if (event->button() != Qt::LeftButton)
            return;
        setFocus(Qt::MouseFocusReason);
        // The event's position is relative to the viewport, while rowAt expects the box's
        // coordinates.
        pick(rowAt(viewport()->mapTo(this, event->position().toPoint())));
    });
    event->accept();
}

void TDBLookupListBox::keyPressEvent(QKeyEvent* event)
{
    bool handled = true;
    vcl::guarded([&] {
        const int count = int(m_keys.size());
        // One row less than a page, so that a row of the old page stays in view.
        const int page = std::max(1, VisibleRows() - 1);
        const int at = m_selected;
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            // On row 0 this passes -1, which pick ignores.
            pick(at < 0 ? 0 : at - 1);
            break;
        case Qt::Key_Down:
        case Qt::Key_Right:
            pick(at < 0 ? 0 : at + 1);
            break;
        case Qt::Key_PageUp:
            pick(std::max(0, (at < 0 ? 0 : at) - page));
            break;
        case Qt::Key_PageDown:
            // An empty list gives -1 here, ignored in the same way.
            pick(std::min(count - 1, (at < 0 ? 0 : at) + page));
            break;
        case Qt::Key_Home:
            pick(0);
            break;
        case Qt::Key_End:
            pick(count - 1);
            break;
        default: {
            const QString text = event->text();
            const bool printable = !text.isEmpty() && text.at(0).unicode() >= 32 && text.at(0).unicode() != 127 &&
                                   !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
            if (printable)
                search(text);
            else
                handled = false;
        }
        }
    });
    if (handled)
        event->accept();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void TDBLookupListBox::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The height is settled first, since the range and the visible rows depend on it.
    cutHeight();
    updateScrollRange();
    makeVisible(m_selected);
}

void TDBLookupListBox::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        cutHeight();
        updateScrollRange();
    }
}

void TDBLookupListBox::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TDBLookupListBox::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// Rows are painted from TopRow, so a scroll repaints them all instead of shifting pixels.
void TDBLookupListBox::scrollContentsBy(int, int) { viewport()->update(); }

}  // namespace dbctrls
