/*
 * Wraps the Firebird client library in classes that own its handles and turn its error status into
 * exceptions. Client loads the library on first use and hands out the interfaces the other classes
 * call. An Attachment has to be connected before a Transaction can start, and both are needed to
 * prepare and run a Statement. Parameters travel through bindInput into one message buffer, and
 * rows come back through decodeRow from another. A call such as detach or close gives up its
 * handle when it succeeds; when one fails during clean-up, release does so instead.
 */
#include "fbclient/Client.h"

#include <QDateTime>
#include <QLibrary>
#include <cstring>

#include <ibase.h>
#include <firebird/Interface.h>

using namespace Firebird;

namespace fb {

namespace {

// Tried in this order. A static inside a function exists before its first use, whatever the order
// of static initialisation. Client's constructor reads the list once, so setLibraryNames has an
// effect only before the first successful Client::instance().
QStringList& libraryNames()
{
    static QStringList names{QStringLiteral("libfbclient.so.2"), QStringLiteral("libfbclient.so")};
    return names;
}

using MasterFn = IMaster* (*)();
using SqlCodeFn = ISC_LONG (*)(const ISC_STATUS*);
using SqlStateFn = void (*)(char*, const ISC_STATUS*);
// Both stay null when the library does not export them, and raise tests them before each call.
SqlCodeFn g_sqlcode = nullptr;
SqlStateFn g_sqlstate = nullptr;

// One status for the calls of one operation; the wrapper is what the C++ interface takes.
struct St {
    // Declared before the wrapper because members are initialised in this order and w is built on
    // status.
    IStatus* status;
    CheckStatusWrapper w;
    St() : status(Client::instance().master()->getStatus()), w(status) {}
    ~St() { status->dispose(); }
    // Lets &st be passed where an interface call wants the wrapper. This wrapper does not throw by
    // itself, so a failure goes unnoticed until check is called or the state is tested.
    CheckStatusWrapper* operator&() { return &w; }
    void check() { Client::instance().check(&w); }
};

// The lowest bit of a type only says that the column is nullable, so it is masked off: SQL_VARYING
// comes as 448 or 449 and both give Varying. Types not listed become Unknown, which decodeRow
// returns as null.
SqlType typeOf(unsigned t)
{
    switch (t & ~1u) {
    case SQL_TEXT: return SqlType::Text;
    case SQL_VARYING: return SqlType::Varying;
    case SQL_SHORT: return SqlType::Short;
    case SQL_LONG: return SqlType::Long;
    case SQL_INT64: return SqlType::Int64;
    case SQL_FLOAT: return SqlType::Float;
    case SQL_DOUBLE: case SQL_D_FLOAT: return SqlType::Double;
    case SQL_TIMESTAMP: return SqlType::Timestamp;
    case SQL_TYPE_DATE: return SqlType::Date;
    case SQL_TYPE_TIME: return SqlType::Time;
    case SQL_BLOB: return SqlType::Blob;
    case SQL_BOOLEAN: return SqlType::Boolean;
    case SQL_NULL: return SqlType::Null;
    default: return SqlType::Unknown;
    }
}

// Used to turn a length in bytes into one in characters; a UTF8 column of 40 bytes holds 10.
// Character sets not listed count as one byte per character.
int bytesPerChar(int charSet)
{
    switch (charSet) {
    case 4: return 4;  // UTF8
    case 3: return 3;  // UNICODE_FSS
    default: return 1;
    }
}

// A null meta gives an empty list. The caller keeps its reference to meta; nothing is released
// here.
QList<Column> describe(IMessageMetadata* meta)
{
    QList<Column> cols;
    if (!meta) return cols;
    St st;
    const unsigned n = meta->getCount(&st);
    st.check();
    for (unsigned i = 0; i < n; ++i) {
        Column c;
        // The alias is the name the statement gives the column, the field its name in the table.
        c.name = QString::fromUtf8(meta->getAlias(&st, i));
        c.field = QString::fromUtf8(meta->getField(&st, i));
        c.relation = QString::fromUtf8(meta->getRelation(&st, i));
        c.type = typeOf(meta->getType(&st, i));
        c.subType = meta->getSubType(&st, i);
        c.length = int(meta->getLength(&st, i));
        c.scale = meta->getScale(&st, i);
        c.charSet = int(meta->getCharSet(&st, i));
        c.nullable = meta->isNullable(&st, i);
        st.check();
        c.charLength = (c.type == SqlType::Text || c.type == SqlType::Varying)
                           ? c.length / bytesPerChar(c.charSet)
                           : 0;
        cols.append(c);
    }
    return cols;
}

qlonglong scaledToInt(double v) { return qlonglong(v); }

}  // namespace

// --- errors ----------------------------------------------------------------------------------

bool EIBInterBaseError::isUniqueViolation() const
{
    // A status can hold several codes and the telling one need not be the first, so the whole list
    // is searched. Duplicates are reported under one code for a unique index and another for a key
    // constraint.
    for (long c : m_codes)
        if (c == isc_no_dup || c == isc_unique_key_violation) return true;
    return false;
}

bool EIBInterBaseError::isLockConflict() const
{
    // Deadlocks, update conflicts and lock timeouts count too: each arises from another
    // transaction working on the same data.
    for (long c : m_codes)
        if (c == isc_lock_conflict || c == isc_deadlock || c == isc_update_conflict ||
            c == isc_lock_timeout)
            return true;
    return false;
}

bool EIBInterBaseError::isConnectionLost() const
{
    // Besides network failures this covers a shutdown of the database or of the attachment, after
    // which the connection is equally unusable.
    for (long c : m_codes)
        if (c == isc_network_error || c == isc_net_read_err || c == isc_net_write_err ||
            c == isc_lost_db_connection || c == isc_shutdown || c == isc_att_shutdown ||
            c == isc_conn_lost)
            return true;
    return false;
}

// --- the library -----------------------------------------------------------------------------

void Client::setLibraryNames(const QStringList& names) { libraryNames() = names; }

Client& Client::instance()
{
    static Client* client = nullptr;
    // When the constructor throws, client stays null and the next call tries to load the library
    // again.
    if (!client) client = new Client();  // lives for the process; the library stays loaded
    return *client;
}

Client::Client()
{
    QStringList tried;
    for (const QString& name : libraryNames()) {
        auto* lib = new QLibrary(name);
        // Set before resolve, because resolve is what loads the library. The hint makes its
        // symbols available to libraries loaded later.
        lib->setLoadHints(QLibrary::ExportExternalSymbolsHint);
        auto fn = reinterpret_cast<MasterFn>(lib->resolve("fb_get_master_interface"));
        if (fn) {
            m_master = fn();
            m_library = lib;
            m_libraryName = name;
            g_sqlcode = reinterpret_cast<SqlCodeFn>(lib->resolve("isc_sqlcode"));
            g_sqlstate = reinterpret_cast<SqlStateFn>(lib->resolve("fb_sqlstate"));
            break;
        }
        // Each failed name is kept with its reason, and the exception below lists them all.
        tried.append(QStringLiteral("%1 (%2)").arg(name, lib->errorString()));
        delete lib;
    }
    if (!m_master)
        throw rtl::EDatabaseError(
            QStringLiteral("Unable to load the Firebird client library: %1").arg(tried.join(QStringLiteral("; "))));
    m_util = m_master->getUtilInterface();
    m_provider = m_master->getDispatcher();
}

// Warnings pass in silence; only a status in the error state raises.
void Client::check(IStatus* status) const
{
    if (status->getState() & IStatus::STATE_ERRORS) raise(status);
}

// Does not return. The exception carries the library's text, the first code as the main one, the
// SQLSTATE and the SQL code, which stays 0 when the library has no function for it.
void Client::raise(IStatus* status) const
{
    char buffer[4096];
    m_util->formatStatus(buffer, sizeof buffer, status);
    QString message = QString::fromUtf8(buffer).trimmed();
    const intptr_t* v = status->getErrors();
    QList<long> codes;
    QString sqlState;
    // The vector is a run of entries, each a kind followed by its value, closed by isc_arg_end.
    // Texts among them are skipped, since formatStatus has put them into the message already.
    for (const intptr_t* p = v; p && *p != isc_arg_end;) {
        const intptr_t kind = *p;
        if (kind == isc_arg_gds) codes.append(long(p[1]));
        else if (kind == isc_arg_sql_state) sqlState = QString::fromLatin1(reinterpret_cast<const char*>(p[1]));
        // A counted string takes three places, kind, length and pointer; the other kinds take two.
        // A wrong step would read values as kinds.
        p += (kind == isc_arg_cstring) ? 3 : 2;
    }
    // The SQLSTATE is worked out only when the vector does not bring one. It has 5 characters,
    // hence the buffer of 6 with its closing zero.
    if (sqlState.isEmpty() && g_sqlstate && v) {
        char state[6] = {};
        g_sqlstate(state, reinterpret_cast<const ISC_STATUS*>(v));
        sqlState = QString::fromLatin1(state, 5);
    }
    int sqlCode = 0;
    if (g_sqlcode && v) sqlCode = int(g_sqlcode(reinterpret_cast<const ISC_STATUS*>(v)));
    EIBInterBaseError e(message, codes.isEmpty() ? 0 : codes.first(), sqlState, sqlCode);
    // The constructor takes one code only, while tests such as isLockConflict search the whole
    // list.
    e.setErrorCodes(codes);
    throw e;
}

// --- attachment ------------------------------------------------------------------------------

Attachment::~Attachment() { disconnect(); }

namespace {

constexpr int kConnectTimeoutSeconds = 15;

// Builds the parameter block for attaching or creating. Empty strings and a zero dialect are left
// out, so the defaults apply to them. A page size is given for a new database only, and brings the
// UTF8 default character set with it.
QByteArray dpb(const QString& user, const QString& password, const QString& charset, int dialect,
               int pageSize = 0)
{
    Client& c = Client::instance();
    St st;
    IXpbBuilder* b = c.util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    st.check();
    if (!user.isEmpty()) b->insertString(&st, isc_dpb_user_name, user.toUtf8().constData());
    if (!password.isEmpty()) b->insertString(&st, isc_dpb_password, password.toUtf8().constData());
    if (!charset.isEmpty()) b->insertString(&st, isc_dpb_lc_ctype, charset.toUtf8().constData());
    if (dialect) b->insertInt(&st, isc_dpb_sql_dialect, dialect);
    // A server that never answers would otherwise hold the station for the client's three minutes.
    b->insertInt(&st, isc_dpb_connect_timeout, kConnectTimeoutSeconds);
    if (pageSize) b->insertInt(&st, isc_dpb_page_size, pageSize);
    if (pageSize) b->insertString(&st, isc_dpb_set_db_charset, "UTF8");
    // The buffer belongs to the builder, so it is copied before dispose. The status is checked
    // after dispose, so that an exception does not leak the builder.
    QByteArray out(reinterpret_cast<const char*>(b->getBuffer(&st)), int(b->getBufferLength(&st)));
    b->dispose();
    st.check();
    return out;
}

}  // namespace

void Attachment::connect(const QString& database, const QString& user, const QString& password,
                         const QString& charset, int dialect)
{
    // The old attachment goes first, so a failed connect leaves the object disconnected and not on
    // the former database.
    disconnect();
    Client& c = Client::instance();
    const QByteArray params = dpb(user, password, charset, dialect);
    St st;
    IAttachment* att = c.provider()->attachDatabase(&st, database.toUtf8().constData(),
                                                    unsigned(params.size()),
                                                    reinterpret_cast<const unsigned char*>(params.constData()));
    st.check();
    // Stored only after the check, so m_att is either null or an attachment that succeeded.
    m_att = att;
    m_dialect = dialect;
}

// Creates the database and stays attached to it, with UTF8 and dialect 3. A page size of 0 leaves
// the page size and the database's character set to the server.
void Attachment::create(const QString& database, const QString& user, const QString& password,
                        int pageSize)
{
    disconnect();
    Client& c = Client::instance();
    const QByteArray params = dpb(user, password, QStringLiteral("UTF8"), 3, pageSize);
    St st;
    IAttachment* att = c.provider()->createDatabase(&st, database.toUtf8().constData(),
                                                    unsigned(params.size()),
                                                    reinterpret_cast<const unsigned char*>(params.constData()));
    st.check();
    m_att = att;
    m_dialect = 3;
}

// Does nothing when not connected. Errors are not raised, since the destructor calls this too and
// callers want the handle gone in any case.
void Attachment::disconnect()
{
    if (!m_att) return;
    St st;
    m_att->detach(&st);
    if (st.status->getState() & IStatus::STATE_ERRORS) m_att->release();  // lost: let it go
    m_att = nullptr;
}

// For statements without parameters or result rows. The attachment has to be connected and the
// transaction active; neither is tested here. The length of 0 tells the library that the text ends
// at its zero byte.
void Attachment::executeImmediate(Transaction& tra, const QString& sql)
{
    St st;
    m_att->execute(&st, tra.handle(), 0, sql.toUtf8().constData(), unsigned(m_dialect), nullptr,
                   nullptr, nullptr, nullptr);
    st.check();
}

// Collects the blob's segments in pieces of up to 32768 bytes. A blob without segments returns a
// null QByteArray, since nothing is appended.
QByteArray Attachment::readBlob(Transaction& tra, const BlobQuad& id)
{
    ISC_QUAD quad;
    quad.gds_quad_high = ISC_LONG(id.high);
    quad.gds_quad_low = ISC_ULONG(id.low);
    St st;
    IBlob* blob = m_att->openBlob(&st, tra.handle(), &quad, 0, nullptr);
    st.check();
    QByteArray out;
    char buf[32768];
    for (;;) {
        unsigned got = 0;
        const int r = blob->getSegment(&st, sizeof buf, buf, &got);
        // The blob has no owner that would release it, so it is let go before check throws.
        if (st.status->getState() & IStatus::STATE_ERRORS) {
            blob->release();
            st.check();
        }
        // The end is a result, not an error. A segment longer than the buffer comes in several
        // parts, each appended like a whole one.
        if (r == IStatus::RESULT_NO_DATA) break;
        out.append(buf, int(got));
    }
    blob->close(&st);
    st.check();
    return out;
}

// Stores the bytes as a new blob and returns its id. The id is temporary: it has to be put into a
// row within the same transaction. Empty data makes a blob without segments.
BlobQuad Attachment::writeBlob(Transaction& tra, const QByteArray& data)
{
    ISC_QUAD quad{};
    St st;
    IBlob* blob = m_att->createBlob(&st, tra.handle(), &quad, 0, nullptr);
    st.check();
    // Data is split because one segment's length is limited: 70000 bytes go as 32768, 32768 and
    // 4464.
    for (int pos = 0; pos < data.size(); pos += 32768) {
        const int n = qMin(32768, int(data.size()) - pos);
        blob->putSegment(&st, unsigned(n), data.constData() + pos);
        if (st.status->getState() & IStatus::STATE_ERRORS) {
            blob->release();
            st.check();
        }
    }
    blob->close(&st);
    st.check();
    return BlobQuad{quint32(quad.gds_quad_high), quint32(quad.gds_quad_low)};
}

// --- transaction -----------------------------------------------------------------------------

Transaction::~Transaction()
{
    // A transaction still open here is rolled back, so work that was not committed is lost. Errors
    // are swallowed, because a destructor must not throw.
    if (!m_tra) return;
    St st;
    m_tra->rollback(&st);
    if (st.status->getState() & IStatus::STATE_ERRORS) m_tra->release();
    m_tra = nullptr;
}

// Translates words such as "read_committed" or "isc_tpb_nowait" into the block that starts a
// transaction. Case, outer blanks and the prefix do not matter; an unknown word raises. An empty
// list gives an empty block, for which Firebird starts its default transaction.
QByteArray Transaction::parameterBlock(const QStringList& params)
{
    struct Word { const char* name; unsigned char tag; };
    static const Word words[] = {
        {"concurrency", isc_tpb_concurrency}, {"consistency", isc_tpb_consistency},
        {"read_committed", isc_tpb_read_committed}, {"rec_version", isc_tpb_rec_version},
        {"no_rec_version", isc_tpb_no_rec_version}, {"wait", isc_tpb_wait},
        {"nowait", isc_tpb_nowait}, {"read", isc_tpb_read}, {"write", isc_tpb_write},
        {"no_auto_undo", isc_tpb_no_auto_undo}, {"autocommit", isc_tpb_autocommit},
        {"ignore_limbo", isc_tpb_ignore_limbo}, {"shared", isc_tpb_shared},
        {"protected", isc_tpb_protected}, {"exclusive", isc_tpb_exclusive},
    };
    if (params.isEmpty()) return {};
    St st;
    IXpbBuilder* b = Client::instance().util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
    st.check();
    for (QString p : params) {
        p = p.trimmed().toLower();
        if (p.isEmpty()) continue;
        // The prefix is 8 characters long. " ISC_TPB_LOCK_TIMEOUT = 10" thus ends as the word
        // "lock_timeout" with the value "10".
        if (p.startsWith(QLatin1String("isc_tpb_"))) p = p.mid(8);
        QString value;
        const int eq = p.indexOf(u'=');
        if (eq >= 0) {
            value = p.mid(eq + 1).trimmed();
            p = p.left(eq).trimmed();
        }
        if (p == QLatin1String("lock_timeout")) {
            bool ok = false;
            // A lock_timeout without a value fails here as well, since an empty text is no number.
            const int secs = value.toInt(&ok);
            if (!ok || secs < 0) {
                // Nothing else owns the builder, so it is disposed before the exception leaves.
                b->dispose();
                throw rtl::EDatabaseError(QStringLiteral("Invalid transaction parameter 'lock_timeout=%1'").arg(value));
            }
            b->insertInt(&st, isc_tpb_lock_timeout, secs);
            continue;
        }
        bool known = false;
        for (const Word& w : words)
            if (p == QLatin1String(w.name)) {
                b->insertTag(&st, w.tag);
                known = true;
                break;
            }
        if (!known) {
            b->dispose();
            throw rtl::EDatabaseError(QStringLiteral("Invalid transaction parameter '%1'").arg(p));
        }
    }
    QByteArray out(reinterpret_cast<const char*>(b->getBuffer(&st)), int(b->getBufferLength(&st)));
    b->dispose();
    st.check();
    return out;
}

// The attachment's address is kept, so it has to outlive the transaction. Starting twice raises
// instead of dropping the running transaction.
void Transaction::start(Attachment& att, const QStringList& params)
{
    if (m_tra) throw rtl::EDatabaseError(QStringLiteral("Transaction is active"));
    if (!att.connected()) throw rtl::EDatabaseError(QStringLiteral("Database not connected"));
    const QByteArray tpb = parameterBlock(params);
    St st;
    ITransaction* t = att.handle()->startTransaction(
        &st, unsigned(tpb.size()), reinterpret_cast<const unsigned char*>(tpb.constData()));
    st.check();
    m_tra = t;
    m_att = &att;
}

// When the commit fails, check throws before m_tra is cleared: the transaction stays active and
// can still be rolled back.
void Transaction::commit()
{
    if (!m_tra) throw rtl::EDatabaseError(QStringLiteral("Transaction is not active"));
    St st;
    m_tra->commit(&st);
    st.check();
    m_tra = nullptr;
}

// Makes the work permanent but goes on with the same handle, so m_tra stays set and prepared
// statements can run on in it.
void Transaction::commitRetaining()
{
    if (!m_tra) throw rtl::EDatabaseError(QStringLiteral("Transaction is not active"));
    St st;
    m_tra->commitRetaining(&st);
    st.check();
}

void Transaction::rollback()
{
    if (!m_tra) throw rtl::EDatabaseError(QStringLiteral("Transaction is not active"));
    St st;
    m_tra->rollback(&st);
    if (st.status->getState() & IStatus::STATE_ERRORS) {
        // The transaction is gone either way (a lost connection cannot roll back).
        m_tra->release();
        // Cleared before check throws, or the destructor would use a released handle.
        m_tra = nullptr;
        st.check();
    }
    m_tra = nullptr;
}

// Undoes the work but keeps the transaction active, as commitRetaining does.
void Transaction::rollbackRetaining()
{
    if (!m_tra) throw rtl::EDatabaseError(QStringLiteral("Transaction is not active"));
    St st;
    m_tra->rollbackRetaining(&st);
    st.check();
}

// --- statement -------------------------------------------------------------------------------

Statement::~Statement() { free(); }

// Returns the object to its unprepared state, the cursor first because it depends on the
// statement. Each handle is tested and set to null, so a repeated call does nothing more.
void Statement::free()
{
    close();
    releaseInput();
    St st;
    if (m_outMeta) {
        m_outMeta->release();
        m_outMeta = nullptr;
    }
    if (m_stmt) {
        m_stmt->free(&st);
        if (st.status->getState() & IStatus::STATE_ERRORS) m_stmt->release();
        m_stmt = nullptr;
    }
    m_columns.clear();
    m_params.clear();
    m_offsets.clear();
}

// Replaces whatever was prepared before. The object ends up either fully prepared or empty, and
// the attachment has to outlive it, because bindInput writes blobs through it.
void Statement::prepare(Attachment& att, Transaction& tra, const QString& sql)
{
    free();
    if (!att.connected()) throw rtl::EDatabaseError(QStringLiteral("Database not connected"));
    if (!tra.active()) throw rtl::EDatabaseError(QStringLiteral("Transaction is not active"));
    St st;
    // The column descriptions are asked for together with the statement, which spares describe
    // further trips to the server.
    IStatement* s = att.handle()->prepare(&st, tra.handle(), 0, sql.toUtf8().constData(),
                                          unsigned(att.dialect()), IStatement::PREPARE_PREFETCH_METADATA);
    st.check();
    // Set before the try block, so that free in its catch can reach the new statement.
    m_stmt = s;
    m_att = &att;
    m_sql = sql;
    try {
        m_outMeta = m_stmt->getOutputMetadata(&st);
        st.check();
        m_columns = describe(m_outMeta);
        IMessageMetadata* in = m_stmt->getInputMetadata(&st);
        st.check();
        m_params = describe(in);
        in->release();
        // One row's buffer, overwritten by each fetch.
        m_outBuffer = QByteArray(int(m_outMeta->getMessageLength(&st)), '\0');
        st.check();
        // Where each column and its null flag lie in a row message, asked once, not per row.
        for (int i = 0; i < m_columns.size(); ++i) {
            const unsigned off = m_outMeta->getOffset(&st, unsigned(i));
            const unsigned nullOff = m_outMeta->getNullOffset(&st, unsigned(i));
            st.check();
            // One pair per column, in the order of m_columns; decodeRow uses the same index for
            // both.
            m_offsets.append({off, nullOff});
        }
    } catch (...) {
        free();
        throw;
    }
}

namespace {

// What shape a value gives its slot of the input message: the same shapes again reuse the message.
quint64 slotShape(const QVariant& v, const Column& c)
{
    // The low byte of a shape is its kind, the bits above it a length where the kind needs one.
    // Three bytes give (3 << 8) | 8 = 776; the text "abc" gives (12 << 8) | 9 = 3081. inputMessage
    // takes the two apart again.
    if (!v.isValid() || v.isNull()) return 0;  // the described type, flagged null
    if (c.type == SqlType::Blob) return 1;     // by id
    const QMetaType mt = v.metaType();
    switch (mt.id()) {
    case QMetaType::Bool:
        // For a column of another type a bool falls through and goes as the integer 0 or 1.
        if (c.type == SqlType::Boolean) return 2;
        [[fallthrough]];
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        return 3;
    case QMetaType::Double: case QMetaType::Float: return 4;
    case QMetaType::QDateTime: return 5;
    case QMetaType::QDate: return 6;
    case QMetaType::QTime: return 7;
    case QMetaType::QByteArray:
        // An empty array still gets a slot of one byte.
        return (quint64(qMax(1, int(v.toByteArray().size()))) << 8) | 8;
    default:
        // Four bytes per QString unit is enough for any text in UTF-8. The cap of 32764 is a
        // multiple of 4. A text of 10000 ASCII letters asks for 40000, gets 32764 and still fits;
        // one that does not fit is refused in bindInput.
        return (quint64(qBound(4, int(v.toString().size()) * 4, 32764)) << 8) | 9;
    }
}

}  // namespace

void Statement::releaseInput()
{
    if (m_inMeta) m_inMeta->release();
    m_inMeta = nullptr;
    m_inShape.clear();
    m_inSlots.clear();
}

// Gives the layout for these values, built anew only when a shape differs from the last run. A
// text that grows from 5 to 6 characters is such a difference, since its length is part of the
// shape. The result stays owned by the statement and must not be released by the caller. There
// have to be as many values as parameters.
IMessageMetadata* Statement::inputMessage(const QVariantList& values)
{
    QVector<quint64> shape(values.size());
    for (int i = 0; i < values.size(); ++i) shape[i] = slotShape(values[i], m_params[i]);
    if (m_inMeta && shape == m_inShape) return m_inMeta;
    releaseInput();

    St st;
    IMessageMetadata* in = m_stmt->getInputMetadata(&st);
    st.check();
    IMetadataBuilder* b = in->getBuilder(&st);
    // Released before the check, as the builder no longer needs it and an exception would leak it.
    in->release();
    st.check();
    for (int i = 0; i < values.size(); ++i) {
        const unsigned idx = unsigned(i);
        const quint64 kind = shape[i] & 0xff;
        const unsigned len = unsigned(shape[i] >> 8);
        switch (kind) {
        case 3:
            // The added 1 marks the slot as nullable.
            b->setType(&st, idx, SQL_INT64 | 1);
            b->setLength(&st, idx, 8);
            // The column's own scale must not stay: with a scale of -2 the server would read the
            // integer 5 as 0.05. With scale 0 it reads 5 and converts it to the column's type.
            b->setScale(&st, idx, 0);
            break;
        case 4:
            b->setType(&st, idx, SQL_DOUBLE | 1);
            b->setLength(&st, idx, 8);
            b->setScale(&st, idx, 0);
            break;
        case 5:
            b->setType(&st, idx, SQL_TIMESTAMP | 1);
            b->setLength(&st, idx, sizeof(ISC_TIMESTAMP));
            break;
        case 6:
            b->setType(&st, idx, SQL_TYPE_DATE | 1);
            b->setLength(&st, idx, sizeof(ISC_DATE));
            break;
        case 7:
            b->setType(&st, idx, SQL_TYPE_TIME | 1);
            b->setLength(&st, idx, sizeof(ISC_TIME));
            break;
        case 8:
            b->setType(&st, idx, SQL_VARYING | 1);
            b->setCharSet(&st, idx, 1);  // OCTETS
            b->setLength(&st, idx, len);
            break;
        case 9:
            b->setType(&st, idx, SQL_VARYING | 1);
            b->setCharSet(&st, idx, 4);  // UTF8
            b->setLength(&st, idx, len);
            break;
        default: break;  // the described type stays
        }
        st.check();
    }
    IMessageMetadata* m = b->getMetadata(&st);
    b->release();
    st.check();
    try {
        // Kept with the message, so bindInput can size its buffer without asking again.
        m_inLength = m->getMessageLength(&st);
        st.check();
        // Where each value goes, asked once for the message, not on every run.
        m_inSlots.resize(values.size());
        for (int i = 0; i < values.size(); ++i) {
            const unsigned idx = unsigned(i);
            InputSlot& slot = m_inSlots[i];
            slot.offset = m->getOffset(&st, idx);
            slot.nullOffset = m->getNullOffset(&st, idx);
            // Stored without the nullable bit, so that bindInput can switch on the plain type.
            slot.type = m->getType(&st, idx) & ~1u;
            slot.length = m->getLength(&st, idx);
            st.check();
        }
    } catch (...) {
        m->release();
        m_inSlots.clear();
        throw;
    }
    // The message and its shape are stored only now, after each step has succeeded, so a failed
    // build is not taken for a usable one next time.
    m_inMeta = m;
    m_inShape = std::move(shape);
    return m;
}

QByteArray Statement::bindInput(Transaction& tra, const QVariantList& params, IMessageMetadata** meta)
{
    *meta = nullptr;
    // Checked before anything else, since the code below uses one index for values and parameters
    // alike.
    if (params.size() != m_params.size())
        throw rtl::EDatabaseError(QStringLiteral("The statement takes %1 parameters, %2 given")
                                      .arg(m_params.size())
                                      .arg(params.size()));
    if (m_params.isEmpty()) return {};

    // Blobs are written first and go in by id.
    QVariantList values = params;
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        // Nulls need no blob; they are flagged like any other null.
        if (m_params[i].type != SqlType::Blob || !v.isValid() || v.isNull()) continue;
        const QMetaType mt = v.metaType();
        // A value that is already a blob id goes in as it is. Bytes are stored unchanged, anything
        // else as its text in UTF-8, and the new id takes the value's place.
        if (mt != QMetaType::fromType<BlobQuad>()) {
            const QByteArray data = mt == QMetaType::fromType<QByteArray>() ? v.toByteArray() : v.toString().toUtf8();
            values[i] = QVariant::fromValue(m_att->writeBlob(tra, data));
        }
    }
    IMessageMetadata* m = inputMessage(values);

    // Zero filled, so slots of null values hold no stray bytes.
    QByteArray buffer(int(m_inLength), '\0');
    unsigned char* base = reinterpret_cast<unsigned char*>(buffer.data());
    for (int i = 0; i < values.size(); ++i) {
        const InputSlot& slot = m_inSlots[i];
        const unsigned type = slot.type;
        const unsigned len = slot.length;
        const QVariant& v = values[i];
        short* nullFlag = reinterpret_cast<short*>(base + slot.nullOffset);
        // A flag of -1 means null, and the slot's data is then not read.
        if (!v.isValid() || v.isNull()) {
            *nullFlag = -1;
            continue;
        }
        *nullFlag = 0;
        unsigned char* p = base + slot.offset;
        switch (type) {
        case SQL_INT64: {
            const qint64 n = v.metaType().id() == QMetaType::Double ? scaledToInt(v.toDouble()) : v.toLongLong();
            std::memcpy(p, &n, 8);
            break;
        }
        case SQL_DOUBLE: {
            const double d = v.toDouble();
            std::memcpy(p, &d, 8);
            break;
        }
        case SQL_BOOLEAN: *p = v.toBool() ? 1 : 0; break;
        case SQL_BLOB: {
            const BlobQuad q = v.value<BlobQuad>();
            ISC_QUAD quad;
            quad.gds_quad_high = ISC_LONG(q.high);
            quad.gds_quad_low = ISC_ULONG(q.low);
            std::memcpy(p, &quad, sizeof quad);
            break;
        }
        case SQL_TIMESTAMP: case SQL_TYPE_DATE: case SQL_TYPE_TIME: {
            IUtil* u = Client::instance().util();
            // A date alone gets midnight. A time alone gets day zero of Firebird's calendar, a
            // valid date for encodeDate whose result a time slot does not use.
            const QDateTime dt = v.metaType().id() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0))
                                 : v.metaType().id() == QMetaType::QTime ? QDateTime(QDate(1858, 11, 17), v.toTime())
                                                                          : v.toDateTime();
            const ISC_DATE d = u->encodeDate(unsigned(dt.date().year()), unsigned(dt.date().month()),
                                             unsigned(dt.date().day()));
            // Firebird counts fractions in ten-thousandths of a second, so 250 ms become 2500.
            const ISC_TIME t = u->encodeTime(unsigned(dt.time().hour()), unsigned(dt.time().minute()),
                                             unsigned(dt.time().second()), unsigned(dt.time().msec() * 10));
            if (type == SQL_TIMESTAMP) {
                ISC_TIMESTAMP ts{d, t};
                std::memcpy(p, &ts, sizeof ts);
            } else if (type == SQL_TYPE_DATE) {
                std::memcpy(p, &d, sizeof d);
            } else {
                std::memcpy(p, &t, sizeof t);
            }
            break;
        }
        case SQL_VARYING: case SQL_TEXT: {
            const QByteArray data = v.metaType() == QMetaType::fromType<QByteArray>() ? v.toByteArray()
                                                                                      : v.toString().toUtf8();
            // Compared in bytes after encoding, not in characters. The parameter is counted from 1
            // in the message.
            if (unsigned(data.size()) > len)
                throw rtl::EDatabaseError(QStringLiteral("Parameter %1 is too long").arg(i + 1));
            // A VARCHAR slot starts with a two-byte length. A CHAR slot has none and is filled
            // with blanks up to its full length.
            if (type == SQL_VARYING) {
                const quint16 n = quint16(data.size());
                std::memcpy(p, &n, 2);
                std::memcpy(p + 2, data.constData(), size_t(data.size()));
            } else {
                std::memset(p, ' ', len);
                std::memcpy(p, data.constData(), size_t(data.size()));
            }
            break;
        }
        default: {
            // A described type that a value of this kind was not mapped to (e.g. a text for a
            // numeric column is already sent as text above): send null rather than garbage.
            *nullFlag = -1;
            break;
        }
        }
    }
    *meta = m;
    return buffer;
}

// Copies one message into values, so the row stays valid when the buffer is overwritten. The
// result has an entry for each column, in order, with an invalid QVariant for null.
QVariantList Statement::decodeRow(const unsigned char* buffer) const
{
    QVariantList row;
    row.reserve(m_columns.size());
    IUtil* u = Client::instance().util();
    for (int i = 0; i < m_columns.size(); ++i) {
        const Column& c = m_columns[i];
        const unsigned off = m_offsets[i].first;
        const unsigned nullOff = m_offsets[i].second;
        if (*reinterpret_cast<const short*>(buffer + nullOff) == -1) {
            row.append(QVariant());
            continue;
        }
        const unsigned char* p = buffer + off;
        double scale = 1;
        // The scale is the negative count of decimals: -2 makes the divisor 100, and a stored
        // 12345 comes out as 123.45. A scale of 0 leaves it at 1, and the value stays an integer.
        for (int s = c.scale; s < 0; ++s) scale *= 10;
        switch (c.type) {
        case SqlType::Short: {
            qint16 n;
            std::memcpy(&n, p, 2);
            row.append(c.scale < 0 ? QVariant(n / scale) : QVariant(int(n)));
            break;
        }
        case SqlType::Long: {
            qint32 n;
            std::memcpy(&n, p, 4);
            row.append(c.scale < 0 ? QVariant(n / scale) : QVariant(int(n)));
            break;
        }
        case SqlType::Int64: {
            qint64 n;
            std::memcpy(&n, p, 8);
            row.append(c.scale < 0 ? QVariant(double(n) / scale) : QVariant(qlonglong(n)));
            break;
        }
        case SqlType::Float: {
            float f;
            std::memcpy(&f, p, 4);
            row.append(double(f));
            break;
        }
        case SqlType::Double: {
            double d;
            std::memcpy(&d, p, 8);
            row.append(d);
            break;
        }
        case SqlType::Boolean: row.append(bool(*p)); break;
        case SqlType::Varying: {
            quint16 n;
            std::memcpy(&n, p, 2);
            // The first two bytes give the length in use; the rest of the slot may hold leftovers.
            // Character set 1 is binary and stays bytes, other text is read as UTF-8.
            const QByteArray data(reinterpret_cast<const char*>(p + 2), n);
            if (c.charSet == 1) row.append(data);
            else row.append(QString::fromUtf8(data));
            break;
        }
        case SqlType::Text: {
            const QByteArray data(reinterpret_cast<const char*>(p), c.length);
            if (c.charSet == 1) {
                row.append(data);  // binary, the DB_KEY among them
            } else {
                // CHAR columns come padded to their byte length.
                QString s = QString::fromUtf8(data);
                int end = int(s.size());
                while (end > 0 && s.at(end - 1) == u' ') --end;
                s.truncate(end);
                row.append(s);
            }
            break;
        }
        case SqlType::Blob: {
            ISC_QUAD q;
            std::memcpy(&q, p, sizeof q);
            // Only the id is returned; the content takes a separate readBlob in the same
            // transaction.
            row.append(QVariant::fromValue(BlobQuad{quint32(q.gds_quad_high), quint32(q.gds_quad_low)}));
            break;
        }
        case SqlType::Timestamp: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, p, sizeof ts);
            unsigned y, mo, d, h, mi, s, fr;
            u->decodeDate(ts.timestamp_date, &y, &mo, &d);
            u->decodeTime(ts.timestamp_time, &h, &mi, &s, &fr);
            // Ten-thousandths of a second back to milliseconds: 2500 becomes 250.
            row.append(QDateTime(QDate(int(y), int(mo), int(d)), QTime(int(h), int(mi), int(s), int(fr / 10))));
            break;
        }
        case SqlType::Date: {
            ISC_DATE dd;
            std::memcpy(&dd, p, sizeof dd);
            unsigned y, mo, d;
            u->decodeDate(dd, &y, &mo, &d);
            row.append(QDate(int(y), int(mo), int(d)));
            break;
        }
        case SqlType::Time: {
            ISC_TIME tt;
            std::memcpy(&tt, p, sizeof tt);
            unsigned h, mi, s, fr;
            u->decodeTime(tt, &h, &mi, &s, &fr);
            row.append(QTime(int(h), int(mi), int(s), int(fr / 10)));
            break;
        }
        // Still adds an entry, so that later columns keep their places.
        default: row.append(QVariant()); break;
        }
    }
    return row;
}

// Runs a statement without a cursor. One that has output columns, such as an INSERT with
// RETURNING, gives its single row; others give an empty list.
QVariantList Statement::execute(Transaction& tra, const QVariantList& params)
{
    if (!m_stmt) throw rtl::EDatabaseError(QStringLiteral("Statement not prepared"));
    if (!tra.active()) throw rtl::EDatabaseError(QStringLiteral("Transaction is not active"));
    // Stays null when the statement has no parameters, and the call below then passes no buffer
    // either.
    IMessageMetadata* in = nullptr;
    QByteArray inBuf = bindInput(tra, params, &in);
    St st;
    m_stmt->execute(&st, tra.handle(), in, in ? inBuf.data() : nullptr,
                    m_columns.isEmpty() ? nullptr : m_outMeta,
                    m_columns.isEmpty() ? nullptr : m_outBuffer.data());
    st.check();
    if (m_columns.isEmpty()) return {};
    return decodeRow(reinterpret_cast<const unsigned char*>(m_outBuffer.constData()));
}

// Starts a query whose rows fetch then reads one by one. A statement has one cursor at a time, so
// an earlier one is closed first, and is gone even when the new one fails to open.
void Statement::open(Transaction& tra, const QVariantList& params)
{
    if (!m_stmt) throw rtl::EDatabaseError(QStringLiteral("Statement not prepared"));
    if (!tra.active()) throw rtl::EDatabaseError(QStringLiteral("Transaction is not active"));
    close();
    IMessageMetadata* in = nullptr;
    QByteArray inBuf = bindInput(tra, params, &in);
    St st;
    IResultSet* rs = m_stmt->openCursor(&st, tra.handle(), in, in ? inBuf.data() : nullptr, m_outMeta, 0);
    st.check();
    m_cursor = rs;
}

// Returns false at the end and also when no cursor is open, leaving row as it was. Reaching the
// end does not close the cursor; close, a new open or free does.
bool Statement::fetch(QVariantList& row)
{
    if (!m_cursor) return false;
    St st;
    const int r = m_cursor->fetchNext(&st, m_outBuffer.data());
    st.check();
    if (r != IStatus::RESULT_OK) return false;
    row = decodeRow(reinterpret_cast<const unsigned char*>(m_outBuffer.constData()));
    return true;
}

// Like disconnect it raises nothing, because free and with it the destructor rely on it.
void Statement::close()
{
    if (!m_cursor) return;
    St st;
    m_cursor->close(&st);
    if (st.status->getState() & IStatus::STATE_ERRORS) m_cursor->release();  // the cursor is dead already
    m_cursor = nullptr;
}

// Gives 0 when nothing is prepared instead of raising.
int Statement::affectedRows() const
{
    if (!m_stmt) return 0;
    St st;
    const ISC_UINT64 n = m_stmt->getAffectedRecords(&st);
    st.check();
    return int(n);
}

}  // namespace fb
