#pragma once
// Fresh Firebird databases for tests: an embedded file per test process, or one on the loopback
// server when VELNURE_TEST_SERVER_* are set. Each is made from db/schema.sql plus a fixture.
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace testsupport {

struct TestDatabase {
    QString connectionString;  // what TIBDatabase::DatabaseName takes
    QString user;
    QString password;
    QString path;              // the file
    bool onServer = false;
    // "user_name=..." / "password=..." lines for TIBDatabase::Params.
    QStringList params() const;
};

// The checkout (VELNURE_SOURCE_DIR, else the source tree this was built from).
QString sourceDir();
// Splits a script into statements: drops comments, splits on ';', skips COMMIT.
QStringList splitSql(const QString& script);

// A new embedded database `<name>-<pid>.fdb` under $VELNURE_TEST_DIR (else a temp dir), with
// the schema and then `fixtureSql` run and committed. Sets FIREBIRD_LOCK when unset.
TestDatabase createEmbeddedDatabase(const QString& name, const QString& fixtureSql = {},
                                    bool withSchema = true);
// The same on the loopback server; nullopt when the server settings are not in the environment.
std::optional<TestDatabase> createServerDatabase(const QString& name, const QString& fixtureSql = {});

// From a second connection of its own, committed at once: to prepare or check what is committed.
void execute(const TestDatabase& db, const QString& sql, const QVariantList& params = {});
QList<QVariantList> query(const TestDatabase& db, const QString& sql, const QVariantList& params = {});
// The first column of the first row, or an invalid QVariant when no row came.
QVariant scalar(const TestDatabase& db, const QString& sql, const QVariantList& params = {});

// A minimal Windows bitmap (BM header, 24-bit, w x h pixels of one colour).
QByteArray makeBitmap(int width, int height, quint32 rgb = 0x3366cc);

}  // namespace testsupport
