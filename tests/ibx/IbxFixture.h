/*
 * Gives the database tests a connected starting point: SQL text that fills the exam tables, and a
 * Station whose constructor returns with the database open and the transaction started. Data sets
 * made by table() and query() are set to the station's database and owned by its root object, so
 * they go when the station goes. count() takes the other way in: it reads through testsupport and
 * not through the station's transaction, and the tests use it to tell a posted row from a
 * committed one.
 */
#pragma once
// A connection, the station's kind of transaction and the exam tables with a small fixture.
#include <gtest/gtest.h>

#include <memory>

#include "ibx/IBX.h"
#include "support/TestDatabase.h"

// Tests rely on these numbers: five answers, three for number 1 and two for number 2, and no
// options for question 3, so a detail on it is empty.
inline const char* kExamFixture = R"SQL(
INSERT INTO alumnos VALUES (1, 'PEREZ', 'LOPEZ', 'ANA');
INSERT INTO alumnos VALUES (2, 'GOMEZ', 'RUIZ', 'LUIS');
INSERT INTO Preguntas (NoPreg, Instruccion, Respuesta) VALUES (1, NULL, 'A');
INSERT INTO Preguntas (NoPreg, Instruccion, Respuesta) VALUES (2, NULL, 'B');
INSERT INTO Preguntas (NoPreg, Instruccion, Respuesta) VALUES (3, NULL, 'C');
INSERT INTO OPCIONES VALUES (1, 'A', 'uno a');
INSERT INTO OPCIONES VALUES (1, 'B', 'uno b');
INSERT INTO OPCIONES VALUES (2, 'A', 'dos a');
INSERT INTO OPCIONES VALUES (2, 'B', 'dos b');
INSERT INTO OPCIONES VALUES (2, 'C', 'dos c');
INSERT INTO RESPUESTAS VALUES (1, 1, NULL, NULL);
INSERT INTO RESPUESTAS VALUES (1, 2, 'B', 'T');
INSERT INTO RESPUESTAS VALUES (1, 3, NULL, NULL);
INSERT INTO RESPUESTAS VALUES (2, 1, 'A', 'T');
INSERT INTO RESPUESTAS VALUES (2, 2, NULL, NULL);
)SQL";

// With rec_version a reader takes the last committed version of a row being changed instead of
// waiting; a write conflict waits at most ten seconds.
inline QStringList stationTransactionParams()
{
    return {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("write"),
            QStringLiteral("wait"), QStringLiteral("lock_timeout=10")};
}

// The components as the data module holds them, built in code.
struct Station {
    explicit Station(const testsupport::TestDatabase& db, QStringList trParams = stationTransactionParams())
    {
        database = new ibx::TIBDatabase(&root);
        database->setDatabaseName(db.connectionString);
        database->setParams(db.params());
        transaction = new ibx::TIBTransaction(&root);
        transaction->setDefaultDatabase(database);
        transaction->setParams(trParams);
        // Database and transaction refer to each other, and both links are set before Open() and
        // StartTransaction() use them.
        database->setDefaultTransaction(transaction);
        database->Open();
        transaction->StartTransaction();
    }
    ibx::TIBTable* table(const QString& name)
    {
        auto* t = new ibx::TIBTable(&root);
        t->setDatabase(database);
        t->setTableName(name);
        return t;
    }
    ibx::TIBQuery* query(const QStringList& sql)
    {
        auto* q = new ibx::TIBQuery(&root);
        q->setDatabase(database);
        q->setSQL(sql);
        return q;
    }
    // Owns the components; one that a test deletes early takes itself off this list, so it is not
    // freed twice.
    QObject root;
    ibx::TIBDatabase* database = nullptr;
    ibx::TIBTransaction* transaction = nullptr;
};

inline int count(const testsupport::TestDatabase& db, const QString& where)
{
    return testsupport::scalar(db, QStringLiteral("SELECT COUNT(*) FROM RESPUESTAS WHERE ") + where).toInt();
}
