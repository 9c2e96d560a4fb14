// The client against a real embedded database: typed values both ways, blobs by id, lazy cursor,
// transactions, and the error class that lets callers tell failures apart.
#include <gtest/gtest.h>

#include <ibase.h>

#include "fbclient/Client.h"
#include "support/TestDatabase.h"

using namespace fb;

namespace {

// The database is made once for the suite, while each test gets its own connection and started
// transaction. Table T is therefore shared: a test has to roll back or delete its rows, or the
// tests that expect exact contents will see them.
class ClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db = new testsupport::TestDatabase(testsupport::createEmbeddedDatabase(
            QStringLiteral("client"),
            QStringLiteral("CREATE TABLE T (I INTEGER, S SMALLINT, B BIGINT, C CHAR(3), V VARCHAR(10),"
                           " M BLOB SUB_TYPE TEXT, X BLOB SUB_TYPE BINARY, D DOUBLE PRECISION);")));
    }
    void SetUp() override
    {
        att.connect(db->connectionString, db->user, db->password);
        tra.start(att);
    }
    static testsupport::TestDatabase* db;
    Attachment att;
    Transaction tra;
};
testsupport::TestDatabase* ClientTest::db = nullptr;

TEST_F(ClientTest, TypedValuesRoundTrip)
{
    // The explicit length 5 keeps the bytes after the leading zero. The literal is split because B
    // is a hexadecimal digit and would otherwise be read as part of the \xff escape.
    const QByteArray bytes("\x00\x01\xff" "BM", 5);
    Statement ins;
    ins.prepare(att, tra, QStringLiteral("INSERT INTO T (I, S, B, C, V, M, X, D) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    ASSERT_EQ(ins.parameters().size(), 8);
    // -32768 is the lowest SMALLINT, 9000000000 does not fit in 32 bits, "ab" is one short of
    // CHAR(3), and the accented word takes more bytes than characters in UTF-8.
    ins.execute(tra, {7, -32768, Q_INT64_C(9000000000), QStringLiteral("ab"), QStringLiteral("Ñandú"),
                      QStringLiteral("texto largo"), bytes, 2.5});
    // An invalid QVariant is stored as NULL; NULLS LAST below puts this row second.
    ins.execute(tra, {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});

    Statement sel;
    sel.prepare(att, tra, QStringLiteral("SELECT I, S, B, C, V, M, X, D, RDB$DB_KEY FROM T ORDER BY I NULLS LAST"));
    ASSERT_EQ(sel.columns().size(), 9);
    EXPECT_EQ(sel.columns()[0].name, QStringLiteral("I"));
    // The length is in characters, as declared by VARCHAR(10), not in bytes.
    EXPECT_EQ(sel.columns()[4].charLength, 10);
    EXPECT_TRUE(sel.columns()[8].isDbKey());
    sel.open(tra);
    QVariantList row;
    ASSERT_TRUE(sel.fetch(row));
    EXPECT_EQ(row[0].toInt(), 7);
    EXPECT_EQ(row[1].toInt(), -32768);
    EXPECT_EQ(row[2].toLongLong(), Q_INT64_C(9000000000));
    EXPECT_EQ(row[3].toString(), QStringLiteral("ab"));  // CHAR padding dropped
    EXPECT_EQ(row[4].toString(), QStringLiteral("Ñandú"));
    ASSERT_EQ(row[5].metaType(), QMetaType::fromType<BlobQuad>());  // blobs come as ids
    // The row holds only the blob's id, so the contents take a second call within the same
    // transaction.
    EXPECT_EQ(QString::fromUtf8(att.readBlob(tra, row[5].value<BlobQuad>())), QStringLiteral("texto largo"));
    EXPECT_EQ(att.readBlob(tra, row[6].value<BlobQuad>()), bytes);
    EXPECT_DOUBLE_EQ(row[7].toDouble(), 2.5);
    EXPECT_EQ(row[8].toByteArray().size(), 8);
    // Copied out because the next fetch reuses row.
    const QByteArray dbKey = row[8].toByteArray();
    ASSERT_TRUE(sel.fetch(row));
    // Stops before column 8: the DB_KEY has a value even in a row whose own columns are all null.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(row[i].isNull()) << i;
    EXPECT_FALSE(sel.fetch(row));
    sel.close();

    // The DB_KEY goes back in as a parameter.
    Statement upd;
    upd.prepare(att, tra, QStringLiteral("UPDATE T SET V = ? WHERE RDB$DB_KEY = ?"));
    upd.execute(tra, {QStringLiteral("otra"), dbKey});
    EXPECT_EQ(upd.affectedRows(), 1);
    // Undoes both inserts and the update, so T is empty again for the other tests.
    tra.rollback();
}

// One prepared statement run again and again with values of other kinds and lengths: each run
// stores its own values, whatever the runs before it sent.
TEST_F(ClientTest, ARunTakesItsOwnValuesWhateverTheRunsBefore)
{
    Statement ins;
    ins.prepare(att, tra, QStringLiteral("INSERT INTO T (I, V, D) VALUES (?, ?, ?)"));
    // Row 2 repeats row 1's kinds and lengths; row 3 has a longer text and a null number; row 4 a
    // null text and an integer for a DOUBLE; row 5 gives numbers as text; row 6 gives bytes for a
    // VARCHAR and a 64-bit integer for a DOUBLE.
    const QList<QVariantList> runs{
        {1, QStringLiteral("a"), 1.5},
        {2, QStringLiteral("a"), 1.5},
        {3, QStringLiteral("nueve car"), QVariant()},
        {4, QVariant(), 2},
        {QStringLiteral("5"), QStringLiteral("b"), QStringLiteral("3.25")},
        {6, QByteArray("bytes"), Q_INT64_C(7)},
    };
    for (const QVariantList& run : runs) ins.execute(tra, run);
    // 9000 characters cannot go into VARCHAR(10). The run after this one shows that a failed run
    // leaves the statement usable.
    EXPECT_THROW(ins.execute(tra, {7, QString(9000, u'x'), 1}), rtl::EDatabaseError);
    ins.execute(tra, {8, QStringLiteral("c"), 1.5});

    Statement sel;
    sel.prepare(att, tra, QStringLiteral("SELECT I, V, D FROM T ORDER BY I"));
    sel.open(tra);
    QList<QStringList> got;
    QVariantList row;
    while (sel.fetch(row))
        got.append({row[0].toString(), row[1].isNull() ? QStringLiteral("null") : row[1].toString(),
                     row[2].isNull() ? QStringLiteral("null") : row[2].toString()});
    // There is no row 7, as its run failed, and row 8 carries nothing over from it.
    const QList<QStringList> want{{"1", "a", "1.5"}, {"2", "a", "1.5"}, {"3", "nueve car", "null"},
                                  {"4", "null", "2"},  {"5", "b", "3.25"}, {"6", "bytes", "7"},
                                  {"8", "c", "1.5"}};
    EXPECT_EQ(got, want);
    tra.rollback();
}

TEST_F(ClientTest, CursorFetchesLazilyAndCommitRetainingKeepsIt)
{
    Statement ins;
    ins.prepare(att, tra, QStringLiteral("INSERT INTO T (I) VALUES (?)"));
    for (int i = 0; i < 50; ++i) ins.execute(tra, {i});
    Statement sel;
    sel.prepare(att, tra, QStringLiteral("SELECT I FROM T WHERE I IS NOT NULL ORDER BY I"));
    sel.open(tra);
    QVariantList row;
    ASSERT_TRUE(sel.fetch(row));
    tra.commitRetaining();  // the cursor survives
    ASSERT_TRUE(sel.fetch(row));
    // Value 0 was fetched before the commit, so 1 here proves that the cursor kept its place.
    EXPECT_EQ(row[0].toInt(), 1);
    sel.close();
    // The helper is given the database rather than att or tra, so the 50 rows, 0 to 49, count as
    // committed.
    EXPECT_EQ(testsupport::scalar(*db, QStringLiteral("SELECT COUNT(*) FROM T WHERE I IS NOT NULL")).toInt(), 50);
    // A rollback can no longer remove rows that commitRetaining has committed, so they are deleted
    // for the tests that share T.
    testsupport::execute(*db, QStringLiteral("DELETE FROM T"));
}

TEST_F(ClientTest, ErrorsCarryCodeAndSqlState)
{
    struct Case {
        const char* sql;
        QVariantList params;
        long code;
        const char* sqlState;
    };
    // Left uncommitted; the first case runs in the same transaction and so collides with this key.
    att.executeImmediate(tra, QStringLiteral("INSERT INTO RESPUESTAS (NFICHA, NOPREG) VALUES (1, 1)"));
    // The SQLSTATE values stand for an integrity violation, a number out of range and an unknown
    // column. Each case fails inside the same transaction, which must stay usable for the next
    // one.
    const Case cases[] = {
        {"INSERT INTO RESPUESTAS (NFICHA, NOPREG) VALUES (?, ?)", {1, 1}, isc_no_dup, "23000"},
        {"INSERT INTO RESPUESTAS (NFICHA, NOPREG) VALUES (?, ?)", {40000, 1}, isc_arith_except, "22003"},
        {"SELECT NADA FROM RESPUESTAS", {}, isc_dsql_error, "42S22"},
    };
    for (const Case& c : cases) {
        try {
            Statement st;
            // Both prepare and execute are inside the try, since a statement with an unknown
            // column can already fail when it is prepared.
            st.prepare(att, tra, QString::fromLatin1(c.sql));
            st.execute(tra, c.params);
            ADD_FAILURE() << c.sql << " did not fail";
        } catch (const EIBInterBaseError& e) {
            // One failure carries a list of codes and the expected one may stand anywhere in it,
            // whereas ErrorCode() is just the first.
            EXPECT_TRUE(e.ErrorCodes().contains(c.code)) << c.sql << ": " << e.what();
            EXPECT_EQ(e.ErrorCode(), e.ErrorCodes().value(0));
            EXPECT_EQ(e.SQLState(), QLatin1String(c.sqlState)) << c.sql;
            EXPECT_STREQ(e.ClassName(), "EIBInterBaseError");
            EXPECT_FALSE(e.Message().isEmpty());
            // True for the duplicate key case and false for the other two, so callers can tell a
            // duplicate from other failures.
            EXPECT_EQ(e.isUniqueViolation(), c.code == isc_no_dup);
            EXPECT_FALSE(e.isConnectionLost());
        }
    }
    tra.rollback();
}

TEST_F(ClientTest, TransactionParameterWords)
{
    EXPECT_FALSE(Transaction::parameterBlock({QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                              QStringLiteral("write"), QStringLiteral("wait"),
                                              QStringLiteral("lock_timeout=10")})
                     .isEmpty());
    // Words are accepted with the isc_tpb_ prefix as well as without it.
    EXPECT_FALSE(Transaction::parameterBlock({QStringLiteral("isc_tpb_concurrency"), QStringLiteral("nowait")}).isEmpty());
    // The misspelling is deliberate: an unknown word must be refused, not skipped, or the
    // transaction would run with other settings than those asked for.
    EXPECT_THROW(Transaction::parameterBlock({QStringLiteral("read_comitted")}), rtl::EDatabaseError);
    EXPECT_THROW(Transaction::parameterBlock({QStringLiteral("lock_timeout=x")}), rtl::EDatabaseError);
    tra.rollback();
}

TEST(ClientConnect, WrongPathIsAnInterBaseError)
{
    Attachment att;
    try {
        att.connect(QStringLiteral("/nonexistent/dir/none.fdb"), QStringLiteral("SYSDBA"), QString());
        FAIL();
    } catch (const EIBInterBaseError& e) {
        EXPECT_NE(e.ErrorCode(), 0);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("none.fdb"))) << e.what();
    }
    // A failed connect leaves the attachment unconnected.
    EXPECT_FALSE(att.connected());
}

}  // namespace
