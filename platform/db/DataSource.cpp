/*
 * Relays a data set's events to the links registered on a data source, and keeps in each link
 * whether it is active and editing. TDataSource::DataEvent hands an event to the links, whose own
 * DataEvent turns it into a virtual call; field links pass that on to callbacks, master links
 * reduce it to change or disable. An edit request runs the other way, from link to source to data
 * set, after which the link reads the state again. Sources and links hold plain pointers to each
 * other, so each detaches itself when destroyed.
 */
#include "db/DataSource.h"

namespace db {

// --- TDataSource -------------------------------------------------------------------------------

TDataSource::TDataSource(QObject* owner) : QObject(owner) {}

TDataSource::~TDataSource()
{
    if (m_dataSet) m_dataSet->removeDataSource(this);
    m_dataSet = nullptr;
    const auto links = m_links;
    m_links.clear();
    for (TDataLink* l : links) l->sourceGone();
}

void TDataSource::setDataSet(TDataSet* dataSet)
{
    if (m_dataSet == dataSet) return;
    if (m_dataSet) m_dataSet->removeDataSource(this);
    m_dataSet = dataSet;
    if (m_dataSet) m_dataSet->addDataSource(this);
    // Links settle their active flag first. If the old and new data sets are both open, that flag
    // stays true and ActiveChanged does not run, so the second event reports the swap.
    DataEvent(deActiveChange, 0);
    DataEvent(deDataSetChange, 0);
}

void TDataSource::dataSetGone()
{
    m_dataSet = nullptr;
    DataEvent(deActiveChange, 0);
}

void TDataSource::setEnabled(bool v)
{
    if (m_enabled == v) return;
    m_enabled = v;
    DataEvent(deActiveChange, 0);
    // Events were dropped while disabled, so links must treat everything as changed.
    if (v) DataEvent(deDataSetChange, 0);
}

TDataSetState TDataSource::State() const
{
    return m_dataSet ? m_dataSet->State() : dsInactive;
}

void TDataSource::Edit()
{
    if (m_autoEdit && m_dataSet && m_dataSet->State() == dsBrowse) m_dataSet->Edit();
}

void TDataSource::DataEvent(TDataEvent event, qintptr info)
{
    if (!m_enabled && event != deActiveChange) return;
    // A link may remove itself (or others) while it reacts.
    const auto links = m_links;
    // The membership test compares pointers only, so a link deleted by an earlier link's reaction
    // is not dereferenced.
    for (TDataLink* l : links)
        if (m_links.contains(l)) l->DataEvent(event, info);
}

void TDataSource::addLink(TDataLink* link)
{
    if (!m_links.contains(link)) m_links.append(link);
}

void TDataSource::removeLink(TDataLink* link) { m_links.removeAll(link); }

// --- TDataLink ---------------------------------------------------------------------------------

TDataLink::TDataLink() = default;

TDataLink::~TDataLink()
{
    if (m_source) m_source->removeLink(this);
}

void TDataLink::setDataSource(TDataSource* source)
{
    if (m_source == source) return;
    if (m_source) m_source->removeLink(this);
    m_source = source;
    if (m_source) m_source->addLink(this);
    updateState();
}

void TDataLink::sourceGone()
{
    m_source = nullptr;
    updateState();
}

TDataSet* TDataLink::DataSet() const { return m_source ? m_source->DataSet() : nullptr; }

// Each flag is stored before its callback runs, so a nested call finds no difference and does not
// notify twice. Closing during an edit gives ActiveChanged, then EditingChanged.
void TDataLink::updateState()
{
    TDataSet* ds = DataSet();
    const bool active = ds && m_source->Enabled() && ds->Active();
    if (active != m_active) {
        m_active = active;
        ActiveChanged();
    }
    const bool editing = m_active && !m_readOnly &&
                         (ds->State() == dsEdit || ds->State() == dsInsert);
    if (editing != m_editing) {
        m_editing = editing;
        EditingChanged();
    }
}

bool TDataLink::Edit()
{
    if (!m_readOnly && m_source) m_source->Edit();
    updateState();
    return m_editing;
}

void TDataLink::UpdateRecord()
{
    // Storing the text can raise another deUpdateRecord; the nested request is ignored. The flag
    // must be cleared on an exception too, or this link would never hand over again.
    if (m_updating) return;
    m_updating = true;
    try {
        UpdateData();
    } catch (...) {
        m_updating = false;
        throw;
    }
    m_updating = false;
}

void TDataLink::DataEvent(TDataEvent event, qintptr info)
{
    switch (event) {
    case deActiveChange:
    // Handled even while inactive, since this is how a link becomes active.
    case deUpdateState:
        updateState();
        break;
    case deFieldChange:
        if (m_active) RecordChanged(reinterpret_cast<TField*>(info));
        break;
    case deRecordChange:
        if (m_active) RecordChanged(nullptr);
        break;
    case deDataSetChange:
        if (m_active) DataSetChanged();
        break;
    case deDataSetScroll:
        if (m_active) DataSetScrolled(int(info));
        break;
    case deLayoutChange:
        if (m_active) LayoutChanged();
        break;
    case deUpdateRecord:
        if (m_active) UpdateRecord();
        break;
    }
}

// --- TFieldDataLink ----------------------------------------------------------------------------

void TFieldDataLink::setFieldName(const QString& name)
{
    if (m_fieldName == name) return;
    m_fieldName = name;
    updateField();
    RecordChanged(nullptr);
}

void TFieldDataLink::updateField()
{
    TDataSet* ds = DataSet();
    m_field = (Active() && ds && !m_fieldName.isEmpty()) ? ds->FindField(m_fieldName) : nullptr;
}

bool TFieldDataLink::CanModify() const
{
    TDataSet* ds = DataSet();
    return !ReadOnly() && m_field && m_field->FieldKind() != fkCalculated && !m_field->ReadOnly() &&
           ds && ds->CanModify();
}

bool TFieldDataLink::Edit()
{
    if (CanModify()) TDataLink::Edit();
    return Editing();
}

void TFieldDataLink::Reset() { RecordChanged(nullptr); }

void TFieldDataLink::ActiveChanged()
{
    updateField();
    m_modified = false;
    if (OnActiveChange) OnActiveChange();
    if (OnDataChange) OnDataChange();
}

void TFieldDataLink::RecordChanged(TField* field)
{
    // Null means the whole row. Another field's change is ignored, so text still pending in this
    // control survives it.
    if (field && field != m_field) return;
    m_modified = false;
    if (OnDataChange) OnDataChange();
}

void TFieldDataLink::EditingChanged()
{
    if (OnEditingChange) OnEditingChange();
}

void TFieldDataLink::UpdateData()
{
    if (!m_modified) return;
    if (m_field && OnUpdateData) OnUpdateData();
    // Reached only if the callback did not throw; otherwise the text can stay pending for the next
    // attempt.
    m_modified = false;
}

void TFieldDataLink::LayoutChanged()
{
    updateField();
    RecordChanged(nullptr);
}

// --- TMasterDataLink ---------------------------------------------------------------------------

void TMasterDataLink::ActiveChanged()
{
    if (Active()) {
        if (OnMasterChange) OnMasterChange();
    } else if (OnMasterDisable) {
        OnMasterDisable();
    }
}

void TMasterDataLink::DataSetChanged()
{
    if (OnMasterChange) OnMasterChange();
}

void TMasterDataLink::DataSetScrolled(int)
{
    if (OnMasterChange) OnMasterChange();
}

// Value changes within the master row, including a post or cancel, do not trigger OnMasterChange;
// opening, scrolling and data set changes do.
void TMasterDataLink::RecordChanged(TField*) {}

}  // namespace db
