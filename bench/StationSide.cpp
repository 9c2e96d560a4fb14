// The station's own code: its three objects as at start-up, driven through its windows.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "StationProcesses.h"

#include "Sides.h"
#include "StationDriver.h"
#include "rtl/SysUtils.h"

namespace bench {

namespace {

// Adapts the station's windows to the Side interface, so that the benchmark can time them step by
// step. Each look-up or search is split: the untimed call types all but the last character, and
// the timed call types that last key. Start-up is cut the same way, with identification before,
// the data module as the timed part and the exam after. The many-station run takes another path:
// it starts separate processes and gathers their errors and latencies.
class StationSide : public Side {
public:
    StationSide(const Connection& c, const QString& configDir)
    {
        stationdriver::quietOffscreenPlatform();
        stationdriver::writeSettings(configDir, c.database, c.user, c.password);
        m_station.endAnswer = [] { return 7; };  // No: the next student
    }
    // Also covers a measurement ended by an exception; after a normal one this is a second
    // shutDown on the same station.
    ~StationSide() override { shutDown(); }

    void beforeStartUp() override { m_station.createIdentification(); }
    void startUp() override { m_station.createDataModule(); }
    void afterStartUp() override { m_station.createExam(); }
    void shutDown() override { m_station.shutDown(); }

    void beforeLookUp(const QString& digits) override { m_station.typeNumber(digits.left(digits.size() - 1)); }
    // Needs at least one digit. For "1234", beforeLookUp has typed "123" and this sends "4".
    void lookUp(const QString& digits) override { m_station.typeKey(digits.back()); }
    bool found() const override { return m_station.studentShown(); }

    void beforeSearch(const QString& prefix) override
    {
        m_station.openSearch();
        m_station.setSurname(prefix.left(prefix.size() - 1));
    }
    void search(const QString& prefix) override { m_station.typeSurnameKey(prefix.back()); }
    void afterSearches() override { m_station.closeSearch(); }

    void prepareSheet(int) override
    {
        // The number is ignored: the student is whoever the preceding look-up left on show.
        if (!m_station.studentShown()) throw rtl::Exception(QStringLiteral("no student shown to start"));
        m_station.clickStart();
    }
    void answer(QChar letter) override { m_station.answer(letter); }
    int currentQuestion() const override { return m_station.currentQuestion(); }
    QString errors() const override { return m_station.errors.join(QStringLiteral(" | ")); }

private:
    stationdriver::Station m_station;
};

}  // namespace

std::unique_ptr<Side> makeStationSide(const Connection& connection, const QString& configDir)
{
    return std::make_unique<StationSide>(connection, configDir);
}

QStringList runStations(const Connection& c, const QString& configDir, int stations, int perStation,
                        int firstStudent, std::vector<double>& latencies)
{
    stationdriver::writeSettings(configDir, c.database, c.user, c.password);
    // Holds one latency file per station and is deleted on return, so the files are read before
    // then.
    QTemporaryDir out;
    std::vector<std::unique_ptr<stationdriver::StationProcess>> procs;
    for (int s = 0; s < stations; ++s) {
        QStringList list;
        // Deals numbers out in turn, so no two stations share one: from 101 with 3 stations and 2
        // students each, station 0 gets 101,104 and station 1 gets 102,105.
        for (int k = 0; k < perStation; ++k) list << QString::number(firstStudent + s + k * stations);
        procs.push_back(std::make_unique<stationdriver::StationProcess>(
            configDir, QStringList{QStringLiteral("--students"), list.join(u','), QStringLiteral("--review-every"),
                                   QStringLiteral("2"), QStringLiteral("--latencies"),
                                   out.filePath(QString::number(s))}));
    }
    QStringList errors;
    for (size_t s = 0; s < procs.size(); ++s) {
        auto& p = *procs[s];
        // The half hour counts from this wait, not from the process's start. A failure is noted
        // and the loop goes on to the other stations.
        if (!p.waitFinished(30 * 60 * 1000) || p.crashed() || p.exitCode() != 0)
            errors << QStringLiteral("station %1 did not finish: %2").arg(s).arg(p.output());
        errors << p.errors();
        QFile f(out.filePath(QString::number(s)));
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (!line.isEmpty()) latencies.push_back(line.toDouble());
    }
    return errors;
}

}  // namespace bench
