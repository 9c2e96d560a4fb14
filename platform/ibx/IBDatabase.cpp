/*
 * Implements the connection and the transactions that run on it. Starting a transaction opens its
 * database when needed, and the database and the transaction each keep a list of the data sets to
 * tell before a cursor or statement disappears. Closing goes the other way: transactions end, data
 * sets free their statements, and only then is the attachment dropped. Connected and Active values
 * that arrive before Loaded are held back and acted on there. Blobs and primary keys learnt on a
 * connection are cached in the database object and forgotten when it opens or closes.
 */
#include "ibx/IBDatabase.h"

#include "ibx/IBDataSets.h"

namespace ibx {

namespace {

// The first line with a matching key wins, and a missing key gives an empty string.
QString paramValue(const QStringList& params, const char* key)
{
    for (const QString& line : params) {
        // Cutting at the first '=' keeps later ones in the value: "password=a=b" gives "a=b".
        // Spaces around the key are ignored, those in the value are kept.
        const int eq = line.indexOf(u'=');
        if (eq < 0) continue;
        if (line.left(eq).trimmed().compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

}  // namespace

// --- TIBDatabase -------------------------------------------------------------------------------

TIBDatabase::TIBDatabase(QObject* owner) : QObject(owner)
{
    fb::Client::instance();
}

TIBDatabase::~TIBDatabase()
{
    Close();
    for (const auto& t : m_transactions)
        if (t && t->DefaultDatabase() == this) t->setDefaultDatabase(nullptr);
}

void TIBDatabase::setDatabaseName(const QString& name)
{
    if (name == m_databaseName) return;
    if (Connected())
        throw rtl::EDatabaseError(QStringLiteral("Cannot change the database name while connected"));
    m_databaseName = name;
}

void TIBDatabase::setDefaultTransaction(TIBTransaction* t)
{
    m_defaultTransaction = t;
    if (t) addTransaction(t);
}

void TIBDatabase::setConnected(bool v)
{
    if (v) Open();
    else Close();
}

void TIBDatabase::writeConnectedProperty(bool v)
{
    // While the form is still loading, the database name and Params may not be set yet, so the
    // wish to connect is only noted.
    if (!m_componentLoaded) {
        m_streamedConnected = v;
        return;
    }
    setConnected(v);
}

void TIBDatabase::Loaded()
{
    m_componentLoaded = true;
    if (!m_streamedConnected || !m_allowStreamedConnected) return;
    m_streamedConnected = false;
    try {
        Open();
    } catch (const rtl::Exception&) {
        // Reported by the first user of the connection, which tries again.
    }
}

bool TIBDatabase::setSpecialProperty(const QByteArray& name, const QVariant& value)
{
    if (name == "Params.Strings" || name == "Params") {
        m_params = value.toStringList();
        return true;
    }
    if (name == "TraceFlags") return true;  // no tracing
    return false;
}

void TIBDatabase::Open()
{
    // StartTransaction calls this without asking first, so an open connection must be left as it
    // is.
    if (Connected()) return;
    if (m_databaseName.isEmpty()) throw rtl::EDatabaseError(QStringLiteral("Database name is missing"));
    QString charset = paramValue(m_params, "lc_ctype");
    if (charset.isEmpty()) charset = QStringLiteral("UTF8");
    // The database name may have changed since the last connection, and blob ids and keys of one
    // database mean nothing in another.
    forgetCaches();
    m_att.connect(m_databaseName, paramValue(m_params, "user_name"), paramValue(m_params, "password"),
                  charset, m_dialect);
}

void TIBDatabase::Close()
{
    if (!Connected()) return;
    // Transactions end as when they are freed; then nothing may use the attachment.
    const auto transactions = m_transactions;
    // The list can also hold a default transaction whose own DefaultDatabase is a different one;
    // that one is left running. Ending does not throw, so a failed commit here does not keep the
    // others from ending.
    for (const auto& t : transactions)
        if (t && t->DefaultDatabase() == this) t->endWithDefaultAction();
    // The loop runs over a copy, so a data set that removes itself from the list meanwhile does
    // not disturb it.
    const auto dataSets = m_dataSets;
    for (TIBCustomDataSet* ds : dataSets) ds->databaseClosing();
    m_att.disconnect();
    forgetCaches();
}

void TIBDatabase::forgetCaches()
{
    m_primaryKeys.clear();
    m_blobs.clear();
    m_blobBytes = 0;
}

QByteArray TIBDatabase::readBlob(fb::Transaction& tra, const fb::BlobQuad& id)
{
    // Bounded: a station shows a few hundred questions' texts and images, not a whole table.
    constexpr qint64 kMaxCachedBytes = 64 * 1024 * 1024;
    // Both halves of the id form one key: high 1 and low 2 give 4294967298. The casts to quint32
    // keep the sign of one half from overwriting the other.
    const quint64 key = (quint64(quint32(id.high)) << 32) | quint32(id.low);
    const auto it = m_blobs.constFind(key);
    if (it != m_blobs.constEnd()) return it.value();
    QByteArray bytes = m_att.readBlob(tra, id);
    // A blob over 16 MiB is handed out but not kept, so one large value cannot push out the rest;
    // it is read again at each request.
    if (bytes.size() > kMaxCachedBytes / 4) return bytes;
    // The cache is emptied as a whole, with no record of age: 60 MiB held and 5 MiB arriving
    // leaves just the new 5 MiB.
    if (m_blobBytes + bytes.size() > kMaxCachedBytes) {
        m_blobs.clear();
        m_blobBytes = 0;
    }
    m_blobs.insert(key, bytes);
    m_blobBytes += bytes.size();
    return bytes;
}

// An empty list that was remembered still counts as known; on false, the caller's list is left
// untouched.
bool TIBDatabase::knownPrimaryKey(const QString& table, QStringList* columns) const
{
    const auto it = m_primaryKeys.constFind(table);
    if (it == m_primaryKeys.constEnd()) return false;
    *columns = it.value();
    return true;
}

void TIBDatabase::rememberPrimaryKey(const QString& table, const QStringList& columns)
{
    if (Connected()) m_primaryKeys.insert(table, columns);
}

void TIBDatabase::CheckActive() const
{
    if (!Connected()) throw rtl::EDatabaseError(QStringLiteral("Database not connected"));
}

void TIBDatabase::addTransaction(TIBTransaction* t)
{
    for (const auto& p : m_transactions)
        if (p == t) return;
    m_transactions.append(t);
}

void TIBDatabase::removeTransaction(TIBTransaction* t)
{
    // Entries whose transaction has already been destroyed are swept out as well.
    m_transactions.removeIf([t](const QPointer<TIBTransaction>& p) { return !p || p == t; });
}

void TIBDatabase::addDataSet(TIBCustomDataSet* ds)
{
    if (!m_dataSets.contains(ds)) m_dataSets.append(ds);
}

void TIBDatabase::removeDataSet(TIBCustomDataSet* ds) { m_dataSets.removeAll(ds); }

// --- TIBTransaction ----------------------------------------------------------------------------

TIBTransaction::TIBTransaction(QObject* owner) : QObject(owner) {}

TIBTransaction::~TIBTransaction()
{
    endWithDefaultAction();
    // Data sets hold it through a guarded pointer; an open one was closed by the line above.
    if (m_database) m_database->removeTransaction(this);
}

void TIBTransaction::setDefaultDatabase(TIBDatabase* db)
{
    if (m_database == db) return;
    // A running transaction is bound to the attachment it was started on.
    if (Active()) throw rtl::EDatabaseError(QStringLiteral("Cannot change the database of an active transaction"));
    if (m_database) m_database->removeTransaction(this);
    m_database = db;
    if (db) db->addTransaction(this);
}

void TIBTransaction::setActive(bool v)
{
    if (v == Active()) return;
    // Switching off has to end the transaction, so the retaining actions count as their plain
    // forms: TACommitRetaining commits. Errors reach the caller, unlike in endWithDefaultAction.
    if (v) StartTransaction();
    else if (m_defaultAction == TACommit || m_defaultAction == TACommitRetaining) Commit();
    else Rollback();
}

void TIBTransaction::writeActiveProperty(bool v)
{
    if (!m_componentLoaded) {
        m_streamedActive = v;
        return;
    }
    setActive(v);
}

void TIBTransaction::Loaded()
{
    m_componentLoaded = true;
    if (m_streamedActive) {
        // Cleared before the start, which may throw; a failure here goes on to the caller.
        m_streamedActive = false;
        StartTransaction();
    }
}

bool TIBTransaction::setSpecialProperty(const QByteArray& name, const QVariant& value)
{
    if (name == "Params.Strings" || name == "Params") {
        m_params = value.toStringList();
        return true;
    }
    return false;
}

void TIBTransaction::StartTransaction()
{
    if (Active()) throw rtl::EDatabaseError(QStringLiteral("Transaction is active"));
    if (!m_database) throw rtl::EDatabaseError(QStringLiteral("Transaction has no database"));
    m_database->Open();
    m_tra.start(m_database->attachment(), m_params);
}

void TIBTransaction::CheckInTransaction() const
{
    if (!Active()) throw rtl::EDatabaseError(QStringLiteral("Transaction is not active"));
}

void TIBTransaction::closeDataSets()
{
    const auto dataSets = m_dataSets;
    for (TIBCustomDataSet* ds : dataSets) ds->transactionEnding();
}

void TIBTransaction::Commit()
{
    CheckInTransaction();
    // The data sets are closed even when the commit then fails.
    closeDataSets();
    m_tra.commit();
}

void TIBTransaction::Rollback()
{
    CheckInTransaction();
    closeDataSets();
    m_tra.rollback();
}

void TIBTransaction::CommitRetaining()
{
    CheckInTransaction();
    m_tra.commitRetaining();
}

void TIBTransaction::RollbackRetaining()
{
    CheckInTransaction();
    m_tra.rollbackRetaining();
}

void TIBTransaction::ExecuteImmediate(const QString& sql)
{
    CheckInTransaction();
    m_database->attachment().executeImmediate(m_tra, sql);
}

// Runs from the destructor and from the database's Close, where an exception must not escape.
void TIBTransaction::endWithDefaultAction() noexcept
{
    if (!Active()) return;
    try {
        // A data set that fails to close must not keep the transaction from ending.
        closeDataSets();
    } catch (...) {
    }
    const bool commit = m_defaultAction == TACommit || m_defaultAction == TACommitRetaining;
    try {
        if (commit) m_tra.commit();
        else m_tra.rollback();
        // Reached on success only; after a failure the code below rolls back what is still active.
        return;
    } catch (...) {
        // A lost final commit loses every answer since the last end of a sheet: say so.
        forms::reportException(std::current_exception());
    }
    try {
        if (m_tra.active()) m_tra.rollback();
    } catch (...) {
        // Nothing more can be done; the attachment lets the transaction go.
    }
}

void TIBTransaction::addDataSet(TIBCustomDataSet* ds)
{
    if (!m_dataSets.contains(ds)) m_dataSets.append(ds);
}

void TIBTransaction::removeDataSet(TIBCustomDataSet* ds) { m_dataSets.removeAll(ds); }

}  // namespace ibx
