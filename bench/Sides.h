#pragma once
// The two sides measured on the same database: the station's own code and the least the raw
// client must do for the same result. Each step is split into what is timed and what readies it.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace bench {

struct Connection {
    QString database;  // "localhost:/path" or a bare path (embedded)
    QString user;
    QString password;
};

class Side {
public:
    virtual ~Side() = default;

    virtual void beforeStartUp() {}
    virtual void startUp() = 0;  // connect, start the transaction, open the four data sets
    virtual void afterStartUp() {}
    virtual void shutDown() = 0;

    virtual void beforeLookUp(const QString& digits) { (void)digits; }
    virtual void lookUp(const QString& digits) = 0;  // the keystroke that completes `digits`
    virtual bool found() const = 0;

    virtual void beforeSearch(const QString& prefix) { (void)prefix; }
    virtual void search(const QString& prefix) = 0;  // the keystroke that completes `prefix`
    virtual void afterSearches() {}

    // A student not seen before, looked up already: start the exam (new sheet, first question).
    virtual void prepareSheet(int nficha) = 0;
    // An accepted answer; on the sheet's last row it ends the sheet (commit and the question).
    virtual void answer(QChar letter) = 0;
    virtual int currentQuestion() const = 0;

    virtual QString errors() const { return {}; }
};

std::unique_ptr<Side> makeLimitSide(const Connection& connection, int visibleSearchRows);
// nullptr when the station is not part of this build.
std::unique_ptr<Side> makeStationSide(const Connection& connection, const QString& configDir);

// `stations` station processes on one database, each seating `perStation` new students (from
// file number `firstStudent`, every second one reviewing). Microseconds of every accepted answer
// are appended to `latencies`; returns the error boxes shown (empty when all went well).
QStringList runStations(const Connection& connection, const QString& configDir, int stations, int perStation,
                        int firstStudent, std::vector<double>& latencies);

}  // namespace bench
