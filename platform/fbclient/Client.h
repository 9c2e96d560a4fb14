#pragma once
// Firebird's client library, loaded at run time, behind a few small classes: an attachment, a
// transaction, a prepared statement with typed parameters and a lazily fetched cursor, blobs by id.
// Every client status that reports an error becomes an EIBInterBaseError here, and only here.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "rtl/SysUtils.h"

namespace Firebird {
class IMaster;
class IUtil;
class IProvider;
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
class IStatus;
}  // namespace Firebird

namespace fb {

// A failure the client library or the server reported.
class EIBInterBaseError : public rtl::EDatabaseError {
public:
    EIBInterBaseError(QString message, long errorCode, QString sqlState, int sqlCode = 0)
        : rtl::EDatabaseError(std::move(message)), m_errorCode(errorCode),
          m_sqlState(std::move(sqlState)), m_sqlCode(sqlCode) {}
    const char* ClassName() const override { return "EIBInterBaseError"; }
    // The first gds code of the status (isc_unique_key_violation, isc_lock_conflict, ...).
    long IBErrorCode() const { return m_errorCode; }
    long ErrorCode() const { return m_errorCode; }
    // Every gds code of the status, in order (a lock conflict comes with its details).
    QList<long> ErrorCodes() const { return m_codes; }
    void setErrorCodes(QList<long> codes) { m_codes = std::move(codes); }
    QString SQLState() const { return m_sqlState; }  // five characters, empty when none came
    int SQLCode() const { return m_sqlCode; }
    bool isUniqueViolation() const;
    bool isLockConflict() const;
    bool isConnectionLost() const;

private:
    long m_errorCode;
    QList<long> m_codes;
    QString m_sqlState;
    int m_sqlCode;
};

// The loaded library ("libfbclient.so.2", then "libfbclient.so"). Loading fails with an
// rtl::EDatabaseError naming the library.
class Client {
public:
    static Client& instance();
    Firebird::IMaster* master() const { return m_master; }
    Firebird::IUtil* util() const { return m_util; }
    Firebird::IProvider* provider() const { return m_provider; }
    QString libraryName() const { return m_libraryName; }
    // Throws EIBInterBaseError when `status` holds an error.
    void check(Firebird::IStatus* status) const;
    [[noreturn]] void raise(Firebird::IStatus* status) const;

    // The library names tried, in order (tests point it elsewhere to see the missing-library error).
    static void setLibraryNames(const QStringList& names);

private:
    Client();
    void* m_library = nullptr;  // the QLibrary, kept loaded for the process
    Firebird::IMaster* m_master = nullptr;
    Firebird::IUtil* m_util = nullptr;
    Firebird::IProvider* m_provider = nullptr;
    QString m_libraryName;
};

// A blob column's id as the server hands it out.
struct BlobQuad {
    quint32 high = 0;
    quint32 low = 0;
};

class Transaction;

class Attachment {
public:
    Attachment() = default;
    ~Attachment();
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    // A bare path opens the file with the embedded engine; "host:path" goes to a server.
    void connect(const QString& database, const QString& user, const QString& password,
                 const QString& charset = QStringLiteral("UTF8"), int dialect = 3);
    // Creates the database file and stays attached to it.
    void create(const QString& database, const QString& user, const QString& password,
                int pageSize = 8192);
    void disconnect();  // never throws; a lost connection is simply let go
    bool connected() const { return m_att != nullptr; }
    int dialect() const { return m_dialect; }
    Firebird::IAttachment* handle() const { return m_att; }

    // Runs one statement without parameters or result (DDL, SET ...).
    void executeImmediate(Transaction& tra, const QString& sql);
    QByteArray readBlob(Transaction& tra, const BlobQuad& id);
    BlobQuad writeBlob(Transaction& tra, const QByteArray& data);

private:
    Firebird::IAttachment* m_att = nullptr;
    int m_dialect = 3;
};

class Transaction {
public:
    Transaction() = default;
    ~Transaction();  // rolls back when still active, swallowing failures
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // `params`: the words of a transaction parameter list, one per item: concurrency,
    // consistency, read_committed, rec_version, no_rec_version, wait, nowait, read, write,
    // lock_timeout=N (an optional "isc_tpb_" prefix is accepted). Empty: the server's default.
    void start(Attachment& att, const QStringList& params = {});
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();
    bool active() const { return m_tra != nullptr; }
    Firebird::ITransaction* handle() const { return m_tra; }
    Attachment* attachment() const { return m_att; }

    // Builds the parameter block; raises EDatabaseError on an unknown word.
    static QByteArray parameterBlock(const QStringList& params);

private:
    Firebird::ITransaction* m_tra = nullptr;
    Attachment* m_att = nullptr;
};

// SQL types as the client describes them.
enum class SqlType {
    Unknown, Text, Varying, Short, Long, Int64, Float, Double, Timestamp, Date, Time, Blob,
    Boolean, Null
};

struct Column {
    QString name;      // the alias (what the server reports for the result column)
    QString field;     // the underlying column name, empty for expressions
    QString relation;  // the table, empty for expressions
    SqlType type = SqlType::Unknown;
    int subType = 0;   // blobs: 1 text, 0 binary
    int length = 0;    // bytes in the message
    int charLength = 0;  // characters for text columns
    int scale = 0;
    int charSet = 0;   // 1 = OCTETS (binary, as the DB_KEY), 4 = UTF8
    bool nullable = true;
    bool isDbKey() const { return name.compare(QLatin1String("DB_KEY"), Qt::CaseInsensitive) == 0; }
};

// A prepared statement. Parameters are positional (`?`); values are QVariants: null,
// integers, doubles, bools, QString, QByteArray (binary text or blob), BlobQuad (an existing blob),
// QDateTime/QDate/QTime. Text and blob values go in as they are; the server converts.
class Statement {
public:
    Statement() = default;
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void prepare(Attachment& att, Transaction& tra, const QString& sql);
    bool prepared() const { return m_stmt != nullptr; }
    void free();
    QString sql() const { return m_sql; }
    const QList<Column>& columns() const { return m_columns; }
    const QList<Column>& parameters() const { return m_params; }
    bool hasResult() const { return !m_columns.isEmpty(); }

    // Runs a statement without a cursor; the RETURNING values (if any) come back.
    QVariantList execute(Transaction& tra, const QVariantList& params = {});
    // Opens a cursor; rows come one fetch at a time.
    void open(Transaction& tra, const QVariantList& params = {});
    bool fetch(QVariantList& row);  // false at the end
    void close();                  // closes the cursor, keeps the preparation
    bool cursorOpen() const { return m_cursor != nullptr; }
    int affectedRows() const;

private:
    // The input message for these values (the statement keeps it; not to be released).
    QByteArray bindInput(Transaction& tra, const QVariantList& params,
                         Firebird::IMessageMetadata** meta);
    Firebird::IMessageMetadata* inputMessage(const QVariantList& values);
    void releaseInput();
    QVariantList decodeRow(const unsigned char* buffer) const;

    Attachment* m_att = nullptr;
    Firebird::IStatement* m_stmt = nullptr;
    Firebird::IResultSet* m_cursor = nullptr;
    Firebird::IMessageMetadata* m_outMeta = nullptr;
    QByteArray m_outBuffer;
    QList<Column> m_columns;
    QList<Column> m_params;
    QList<QPair<unsigned, unsigned>> m_offsets;  // each column's data and null flag in m_outBuffer
    // The last input message built, for the shapes of the values it was built for.
    struct InputSlot {
        unsigned offset = 0, nullOffset = 0, type = 0, length = 0;
    };
    Firebird::IMessageMetadata* m_inMeta = nullptr;
    QVector<quint64> m_inShape;
    QVector<InputSlot> m_inSlots;
    unsigned m_inLength = 0;
    QString m_sql;
};

}  // namespace fb

Q_DECLARE_METATYPE(fb::BlobQuad)
