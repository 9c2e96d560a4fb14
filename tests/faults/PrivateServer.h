#pragma once
// A Firebird server of the test's own on a loopback port, so that it can be killed without
// touching the machine's server: the same binaries and a copy of the security database, with
// its own configuration, lock directory and database folder.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include "support/TestDatabase.h"

namespace faults {

class PrivateServer {
public:
    PrivateServer();
    ~PrivateServer();
    // Empty when it can run; otherwise why not (a skip reason).
    QString unavailable() const { return m_unavailable; }

    bool start();  // true once it accepts connections
    void kill();   // SIGKILL, as a crash or a pulled plug
    bool running() const { return m_process.state() != QProcess::NotRunning; }

    // A new database on this server from the schema and `fixtureSql`.
    testsupport::TestDatabase createDatabase(const QString& name, const QString& fixtureSql);

private:
    QTemporaryDir m_root;
    QProcess m_process;
    int m_port = 0;
    QString m_unavailable;
};

}  // namespace faults
