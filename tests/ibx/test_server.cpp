// Two stations on the loopback server: a row another station holds makes the second one wait,
// for the transaction's lock time-out only, then fail with a lock conflict it can tell apart.
#include <QElapsedTimer>

#include "IbxFixture.h"

using namespace ibx;

namespace {

TEST(IbxServer, ConflictingUpdateWaitsForTheLockTimeoutThenFails)
{
    const auto db = testsupport::createServerDatabase(QStringLiteral("lockwait"), QString::fromLatin1(kExamFixture));
    if (!db) GTEST_SKIP() << "no loopback server configured (VELNURE_TEST_SERVER_*)";
    QStringList params = stationTransactionParams();
    params.last() = QStringLiteral("lock_timeout=2");
    Station first(*db, params);
    Station second(*db, params);
    TIBTable* a = first.table(QStringLiteral("RESPUESTAS"));
    TIBTable* b = second.table(QStringLiteral("RESPUESTAS"));
    a->Open();
    b->Open();
    for (TIBTable* t : {a, b}) ASSERT_TRUE(t->Locate(QStringLiteral("NFICHA;NOPREG"), QVariantList{1, 1}));
    a->Edit();
    a->FieldByName(QStringLiteral("RESPUESTA"))->setAsString(QStringLiteral("A"));
    a->Post();  // uncommitted: the row is held

    b->Edit();
    b->FieldByName(QStringLiteral("RESPUESTA"))->setAsString(QStringLiteral("B"));
    QElapsedTimer timer;
    timer.start();
    try {
        b->Post();
        FAIL() << "the second station overwrote a held row";
    } catch (const EIBInterBaseError& e) {
        EXPECT_TRUE(e.isLockConflict()) << e.what();
        EXPECT_FALSE(e.isConnectionLost());
    }
    // It waited (nowait would fail at once) and gave up on its own. The server counts the time-out
    // in whole seconds from its own clock tick, so a 2-second wait may end after a little more than one.
    EXPECT_GE(timer.elapsed(), 900);
    EXPECT_EQ(b->State(), db::dsEdit);

    // Once the first station commits, the second one's next try goes through.
    first.transaction->CommitRetaining();
    b->Post();
    second.transaction->CommitRetaining();
    EXPECT_EQ(testsupport::scalar(*db, QStringLiteral("SELECT RESPUESTA FROM RESPUESTAS WHERE NFICHA = 1 AND NOPREG = 1")).toString(),
              QStringLiteral("B"));
}

}  // namespace

namespace {

TEST(IbxServer, ALostConnectionIsToldApartFromRefusals)
{
    const auto db = testsupport::createServerDatabase(QStringLiteral("lost"), QString::fromLatin1(kExamFixture));
    if (!db) GTEST_SKIP() << "no loopback server configured (VELNURE_TEST_SERVER_*)";
    Station station(*db);
    TIBQuery* q = station.query({QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")});
    q->Open();
    const int id = q->Fields()[0]->AsInteger();
    q->Close();
    // Another connection ends this one, as an administrator or a server restart would.
    testsupport::execute(*db, QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?"), {id});
    TIBTable* t = station.table(QStringLiteral("RESPUESTAS"));
    try {
        t->Open();
        FAIL() << "the table opened on a lost connection";
    } catch (const EIBInterBaseError& e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.what();
        EXPECT_FALSE(e.isUniqueViolation());
        EXPECT_FALSE(e.isLockConflict());
    }
    EXPECT_FALSE(t->Active());
}

}  // namespace
