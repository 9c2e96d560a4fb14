// Many stations on one loopback server, each seating several students through whole exams, some
// answering No at the end, some Yes and answering the whole sheet again. Sizes from
// VELNURE_LOAD_STATIONS / _STUDENTS / _QUESTIONS for larger runs by hand.
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "ExamFixture.h"
#include "QtApp.h"
#include "StationDriver.h"
#include "StationProcesses.h"
#include "support/TestDatabase.h"

using namespace stationdriver;

namespace {

int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

TEST(ManyStations, EverySheetIsCompleteGradedOnceAndCommitted)
{
    const int stations = envInt("VELNURE_LOAD_STATIONS", 8);
    const int perStation = envInt("VELNURE_LOAD_STUDENTS", 4);
    const int questions = envInt("VELNURE_LOAD_QUESTIONS", 10);
    const int students = stations * perStation;
    const auto db = testsupport::createServerDatabase(QStringLiteral("load"), examFixture(students, questions));
    if (!db) GTEST_SKIP() << "no loopback server configured (VELNURE_TEST_SERVER_*)";
    QTemporaryDir config;
    writeSettings(config.path(), db->connectionString, db->user, db->password);

    // Station s seats students s+1, s+1+stations, ...; every second student reviews.
    std::vector<std::unique_ptr<StationProcess>> procs;
    for (int s = 0; s < stations; ++s) {
        QStringList list;
        for (int k = 0; k < perStation; ++k) list << QString::number(s + 1 + k * stations);
        procs.push_back(std::make_unique<StationProcess>(
            config.path(), QStringList{QStringLiteral("--students"), list.join(u','), QStringLiteral("--review-every"), QStringLiteral("2")}));
    }
    for (auto& p : procs) {
        ASSERT_TRUE(p->waitFinished(300000)) << p->output().toStdString();
        EXPECT_FALSE(p->crashed()) << p->output().toStdString();
        EXPECT_EQ(p->exitCode(), 0) << p->output().toStdString();
        EXPECT_TRUE(p->errors().isEmpty()) << p->output().toStdString();
        EXPECT_TRUE(p->lines().contains(QStringLiteral("finished"))) << p->output().toStdString();
    }

    // Seen from a connection of its own, after every station has gone: committed work only.
    const auto rows = testsupport::query(
        *db, QStringLiteral("SELECT R.NFICHA, R.NOPREG, R.RESPUESTA, R.VALIDO, P.Respuesta FROM RESPUESTAS R "
                            "JOIN Preguntas P ON P.NoPreg = R.NOPREG ORDER BY R.NFICHA, R.NOPREG"));
    ASSERT_EQ(rows.size(), students * questions);  // with the unique index: one row per student and question
    for (int i = 0; i < rows.size(); ++i) {
        const int nficha = 1 + i / questions, question = 1 + i % questions;
        const auto& r = rows.at(i);
        ASSERT_EQ(r.at(0).toInt(), nficha);
        ASSERT_EQ(r.at(1).toInt(), question);
        // Seat k of a station is student index k; odd seats reviewed and typed the second pass.
        const int seat = (nficha - 1) / stations;
        const QString typed = typedKey(nficha, question, seat % 2);
        EXPECT_EQ(r.at(2).toString(), typed) << "student " << nficha << " question " << question;
        EXPECT_EQ(r.at(3).toString(), typed == r.at(4).toString() ? QStringLiteral("T") : QStringLiteral("F"))
            << "student " << nficha << " question " << question;
    }
}

}  // namespace
