#pragma once
// The one distribution point between a data set and what shows it: the data set tells its data
// sources every event, each source tells its links.
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

#include "db/DataSet.h"

namespace db {

class TDataLink;

class TDataSource : public QObject, public forms::Component {
    Q_OBJECT
    Q_PROPERTY(db::TDataSet* DataSet READ DataSet WRITE setDataSet)
    Q_PROPERTY(bool AutoEdit READ AutoEdit WRITE setAutoEdit)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    Q_PROPERTY(int Left READ Left WRITE setLeft)
    Q_PROPERTY(int Top READ Top WRITE setTop)

public:
    explicit TDataSource(QObject* owner = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return m_dataSet; }
    void setDataSet(TDataSet* dataSet);
    bool AutoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool v) { m_autoEdit = v; }
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool v);
    TDataSetState State() const;
    // Puts the data set into edit state when AutoEdit allows it and it is browsing.
    void Edit();
    int Left() const { return m_left; }
    void setLeft(int v) { m_left = v; }
    int Top() const { return m_top; }
    void setTop(int v) { m_top = v; }

    // Called by the data set.
    void DataEvent(TDataEvent event, qintptr info);
    void addLink(TDataLink* link);
    void removeLink(TDataLink* link);

private:
    friend class TDataSet;
    void dataSetGone();

    TDataSet* m_dataSet = nullptr;
    QList<TDataLink*> m_links;
    bool m_autoEdit = true;
    bool m_enabled = true;
    int m_left = 0;
    int m_top = 0;
};

// What a control (or a detail data set) holds to follow a data source.
class TDataLink {
public:
    TDataLink();
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return m_source; }
    void setDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    bool Active() const { return m_active; }
    bool Editing() const { return m_editing; }
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool v) { m_readOnly = v; }
    // Puts the row into edit state (when the source allows it); true when it is being edited.
    bool Edit();
    // Asks the control to hand over its pending value (UpdateData) now.
    void UpdateRecord();

    // Called by the data source.
    void DataEvent(TDataEvent event, qintptr info);
    void sourceGone();

protected:
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int /*distance*/) { DataSetChanged(); }
    virtual void RecordChanged(TField* /*field*/) {}
    virtual void EditingChanged() {}
    virtual void UpdateData() {}
    virtual void LayoutChanged() { DataSetChanged(); }

private:
    void updateState();

    TDataSource* m_source = nullptr;
    bool m_active = false;
    bool m_editing = false;
    bool m_readOnly = false;
    bool m_updating = false;
};

// A link to one field of the source's data set, by name.
class TFieldDataLink : public TDataLink {
public:
    using Callback = std::function<void()>;

    QString FieldName() const { return m_fieldName; }
    void setFieldName(const QString& name);
    TField* Field() const { return m_field; }
    bool CanModify() const;
    // Puts the row into edit state when the source's AutoEdit allows it.
    bool Edit();
    bool Modified() const { return m_modified; }
    void setModified() { m_modified = true; }
    // Reloads the control from the field (drops what it holds).
    void Reset();

    // The control's reactions.
    Callback OnDataChange;    // load the control from the field (a move, a saved row, a change)
    Callback OnUpdateData;    // write the control's pending value into the field
    Callback OnEditingChange; // the row entered or left edit state
    Callback OnActiveChange;  // the data set opened or closed

protected:
    void ActiveChanged() override;
    void RecordChanged(TField* field) override;
    void EditingChanged() override;
    void UpdateData() override;
    void LayoutChanged() override;

private:
    void updateField();
    QString m_fieldName;
    QPointer<TField> m_field;
    bool m_modified = false;
};

// A detail data set's link to its master: every move, locate and reopen of the master calls back.
class TMasterDataLink : public TDataLink {
public:
    std::function<void()> OnMasterChange;
    std::function<void()> OnMasterDisable;  // the master closed

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void RecordChanged(TField* field) override;
};

}  // namespace db
