// Start-up as the entry runs it: what a failure shows and the exit code it gives.
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "StartupRun.h"
#include "support/TestDatabase.h"
#include "uDMPrincipal.h"
#include "uExamen.h"
#include "uFIdent.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

namespace {

using namespace e2e;

// Checks the one report that a failed start must give: exit code 1, no form shown and a single
// critical box with the class name at the front and the given part somewhere in the text. The
// module name after "in module" is left unchecked.
void expectStartupReport(const StationRun& run, const QString& className, const QString& messagePart)
{
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.windowShown);
    // Stops this helper before boxes[0] is read from an empty list, but does not stop the test
    // that called it.
    ASSERT_EQ(run.boxes.size(), 1u);
    const auto& box = run.boxes[0];
    EXPECT_EQ(box.caption, QStringLiteral("Application Error"));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    // The failure comes before any form is shown, so the box is expected without an owner.
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Exception %1 in module ").arg(className))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(messagePart)) << box.text.toStdString();
    EXPECT_TRUE(box.text.endsWith(QStringLiteral(".\r\n"))) << box.text.toStdString();
}

}  // namespace

TEST(StartUp, AGoodStartShowsTheIdentificationWindowAndEndsWithZero)
{
    // Schema alone, with no students or questions: a start has to succeed on empty tables.
    const auto db = testsupport::createEmbeddedDatabase(QStringLiteral("startup-good"));
    QTemporaryDir config;
    writeSettings(config, QStringLiteral("[Database]\nConnection=%1\nUser=%2\nPassword=%3\n")
                              .arg(db.connectionString, db.user, db.password));
    const StationRun run = runStation(config);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.windowShown);
    EXPECT_TRUE(run.boxes.empty());
}

TEST(StartUp, AnUnreachableServerIsReportedAndNoWindowShows)
{
    QTemporaryDir config;
    // Nothing listens on this port of the loopback address: the connection is refused at once.
    writeSettings(config, iniText(QStringLiteral("127.0.0.1/3999:/srv/exam.fdb"), QStringLiteral("EXAM"), QStringLiteral("x")));
    expectStartupReport(runStation(config), QStringLiteral("EIBInterBaseError"), QStringLiteral("127.0.0.1"));
}

TEST(StartUp, AMissingTableIsReportedWithTheServersMessage)
{
    // The fixture runs after the schema, so the database can be reached and the failure comes from
    // the table that is gone, not from the connection. The report must name that table.
    const auto db = testsupport::createEmbeddedDatabase(QStringLiteral("startup-table"),
                                                        QStringLiteral("DROP TABLE RESPUESTAS;"));
    QTemporaryDir config;
    writeSettings(config, QStringLiteral("[Database]\nConnection=%1\nUser=%2\nPassword=%3\n")
                              .arg(db.connectionString, db.user, db.password));
    expectStartupReport(runStation(config), QStringLiteral("EIBInterBaseError"), QStringLiteral("RESPUESTAS"));
}

TEST(StartUp, MissingSettingsAreReportedByFileAndKey)
{
    QTemporaryDir config;
    // First case: the directory is still empty, so there is no settings file and the message has
    // to name its path.
    expectStartupReport(runStation(config), QStringLiteral("ESettingsError"), QStringLiteral("velnure/station.ini"));

    // Second case, in the same directory: the file is there but lacks User, so the message has to
    // name the key.
    writeSettings(config, QStringLiteral("[Database]\nConnection=/tmp/x.fdb\nPassword=s3cret\n"));
    const StationRun run = runStation(config);
    expectStartupReport(run, QStringLiteral("ESettingsError"), QStringLiteral("User"));
    // The password was in the file when reading failed, and it must not be copied into the box.
    EXPECT_FALSE(run.boxes[0].text.contains(QStringLiteral("s3cret")));
}

TEST(EndOfRun, AFailedFinalCommitIsReportedAndGivesExitCode1)
{
    // A connection has to be cut from outside while the program holds it, so this test needs a
    // database behind a server. Where none can be had it is skipped, not failed.
    const auto db = testsupport::createServerDatabase(
        QStringLiteral("endofrun"), QStringLiteral("INSERT INTO alumnos VALUES (1, 'GARCÍA', 'LÓPEZ', 'MARÍA');"
                                                   "INSERT INTO Preguntas VALUES (1, NULL, 'Una', NULL, 'A');"));
    if (!db)
        GTEST_SKIP() << "no loopback server";
    QTemporaryDir config;
    writeSettings(config, QStringLiteral("[Database]\nConnection=%1\nUser=%2\nPassword=%3\n")
                              .arg(db->connectionString, db->user, db->password));
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    std::vector<vcl::BoxInfo> boxes;
    vcl::setMessageBoxAnswerer([&boxes](const vcl::BoxInfo& box) {
        boxes.push_back(box);
        return int(vcl::IDOK);
    });
    static int argc = 1;
    static char name[] = "pVelnure";
    static char* argv[] = {name, nullptr};
    // The body differs from runStation: it prepares an exam, loses the connection and returns
    // without Run, so the end of the program follows at once with work still uncommitted.
    const int exitCode = vcl::RunProgram(argc, argv, [&db] {
        Application->Initialize();
        Application->CreateForm(fInicio);
        Application->CreateForm(DMPrincipal);
        Application->CreateForm(fExamen);
        DMPrincipal->PreparaExamen(1);  // one uncommitted answer row
        // The server drops the station's connection before the run ends.
        testsupport::execute(*db, QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
    });
    vcl::setMessageBoxAnswerer(nullptr);
    EXPECT_EQ(exitCode, 1);
    ASSERT_EQ(boxes.size(), 1u);
    // The caption sets this box apart from a start-up failure, which expectStartupReport requires
    // to be "Application Error".
    EXPECT_NE(boxes[0].caption, QStringLiteral("Application Error"));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    // The prepared row was not committed when its connection went, so the server has rolled it
    // back.
    EXPECT_EQ(testsupport::scalar(*db, QStringLiteral("SELECT COUNT(*) FROM RESPUESTAS")).toInt(), 0);
}
