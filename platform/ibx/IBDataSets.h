#pragma once
// Data sets over Firebird: a query with named parameters, and a table that writes its rows back.
#include <QHash>
#include <QSet>
#include <QPointer>
#include <memory>

#include "db/DB.h"
#include "ibx/IBDatabase.h"

namespace ibx {

class TIBStringField : public db::TStringField {
    Q_OBJECT
    Q_PROPERTY(bool EmptyAsNull READ EmptyAsNull WRITE setEmptyAsNull)
public:
    explicit TIBStringField(QObject* owner = nullptr);
    // An empty text is stored as null (on by default).
    bool EmptyAsNull() const { return m_emptyAsNull; }
    void setEmptyAsNull(bool v) { m_emptyAsNull = v; }
    QVariant Validate(const QVariant& value) const override;

private:
    bool m_emptyAsNull = true;
};

// What both data sets share: the connection, the transaction, the select and its cursor.
class TIBCustomDataSet : public db::TDataSet {
    Q_OBJECT
    Q_PROPERTY(ibx::TIBDatabase* Database READ Database WRITE setDatabase)
    Q_PROPERTY(ibx::TIBTransaction* Transaction READ Transaction WRITE setTransaction)
    Q_PROPERTY(int BufferChunks READ BufferChunks WRITE setBufferChunks)
    Q_PROPERTY(bool CachedUpdates READ CachedUpdates WRITE setCachedUpdates)
    Q_PROPERTY(bool UniDirectional READ UniDirectional WRITE setUniDirectional)

public:
    explicit TIBCustomDataSet(QObject* owner = nullptr);
    ~TIBCustomDataSet() override;

    TIBDatabase* Database() const { return m_database; }
    void setDatabase(TIBDatabase* db);
    // The data set's own transaction, else its database's default transaction.
    TIBTransaction* Transaction() const;
    void setTransaction(TIBTransaction* t);
    int BufferChunks() const { return m_bufferChunks; }
    void setBufferChunks(int n) { m_bufferChunks = n > 0 ? n : 1000; }
    bool CachedUpdates() const { return false; }
    void setCachedUpdates(bool v);  // every post goes to the server at once; true is refused
    bool UniDirectional() const { return false; }
    void setUniDirectional(bool) {}

    // Describes the result columns, preparing the select when closed (for a grid's headings).
    QList<db::TFieldDef> FieldDefList() override;
    bool setSpecialProperty(const QByteArray& name, const QVariant& value) override;

    // Called by the database and the transaction.
    void databaseClosing();     // statements are freed: the attachment goes
    void transactionEnding();   // the cursor dies with the transaction

protected:
    // The select (with `?` placeholders) and its parameter values.
    virtual QString selectSql() = 0;
    virtual QVariantList selectParams() = 0;
    // Statements of the subclass that must go with the attachment.
    virtual void freeStatements() {}

    void InternalOpen() override;
    void InternalClose() override;
    bool InternalFetch(QVector<Row>& rows, int count) override;
    QByteArray InternalReadBlob(const db::BlobId& id) const override;
    int FetchBatch() const override { return m_bufferChunks; }
    db::TField* CreateFieldFor(db::TFieldType type) override;

    // Connects and starts the transaction when needed; raises when that fails.
    void ensureReady();
    TIBTransaction& transaction();
    fb::Attachment& attachment();
    fb::Statement& select() { return *m_select; }
    void freeSelect()
    {
        m_select->free();
        m_spareSelect->free();
    }
    // Opens described but without a cursor: the result is known to be empty.
    void openEmpty();
    // Value of a row buffer as a statement parameter (a blob id as the client's id), and back.
    static QVariant toParam(const QVariant& v);
    static Row toRow(QVariantList values);
    // Columns of the select not shown as fields (e.g. the DB_KEY), counted from the end.
    virtual int hiddenColumns() const { return 0; }
    int rowWidth() const override;

private:
    void prepareSelect();
    QPointer<TIBDatabase> m_database;
    QPointer<TIBTransaction> m_transaction;
    QPointer<TIBTransaction> m_registeredTransaction;
    std::unique_ptr<fb::Statement> m_select = std::make_unique<fb::Statement>();
    std::unique_ptr<fb::Statement> m_spareSelect = std::make_unique<fb::Statement>();
    bool m_noCursor = false;
    int m_bufferChunks = 1000;
};

// A query: the SQL text with named parameters (`:NFicha`), bound by name; read-only result.
class TIBQuery : public TIBCustomDataSet {
    Q_OBJECT
    Q_PROPERTY(bool ParamCheck READ ParamCheck WRITE setParamCheck)

public:
    explicit TIBQuery(QObject* owner = nullptr);
    ~TIBQuery() override;

    // Replacing the text closes the query; parameters whose names remain keep their values.
    QStringList SQL() const { return m_sql; }
    void setSQL(const QStringList& lines);
    QString SQLText() const { return m_sql.join(u'\n'); }
    void setSQLText(const QString& text) { setSQL(text.split(u'\n')); }
    db::TParams& Params() { return m_params; }
    int ParamCount() const { return m_params.Count(); }
    db::TParam* ParamByName(const QString& name) { return m_params.ParamByName(name); }
    bool ParamCheck() const { return true; }
    void setParamCheck(bool) {}

    void Prepare();
    void Unprepare();
    bool Prepared() { return select().prepared(); }
    // Runs a statement that returns no rows (insert, update, ...).
    void ExecSQL();

    bool setSpecialProperty(const QByteArray& name, const QVariant& value) override;

    // The text with `?` for each named parameter, and the names in order of occurrence.
    static QString convertNamedParams(const QString& sql, QStringList* names);

protected:
    QString selectSql() override { return m_convertedSql; }
    QVariantList selectParams() override;

private:
    QStringList m_sql;
    QString m_convertedSql;
    QStringList m_paramOrder;
    db::TParams m_params;
};

// A table: the generated select with the filter, master fields and order; posted rows written
// back at once (rows identified by RDB$DB_KEY).
class TIBTable : public TIBCustomDataSet {
    Q_OBJECT
    Q_PROPERTY(QString TableName READ TableName WRITE setTableName)
    Q_PROPERTY(QString IndexName READ IndexName WRITE setIndexName)
    Q_PROPERTY(QString IndexFieldNames READ IndexFieldNames WRITE setIndexFieldNames)
    Q_PROPERTY(db::TDataSource* MasterSource READ MasterSource WRITE setMasterSource)
    Q_PROPERTY(QString MasterFields READ MasterFields WRITE setMasterFields)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool StoreDefs READ StoreDefs WRITE setStoreDefs)

public:
    explicit TIBTable(QObject* owner = nullptr);
    ~TIBTable() override;

    QString TableName() const { return m_tableName; }
    void setTableName(const QString& name);
    QString IndexName() const { return m_indexName; }
    void setIndexName(const QString& name);
    QString IndexFieldNames() const { return m_indexFieldNames; }
    void setIndexFieldNames(const QString& names);
    db::TDataSource* MasterSource() const { return m_masterLink.DataSource(); }
    void setMasterSource(db::TDataSource* source);
    QString MasterFields() const { return m_masterFields; }
    void setMasterFields(const QString& names);
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool v);
    bool StoreDefs() const { return m_storeDefs; }
    void setStoreDefs(bool v) { m_storeDefs = v; }

    // Switching the filter, or changing its text while it is on, queries again and stands on
    // the row it stood on when that row is in the new result, else on the first; an unsaved
    // change is dropped. Setting the value it already has queries nothing.
    void setFilter(const QString& text) override;
    void setFiltered(bool value) override;

    bool setSpecialProperty(const QByteArray& name, const QVariant& value) override;

protected:
    QString selectSql() override;
    // A table may be the whole answer table: opening it, or switching its filter off, must not
    // read a thousand rows that no control shows. Moves read on by the batch.
    int FirstFetch() const override { return 1; }
    QVariantList selectParams() override;
    void freeStatements() override;
    int hiddenColumns() const override { return 1; }  // RDB$DB_KEY

    void InternalOpen() override;
    bool InternalFetch(QVector<Row>& rows, int count) override;
    void InternalPost(Row& row, const Row& oldRow, bool inserting) override;
    void InternalDelete(const Row& row) override;
    bool InternalLocateProbe(const QList<db::TField*>& fields, const QVariantList& values) override;
    int InternalLocateRow(const QList<db::TField*>& fields, const QVariantList& values, Row& row) override;
    bool InternalRowInResult(const Row& old) override;
    bool InternalSameRow(const Row& a, const Row& b) const override;

private:
    QString quotedTable() const;
    static QString quoted(const QString& name);
    // The WHERE conditions of the select (filter, master fields), without parameters' values.
    QStringList conditions() const;
    QString integerFilterColumn(QVariant& value) const;  // the column of "COLUMN = number", if so
    QStringList detailFields() const;
    QStringList orderFields();
    QString orderClause();  // " ORDER BY ..." or empty
    QStringList writableColumns() const;
    const QStringList& quotedColumns() const;
    fb::Statement& cached(const QString& sql);
    bool anyRow(const QStringList& where, const QVariantList& params);  // asks the server
    // The locate conditions for exact key values (appended to `where` and `params`); false when
    // a key is no column of the table.
    bool keyConditions(const QList<db::TField*>& fields, const QVariantList& values, QStringList& where,
                       QVariantList& params) const;
    void reread(bool keepPosition);

    // The texts made from the settings, made once until a setting changes.
    struct Texts {
        bool master = false;  // made with a master source
        bool names = false;
        QStringList masterFields, detailFields, conditions;
        QVariantList filterParams;  // the values of the filter's parameters
        bool hasOrder = false;
        QString order, select, insert;
        QStringList columns;              // quoted, in row order
        QHash<quint64, QString> updates;  // by the columns written
    };
    const Texts& texts() const;
    void forgetTexts();
    void checkTexts() const;
    mutable Texts m_texts;

    QString m_tableName;
    QString m_indexName;
    QString m_indexFieldNames;
    QString m_masterFields;
    bool m_readOnly = false;
    bool m_storeDefs = false;
    db::TMasterDataLink m_masterLink;
    QHash<QString, std::shared_ptr<fb::Statement>> m_statements;
    // Rows this table inserted while its cursor is open: the cursor may meet them again.
    QSet<QByteArray> m_inserted;
    // The master's key values the rows were read for.
    QVariantList m_readParams;
};

}  // namespace ibx
