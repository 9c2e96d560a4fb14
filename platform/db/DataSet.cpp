/*
 * Keeps a growing buffer of rows read from a source and a current position in it, and tells the
 * attached data sources when either changes. Opening runs InternalOpen, then creates and binds the
 * fields, then fetches a first batch; moves and searches read further through fetchUpTo as they
 * need rows. An edit or insert works on a separate row, m_editRow, which reaches the source and
 * the buffer in writeRow; a move first posts or cancels it. The current row may also be pending:
 * known by its values while its index in the buffer is still unknown, so code that needs m_cur
 * must place it first.
 */
#include "db/DataSet.h"

#include <QMetaMethod>
#include <limits>
#include <utility>

#include "db/DataSource.h"

namespace db {

namespace {

// A move distance is bounded by the number of buffered rows, so this value cannot be mistaken for
// one.
const qintptr kChanged = std::numeric_limits<qintptr>::min();  // afterMove: not a plain scroll

// An invalid QVariant and a typed null count alike, so cells added by padding a short row read as
// null too.
bool isNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Decides in matches() whether two values are compared as numbers or as text.
bool isNumberField(const TField* f)
{
    switch (f->DataType()) {
    case ftSmallint: case ftInteger: case ftLargeint: case ftWord: case ftAutoInc: case ftFloat:
    case ftCurrency: case ftBCD: return true;
    default: return false;
    }
}

}  // namespace

TDataSet::TDataSet(QObject* owner) : QObject(owner) { m_fields.m_dataSet = this; }

TDataSet::~TDataSet()
{
    // A concrete data set closes itself in its own destructor (its cursor is its own); here only
    // the bookkeeping is let go.
    const auto sources = m_sources;
    // The list is emptied before the sources are told, so a call back to removeDataSource finds
    // nothing to change while the loop runs on its copy.
    m_sources.clear();
    for (TDataSource* s : sources) s->dataSetGone();
    const auto fields = m_fields.m_list;
    m_fields.m_list.clear();
    // Persistent fields are not deleted here and merely lose their link; automatic ones belong to
    // the data set and go with it.
    for (TField* f : fields) {
        f->m_dataSet = nullptr;
        if (f->isAutoCreated()) delete f;
    }
}

// Never returns, and callers count on that: Delete, for one, indexes m_rows with m_cur right after
// its check for an empty data set.
void TDataSet::raiseError(const QString& message) const
{
    throw rtl::EDatabaseError(message);
}

void TDataSet::checkActive() const
{
    if (!Active()) raiseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// --- opening and closing -------------------------------------------------------------------------

void TDataSet::writeActiveProperty(bool value)
{
    // Until Loaded() has run the value is just kept, so the data set does not open while its
    // component is still being set up.
    if (!m_componentLoaded) {
        m_streamedActive = value;
        return;
    }
    setActive(value);
}

void TDataSet::Loaded()
{
    m_componentLoaded = true;
    if (m_streamedActive) {
        // Reset before opening, so that another Loaded() after a Close does not open the data set
        // again.
        m_streamedActive = false;
        Open();
    }
}

void TDataSet::setActive(bool value)
{
    if (value) Open();
    else Close();
}

// A failure in either stage closes the cursor again, deletes the automatic fields and passes the
// exception on. No event has gone out by then, so the sources need not be told of a closing.
void TDataSet::Open()
{
    if (Active()) return;
    InternalOpen();
    try {
        createFields();
        bindFields();
    } catch (...) {
        InternalClose();
        destroyAutoFields();
        throw;
    }
    m_rows.clear();
    m_allFetched = false;
    // The state is already dsBrowse during the first fetch, which is why the second handler also
    // has to set it back to dsInactive.
    m_state = dsBrowse;
    m_modified = false;
    try {
        fetchFirstRow();
    } catch (...) {
        m_state = dsInactive;
        m_rows.clear();
        InternalClose();
        destroyAutoFields();
        throw;
    }
    m_cur = m_rows.isEmpty() ? -1 : 0;
    m_pending = false;
    // After opening, the cursor is at the beginning; with no rows it is at both ends at once and
    // m_cur is -1.
    m_bof = true;
    m_eof = m_rows.isEmpty();
    DataEvent(deActiveChange);
    if (m_afterOpen) m_afterOpen(this);
    // The rows are tested after AfterOpen has run: a handler that closes the data set leaves none,
    // and AfterScroll is then not called.
    if (!m_rows.isEmpty() && m_afterScroll) m_afterScroll(this);
}

void TDataSet::Close()
{
    if (!Active()) return;
    // The handler still sees the current row and an unfinished edit, as both are dropped after it.
    if (m_beforeClose) m_beforeClose(this);
    discardEdit();  // a row still being edited is dropped, not saved
    InternalClose();
    m_rows.clear();
    m_allFetched = false;
    m_state = dsInactive;
    m_cur = -1;
    m_pending = false;
    m_bof = m_eof = true;
    // Sent before the automatic fields are deleted, so the sources can react while those objects
    // still exist.
    DataEvent(deActiveChange);
    destroyAutoFields();
}

void TDataSet::createFields()
{
    // One persistent field is enough to suppress the automatic ones: columns without a field
    // object of their own then get none.
    if (m_hasPersistentFields) return;
    destroyAutoFields();
    for (const TFieldDef& def : FieldDefList()) {
        TField* f = CreateFieldFor(def.DataType);
        f->setFieldName(def.Name);
        f->setDataType(def.DataType);
        if (def.DataType == ftString || def.DataType == ftFixedChar || def.DataType == ftWideString)
            f->setSize(def.Size);
        f->setRequired(def.Required);
        f->setAutoCreated(true);
        f->m_dataSet = this;
        m_fields.m_list.append(f);
    }
}

void TDataSet::bindFields()
{
    const QList<TFieldDef> defs = FieldDefList();
    for (TField* f : m_fields.m_list) {
        // -1 marks a field without a column. Lookup fields keep it, so rawValue gives null for
        // them and setFieldValue ignores a write.
        f->setColumnIndex(-1);
        if (f->FieldKind() != fkData) continue;
        int col = -1;
        for (int i = 0; i < defs.size(); ++i)
            if (defs[i].Name.compare(f->FieldName(), Qt::CaseInsensitive) == 0) { col = i; break; }
        // A data field that names no column stops Open, which then undoes itself.
        if (col < 0) raiseError(QStringLiteral("Field '%1' not found").arg(f->FieldName()));
        f->setColumnIndex(col);
        // An automatic field already took its type from the definition in createFields.
        if (f->isAutoCreated()) continue;
        // A persistent blob field learns whether its column holds text or bytes.
        if (f->IsBlob() && (defs[col].DataType == ftMemo || defs[col].DataType == ftBlob))
            f->setDataType(qobject_cast<TMemoField*>(f) ? ftMemo : f->DataType());
    }
}

void TDataSet::destroyAutoFields()
{
    QList<TField*> keep;
    QList<TField*> drop;
    for (TField* f : m_fields.m_list) (f->isAutoCreated() ? drop : keep).append(f);
    if (drop.isEmpty()) return;
    // The list is replaced before anything is deleted, so code that walks m_fields meanwhile does
    // not meet a deleted field.
    m_fields.m_list = keep;
    for (TField* f : drop) {
        f->m_dataSet = nullptr;
        delete f;
    }
}

void TDataSet::attachField(TField* field)
{
    if (!m_fields.m_list.contains(field)) m_fields.m_list.append(field);
    field->m_dataSet = this;
    if (!field->isAutoCreated()) {
        // The first persistent field replaces the automatic set; those after it are simply added.
        if (!m_hasPersistentFields) destroyAutoFields();
        m_hasPersistentFields = true;
    }
    // On an open data set the new field needs its column at once; bindFields raises if there is
    // none of that name.
    if (Active()) {
        bindFields();
        DataEvent(deLayoutChange);
    }
}

void TDataSet::detachField(TField* field)
{
    m_fields.m_list.removeAll(field);
    field->m_dataSet = nullptr;
    // Counted afresh: once the last persistent field is gone, the next Open creates automatic
    // fields again.
    bool persistent = false;
    for (TField* f : m_fields.m_list) persistent = persistent || !f->isAutoCreated();
    m_hasPersistentFields = persistent;
    if (Active()) DataEvent(deLayoutChange);
}

QList<TFieldDef> TDataSet::FieldDefList() { return m_fieldDefs; }

QStringList TDataSet::FieldDefNames()
{
    QStringList names;
    for (const TFieldDef& d : FieldDefList()) names.append(d.Name);
    return names;
}

// --- fetching --------------------------------------------------------------------------------

bool TDataSet::fetchUpTo(int index) { return fetchUpTo(index, FetchBatch()); }

// Returns whether the row at index exists, reading whole batches until it does or the source ends.
// With 100 rows held, index 120 and full batches of 25, one fetch brings the buffer to 125.
bool TDataSet::fetchUpTo(int index, int batch)
{
    while (index >= m_rows.size() && !m_allFetched) {
        const int before = int(m_rows.size());
        // False from InternalFetch means the end, though rows it added in that call are kept. A
        // call that adds no row must return false, or the loop would not finish.
        if (!InternalFetch(m_rows, qMax(1, batch))) m_allFetched = true;
        // Short rows are padded with nulls to the full width; only the rows of this batch need
        // looking at.
        for (int i = before; i < m_rows.size(); ++i)
            if (m_rows[i].size() < rowWidth()) m_rows[i].resize(rowWidth());
    }
    return index < m_rows.size();
}

void TDataSet::fetchFirstRow() { fetchUpTo(0, FirstFetch()); }

// Returns how many rows were really added, which can exceed count because batches are taken whole:
// 10 rows held and a count of 5 ask for index 14, and a batch of 20 adds 20.
int TDataSet::FetchMore(int count)
{
    if (!Active() || m_allFetched || count <= 0) return 0;
    const int before = int(m_rows.size());
    fetchUpTo(before + count - 1);
    return int(m_rows.size()) - before;
}

// Asks one batch ahead in each round: with 40 rows and a batch of 20 that is index 59.
void TDataSet::FetchAll()
{
    if (!Active()) return;
    while (!m_allFetched) fetchUpTo(int(m_rows.size()) + FetchBatch() - 1);
}

// Reads the whole result to count it, which is costly on a large table. A row being inserted is
// not in m_rows yet and does not count.
int TDataSet::RecordCount()
{
    if (!Active()) return 0;
    FetchAll();
    return int(m_rows.size());
}

// --- moves -----------------------------------------------------------------------------------

void TDataSet::settle()
{
    if (m_state != dsEdit && m_state != dsInsert) return;
    // The controls must hand over their input first, since that can set m_modified. An insert in
    // which nothing was set is then cancelled rather than written.
    UpdateRecord();
    if (m_modified) writeRow();
    else Cancel();
}

// Moves start here. If posting the open edit raises, the exception leaves the move before the
// position has changed.
void TDataSet::CheckBrowseMode()
{
    checkActive();
    settle();
}

// A distance of 0 is sent as a scroll too: Next on the last row changes no position, but the
// sources must learn that the end was reached.
void TDataSet::afterMove(qintptr distance)
{
    if (distance == kChanged) DataEvent(deDataSetChange);
    else DataEvent(deDataSetScroll, distance);
    if (m_afterScroll) m_afterScroll(this);
}

void TDataSet::First()
{
    CheckBrowseMode();
    // The target does not depend on where a pending row lies, so the search for it is spared.
    m_pending = false;
    fetchUpTo(0);
    m_cur = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    afterMove(kChanged);
}

void TDataSet::Last()
{
    CheckBrowseMode();
    m_pending = false;
    FetchAll();
    m_cur = int(m_rows.size()) - 1;
    m_eof = true;
    m_bof = m_rows.isEmpty();
    afterMove(kChanged);
}

void TDataSet::Next()
{
    CheckBrowseMode();
    resolvePending();
    if (m_eof) return;
    // On the last row the cursor stays and m_eof alone tells the end. With three rows, two calls
    // reach index 2 and the third sets m_eof with m_cur still 2, so a loop until the end sees the
    // last row too.
    if (m_cur >= 0 && fetchUpTo(m_cur + 1)) {
        ++m_cur;
        m_bof = false;
        afterMove(1);
    } else {
        m_eof = true;
        // Both flags may stand together only without a row: with a single row just opened, m_cur
        // is 0, so Next sets m_eof and clears m_bof.
        m_bof = m_bof && m_cur < 0;
        afterMove(0);
    }
}

void TDataSet::Prior()
{
    CheckBrowseMode();
    resolvePending();
    if (m_bof) return;
    if (m_cur > 0) {
        --m_cur;
        m_eof = false;
        afterMove(-1);
    } else {
        m_bof = true;
        // The mirror of Next: m_eof survives only when there is no current row.
        m_eof = m_eof && m_cur < 0;
        afterMove(0);
    }
}

// Returns the signed number of rows really passed. From index 7 of 10 rows, MoveBy(5) gives 2 and
// sets m_eof, while MoveBy(2) reaches the same row without setting it.
int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    resolvePending();
    int moved = 0;
    if (distance > 0) {
        if (m_eof) return 0;
        while (moved < distance) {
            if (m_cur >= 0 && fetchUpTo(m_cur + 1)) {
                ++m_cur;
                ++moved;
            } else {
                m_eof = true;
                break;
            }
        }
        if (moved) m_bof = false;
    } else if (distance < 0) {
        if (m_bof) return 0;
        while (moved > distance) {
            if (m_cur > 0) {
                --m_cur;
                --moved;
            } else {
                m_bof = true;
                break;
            }
        }
        if (moved) m_eof = false;
    } else {
        // No event for a distance of 0, though an open edit has been settled by now.
        return 0;
    }
    afterMove(moved);
    return moved;
}

// Numbers count from 1 and are brought into range: with 20 rows, 500 goes to index 19 and 0 to
// index 0.
void TDataSet::setRecNo(int recNo)
{
    CheckBrowseMode();
    resolvePending();
    if (recNo < 1) recNo = 1;
    fetchUpTo(recNo - 1);
    if (m_rows.isEmpty()) return;
    const int target = qMin(recNo - 1, int(m_rows.size()) - 1);
    // Already there: neither the end flags nor the sources are touched.
    if (target == m_cur) return;
    const int moved = target - m_cur;
    m_cur = target;
    m_bof = m_eof = false;
    afterMove(moved);
}

// Returns 0 without a current row. For a pending row this may fetch many rows to find its place,
// and can end on the first row if it is gone.
int TDataSet::RecNo() const
{
    resolvePending();
    return m_cur >= 0 ? m_cur + 1 : 0;
}

int TDataSet::CurrentIndex() const
{
    resolvePending();
    return m_cur;
}

// Searches from the first row, fetching as it goes. On failure the row stays pending and the
// caller decides: resolvePending falls back to the first row, placePendingToChange raises.
bool TDataSet::placePending() const
{
    if (!m_pending) return true;
    auto* self = const_cast<TDataSet*>(this);
    for (int i = 0; self->fetchUpTo(i); ++i)
        if (InternalSameRow(m_rows[i], m_pendingRow)) {
            m_pending = false;
            self->m_pendingRow.clear();
            m_cur = i;
            return true;
        }
    return false;
}

void TDataSet::resolvePending() const
{
    if (placePending()) return;
    // The row went away behind our back: a move goes on from the first row.
    m_pending = false;
    const_cast<TDataSet*>(this)->m_pendingRow.clear();
    m_cur = m_rows.isEmpty() ? -1 : 0;
}

void TDataSet::placePendingToChange() const
{
    // Changing another row than the one shown would write the wrong row.
    if (!placePending()) raiseError(QStringLiteral("Record not found or changed by another user"));
}

bool TDataSet::IsEmpty() const
{
    // A row being inserted makes an otherwise empty data set count as not empty; a closed one is
    // empty.
    return !Active() || (m_rows.isEmpty() && m_state != dsInsert);
}

// --- editing ---------------------------------------------------------------------------------

void TDataSet::Edit()
{
    checkActive();
    // A second Edit must not copy the stored row again, as that would lose the values set so far.
    if (m_state == dsEdit || m_state == dsInsert) return;
    if (m_readOnly) raiseError(QStringLiteral("Cannot modify a read-only dataset"));
    placePendingToChange();
    if (m_cur < 0) {
        Insert();
        return;
    }
    // The edit works on a copy, so cancelling it only has to drop the copy.
    m_editRow = m_rows[m_cur];
    m_state = dsEdit;
    m_modified = false;
    DataEvent(deUpdateState);
}

void TDataSet::Insert()
{
    // Comes before the position is read, because posting an open insert changes m_cur.
    CheckBrowseMode();
    // Before the current row; a row whose place is not known yet gets the new one after the
    // rows fetched so far, rather than fetching up to it.
    beginInsert(m_pending ? int(m_rows.size()) : m_cur < 0 ? 0 : m_cur);
}

void TDataSet::Append()
{
    CheckBrowseMode();
    // Without the remaining rows the new one would land in the middle of the result.
    FetchAll();
    beginInsert(int(m_rows.size()));
}

void TDataSet::beginInsert(int at)
{
    if (m_readOnly) raiseError(QStringLiteral("Cannot modify a read-only dataset"));
    m_editRow = Row(rowWidth());
    // The buffer is left alone until writeRow succeeds; m_insertAt remembers where the row will
    // go.
    m_insertAt = at;
    m_state = dsInsert;
    m_modified = false;
    m_bof = m_eof = false;
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    // Runs after m_modified was cleared: a default value set by the handler marks the row as
    // modified, so a later move posts it instead of cancelling.
    if (m_afterInsert) m_afterInsert(this);
}

void TDataSet::UpdateRecord()
{
    if (m_state != dsEdit && m_state != dsInsert) return;
    // While controls are disabled this reaches no source, and DataEvent does not make up for it
    // later.
    DataEvent(deUpdateRecord);
}

void TDataSet::Post()
{
    checkActive();
    if (m_state != dsEdit && m_state != dsInsert) return;
    UpdateRecord();
    // Unlike settle(), Post also writes a row in which nothing was changed.
    writeRow();
}

void TDataSet::writeRow()
{
    if (m_beforePost) m_beforePost(this);
    if (m_state != dsEdit && m_state != dsInsert) return;  // BeforePost cancelled the edit
    const bool inserting = m_state == dsInsert;
    // InternalPost takes this copy by reference, and what it changes there is what the buffer
    // keeps.
    Row row = m_editRow;
    const Row old = inserting ? Row() : m_rows[m_cur];
    InternalPost(row, old, inserting);  // raises: the row stays in edit state where it was
    if (inserting) {
        m_rows.insert(m_insertAt, row);
        m_cur = m_insertAt;
        m_pending = false;
    } else {
        m_rows[m_cur] = row;
    }
    m_editRow.clear();
    // The state is back to dsBrowse before the events, so sources and the AfterPost handler see a
    // finished edit.
    m_state = dsBrowse;
    m_modified = false;
    m_bof = m_eof = false;
    DataEvent(deUpdateState);
    DataEvent(deRecordChange);
    if (m_afterPost) m_afterPost(this);
}

// Sends no event; callers tell the sources themselves. m_cur is left alone, so after a dropped
// insert the former row is current again.
void TDataSet::discardEdit()
{
    if (m_state != dsEdit && m_state != dsInsert) return;
    m_editRow.clear();
    m_state = dsBrowse;
    m_modified = false;
}

void TDataSet::Cancel()
{
    if (m_state != dsEdit && m_state != dsInsert) return;
    const bool inserting = m_state == dsInsert;
    discardEdit();
    if (m_rows.isEmpty()) m_cur = -1;
    m_bof = m_eof = m_rows.isEmpty();
    DataEvent(deUpdateState);
    // A cancelled insert brings another row back into view, so the sources must read more than the
    // one record.
    DataEvent(inserting ? deDataSetChange : deRecordChange);
}

void TDataSet::Delete()
{
    checkActive();
    // The new row exists only in m_editRow, so there is nothing to delete at the source.
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    placePendingToChange();
    if (m_cur < 0) raiseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (m_readOnly) raiseError(QStringLiteral("Cannot modify a read-only dataset"));
    discardEdit();
    // The source goes first: if it raises, the row stays in the buffer.
    InternalDelete(m_rows[m_cur]);
    m_rows.remove(m_cur);
    // The following row moves into the freed index and may have to be fetched. If there is none,
    // the one before becomes current: deleting index 4 of 5 gives 3, deleting the only row gives
    // -1.
    fetchUpTo(m_cur);
    if (m_cur >= m_rows.size()) m_cur = int(m_rows.size()) - 1;
    m_bof = m_cur <= 0;
    m_eof = m_rows.isEmpty();
    DataEvent(deUpdateState);
    afterMove(kChanged);
}

void TDataSet::InternalPost(Row&, const Row&, bool)
{
    raiseError(QStringLiteral("Cannot modify a read-only dataset"));
}

void TDataSet::InternalDelete(const Row&)
{
    raiseError(QStringLiteral("Cannot modify a read-only dataset"));
}

QByteArray TDataSet::InternalReadBlob(const BlobId&) const { return {}; }

// True means the row may exist, so the caller goes on to scan; false ends the search without
// fetching.
bool TDataSet::InternalLocateProbe(const QList<TField*>&, const QVariantList&) { return true; }

bool TDataSet::InternalRowInResult(const Row&) { return true; }

// The answer 1 means found, with the row filled in; -1 means the source cannot tell, so Locate
// scans; another value means not found.
int TDataSet::InternalLocateRow(const QList<TField*>&, const QVariantList&, Row&) { return -1; }

// --- values ----------------------------------------------------------------------------------

const TDataSet::Row& TDataSet::currentRow() const
{
    static const Row empty;
    // The order matters: an insert can begin while a row is pending, and the new row must then be
    // the one read.
    if (m_state == dsEdit || m_state == dsInsert) return m_editRow;
    if (m_pending) return m_pendingRow;
    if (m_cur >= 0 && m_cur < m_rows.size()) return m_rows[m_cur];
    return empty;
}

// Row -2 stands for the current row, including one being edited or pending. Another row outside
// the buffer, or a field without a column, gives null.
QVariant TDataSet::rawValue(const TField* field, int row) const
{
    const int col = field->columnIndex();
    if (col < 0 || !Active()) return {};
    const Row* r = nullptr;
    if (row == -2) r = &currentRow();
    else if (row >= 0 && row < m_rows.size()) r = &m_rows[row];
    if (!r || col >= r->size()) return {};
    return r->at(col);
}

QByteArray TDataSet::blobBytes(const TField* field, int row) const
{
    const QVariant v = rawValue(field, row);
    if (isNullValue(v)) return {};
    // The buffer may hold just an identifier for a blob; its bytes are read from the source on
    // each request.
    if (v.metaType() == QMetaType::fromType<BlobId>()) return InternalReadBlob(v.value<BlobId>());
    if (v.metaType() == QMetaType::fromType<QByteArray>()) return v.toByteArray();
    return v.toString().toUtf8();
}

QVariant TDataSet::fieldValue(const TField* field) const
{
    if (field->FieldKind() == fkLookup) return lookupValue(field);
    if (field->FieldKind() != fkData) return {};
    return valueAt(-2, field);
}

QVariant TDataSet::valueAt(int row, const TField* field) const
{
    // Lookup fields are worked out for the current row only; for a buffered row they have no
    // column and give null.
    if (field->FieldKind() == fkLookup && row == -2) return lookupValue(field);
    const QVariant v = rawValue(field, row);
    if (isNullValue(v)) return {};
    if (v.metaType() == QMetaType::fromType<BlobId>() ||
        (field->IsBlob() && v.metaType() == QMetaType::fromType<QByteArray>())) {
        const QByteArray bytes = blobBytes(field, row);
        // Memo types come out as text decoded from UTF-8, other blobs as plain bytes.
        if (field->DataType() == ftMemo || field->DataType() == ftWideMemo ||
            field->DataType() == ftFmtMemo)
            return QString::fromUtf8(bytes);
        return bytes;
    }
    return v;
}

void TDataSet::setFieldValue(TField* field, const QVariant& value)
{
    checkActive();
    if (m_state != dsEdit && m_state != dsInsert)
        raiseError(QStringLiteral("Dataset not in edit or insert mode"));
    const int col = field->columnIndex();
    // A write to a field without a column is dropped: no change mark and no event.
    if (col < 0 || col >= m_editRow.size()) return;
    m_editRow[col] = value;
    m_modified = true;
    DataEvent(deFieldChange, reinterpret_cast<qintptr>(field));
    // Lookup fields keyed on this field show a new value too.
    for (TField* f : m_fields.m_list) {
        // A key list that does not even hold the name is not split.
        if (f->FieldKind() != fkLookup || !f->KeyFields().contains(field->FieldName(), Qt::CaseInsensitive)) continue;
        // The test above finds "ID" inside "ORDER_ID" as well, so the names are compared whole
        // here.
        const QStringList keys = f->KeyFields().split(u';', Qt::SkipEmptyParts);
        for (const QString& k : keys)
            if (k.trimmed().compare(field->FieldName(), Qt::CaseInsensitive) == 0) {
                DataEvent(deFieldChange, reinterpret_cast<qintptr>(f));
                break;
            }
    }
}

// Names are separated by semicolons and trimmed, so "A; B" gives two fields; an empty string gives
// an empty list.
QList<TField*> TDataSet::fieldList(const QString& names) const
{
    QList<TField*> list;
    for (const QString& n : names.split(u';', Qt::SkipEmptyParts)) list.append(FieldByName(n.trimmed()));
    return list;
}

QVariant TDataSet::lookupValue(const TField* field) const
{
    TDataSet* lookup = field->LookupDataSet();
    if (!lookup || !lookup->Active()) return {};
    QVariantList keys;
    for (TField* k : fieldList(field->KeyFields())) keys.append(k->Value());
    for (const QVariant& k : keys)
        if (isNullValue(k)) return {};
    const QList<TField*> lookupKeys = lookup->fieldList(field->LookupKeyFields());
    TField* result = lookup->FieldByName(field->LookupResultField());
    // The first match wins and the lookup set's own current row does not move. Without a match its
    // whole result is fetched.
    for (int i = 0; lookup->fetchUpTo(i); ++i)
        if (lookup->matches(i, lookupKeys, keys, {})) return lookup->valueAt(i, result);
    return {};
}

namespace {

// A whole number held as one, without a conversion.
bool wholeNumber(const QVariant& v, qlonglong* n)
{
    // Other types, such as an unsigned int, return false and are left to the general comparison in
    // matches().
    switch (v.metaType().id()) {
    case QMetaType::Int: *n = *static_cast<const int*>(v.constData()); return true;
    case QMetaType::LongLong: *n = *static_cast<const qlonglong*>(v.constData()); return true;
    case QMetaType::Short: *n = *static_cast<const short*>(v.constData()); return true;
    default: return false;
    }
}

}  // namespace

bool TDataSet::matches(int row, const QList<TField*>& fields, const QVariantList& values,
                       TLocateOptions options) const
{
    for (int i = 0; i < fields.size(); ++i) {
        // A missing value counts as null and so matches only a null column.
        const QVariant want = i < values.size() ? values[i] : QVariant();
        if (isNumberField(fields[i]) && fields[i]->FieldKind() == fkData && row >= 0 && row < m_rows.size()) {
            // A number column against a whole number: the buffered value itself is compared.
            const int col = fields[i]->columnIndex();
            qlonglong h = 0, w = 0;
            if (Active() && col >= 0 && col < m_rows[row].size() && wholeNumber(m_rows[row][col], &h) &&
                wholeNumber(want, &w)) {
                // Compared as integers, large keys stay exact: 9007199254740992 and
                // 9007199254740993 would be equal as doubles.
                if (h != w) return false;
                continue;
            }
        }
        const QVariant have = valueAt(row, fields[i]);
        // Null matches null and nothing else, not even an empty text or 0.
        if (isNullValue(have) || isNullValue(want)) {
            if (isNullValue(have) != isNullValue(want)) return false;
            continue;
        }
        if (isNumberField(fields[i])) {
            bool ok = false;
            // A wanted text such as "12" matches the number 12; one that is no number matches no
            // row. The options play no part for numbers.
            const double w = want.toDouble(&ok);
            if (!ok || have.toDouble() != w) return false;
            continue;
        }
        QString h = have.toString();
        const QString w = want.toString();
        if (fields[i]->DataType() == ftFixedChar) h = h.trimmed();  // CHAR columns come padded
        const Qt::CaseSensitivity cs =
            options.testFlag(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // With loPartialKey the wanted text need only be the beginning: "Mey" finds "Meyer".
        if (options.testFlag(loPartialKey) ? !h.startsWith(w, cs) : h.compare(w, cs) != 0) return false;
    }
    return true;
}

bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    const QList<TField*> fields = fieldList(keyFields);
    QVariantList values;
    if (fields.size() == 1) values.append(keyValues);
    else values = keyValues.toList();

    // Remembered to tell a find on the same row from a real move; -1 when the index is not known.
    const int before = m_pending || m_state != dsBrowse ? -1 : m_cur;
    int found = -1;
    Row remote;
    bool fromSource = false;
    if (!fields.isEmpty()) {
        for (int i = 0; i < m_rows.size() && found < 0; ++i)
            if (matches(i, fields, values, options)) found = i;
        if (found < 0 && !m_allFetched) {
            // Beyond the fetched rows the source is asked first: "not found" (or a match far
            // down a large table) must not fetch the whole table.
            const int answer = options == TLocateOptions{} ? InternalLocateRow(fields, values, remote) : -1;
            if (answer == 1) {
                fromSource = true;
            } else if (answer == -1 && (options != TLocateOptions{} || InternalLocateProbe(fields, values))) {
                for (int i = int(m_rows.size()); found < 0 && fetchUpTo(i); ++i)
                    if (matches(i, fields, values, options)) found = i;
            }
        }
    }
    if (found < 0 && !fromSource) {
        // Nothing moved, but followers (a detail) still read again, as after any locate.
        DataEvent(deDataSetChange);
        return false;
    }
    if (fromSource) {
        // Current by its values; its place among the rows is fetched when a move needs it.
        remote.resize(rowWidth());
        m_pendingRow = remote;
        m_pending = true;
        // No index until placePending finds one; meanwhile currentRow() serves the values from
        // m_pendingRow.
        m_cur = -1;
    } else {
        m_cur = found;
        m_pending = false;
    }
    m_bof = m_eof = false;
    if (before >= 0 && found == before) {
        // Set only while the event runs, so that listeners can tell that the row is still the
        // same. The former value is put back even if a source throws, which keeps nested calls
        // right.
        const bool outer = std::exchange(m_stayedOnRow, true);
        try {
            DataEvent(deDataSetChange);
        } catch (...) {
            m_stayedOnRow = outer;
            throw;
        }
        m_stayedOnRow = outer;
        if (m_afterScroll) m_afterScroll(this);
    } else {
        afterMove(kChanged);
    }
    return true;
}

// Reads from the matching row without moving the cursor or settling an edit. One result field
// gives its bare value, several give a list, and no match gives null.
QVariant TDataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    checkActive();
    const QList<TField*> fields = fieldList(keyFields);
    QVariantList values;
    if (fields.size() == 1) values.append(keyValues);
    else values = keyValues.toList();
    const QList<TField*> results = fieldList(resultFields);
    if (!InternalLocateProbe(fields, values)) return {};
    for (int i = 0; fetchUpTo(i); ++i)
        if (matches(i, fields, values, {})) {
            if (results.size() == 1) return valueAt(i, results[0]);
            QVariantList out;
            for (TField* r : results) out.append(valueAt(i, r));
            return out;
        }
    return {};
}

// --- re-reading ------------------------------------------------------------------------------

void TDataSet::Requery(bool keepPosition)
{
    if (!Active()) return;
    const bool wasEditing = m_state == dsEdit || m_state == dsInsert;
    discardEdit();
    // Copied before the buffer is emptied, as these values are the only way to find the row again.
    const Row old = m_pending ? m_pendingRow : (m_cur >= 0 && m_cur < m_rows.size()) ? m_rows[m_cur] : Row();
    m_pending = false;
    InternalClose();
    m_rows.clear();
    m_allFetched = false;
    m_cur = -1;
    try {
        InternalOpen();
        // Fields are bound anew but not created again, so pointers to them stay valid across a
        // successful Requery.
        bindFields();
        fetchFirstRow();
    } catch (...) {
        // The source is gone; the data set is closed rather than left over a dead cursor.
        m_rows.clear();
        m_state = dsInactive;
        m_bof = m_eof = true;
        // A second failure while closing is swallowed, so that the caller gets the first one.
        try { InternalClose(); } catch (...) {}
        DataEvent(deActiveChange);
        destroyAutoFields();
        throw;
    }
    int target = m_rows.isEmpty() ? -1 : 0;
    if (keepPosition && !old.isEmpty() && !m_rows.isEmpty()) {
        // A row met in the first batch is in the result: only a row beyond it needs the source.
        bool inBatch = false;
        for (int i = 0; i < m_rows.size() && !inBatch; ++i)
            if (InternalSameRow(m_rows[i], old)) {
                target = i;
                inBatch = true;
            }
        // A row that is no longer in the result is given up, and the first row stays the target.
        if (!inBatch && InternalRowInResult(old)) {
            m_pending = true;
            m_pendingRow = old;
            target = -1;
        }
    }
    m_cur = target;
    // A pending row has m_cur -1 but is not at the beginning, hence the extra test.
    m_bof = !m_pending && m_cur <= 0;
    m_eof = m_rows.isEmpty();
    if (wasEditing) DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
}

// --- telling the data sources ------------------------------------------------------------------

void TDataSet::addDataSource(TDataSource* source)
{
    if (!m_sources.contains(source)) m_sources.append(source);
}

void TDataSet::removeDataSource(TDataSource* source) { m_sources.removeAll(source); }

void TDataSet::DataEvent(TDataEvent event, qintptr info)
{
    if (m_disableCount > 0) {
        // Missed events shrink to one flag. deUpdateRecord asks for input rather than reporting a
        // change, so it is not remembered.
        if (event != deUpdateRecord) m_pendingChange = true;
        return;
    }
    // The loop runs on a copy because a source may be removed while another handles the event; the
    // test in the loop skips one that has gone.
    const auto sources = m_sources;
    for (TDataSource* s : sources)
        if (m_sources.contains(s)) s->DataEvent(event, info);
}

void TDataSet::DisableControls() { ++m_disableCount; }

void TDataSet::EnableControls()
{
    // A call without a matching DisableControls is ignored, so the count cannot fall below 0.
    if (m_disableCount == 0) return;
    if (--m_disableCount > 0 || !m_pendingChange) return;
    m_pendingChange = false;
    // These two events stand in for whatever was held back, making the sources read everything
    // again.
    DataEvent(deActiveChange);
    if (Active()) DataEvent(deDataSetChange);
}

// Connects a handler by event name. An unknown name returns false, and binding the same event
// again replaces the earlier handler.
bool TDataSet::bindEvent(const QByteArray& event, QObject* owner, const QMetaMethod& handler)
{
    TDataSetNotifyEvent* slot = nullptr;
    if (event == "AfterScroll") slot = &m_afterScroll;
    else if (event == "BeforePost") slot = &m_beforePost;
    else if (event == "AfterPost") slot = &m_afterPost;
    else if (event == "AfterOpen") slot = &m_afterOpen;
    else if (event == "BeforeClose") slot = &m_beforeClose;
    else if (event == "AfterInsert") slot = &m_afterInsert;
    if (!slot) return false;
    *slot = [owner, handler](TDataSet* ds) {
        // Qt's calling layout: the first entry is for a return value, unused here, and the next
        // points to the argument.
        void* args[] = {nullptr, &ds};
        forms::invokeHandler(owner, handler, args);
    };
    return true;
}

}  // namespace db
