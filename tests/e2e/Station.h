/*
 * Builds a test fixture around a newly created database: startStation writes settings that point
 * at it, creates the components and shows the identification window without entering the
 * application's main loop. It has to come first in a test, because the typing, clicking and query
 * helpers use the components and the database it sets up. Boxes raised on the way are recorded and
 * answered from a queue, and TearDown removes the components and the answerer again.
 */
#pragma once
// The running station on a test database: the three objects made as the entry makes them, the
// windows driven with real key presses and clicks, the boxes answered through the platform's seam.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>

#include "support/TestDatabase.h"
#include "uDMPrincipal.h"
#include "uExamen.h"
#include "uFIdent.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

namespace e2e {

// Three questions; the second has no instruction block, the first and third share one.
// Correct answers: 1 B, 2 C, 3 A.
inline const char* const kExam = R"SQL(
INSERT INTO alumnos VALUES (1, 'GARCÍA', 'LÓPEZ', 'MARÍA');
INSERT INTO alumnos VALUES (2, 'GÓMEZ', 'PEÑA', 'JUAN');
INSERT INTO alumnos VALUES (40000, 'MUÑOZ', 'RUIZ', 'ANA');
INSERT INTO Instrucciones VALUES (1, '{\rtf1\ansi Lee con atenci\''f3n.\par}', NULL);
INSERT INTO Preguntas VALUES (1, 1, '{\rtf1\ansi \b Primera\b0  pregunta\par}', NULL, 'B');
INSERT INTO Preguntas VALUES (2, NULL, 'Segunda pregunta', NULL, 'C');
INSERT INTO Preguntas VALUES (3, 1, '{\rtf1\ansi Tercera pregunta\par}', NULL, 'A');
INSERT INTO OPCIONES VALUES (1, 'A', 'Uno');
INSERT INTO OPCIONES VALUES (1, 'B', 'Dos');
INSERT INTO OPCIONES VALUES (1, 'C', 'Tres');
INSERT INTO OPCIONES VALUES (2, 'A', 'Rojo');
INSERT INTO OPCIONES VALUES (2, 'B', 'Verde');
INSERT INTO OPCIONES VALUES (2, 'C', 'Azul');
INSERT INTO OPCIONES VALUES (3, 'A', 'Norte');
INSERT INTO OPCIONES VALUES (3, 'B', 'Sur');
)SQL";

class Station : public ::testing::Test {
protected:
    // `fixture` fills the database after the schema.
    void startStation(const QString& fixture = QString::fromUtf8(kExam))
    {
        db = testsupport::createEmbeddedDatabase(QStringLiteral("e2e"), fixture);
        // Written before the components exist, so that whatever reads the settings during creation
        // finds this database.
        writeSettings(db.connectionString, db.user, db.password);
        vcl::setMessageBoxAnswerer([this](const vcl::BoxInfo& box) {
            boxes.push_back(box);
            // Queued answers are used up in order, one per box, whatever the box asks. With the
            // queue empty a Yes/No box gets Yes and another box gets OK, so a test that wants No
            // must queue it beforehand.
            if (answers.empty())
                return box.flags & vcl::MB_YESNO ? int(vcl::IDYES) : int(vcl::IDOK);
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
        Application->Initialize();
        Application->CreateForm(fInicio);
        Application->CreateForm(DMPrincipal);
        Application->CreateForm(fExamen);
        // Run is not called here, so the window is shown by hand and the pending events are
        // processed once before the test looks at it.
        fInicio->Show();
        QCoreApplication::processEvents();
    }

    void writeSettings(const QString& connection, const QString& user, const QString& password)
    {
        QDir(config.path()).mkpath(QStringLiteral("velnure"));
        QFile ini(config.path() + QStringLiteral("/velnure/station.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Database]\nConnection=%1\nUser=%2\nPassword=%3\n")
                      .arg(connection, user, password)
                      .toUtf8());
        ini.close();
        ini.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    }

    void TearDown() override
    {
        // The answerer is still installed at this point, so a box raised while the components are
        // destroyed gets an answer too.
        if (Application)
            Application->DestroyComponents();
        // Cleared so that no pointer to a destroyed component is left for the next test.
        fExamen = nullptr;
        DMPrincipal = nullptr;
        fInicio = nullptr;
        vcl::setMessageBoxAnswerer(nullptr);
    }

    // What a student does.
    void typeNumber(const QString& digits)
    {
        fInicio->eNFicha->setFocus();
        // Clearing in one step leaves the digits to arrive as separate key presses: "40000" makes
        // five edits, not one.
        fInicio->eNFicha->setText(QString());
        QTest::keyClicks(fInicio->eNFicha, digits);
    }
    void start() { QTest::mouseClick(fInicio->bComenzar, Qt::LeftButton); }
    // Letters go in one by one, each to the question that is current when it arrives, so "bca" can
    // answer three questions in a row.
    void answer(const QString& letters) { QTest::keyClicks(fExamen->eResp, letters); }

    // The sheet as committed, seen from a second connection: "NOPREG:RESPUESTA:VALIDO" per row.
    QStringList committedSheet(int nficha)
    {
        QStringList rows;
        // A null column turns into an empty string, so a row without an answer reads "2::". Rows
        // that the station has not committed are absent from the list.
        for (const auto& r : testsupport::query(
                 db, QStringLiteral("SELECT NOPREG, RESPUESTA, VALIDO FROM RESPUESTAS WHERE NFICHA = ? ORDER BY NOPREG"),
                 {nficha}))
            rows << QStringLiteral("%1:%2:%3").arg(r[0].toString(), r[1].toString(), r[2].toString());
        return rows;
    }

    QSize clientSize(QWidget* w) const { return w->size(); }

    testsupport::TestDatabase db;
    QTemporaryDir config;
    // Kept in the order raised and not cleared between steps, so counts taken from it add up over
    // the whole test.
    std::vector<vcl::BoxInfo> boxes;
    std::deque<int> answers;
};

}  // namespace e2e
