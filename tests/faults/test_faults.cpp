// Faults around running stations: the server killed mid-exam, a station killed mid-exam, two
// stations starting the same student. The stations are real station processes on a loopback
// server, driven through their windows.
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "ExamFixture.h"
#include "QtApp.h"
#include "PrivateServer.h"
#include "StationDriver.h"
#include "StationProcesses.h"

using namespace stationdriver;

namespace {

constexpr int kQuestions = 6;
constexpr int kStudents = 6;
constexpr int kWait = 60000;  // ms; a station that has not finished by then hangs

using Args = QStringList;

// The committed sheets, per student: "NOPREG:RESPUESTA:VALIDO" rows.
std::map<int, QStringList> committedSheets(const testsupport::TestDatabase& db)
{
    std::map<int, QStringList> sheets;
    for (const auto& r : testsupport::query(
             db, QStringLiteral("SELECT NFICHA, NOPREG, RESPUESTA, VALIDO FROM RESPUESTAS ORDER BY NFICHA, NOPREG")))
        sheets[r.at(0).toInt()] << QStringLiteral("%1:%2:%3").arg(r.at(1).toString(), r.at(2).toString(), r.at(3).toString());
    return sheets;
}

// A whole sheet as student n types it on the first pass.
QStringList answeredSheet(int nficha)
{
    QStringList rows;
    for (int q = 1; q <= kQuestions; ++q) {
        const QString typed = typedKey(nficha, q, 0);
        rows << QStringLiteral("%1:%2:%3").arg(q).arg(typed, typed == correctKey(q) ? QStringLiteral("T") : QStringLiteral("F"));
    }
    return rows;
}

std::unique_ptr<StationProcess> station(const QTemporaryDir& config, const Args& args)
{
    return std::make_unique<StationProcess>(config.path(), args);
}

void expectFinishedCleanly(StationProcess& p)
{
    ASSERT_TRUE(p.waitFinished(kWait)) << "the station hangs\n" << p.output().toStdString();
    EXPECT_FALSE(p.crashed()) << p.output().toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.output().toStdString();
    EXPECT_TRUE(p.lines().contains(QStringLiteral("finished"))) << p.output().toStdString();
}

TEST(Faults, ServerKilledMidExamLeavesOnlyCommittedSheets)
{
    faults::PrivateServer server;
    if (!server.unavailable().isEmpty()) GTEST_SKIP() << server.unavailable().toStdString();
    ASSERT_TRUE(server.start());
    const auto db = server.createDatabase(QStringLiteral("killed"), examFixture(kStudents, kQuestions));
    QTemporaryDir config;
    writeSettings(config.path(), db.connectionString, db.user, db.password);

    // Student 1 finishes (committed); students 2 and 3 are half-way when the server dies.
    auto a = station(config, {"--students", "1,2", "--pause-after", "3"});
    auto b = station(config, {"--students", "3", "--pause-after", "2"});
    ASSERT_TRUE(a->waitFor("paused", kWait)) << a->output().toStdString();
    ASSERT_TRUE(b->waitFor("paused", kWait)) << b->output().toStdString();
    server.kill();
    a->resume();
    b->resume();
    for (auto* p : {a.get(), b.get()}) {
        expectFinishedCleanly(*p);
        // The client's own message, in the error box.
        ASSERT_FALSE(p->errors().isEmpty()) << p->output().toStdString();
        EXPECT_TRUE(p->errors().first().contains(QLatin1String("connection"), Qt::CaseInsensitive))
            << p->errors().first().toStdString();
    }

    ASSERT_TRUE(server.start());
    const auto sheets = committedSheets(db);
    EXPECT_EQ(sheets.size(), 1u);  // no partial sheet of 2 or 3
    EXPECT_EQ(sheets.count(1) ? sheets.at(1) : QStringList(), answeredSheet(1));
}

TEST(Faults, StationKilledMidExamLosesOnlyItsUncommittedWork)
{
    const auto db = testsupport::createServerDatabase(QStringLiteral("station-killed"), examFixture(kStudents, kQuestions));
    if (!db) GTEST_SKIP() << "no loopback server configured (VELNURE_TEST_SERVER_*)";
    QTemporaryDir config;
    writeSettings(config.path(), db->connectionString, db->user, db->password);

    auto a = station(config, {"--students", "1,2", "--pause-after", "3"});
    ASSERT_TRUE(a->waitFor("paused", kWait)) << a->output().toStdString();
    a->kill();
    EXPECT_EQ(committedSheets(*db).size(), 1u);

    // The student starts again at another station and completes the sheet there.
    auto b = station(config, {"--students", "2"});
    expectFinishedCleanly(*b);
    EXPECT_TRUE(b->errors().isEmpty()) << b->output().toStdString();

    const auto sheets = committedSheets(*db);
    EXPECT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets.count(1) ? sheets.at(1) : QStringList(), answeredSheet(1));
    EXPECT_EQ(sheets.count(2) ? sheets.at(2) : QStringList(), answeredSheet(2));
}

TEST(Faults, TwoStationsStartingOneStudentMakeOneSheet)
{
    const auto db = testsupport::createServerDatabase(QStringLiteral("same-student"), examFixture(kStudents, kQuestions));
    if (!db) GTEST_SKIP() << "no loopback server configured (VELNURE_TEST_SERVER_*)";
    QTemporaryDir config;
    writeSettings(config.path(), db->connectionString, db->user, db->password);

    // The first station holds the new, uncommitted sheet of 5 while the second starts 5 too.
    auto a = station(config, {"--students", "5", "--pause-after", "2"});
    ASSERT_TRUE(a->waitFor("paused", kWait)) << a->output().toStdString();
    auto b = station(config, {"--students", "5"});
    // The second one gives up after the transaction's lock time-out (10 s), with a message.
    ASSERT_TRUE(b->waitFinished(25000)) << "the second station stays frozen\n" << b->output().toStdString();
    EXPECT_FALSE(b->crashed());
    EXPECT_FALSE(b->errors().isEmpty()) << b->output().toStdString();

    a->resume();
    expectFinishedCleanly(*a);
    EXPECT_TRUE(a->errors().isEmpty()) << a->output().toStdString();
    const auto sheets = committedSheets(*db);
    EXPECT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets.count(5) ? sheets.at(5) : QStringList(), answeredSheet(5));
}

}  // namespace
