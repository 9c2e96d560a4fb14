#pragma once
// The database connection and its transactions.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include "fbclient/Client.h"
#include "forms/Component.h"

namespace ibx {
Q_NAMESPACE

using EIBInterBaseError = fb::EIBInterBaseError;

enum TTransactionAction { TARollback, TACommit, TARollbackRetaining, TACommitRetaining };
Q_ENUM_NS(TTransactionAction)

enum TAutoStopAction { saNone, saRollback, saCommit, saRollbackRetaining, saCommitRetaining };
Q_ENUM_NS(TAutoStopAction)

enum TTraceFlag {
    tfQPrepare = 0x1, tfQExecute = 0x2, tfQFetch = 0x4, tfError = 0x8, tfStmt = 0x10,
    tfConnect = 0x20, tfTransact = 0x40, tfBlob = 0x80, tfService = 0x100, tfMisc = 0x200
};
Q_DECLARE_FLAGS(TTraceFlags, TTraceFlag)
Q_FLAG_NS(TTraceFlags)

class TIBTransaction;
class TIBCustomDataSet;

class TIBDatabase : public QObject, public forms::Component {
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE setDatabaseName)
    Q_PROPERTY(QStringList Params READ Params WRITE setParams)
    Q_PROPERTY(bool LoginPrompt READ LoginPrompt WRITE setLoginPrompt)
    Q_PROPERTY(int SQLDialect READ SQLDialect WRITE setSQLDialect)
    Q_PROPERTY(int IdleTimer READ IdleTimer WRITE setIdleTimer)
    Q_PROPERTY(ibx::TTraceFlags TraceFlags READ TraceFlags WRITE setTraceFlags)
    Q_PROPERTY(bool Connected READ Connected WRITE writeConnectedProperty)
    Q_PROPERTY(bool AllowStreamedConnected READ AllowStreamedConnected WRITE setAllowStreamedConnected)
    Q_PROPERTY(ibx::TIBTransaction* DefaultTransaction READ DefaultTransaction WRITE setDefaultTransaction)
    Q_PROPERTY(int Left READ Left WRITE setLeft)
    Q_PROPERTY(int Top READ Top WRITE setTop)

public:
    // Loads the client library: a missing library fails here, naming it.
    explicit TIBDatabase(QObject* owner = nullptr);
    ~TIBDatabase() override;  // ends its transactions with their default action, disconnects

    QString DatabaseName() const { return m_databaseName; }
    void setDatabaseName(const QString& name);
    // "user_name=...", "password=...", "lc_ctype=..." lines.
    QStringList Params() const { return m_params; }
    void setParams(const QStringList& params) { m_params = params; }
    bool LoginPrompt() const { return false; }
    void setLoginPrompt(bool) {}  // never asks: credentials come from Params
    int SQLDialect() const { return m_dialect; }
    void setSQLDialect(int d) { m_dialect = d; }
    int IdleTimer() const { return m_idleTimer; }
    void setIdleTimer(int ms) { m_idleTimer = ms; }  // idle disconnects are not supported: 0 only
    TTraceFlags TraceFlags() const { return m_traceFlags; }
    void setTraceFlags(TTraceFlags f) { m_traceFlags = f; }
    bool AllowStreamedConnected() const { return m_allowStreamedConnected; }
    void setAllowStreamedConnected(bool v) { m_allowStreamedConnected = v; }
    TIBTransaction* DefaultTransaction() const { return m_defaultTransaction; }
    void setDefaultTransaction(TIBTransaction* t);
    int Left() const { return m_left; }
    void setLeft(int v) { m_left = v; }
    int Top() const { return m_top; }
    void setTop(int v) { m_top = v; }

    bool Connected() const { return m_att.connected(); }
    void setConnected(bool v);
    void writeConnectedProperty(bool v);
    void Open();
    void Close();
    void CheckActive() const;  // raises "Database not connected"

    // "Connected = True" in a form: tries to connect; a failure is dropped here and reported by
    // the first transaction or data set that needs the connection.
    void Loaded() override;
    bool setSpecialProperty(const QByteArray& name, const QVariant& value) override;

    fb::Attachment& attachment() { return m_att; }
    // A blob's bytes. A blob never changes (a changed column gets a new id), so each is read from
    // the server once while connected.
    QByteArray readBlob(fb::Transaction& tra, const fb::BlobQuad& id);
    // A table's primary-key columns as learnt while connected (false: not asked yet).
    bool knownPrimaryKey(const QString& table, QStringList* columns) const;
    void rememberPrimaryKey(const QString& table, const QStringList& columns);
    void addTransaction(TIBTransaction* t);
    void removeTransaction(TIBTransaction* t);
    void addDataSet(TIBCustomDataSet* ds);
    void removeDataSet(TIBCustomDataSet* ds);

private:
    void forgetCaches();
    fb::Attachment m_att;
    QHash<QString, QStringList> m_primaryKeys;
    QHash<quint64, QByteArray> m_blobs;
    qint64 m_blobBytes = 0;
    QString m_databaseName;
    QStringList m_params;
    int m_dialect = 3;
    int m_idleTimer = 0;
    TTraceFlags m_traceFlags;
    bool m_allowStreamedConnected = true;
    bool m_streamedConnected = false;
    bool m_componentLoaded = false;
    QPointer<TIBTransaction> m_defaultTransaction;
    QList<QPointer<TIBTransaction>> m_transactions;
    QList<TIBCustomDataSet*> m_dataSets;
    int m_left = 0;
    int m_top = 0;
};

class TIBTransaction : public QObject, public forms::Component {
    Q_OBJECT
    Q_PROPERTY(ibx::TIBDatabase* DefaultDatabase READ DefaultDatabase WRITE setDefaultDatabase)
    Q_PROPERTY(QStringList Params READ Params WRITE setParams)
    Q_PROPERTY(bool Active READ Active WRITE writeActiveProperty)
    Q_PROPERTY(ibx::TTransactionAction DefaultAction READ DefaultAction WRITE setDefaultAction)
    Q_PROPERTY(ibx::TAutoStopAction AutoStopAction READ AutoStopAction WRITE setAutoStopAction)
    Q_PROPERTY(int IdleTimer READ IdleTimer WRITE setIdleTimer)
    Q_PROPERTY(int Left READ Left WRITE setLeft)
    Q_PROPERTY(int Top READ Top WRITE setTop)

public:
    explicit TIBTransaction(QObject* owner = nullptr);
    // Still active: ends with DefaultAction (commit; when that fails, a rollback, and the failure is
    // reported through forms::reportException: answers were lost).
    ~TIBTransaction() override;

    TIBDatabase* DefaultDatabase() const { return m_database; }
    void setDefaultDatabase(TIBDatabase* db);
    // Words of the transaction parameter block: read_committed, rec_version, wait, nowait,
    // lock_timeout=10, concurrency, consistency, read, write (see fb::Transaction::start).
    QStringList Params() const { return m_params; }
    void setParams(const QStringList& p) { m_params = p; }
    TTransactionAction DefaultAction() const { return m_defaultAction; }
    void setDefaultAction(TTransactionAction a) { m_defaultAction = a; }
    TAutoStopAction AutoStopAction() const { return m_autoStop; }
    void setAutoStopAction(TAutoStopAction a) { m_autoStop = a; }
    int IdleTimer() const { return m_idleTimer; }
    void setIdleTimer(int ms) { m_idleTimer = ms; }
    int Left() const { return m_left; }
    void setLeft(int v) { m_left = v; }
    int Top() const { return m_top; }
    void setTop(int v) { m_top = v; }

    bool Active() const { return m_tra.active(); }
    bool InTransaction() const { return m_tra.active(); }
    void setActive(bool v);
    void writeActiveProperty(bool v);
    // Connects the database first when needed (and reports that failure).
    void StartTransaction();
    // Ends the transaction: its data sets close first.
    void Commit();
    void Rollback();
    // Makes the work permanent (or undoes it) and keeps the transaction and every open data set
    // open on its row.
    void CommitRetaining();
    void RollbackRetaining();
    void CheckInTransaction() const;
    // One statement without parameters or result inside the transaction (e.g. SAVEPOINT ...).
    void ExecuteImmediate(const QString& sql);

    void Loaded() override;
    bool setSpecialProperty(const QByteArray& name, const QVariant& value) override;

    fb::Transaction& handle() { return m_tra; }
    void addDataSet(TIBCustomDataSet* ds);
    void removeDataSet(TIBCustomDataSet* ds);
    // The database goes away: end as when freed.
    void endWithDefaultAction() noexcept;

private:
    void closeDataSets();

    fb::Transaction m_tra;
    QPointer<TIBDatabase> m_database;
    QStringList m_params;
    TTransactionAction m_defaultAction = TACommit;
    TAutoStopAction m_autoStop = saNone;
    int m_idleTimer = 0;
    bool m_streamedActive = false;
    bool m_componentLoaded = false;
    QList<TIBCustomDataSet*> m_dataSets;
    int m_left = 0;
    int m_top = 0;
};

}  // namespace ibx

Q_DECLARE_OPERATORS_FOR_FLAGS(ibx::TTraceFlags)
