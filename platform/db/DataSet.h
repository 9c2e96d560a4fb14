#pragma once
// The data-set layer: a data set over a row source, its fields and its parameters.
// A concrete data set (platform/ibx) supplies the rows through the Internal* virtuals; everything
// about moving, editing, posting and telling the data sources lives here, once.
#include <QFlags>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

#include "forms/Component.h"
#include "rtl/SysUtils.h"

namespace db {
Q_NAMESPACE

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
Q_ENUM_NS(TDataSetState)

enum TFieldType {
    ftUnknown, ftString, ftFixedChar, ftWideString, ftSmallint, ftInteger, ftLargeint, ftWord,
    ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, ftTime, ftDateTime, ftTimeStamp, ftBytes,
    ftVarBytes, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftWideMemo, ftAutoInc
};
Q_ENUM_NS(TFieldType)

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };
Q_ENUM_NS(TFieldKind)

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };
Q_ENUM_NS(TParamType)

enum TLocateOption { loCaseInsensitive = 0x1, loPartialKey = 0x2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_FLAG_NS(TLocateOptions)

// What a data set tells its data sources (and they their links).
enum TDataEvent {
    deFieldChange,      // info: the TField* whose value changed
    deRecordChange,     // the current row's values changed as a whole (cancel, post, reload)
    deDataSetChange,    // rows or position changed in a way links cannot follow row by row
    deDataSetScroll,    // the current row moved; info: distance
    deLayoutChange,     // fields were added, removed or changed
    deUpdateRecord,     // links, hand over what your controls hold (before a post)
    deUpdateState,      // the state (dsBrowse, dsEdit, ...) changed
    deActiveChange,     // opened or closed
};

// A blob column's value in a fetched row: the server's id, read only when the field is asked.
struct BlobId {
    quint32 high = 0;
    quint32 low = 0;
    bool operator==(const BlobId& o) const { return high == o.high && low == o.low; }
};

class TDataSet;
class TDataSource;
class TFields;

using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;

// ---------------------------------------------------------------------------------------------
// Fields

class TField : public QObject, public forms::Component {
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ FieldName WRITE setFieldName)
    Q_PROPERTY(db::TFieldKind FieldKind READ FieldKind WRITE setFieldKind)
    Q_PROPERTY(int Size READ Size WRITE setSize)
    Q_PROPERTY(bool Required READ Required WRITE setRequired)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(int Index READ Index WRITE setIndex)
    Q_PROPERTY(int DisplayWidth READ DisplayWidth WRITE setDisplayWidth)
    Q_PROPERTY(QString DisplayLabel READ DisplayLabel WRITE setDisplayLabel)
    Q_PROPERTY(QString Origin READ Origin WRITE setOrigin)
    Q_PROPERTY(bool Lookup READ Lookup WRITE setLookup)
    Q_PROPERTY(QString KeyFields READ KeyFields WRITE setKeyFields)
    Q_PROPERTY(db::TDataSet* LookupDataSet READ LookupDataSet WRITE setLookupDataSet)
    Q_PROPERTY(QString LookupKeyFields READ LookupKeyFields WRITE setLookupKeyFields)
    Q_PROPERTY(QString LookupResultField READ LookupResultField WRITE setLookupResultField)
    Q_PROPERTY(bool LookupCache READ LookupCache WRITE setLookupCache)

public:
    explicit TField(QObject* owner = nullptr);
    ~TField() override;

    // Attached to its data set as a persistent field (form block nesting) or by the data set
    // itself when it creates fields from the row source's columns.
    void setParentComponent(QObject* parent) override;
    void setDataSet(TDataSet* dataSet);
    TDataSet* DataSet() const { return m_dataSet; }

    QString FieldName() const { return m_fieldName; }
    void setFieldName(const QString& name) { m_fieldName = name; }
    TFieldKind FieldKind() const { return m_kind; }
    void setFieldKind(TFieldKind kind) { m_kind = kind; }
    TFieldType DataType() const { return m_dataType; }
    int Size() const { return m_size; }
    void setSize(int size) { m_size = size; }
    bool Required() const { return m_required; }
    void setRequired(bool v) { m_required = v; }
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool v) { m_readOnly = v; }
    bool Visible() const { return m_visible; }
    void setVisible(bool v) { m_visible = v; }
    int Index() const;
    void setIndex(int) {}  // the order is the creation order
    int DisplayWidth() const { return m_displayWidth > 0 ? m_displayWidth : m_size; }
    void setDisplayWidth(int w) { m_displayWidth = w; }
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
    void setDisplayLabel(const QString& s) { m_displayLabel = s; }
    QString Origin() const { return m_origin; }
    void setOrigin(const QString& s) { m_origin = s; }
    bool IsBlob() const;

    // Lookup settings (FieldKind fkLookup).
    bool Lookup() const { return m_kind == fkLookup; }
    void setLookup(bool v);
    QString KeyFields() const { return m_keyFields; }
    void setKeyFields(const QString& s) { m_keyFields = s; }
    TDataSet* LookupDataSet() const { return m_lookupDataSet; }
    void setLookupDataSet(TDataSet* ds);
    QString LookupKeyFields() const { return m_lookupKeyFields; }
    void setLookupKeyFields(const QString& s) { m_lookupKeyFields = s; }
    QString LookupResultField() const { return m_lookupResultField; }
    void setLookupResultField(const QString& s) { m_lookupResultField = s; }
    bool LookupCache() const { return false; }
    void setLookupCache(bool) {}  // values are always computed from the current lookup rows

    // Values of the current row (the row being edited while in edit or insert state).
    bool IsNull() const;
    void Clear();
    QVariant Value() const;
    void setValue(const QVariant& value);
    // A null reads as "" and as 0.
    virtual QString AsString() const;
    virtual void setAsString(const QString& text);
    virtual int AsInteger() const;
    virtual void setAsInteger(int value);
    qlonglong AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;
    // Blob contents (read from the server only when asked); for other kinds the text as UTF-8.
    virtual QByteArray AsBytes() const;
    virtual void setAsBytes(const QByteArray& bytes);
    QString Text() const { return AsString(); }
    void setText(const QString& text) { setAsString(text); }
    QString DisplayText() const { return AsString(); }

    // Checks and converts a value about to be stored; raises on a value the field refuses.
    virtual QVariant Validate(const QVariant& value) const;

    // Used by the data set: the index of this field's column in a row buffer, -1 when none.
    int columnIndex() const { return m_column; }
    void setColumnIndex(int c) { m_column = c; }
    void setDataType(TFieldType t) { m_dataType = t; }
    bool isAutoCreated() const { return m_autoCreated; }
    void setAutoCreated(bool v) { m_autoCreated = v; }

protected:
    [[noreturn]] void rangeError(double value, double min, double max) const;
    [[noreturn]] void raiseNoDataSet() const;

private:
    friend class TDataSet;
    TDataSet* m_dataSet = nullptr;
    QString m_fieldName;
    TFieldKind m_kind = fkData;
    TFieldType m_dataType = ftUnknown;
    int m_size = 0;
    bool m_required = false;
    bool m_readOnly = false;
    bool m_visible = true;
    int m_displayWidth = 0;
    QString m_displayLabel;
    QString m_origin;
    QString m_keyFields;
    TDataSet* m_lookupDataSet = nullptr;
    QMetaObject::Connection m_lookupDestroyed;
    QString m_lookupKeyFields;
    QString m_lookupResultField;
    int m_column = -1;
    bool m_autoCreated = false;
};

class TStringField : public TField {
    Q_OBJECT
    Q_PROPERTY(bool FixedChar READ FixedChar WRITE setFixedChar)
    Q_PROPERTY(bool Transliterate READ Transliterate WRITE setTransliterate)
public:
    explicit TStringField(QObject* owner = nullptr);
    bool FixedChar() const { return m_fixedChar; }
    void setFixedChar(bool v) { m_fixedChar = v; }
    bool Transliterate() const { return true; }
    void setTransliterate(bool) {}
    // A text longer than Size characters is refused (EDatabaseError), never cut silently.
    QVariant Validate(const QVariant& value) const override;

private:
    bool m_fixedChar = false;
};

class TWideStringField : public TStringField {
    Q_OBJECT
public:
    explicit TWideStringField(QObject* owner = nullptr);
};

class TIntegerField : public TField {
    Q_OBJECT
    Q_PROPERTY(int MinValue READ MinValue WRITE setMinValue)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE setMaxValue)
public:
    explicit TIntegerField(QObject* owner = nullptr);
    int MinValue() const { return m_min; }
    void setMinValue(int v) { m_min = v; }
    int MaxValue() const { return m_max; }
    void setMaxValue(int v) { m_max = v; }
    // Whole numbers only; outside the range (the type's, narrowed by Min/MaxValue when set):
    // "%g is not a valid value for field '%s'. The allowed range is %g to %g".
    QVariant Validate(const QVariant& value) const override;

protected:
    qlonglong m_typeMin = -2147483648LL;
    qlonglong m_typeMax = 2147483647LL;

private:
    int m_min = 0;
    int m_max = 0;
};

class TSmallintField : public TIntegerField {
    Q_OBJECT
public:
    explicit TSmallintField(QObject* owner = nullptr);
};

class TLargeintField : public TIntegerField {
    Q_OBJECT
public:
    explicit TLargeintField(QObject* owner = nullptr);
};

class TFloatField : public TField {
    Q_OBJECT
public:
    explicit TFloatField(QObject* owner = nullptr);
};

class TDateTimeField : public TField {
    Q_OBJECT
public:
    explicit TDateTimeField(QObject* owner = nullptr);
};

class TBlobField : public TField {
    Q_OBJECT
    Q_PROPERTY(int BlobType READ BlobType WRITE setBlobType)
public:
    explicit TBlobField(QObject* owner = nullptr);
    int BlobType() const { return int(DataType()); }
    void setBlobType(int t) { setDataType(TFieldType(t)); }
    QString AsString() const override;
    void setAsString(const QString& text) override;
    QByteArray AsBytes() const override;
    void setAsBytes(const QByteArray& bytes) override;
};

class TMemoField : public TBlobField {
    Q_OBJECT
public:
    explicit TMemoField(QObject* owner = nullptr);
};

class TGraphicField : public TBlobField {
    Q_OBJECT
public:
    explicit TGraphicField(QObject* owner = nullptr);
};

// Creates the field class that fits a column type (used when a data set has no persistent fields).
TField* createFieldForType(TFieldType type, QObject* owner);

// The data set's fields, in order.
class TFields {
public:
    int Count() const { return int(m_list.size()); }
    TField* operator[](int i) const { return m_list.at(i); }
    TField* Fields(int i) const { return m_list.at(i); }
    TField* FindField(const QString& name) const;  // case-insensitive; nullptr when none
    TField* FieldByName(const QString& name) const;  // raises EDatabaseError "Field 'X' not found"
    int IndexOf(const TField* f) const { return int(m_list.indexOf(const_cast<TField*>(f))); }
    auto begin() const { return m_list.begin(); }
    auto end() const { return m_list.end(); }

private:
    friend class TDataSet;
    TDataSet* m_dataSet = nullptr;
    QList<TField*> m_list;
};

// ---------------------------------------------------------------------------------------------
// Parameters of a query

class TParam {
public:
    TParam() = default;
    TParam(const QString& name, TFieldType type = ftUnknown) : m_name(name), m_dataType(type) {}
    QString Name() const { return m_name; }
    void setName(const QString& n) { m_name = n; }
    TFieldType DataType() const { return m_dataType; }
    void setDataType(TFieldType t) { m_dataType = t; }
    TParamType ParamType() const { return m_paramType; }
    void setParamType(TParamType t) { m_paramType = t; }
    bool IsNull() const { return m_value.isNull() || !m_value.isValid(); }
    void Clear() { m_value = QVariant(); }
    QVariant Value() const { return m_value; }
    void setValue(const QVariant& v) { m_value = v; }
    QString AsString() const { return m_value.toString(); }
    void setAsString(const QString& s);
    int AsInteger() const { return m_value.toInt(); }
    void setAsInteger(int v);
    void setAsSmallInt(int v);
    void setAsLargeInt(qlonglong v);
    void setAsBlob(const QByteArray& v);
    QByteArray AsBlob() const { return m_value.toByteArray(); }

private:
    QString m_name;
    TFieldType m_dataType = ftUnknown;
    TParamType m_paramType = ptUnknown;
    QVariant m_value;
};

class TParams {
public:
    int Count() const { return int(m_list.size()); }
    TParam* Items(int i) { return &m_list[i]; }
    TParam* operator[](int i) { return &m_list[i]; }
    TParam* FindParam(const QString& name);  // case-insensitive
    TParam* ParamByName(const QString& name);  // EDatabaseError "Parameter 'X' not found"
    TParam* CreateParam(TFieldType type, const QString& name, TParamType paramType = ptUnknown);
    void Clear() { m_list.clear(); }
    // Keeps the types and values of the parameters whose names remain.
    void AssignNames(const QStringList& names);
    // A form definition's `Params = < item DataType = ftInteger Name = 'NFicha' ... end >`.
    bool readCollection(const QVariant& items);

private:
    QList<TParam> m_list;
};

// A column as the row source describes it.
struct TFieldDef {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    bool Required = false;
};

// ---------------------------------------------------------------------------------------------
// The data set

class TDataSet : public QObject, public forms::Component {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE writeActiveProperty)
    Q_PROPERTY(QString Filter READ Filter WRITE setFilter)
    Q_PROPERTY(bool Filtered READ Filtered WRITE setFiltered)
    Q_PROPERTY(bool AutoCalcFields READ AutoCalcFields WRITE setAutoCalcFields)
    Q_PROPERTY(int Left READ Left WRITE setLeft)
    Q_PROPERTY(int Top READ Top WRITE setTop)

public:
    explicit TDataSet(QObject* owner = nullptr);
    ~TDataSet() override;

    // Opening and closing.
    void Open();
    void Close();
    bool Active() const { return m_state != dsInactive; }
    void setActive(bool value);
    TDataSetState State() const { return m_state; }
    // A form definition's "Active = True" takes effect in Loaded(), after every reference is set.
    void writeActiveProperty(bool value);
    void Loaded() override;

    // Moves. Each first settles a pending edit (a changed row is posted, an unchanged edit
    // dropped), then moves, then tells the data sources, then runs AfterScroll.
    void First();
    void Prior();
    void Next();
    void Last();
    int MoveBy(int distance);  // returns the distance moved
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    // True while a locate that found the row it already stood on tells its followers so: a
    // follower of this row (a detail) has nothing new to read.
    bool StayedOnRow() const { return m_stayedOnRow; }
    bool IsEmpty() const;
    int RecNo() const;  // 1-based among fetched rows
    void setRecNo(int recNo);
    int RecordCount();  // fetches every row

    // Editing.
    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();  // settles a pending edit without moving
    bool Modified() const { return m_modified; }
    void UpdateRecord();  // asks the links to hand over their pending text
    bool CanModify() const { return !m_readOnly; }

    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = {});
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);

    // Fields.
    TFields& Fields() { return m_fields; }
    const TFields& Fields() const { return m_fields; }
    int FieldCount() const { return m_fields.Count(); }
    TField* FindField(const QString& name) const { return m_fields.FindField(name); }
    TField* FieldByName(const QString& name) const { return m_fields.FieldByName(name); }
    // The result columns as the source reports them; also while closed once the source can
    // describe them without fetching (a prepared statement).
    virtual QList<TFieldDef> FieldDefList();
    QStringList FieldDefNames();

    // For a grid: rows already fetched, fetching more, and reading a buffered row without moving.
    int FetchedCount() const { return int(m_rows.size()); }
    bool AllFetched() const { return m_allFetched; }
    int FetchMore(int count);  // returns how many rows came
    void FetchAll();
    int CurrentIndex() const;  // 0-based; -1 when no row
    // A field's value in fetched row `row` (0-based) as fetched or last posted: a pending edit
    // of the current row is not in it (its stored value reads here while the field shows the edit).
    QVariant valueAt(int row, const TField* field) const;

    // Events.
    TDataSetNotifyEvent AfterScroll() const { return m_afterScroll; }
    void setAfterScroll(TDataSetNotifyEvent e) { m_afterScroll = std::move(e); }
    TDataSetNotifyEvent BeforePost() const { return m_beforePost; }
    void setBeforePost(TDataSetNotifyEvent e) { m_beforePost = std::move(e); }
    TDataSetNotifyEvent AfterPost() const { return m_afterPost; }
    void setAfterPost(TDataSetNotifyEvent e) { m_afterPost = std::move(e); }
    TDataSetNotifyEvent AfterOpen() const { return m_afterOpen; }
    void setAfterOpen(TDataSetNotifyEvent e) { m_afterOpen = std::move(e); }
    TDataSetNotifyEvent BeforeClose() const { return m_beforeClose; }
    void setBeforeClose(TDataSetNotifyEvent e) { m_beforeClose = std::move(e); }
    TDataSetNotifyEvent AfterInsert() const { return m_afterInsert; }
    void setAfterInsert(TDataSetNotifyEvent e) { m_afterInsert = std::move(e); }
    bool bindEvent(const QByteArray& event, QObject* owner, const QMetaMethod& handler) override;

    // Holds back notifications to the data sources; the last EnableControls sends one change.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // Filter: what a concrete data set does with the text is its own (a table queries again).
    QString Filter() const { return m_filter; }
    virtual void setFilter(const QString& text) { m_filter = text; }
    bool Filtered() const { return m_filtered; }
    virtual void setFiltered(bool value) { m_filtered = value; }
    bool AutoCalcFields() const { return true; }
    void setAutoCalcFields(bool) {}
    int Left() const { return m_left; }
    void setLeft(int v) { m_left = v; }
    int Top() const { return m_top; }
    void setTop(int v) { m_top = v; }

    // Used by fields and data sources.
    QVariant fieldValue(const TField* field) const;
    QVariant rawValue(const TField* field, int row = -2) const;  // blobs as their BlobId
    void setFieldValue(TField* field, const QVariant& value);
    QByteArray blobBytes(const TField* field, int row = -2) const;
    void attachField(TField* field);
    void detachField(TField* field);
    void addDataSource(TDataSource* source);
    void removeDataSource(TDataSource* source);
    void DataEvent(TDataEvent event, qintptr info = 0);

protected:
    using Row = QVector<QVariant>;

    // What a row source supplies. Column i of a row is FieldDefList()[i].
    virtual void InternalOpen() = 0;  // run the select; FieldDefList() describes the columns then
    virtual void InternalClose() = 0;
    // Appends up to `count` rows; returns false once the source has no more.
    virtual bool InternalFetch(QVector<Row>& rows, int count) = 0;
    // Writes a posted row (inserting: a new row; else an update of `oldRow`). May complete `row`
    // (a row identifier). Raises on refusal.
    virtual void InternalPost(Row& row, const Row& oldRow, bool inserting);
    virtual void InternalDelete(const Row& row);
    virtual QByteArray InternalReadBlob(const BlobId& id) const;
    // A cheap test before searching fetched rows: may the source hold a matching row at all?
    virtual bool InternalLocateProbe(const QList<TField*>& fields, const QVariantList& values);
    // The first row beyond the fetched ones that matches exactly, from the source itself:
    // 1 found (into `row`), 0 none, -1 the source cannot tell (the rows are then searched).
    virtual int InternalLocateRow(const QList<TField*>& fields, const QVariantList& values, Row& row);
    // After a re-read: may the row `old` (as fetched before) be in the new result at all?
    virtual bool InternalRowInResult(const Row& old);
    // Whether two buffered rows are the same row of the source (a table compares row ids).
    virtual bool InternalSameRow(const Row& a, const Row& b) const { return a == b; }
    // Width of a row buffer: the described columns plus any the source keeps (a row identifier).
    virtual int rowWidth() const { return int(m_fieldDefs.size()); }
    // Number of rows a move fetches at once.
    virtual int FetchBatch() const { return 100; }
    // Rows read when the data set opens or reads again: a batch, or only the first row where
    // the source may be large and shows a row at a time.
    virtual int FirstFetch() const { return FetchBatch(); }
    // The field class for a column when the data set has no persistent fields.
    virtual TField* CreateFieldFor(TFieldType type) { return createFieldForType(type, nullptr); }

    // Re-reads the rows (a changed filter or master row) and stands on the row equal to the one
    // current before when `keepPosition` and it is still there, else on the first row.
    void Requery(bool keepPosition);
    // Drops a pending edit without writing it.
    void discardEdit();
    void setReadOnlyDataSet(bool v) { m_readOnly = v; }
    // Extra columns a row carries beyond the described ones (e.g. a row identifier), by index.
    const Row& currentRow() const;
    const QVector<Row>& rows() const { return m_rows; }
    [[noreturn]] void raiseError(const QString& message) const;
    void checkActive() const;
    QList<TFieldDef> m_fieldDefs;  // filled by InternalOpen (or earlier, by a prepare)
    bool componentLoaded() const { return m_componentLoaded; }

private:
    void openCursor();
    void createFields();
    void bindFields();
    void destroyAutoFields();
    bool fetchUpTo(int index);  // ensures row `index` is fetched if it exists
    bool fetchUpTo(int index, int batch);
    void fetchFirstRow();  // what an open or a re-read reads at once
    void settle();
    void writeRow();  // BeforePost, then the source's write; the links have handed over
    void beginInsert(int at);
    // After a re-read the row it stood on may lie beyond the first batch: it stays current by
    // its values, and its place among the rows is found (fetching) only when a move needs it.
    void resolvePending() const;
    bool placePending() const;
    void placePendingToChange() const;
    void afterMove(qintptr distance);
    bool matches(int row, const QList<TField*>& fields, const QVariantList& values,
                 TLocateOptions options) const;
    QVariant lookupValue(const TField* field) const;
    QList<TField*> fieldList(const QString& names) const;

    TFields m_fields;
    bool m_hasPersistentFields = false;
    QList<TDataSource*> m_sources;
    QVector<Row> m_rows;
    bool m_allFetched = false;
    mutable int m_cur = -1;
    mutable bool m_pending = false;
    Row m_pendingRow;
    bool m_bof = true;
    bool m_eof = true;
    bool m_stayedOnRow = false;
    TDataSetState m_state = dsInactive;
    Row m_editRow;
    int m_insertAt = -1;
    bool m_modified = false;
    bool m_readOnly = false;
    int m_disableCount = 0;
    bool m_pendingChange = false;
    bool m_streamedActive = false;
    bool m_componentLoaded = false;
    QString m_filter;
    bool m_filtered = false;
    int m_left = 0;
    int m_top = 0;
    TDataSetNotifyEvent m_afterScroll, m_beforePost, m_afterPost, m_afterOpen, m_beforeClose,
        m_afterInsert;
};

// Holds a data set's notifications for the scope's lifetime.
class DisabledControls {
public:
    explicit DisabledControls(TDataSet* ds) : m_ds(ds) { m_ds->DisableControls(); }
    ~DisabledControls() { m_ds->EnableControls(); }
    DisabledControls(const DisabledControls&) = delete;
    DisabledControls& operator=(const DisabledControls&) = delete;

private:
    TDataSet* m_ds;
};

TFieldType fieldTypeFromName(const QString& name);  // "ftInteger" -> ftInteger

}  // namespace db

Q_DECLARE_OPERATORS_FOR_FLAGS(db::TLocateOptions)
Q_DECLARE_METATYPE(db::BlobId)
