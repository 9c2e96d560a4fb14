#pragma once
// Station processes (velnure-station-driver) started and watched from a test or the benchmark.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace stationdriver {

// The station program next to the running program.
QString stationProgram();

class StationProcess {
public:
    // `configDir` holds velnure/station.ini; `args` go to the station program.
    StationProcess(const QString& configDir, const QStringList& args);
    ~StationProcess();  // kills a station still running

    // Reads what the station said so far; true once it said `line` (e.g. "paused").
    bool waitFor(const QString& line, int timeoutMs);
    void resume();                   // a line on its stdin
    bool waitFinished(int timeoutMs);  // exited on its own in time
    void kill();
    int exitCode() const { return m_process.exitCode(); }
    bool crashed() const { return m_process.exitStatus() == QProcess::CrashExit; }
    QStringList errors() const;      // the texts of its error boxes
    QStringList lines() const { return m_lines; }
    QString output() const { return m_lines.join(u'\n') + u'\n' + m_stderr; }

private:
    void read();
    QProcess m_process;
    QStringList m_lines;
    QString m_partial, m_stderr;
};

}  // namespace stationdriver
