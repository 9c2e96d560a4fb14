/*
 * Runs the station program as a child process and follows it through its output. read() drains
 * both pipes and cuts stdout into whole lines; waitFor(), waitFinished() and kill() call it, so
 * lines, errors and output are as fresh as the last of those calls. A pause is handled by
 * waitFor("paused") followed by resume().
 */
#include "StationProcesses.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace stationdriver {

// Beside the running program (which need not have a Qt application object).
QString stationProgram()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path() +
           QStringLiteral("/velnure-station-driver");
}

StationProcess::StationProcess(const QString& configDir, const QStringList& args)
{
    // The child gets a copy of this environment with two values replaced, so stations can use
    // different settings folders without touching the parent's.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configDir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_process.setProcessEnvironment(env);
    m_process.start(stationProgram(), args);
}

StationProcess::~StationProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void StationProcess::read()
{
    m_partial += QString::fromUtf8(m_process.readAllStandardOutput());
    m_stderr += QString::fromUtf8(m_process.readAllStandardError());
    qsizetype nl;
    // An unfinished line stays in m_partial: "pau" and then "sed\nerr" give the line "paused" and
    // keep "err".
    while ((nl = m_partial.indexOf(u'\n')) >= 0) {
        m_lines << m_partial.left(nl);
        m_partial.remove(0, nl + 1);
    }
}

bool StationProcess::waitFor(const QString& line, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        read();
        // Looked at before the process state, so a line from a station that has already exited
        // still counts.
        if (m_lines.contains(line)) return true;
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()) return false;
        // Waits in slices of 1 to 200 ms, so the exit and the deadline are checked again between
        // them.
        m_process.waitForReadyRead(int(std::min<qint64>(200, std::max<qint64>(1, deadline.remainingTime()))));
    }
}

void StationProcess::resume()
{
    // Lines are kept after a match, so an old "paused" would satisfy the next wait at once.
    m_lines.removeAll(QStringLiteral("paused"));
    m_process.write("go\n");
    m_process.waitForBytesWritten(1000);
}

bool StationProcess::waitFinished(int timeoutMs)
{
    const bool done = m_process.waitForFinished(timeoutMs);
    read();
    return done;
}

void StationProcess::kill()
{
    m_process.kill();
    m_process.waitForFinished(5000);
    read();
}

QStringList StationProcess::errors() const
{
    QStringList out;
    for (const QString& l : m_lines)
        if (l.startsWith(QLatin1String("error\t"))) out << l.mid(6);
    return out;
}

}  // namespace stationdriver
