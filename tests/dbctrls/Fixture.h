#pragma once
// The controls on a real embedded database: the exam tables with a small fixture, a connection
// and its transaction, a window to put the controls in, and the error boxes answered and kept.
#include <QApplication>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include "dbctrls/DBCtrls.h"
#include "ibx/IBX.h"
#include "support/TestDatabase.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace dbctrlstest {

// Question 1 has eight options, question 2 two, question 3 none. Student 1's sheet: question 1
// unanswered, 2 answered B, 3 answered Z (no option). Texts and images of the questions are
// written by the fixture itself (they need binary values).
inline const char* const kExamSql = R"SQL(
INSERT INTO Preguntas (NoPreg, Respuesta) VALUES (1, 'A');
INSERT INTO Preguntas (NoPreg, Respuesta) VALUES (2, 'B');
INSERT INTO Preguntas (NoPreg, Respuesta) VALUES (3, 'A');
INSERT INTO Preguntas (NoPreg, Respuesta) VALUES (4, 'A');
INSERT INTO Preguntas (NoPreg, Respuesta) VALUES (5, 'A');
INSERT INTO Preguntas (NoPreg, Respuesta) VALUES (6, 'A');
INSERT INTO Preguntas (NoPreg, Respuesta) VALUES (7, 'A');
INSERT INTO OPCIONES VALUES (1, 'A', 'Alfa');
INSERT INTO OPCIONES VALUES (1, 'B', 'Beta');
INSERT INTO OPCIONES VALUES (1, 'C', 'Gamma');
INSERT INTO OPCIONES VALUES (1, 'D', 'Delta');
INSERT INTO OPCIONES VALUES (1, 'E', 'Epsilon');
INSERT INTO OPCIONES VALUES (1, 'F', 'Eta');
INSERT INTO OPCIONES VALUES (1, 'G', 'Gamma grande');
INSERT INTO OPCIONES VALUES (1, 'H', 'Theta');
INSERT INTO OPCIONES VALUES (2, 'A', 'Rojo');
INSERT INTO OPCIONES VALUES (2, 'B', 'Verde');
INSERT INTO RESPUESTAS VALUES (1, 1, NULL, NULL);
INSERT INTO RESPUESTAS VALUES (1, 2, 'B', 'T');
INSERT INTO RESPUESTAS VALUES (1, 3, 'Z', 'F');
)SQL";

inline QByteArray fixtureFile(const char* name)
{
    QFile file(testsupport::sourceDir() + QStringLiteral("/tests/fixtures/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("missing fixture ") + name);
    return file.readAll();
}

class DbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vcl::Application->Initialize();
        database = testsupport::createEmbeddedDatabase(QStringLiteral("dbctrls"), QString::fromLatin1(kExamSql));
        connection = new ibx::TIBDatabase(&root);
        connection->setDatabaseName(database.connectionString);
        connection->setParams(database.params());
        transaction = new ibx::TIBTransaction(&root);
        transaction->setDefaultDatabase(connection);
        // The station's kind: it sees what other connections have committed.
        transaction->setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                QStringLiteral("write"), QStringLiteral("wait")});
        connection->setDefaultTransaction(transaction);
        connection->Open();
        transaction->StartTransaction();
        vcl::setMessageBoxAnswerer([this](const vcl::BoxInfo& box) {
            boxes << box.text;
            return int(vcl::IDOK);
        });
        window = new QWidget;
        window->resize(640, 400);
    }
    void TearDown() override
    {
        delete window;  // the controls go before the data sets they show
        vcl::setMessageBoxAnswerer(nullptr);
    }

    ibx::TIBTable* table(const QString& name, const QString& order = {})
    {
        auto* t = new ibx::TIBTable(&root);
        t->setDatabase(connection);
        t->setTableName(name);
        if (!order.isEmpty())
            t->setIndexFieldNames(order);
        return t;
    }
    ibx::TIBQuery* query(const QString& sql)
    {
        auto* q = new ibx::TIBQuery(&root);
        q->setDatabase(connection);
        q->setSQL({sql});
        return q;
    }
    db::TDataSource* sourceOf(db::TDataSet* ds)
    {
        auto* s = new db::TDataSource(&root);
        s->setDataSet(ds);
        return s;
    }
    // The answer table with its persistent fields and the lookup field OpciResp on `options`
    // (key RESPUESTA -> NOOPCION, showing TEXTO), ordered by question.
    ibx::TIBTable* answerSheet(db::TDataSet* options)
    {
        auto* sheet = table(QStringLiteral("RESPUESTAS"), QStringLiteral("NOPREG"));
        auto field = [&](db::TField* f, const char* name, int size = 0) {
            f->setFieldName(QLatin1String(name));
            f->setSize(size);
            f->setParentComponent(sheet);
        };
        field(new db::TSmallintField(sheet), "NFICHA");
        field(new db::TSmallintField(sheet), "NOPREG");
        field(new db::TStringField(sheet), "RESPUESTA", 1);
        field(new db::TStringField(sheet), "VALIDO", 1);
        auto* text = new db::TStringField(sheet);
        text->setFieldKind(db::fkLookup);
        text->setKeyFields(QStringLiteral("RESPUESTA"));
        text->setLookupDataSet(options);
        text->setLookupKeyFields(QStringLiteral("NOOPCION"));
        text->setLookupResultField(QStringLiteral("TEXTO"));
        field(text, "OpciResp", 128);
        return sheet;
    }
    // The options of one question.
    ibx::TIBTable* optionsOfQuestion(int question)
    {
        auto* options = table(QStringLiteral("OPCIONES"), QStringLiteral("NOPREG;NOOPCION"));
        options->setFilter(QStringLiteral("NOPREG = %1").arg(question));
        options->setFiltered(true);
        return options;
    }
    // Puts the window on screen, active, so that the focus moves as a student moves it.
    void showWindow()
    {
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    void setColumn(const char* column, int question, const QVariant& value)
    {
        testsupport::execute(database,
                             QStringLiteral("UPDATE Preguntas SET %1 = ? WHERE NoPreg = ?").arg(QLatin1String(column)),
                             {value, question});
    }

    testsupport::TestDatabase database;
    QObject root;
    ibx::TIBDatabase* connection = nullptr;
    ibx::TIBTransaction* transaction = nullptr;
    QWidget* window = nullptr;
    QStringList boxes;  // texts of the error boxes shown
};

}  // namespace dbctrlstest
