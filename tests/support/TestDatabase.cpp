/*
 * Creates throwaway Firebird databases and runs SQL against them. Both create functions fill a
 * TestDatabase with a path and login and pass it to build, which creates the database, feeds the
 * schema and the fixture through splitSql and runScript, and disconnects. The caller is left with
 * plain connection settings and no open handle; execute and query attach anew from them on each
 * call, and scalar is built on query. makeBitmap stands apart and makes image bytes in memory.
 */
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtEndian>
#include <atomic>
#include <unistd.h>

#include "fbclient/Client.h"

namespace testsupport {

namespace {

QString testDir()
{
    QString dir = qEnvironmentVariable("VELNURE_TEST_DIR");
    if (dir.isEmpty()) dir = QDir::tempPath() + QStringLiteral("/velnure-tests");
    QDir().mkpath(dir);
    return dir;
}

// Has to run before the process first attaches, because the client library takes its lock
// directory from the environment. A value already set is kept.
void ensureLockDir()
{
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) return;
    const QString lock = testDir() + QStringLiteral("/lock");
    QDir().mkpath(lock);
    qputenv("FIREBIRD_LOCK", lock.toLocal8Bit());
}

// The process id separates test processes running side by side, the counter separates calls within
// one: two calls with "a" in process 812 give a-812-0.fdb and a-812-1.fdb.
QString uniqueName(const QString& name)
{
    static std::atomic<int> counter{0};
    return QStringLiteral("%1-%2-%3.fdb").arg(name).arg(getpid()).arg(counter++);
}

void runScript(fb::Attachment& att, const QString& script)
{
    for (const QString& stmt : splitSql(script)) {
        // DDL is committed statement by statement so later statements see earlier tables.
        fb::Transaction tra;
        tra.start(att);
        att.executeImmediate(tra, stmt);
        tra.commit();
    }
}

// An unreadable schema throws; an empty script in its place would build a database without tables
// and fail much later.
QString readSchema()
{
    QFile f(sourceDir() + QStringLiteral("/db/schema.sql"));
    if (!f.open(QIODevice::ReadOnly)) throw rtl::Exception(QStringLiteral("cannot read ") + f.fileName());
    return QString::fromUtf8(f.readAll());
}

// The schema goes first so that the fixture can fill its tables.
TestDatabase build(TestDatabase db, const QString& fixtureSql, bool withSchema)
{
    fb::Attachment att;
    att.create(db.connectionString, db.user, db.password);
    if (withSchema) runScript(att, readSchema());
    runScript(att, fixtureSql);
    att.disconnect();
    return db;
}

}  // namespace

QStringList TestDatabase::params() const
{
    return {QStringLiteral("user_name=") + user, QStringLiteral("password=") + password};
}

QString sourceDir()
{
    const QString env = qEnvironmentVariable("VELNURE_SOURCE_DIR");
    if (!env.isEmpty()) return env;
    return QStringLiteral(VELNURE_SOURCE_DIR_FALLBACK);
}

QStringList splitSql(const QString& script)
{
    QString text = script;
    // The lazy match ends at the nearest closing mark, so two comments do not swallow the SQL
    // between them; the option lets one comment span lines.
    text.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"),
                                   QRegularExpression::DotMatchesEverythingOption));
    QStringList out;
    QString cur;
    bool inString = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A doubled quote flips the flag twice, so 'it''s' needs no case of its own.
        if (c == u'\'') inString = !inString;
        if (!inString && c == u'-' && i + 1 < text.size() && text.at(i + 1) == u'-') {
            while (i < text.size() && text.at(i) != u'\n') ++i;
            // The skip stops on the newline and the loop's ++i then steps over it, so it is put
            // back by hand; without it "a--x", newline, "b" would join into "ab".
            cur += u'\n';
            continue;
        }
        if (!inString && c == u';') {
            const QString s = cur.trimmed();
            if (!s.isEmpty() && s.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) != 0) out.append(s);
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last statement may come without a closing semicolon.
    const QString s = cur.trimmed();
    if (!s.isEmpty() && s.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) != 0) out.append(s);
    return out;
}

TestDatabase createEmbeddedDatabase(const QString& name, const QString& fixtureSql, bool withSchema)
{
    ensureLockDir();
    TestDatabase db;
    db.path = testDir() + u'/' + uniqueName(name);
    // Process ids are reused, so an earlier run may have left a file of this name.
    QFile::remove(db.path);
    db.connectionString = db.path;
    db.user = QStringLiteral("SYSDBA");
    return build(db, fixtureSql, withSchema);
}

std::optional<TestDatabase> createServerDatabase(const QString& name, const QString& fixtureSql)
{
    const QString user = qEnvironmentVariable("VELNURE_TEST_SERVER_USER");
    const QString password = qEnvironmentVariable("VELNURE_TEST_SERVER_PASSWORD");
    const QString dir = qEnvironmentVariable("VELNURE_TEST_SERVER_DIR");
    // One missing setting is enough to give nullopt, so a caller can skip its test.
    if (user.isEmpty() || password.isEmpty() || dir.isEmpty()) return std::nullopt;
    ensureLockDir();
    TestDatabase db;
    db.path = dir + u'/' + uniqueName(name);
    QFile::remove(db.path);
    // The server process opens this path, so the directory must be one it can write to.
    db.connectionString = QStringLiteral("localhost:") + db.path;
    db.user = user;
    db.password = password;
    db.onServer = true;
    return build(db, fixtureSql, true);
}

void execute(const TestDatabase& db, const QString& sql, const QVariantList& params)
{
    fb::Attachment att;
    att.connect(db.connectionString, db.user, db.password);
    fb::Transaction tra;
    tra.start(att);
    fb::Statement st;
    st.prepare(att, tra, sql);
    st.execute(tra, params);
    st.free();
    tra.commit();
}

QList<QVariantList> query(const TestDatabase& db, const QString& sql, const QVariantList& params)
{
    fb::Attachment att;
    att.connect(db.connectionString, db.user, db.password);
    fb::Transaction tra;
    // With rec_version a row that another transaction is changing is read in its last committed
    // version, so a check does not fail on work the test still holds open.
    tra.start(att, {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    fb::Statement st;
    st.prepare(att, tra, sql);
    st.open(tra, params);
    QList<QVariantList> rows;
    QVariantList row;
    while (st.fetch(row)) {
        // A blob column arrives as an id, so its content is fetched while the transaction is still
        // open.
        for (QVariant& v : row)
            if (v.metaType() == QMetaType::fromType<fb::BlobQuad>()) v = att.readBlob(tra, v.value<fb::BlobQuad>());
        rows.append(row);
    }
    st.free();
    tra.commit();
    return rows;
}

QVariant scalar(const TestDatabase& db, const QString& sql, const QVariantList& params)
{
    const auto rows = query(db, sql, params);
    if (rows.isEmpty() || rows.first().isEmpty()) return {};
    return rows.first().first();
}

QByteArray makeBitmap(int width, int height, quint32 rgb)
{
    // Bitmap rows are padded to a multiple of four bytes: width 5 needs 15, and (15 + 3) & ~3
    // gives 16. The padding stays zero from the fill.
    const int rowBytes = (width * 3 + 3) & ~3;
    const int pixelBytes = rowBytes * height;
    QByteArray bmp(54 + pixelBytes, '\0');
    auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, bmp.data() + at); };
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, bmp.data() + at); };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, quint32(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    put16(26, 1);
    put16(28, 24);
    put32(34, quint32(pixelBytes));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            char* p = bmp.data() + 54 + y * rowBytes + x * 3;
            // Pixels are stored blue, green, red: 0x3366cc becomes cc 66 33.
            p[0] = char(rgb & 0xff);
            p[1] = char((rgb >> 8) & 0xff);
            p[2] = char((rgb >> 16) & 0xff);
        }
    return bmp;
}

}  // namespace testsupport
