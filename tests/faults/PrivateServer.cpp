/*
 * Builds a server root in a temporary directory, runs the installed Firebird binary on it as a
 * child process and creates databases there. The constructor lays out the files and picks a port,
 * or stores a reason and stops early; start() then returns false. createDatabase() connects
 * through that port, so it needs a successful start() first. The root, port and databases outlast
 * kill(), so a later start() serves the same files again.
 */
#include "PrivateServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include "fbclient/Client.h"

namespace faults {

namespace {
const QString kInstall = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
const QString kSecurity = QStringLiteral("/var/lib/firebird/3.0/system/security3.fdb");
const QString kServer = QStringLiteral("/usr/sbin/firebird");
}  // namespace

PrivateServer::PrivateServer()
{
    if (qEnvironmentVariableIsEmpty("VELNURE_TEST_SERVER_USER") || qEnvironmentVariableIsEmpty("VELNURE_TEST_SERVER_PASSWORD")) {
        m_unavailable = QStringLiteral("no server credentials (VELNURE_TEST_SERVER_*)");
        return;
    }
    if (!QFile::exists(kServer) || !QDir(kInstall).exists()) {
        m_unavailable = QStringLiteral("no Firebird server installed");
        return;
    }
    const QString root = m_root.path();
    // Links suffice for what the server only reads; firebird.conf and databases.conf are not in
    // the list because they are written below, and writing through a link would change the
    // installed files.
    for (const char* item : {"firebird.msg", "intl", "lib", "plugins", "UDF", "plugins.conf", "fbtrace.conf"})
        QFile::link(kInstall + u'/' + QLatin1String(item), root + u'/' + QLatin1String(item));
    // The same users and passwords as the machine's server.
    if (!QFile::copy(kSecurity, root + QStringLiteral("/security3.fdb"))) {
        m_unavailable = QStringLiteral("cannot read ") + kSecurity;
        return;
    }
    QDir(root).mkpath(QStringLiteral("lock"));
    QDir(root).mkpath(QStringLiteral("db"));
    {
        // Port 0 lets the system choose. The block ends the probe's life, which frees the port for
        // the server to bind.
        QTcpServer probe;  // a free loopback port
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
    }
    QFile conf(root + QStringLiteral("/firebird.conf"));
    conf.open(QIODevice::WriteOnly);
    conf.write(QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = localhost\nUdfAccess = None\n"
                              "SecurityDatabase = %2/security3.fdb\n")
                   .arg(m_port)
                   .arg(root)
                   .toUtf8());
    conf.close();
    QFile aliases(root + QStringLiteral("/databases.conf"));
    aliases.open(QIODevice::WriteOnly);
    aliases.write(QStringLiteral("security.db = %1/security3.fdb\n").arg(root).toUtf8());
    aliases.close();
}

// The body runs before the members are destroyed, so the server is stopped before m_root removes
// its files.
PrivateServer::~PrivateServer() { kill(); }

bool PrivateServer::start()
{
    if (!m_unavailable.isEmpty()) return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), m_root.path());
    env.insert(QStringLiteral("FIREBIRD_LOCK"), m_root.path() + QStringLiteral("/lock"));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(kServer, {});
    if (!m_process.waitForStarted(5000)) return false;
    // A started process may not be listening yet, so a connection is tried repeatedly, 200 ms each
    // with 50 ms between, for about 15 s.
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && running()) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (s.waitForConnected(200)) return true;
        QThread::msleep(50);
    }
    return false;
}

void PrivateServer::kill()
{
    if (!running()) return;
    m_process.kill();
    // QProcess will not start again while the old process is still running, so a restart depends
    // on this wait.
    m_process.waitForFinished(5000);
}

testsupport::TestDatabase PrivateServer::createDatabase(const QString& name, const QString& fixtureSql)
{
    testsupport::TestDatabase db;
    db.path = m_root.path() + QStringLiteral("/db/") + name + QStringLiteral(".fdb");
    db.connectionString = QStringLiteral("localhost/%1:%2").arg(m_port).arg(db.path);
    db.user = qEnvironmentVariable("VELNURE_TEST_SERVER_USER");
    db.password = qEnvironmentVariable("VELNURE_TEST_SERVER_PASSWORD");
    db.onServer = true;
    QFile schema(testsupport::sourceDir() + QStringLiteral("/db/schema.sql"));
    // Checked before the database is created, so an unreadable schema leaves no empty database
    // behind.
    if (!schema.open(QIODevice::ReadOnly)) throw rtl::Exception(QStringLiteral("cannot read ") + schema.fileName());
    fb::Attachment att;
    att.create(db.connectionString, db.user, db.password);
    for (const QString& stmt : testsupport::splitSql(QString::fromUtf8(schema.readAll()) + u'\n' + fixtureSql)) {
        fb::Transaction tra;  // statement by statement, so later ones see earlier tables
        tra.start(att);
        att.executeImmediate(tra, stmt);
        tra.commit();
    }
    att.disconnect();
    return db;
}

}  // namespace faults
