// velnure-bench: the station's own code against the least the raw client must do, on a
// generated school-sized database, on the loopback server and embedded. Prints medians.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include "Generator.h"
#include "Sides.h"
#include "support/TestDatabase.h"
#include "fbclient/Client.h"

namespace bench {
namespace {

// Measures the station and the raw client on the same generated databases and prints the medians
// side by side. The command line fills the options; run() then makes a database per mode, builds
// both sides on it, and lets Run drive them through start-ups, look-ups, searches and whole
// sheets. Samples collect under operation names, which the final report looks up again. Before a
// database is deleted, its new sheets are checked in SQL. With a station count above zero, a
// separate path runs many station processes instead. Failures travel as rtl::Exception up to main,
// which turns them into exit code 1.
struct Options {
    Sizes sizes;
    int startups = 9;
    int lookups = 41;
    int searches = 21;
    int sheets = 7;  // new sheets taken by each side, every answer of each timed
    QStringList modes{QStringLiteral("server"), QStringLiteral("embedded")};
    bool emptyRun = true;
    int stations = 0;    // > 0: the many-station run instead
    int perStation = 2;
    bool mark = false;  // a line on stderr around each timed step (to pair with a system-call trace)
};

// The order of the report. The names must match those passed to Run::both: an unknown one would
// look up an empty Samples and print a median of 0.
const char* const kOperations[] = {"startup", "lookup", "search", "prepare", "answer", "commit"};

// Microseconds, one entry per repetition. The first list stays empty when there is no station
// side.
struct Samples {
    std::vector<double> ours, limit;
};
using Results = std::map<QString, Samples>;

// Takes a copy because it sorts. An even count averages the middle two: 10, 20, 30, 40 gives 25.
double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Nanoseconds divided by 1000, so that steps shorter than a microsecond keep their fraction.
double timed(const std::function<void()>& step)
{
    QElapsedTimer t;
    t.start();
    step();
    return double(t.nsecsElapsed()) / 1000.0;
}

// Run between steps, so that events one step left pending are not charged to the next timed one.
void settle() { QCoreApplication::processEvents(); }

void log(const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); }

// Peak resident memory since the last reset, in MB.
void resetPeakRss()
{
    // Where this file cannot be opened nothing is reset, and the peak then counts from an earlier
    // point.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}
double peakRssMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    // The label is 6 characters and the value is in kB: "VmHWM: 20480 kB" gives 20480 / 1024 = 20
    // MB.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Drives both sides through the same steps and keeps their times. It owns neither the sides nor
// the options, which must outlive it. The station side may be null; the raw client then runs alone
// and the comparisons are skipped.
class Run {
public:
    Run(Side* ours, Side& limit, const Options& o) : m_ours(ours), m_limit(limit), m_o(o) {}

    Results measure()
    {
        // Start-ups leave both sides shut down, so startBoth must follow before anything is looked
        // up. Sheets come last because they add answers: the earlier steps meet the database as
        // generated.
        startUps();
        startBoth();
        lookUps();
        searches();
        sheets();
        if (m_ours) m_ours->shutDown();
        m_limit.shutDown();
        return m_results;
    }

private:
    // One step on each side, the station first; results must agree.
    void both(const QString& op, const std::function<void(Side&)>& before, const std::function<void(Side&)>& step,
              const std::function<void(Side&)>& after = {})
    {
        for (Side* side : {m_ours, &m_limit}) {
            if (!side) continue;
            if (before) before(*side);
            settle();
            if (m_o.mark) log(QStringLiteral("@@ %1 %2 begin").arg(op, side == m_ours ? QStringLiteral("ours") : QStringLiteral("limit")));
            // Nothing but the step itself is inside the clock; preparation, marks, clean-up and
            // error checks stay outside.
            const double us = timed([&] { step(*side); });
            if (m_o.mark) log(QStringLiteral("@@ end"));
            if (after) after(*side);
            settle();
            // Read after settle, so an error raised by a pending event counts too. It stops the
            // whole run before the sample is stored.
            const QString errors = side->errors();
            if (!errors.isEmpty()) throw rtl::Exception(op + QStringLiteral(": the station showed: ") + errors);
            (side == m_ours ? m_results[op].ours : m_results[op].limit).push_back(us);
        }
    }
    void agree(const QString& what, int ours, int limit) const
    {
        if (m_ours && ours != limit)
            throw rtl::Exception(QStringLiteral("%1: station %2, limit %3").arg(what).arg(ours).arg(limit));
    }

    void startUps()
    {
        // Shutting down in the untimed part makes every repetition begin from a stopped side.
        for (int i = 0; i < m_o.startups; ++i)
            both(QStringLiteral("startup"), [](Side& s) { s.beforeStartUp(); }, [](Side& s) { s.startUp(); },
                 [](Side& s) { s.afterStartUp(); s.shutDown(); });
    }
    void startBoth()
    {
        for (Side* side : {m_ours, &m_limit}) {
            if (!side) continue;
            side->beforeStartUp();
            side->startUp();
            side->afterStartUp();
        }
    }

    static QString digitsOf(int n) { return QString::number(n); }

    void lookUps()
    {
        const int top = std::min(m_o.sizes.students + 3, 99999);  // a few numbers belong to nobody
        for (int i = 0; i < m_o.lookups; ++i) {
            // A fixed scattered sequence, the same on every run. With 300 students top is 303: i =
            // 0 gives 14, and i = 1 gives 7932 % 303 + 1 = 55. The 64-bit product cannot overflow
            // for any int i.
            const QString d = digitsOf(1 + int((qint64(i) * 7919 + 13) % top));
            both(QStringLiteral("lookup"), [&](Side& s) { s.beforeLookUp(d); }, [&](Side& s) { s.lookUp(d); });
            agree(QStringLiteral("student found for ") + d, m_ours ? m_ours->found() : 0, m_limit.found());
        }
    }

    void searches()
    {
        static const char* const prefixes[] = {"GARC", "HERN", "MART", "GONZ", "RODR", "MORA", "FLOR", "REYE", "CRUZ"};
        for (int i = 0; i < m_o.searches; ++i) {
            // Wraps around the nine prefixes: 21 searches use each twice and the first three once
            // more.
            const QString p = QString::fromLatin1(prefixes[i % std::size(prefixes)]);
            both(QStringLiteral("search"), [&](Side& s) { s.beforeSearch(p); }, [&](Side& s) { s.search(p); });
        }
        for (Side* side : {m_ours, &m_limit})
            if (side) side->afterSearches();
    }

    // Whole exams: each side starts new students and answers every question; the last answer
    // ends the sheet (commit, the question, No).
    void sheets()
    {
        // New sheets take the numbers just after the generated ones.
        const int base = m_o.sizes.sheets + 1;
        for (int i = 0; i < m_o.sheets; ++i) {
            // The sides get alternate numbers, so neither meets a sheet the other has taken. With
            // 20 sheets present, round 0 uses 21 and 22, round 1 uses 23 and 24. A null station
            // merely adds an unused entry.
            std::map<Side*, int> number{{m_ours, base + 2 * i}, {&m_limit, base + 2 * i + 1}};
            both(QStringLiteral("prepare"),
                 [&](Side& s) {
                     // The look-up is preparation here; only starting the sheet is timed. The
                     // station needs it, since it starts whichever student is shown.
                     const QString d = digitsOf(number[&s]);
                     s.beforeLookUp(d);
                     s.lookUp(d);
                 },
                 [&](Side& s) { s.prepareSheet(number[&s]); });
            agree(QStringLiteral("first question"), m_ours ? m_ours->currentQuestion() : 0, m_limit.currentQuestion());
            for (int q = 0; q < m_o.sizes.questions; ++q) {
                // The last answer also ends the sheet, so it is sampled as "commit" and kept out
                // of the "answer" median.
                const bool last = q + 1 == m_o.sizes.questions;
                std::map<Side*, int> question;
                // The question is read before the clock starts, as the letter depends on it.
                both(last ? QStringLiteral("commit") : QStringLiteral("answer"), [&](Side& s) { question[&s] = s.currentQuestion(); },
                     [&](Side& s) { s.answer(QChar(u'A' + (question[&s] + i) % m_o.sizes.options)); });
                // After the last answer there is no next question to compare.
                if (!last)
                    agree(QStringLiteral("question after an answer"), m_ours ? m_ours->currentQuestion() : 0,
                          m_limit.currentQuestion());
            }
        }
    }

    Side* m_ours;
    Side& m_limit;
    const Options& m_o;
    Results m_results;
};

struct Database {
    testsupport::TestDatabase db;
    Connection connection() const { return {db.connectionString, db.user, db.password}; }
};

// Creates and fills a database, with or without earlier answer sheets. The generator's own
// attachment is closed before returning, so the sides start with connections of their own.
Database makeDatabase(const QString& mode, const Sizes& sizes, bool withSheets)
{
    Database d;
    const QString name = QStringLiteral("bench-") + (withSheets ? QStringLiteral("full") : QStringLiteral("empty"));
    if (mode == QLatin1String("server")) {
        auto db = testsupport::createServerDatabase(name);
        // Server mode depends on environment settings; without them the run ends here rather than
        // falling back to embedded.
        if (!db) throw rtl::Exception(QStringLiteral("no server settings (VELNURE_TEST_SERVER_*)"));
        d.db = *db;
    } else {
        d.db = testsupport::createEmbeddedDatabase(name);
    }
    QElapsedTimer t;
    t.start();
    fb::Attachment att;
    att.connect(d.db.connectionString, d.db.user, d.db.password);
    generateExam(att, sizes, withSheets);
    att.disconnect();
    log(QStringLiteral("%1 %2: generated in %3 s").arg(mode, name).arg(t.elapsed() / 1000.0, 0, 'f', 1));
    return d;
}

// Both sides' new sheets are whole, answered and graded as the station grades: the limit side
// did the same work, or its figures mean nothing.
void verifySheets(const testsupport::TestDatabase& db, const Options& o, bool stationBuilt)
{
    // Covers both sides' numbers: 20 old sheets and 2 new ones per side give 21 to 24.
    const int first = o.sizes.sheets + 1, last = o.sizes.sheets + 2 * o.sheets;
    const QVariantList range{first, last};
    const int rows = testsupport::scalar(db, QStringLiteral("SELECT COUNT(*) FROM RESPUESTAS WHERE NFICHA BETWEEN ? AND ?"), range).toInt();
    // IS DISTINCT FROM treats NULL as a value, so an answer never graded counts as wrong instead
    // of dropping out of the comparison.
    const int wrong = testsupport::scalar(
        db, QStringLiteral("SELECT COUNT(*) FROM RESPUESTAS R JOIN Preguntas P ON P.NoPreg = R.NOPREG "
                           "WHERE R.NFICHA BETWEEN ? AND ? AND (R.RESPUESTA IS NULL OR "
                           "R.VALIDO IS DISTINCT FROM IIF(R.RESPUESTA = P.Respuesta, 'T', 'F'))"),
        range).toInt();
    // Without the station only half the numbers are used: 2 sheets of 6 questions make 12 rows,
    // against 24 with both sides.
    const int expected = (stationBuilt ? 2 : 1) * o.sheets * o.sizes.questions;
    if (rows != expected || wrong != 0)
        throw rtl::Exception(QStringLiteral("new sheets: %1 rows of %2 expected, %3 not answered or graded wrongly")
                                 .arg(rows).arg(expected).arg(wrong));
}

// A zero divisor, as from a median without samples, prints "none" instead of dividing.
QString ratioText(double a, double b) { return b > 0 ? QString::number(a / b, 'f', 2) : QStringLiteral("none"); }

// Nearest rank, with no averaging: for 10 samples p = 0.99 gives ceil(9.9) - 1 = 9, the largest.
// The lower bound keeps p = 0 at index 0.
double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = size_t(std::max(0.0, std::ceil(p * double(v.size())) - 1));
    return v[std::min(i, v.size() - 1)];
}

// Station processes on the loopback server; the accepted answers' p50 and p99.
int runStationsOnServer(const Options& o)
{
    QTemporaryDir config;
    // This path uses the server whatever modes were chosen.
    Database d = makeDatabase(QStringLiteral("server"), o.sizes, true);
    std::vector<double> lat;
    QElapsedTimer t;
    t.start();
    const QStringList errors = runStations(d.connection(), config.path(), o.stations, o.perStation, o.sizes.sheets + 1, lat);
    log(QStringLiteral("%1 stations, %2 students each: %3 s").arg(o.stations).arg(o.perStation).arg(t.elapsed() / 1000.0, 0, 'f', 1));
    // Counts the rows above the generated sheets. The figure is printed for the reader, not
    // compared with an expected count.
    const auto rows = testsupport::query(d.db, QStringLiteral("SELECT COUNT(*) FROM RESPUESTAS WHERE NFICHA > ?"), {o.sizes.sheets});
    QFile::remove(d.db.path);
    for (const QString& e : errors) log(QStringLiteral("error: ") + e);
    std::printf("bench stations=%d answers=%zu p50_us=%.0f p99_us=%.0f new_rows=%s errors=%lld\n", o.stations, lat.size(),
                percentile(lat, 0.5), percentile(lat, 0.99), qPrintable(rows.value(0).value(0).toString()),
                qlonglong(errors.size()));
    // The figures are printed even when stations failed; the exit code tells the two cases apart.
    return errors.isEmpty() ? 0 : 1;
}

int run(const Options& o)
{
    if (o.stations > 0) return runStationsOnServer(o);
    QTemporaryDir config;
    std::map<QString, Results> full;  // by mode
    Results empty;
    double rss = 0;
    bool stationBuilt = true;
    for (const QString& mode : o.modes) {
        for (const bool withSheets : {true, false}) {
            // The run without sheets is made once, in the first mode. By default the order is
            // server full, server empty, embedded full.
            if (!withSheets && (!o.emptyRun || mode != o.modes.first())) continue;
            Database d = makeDatabase(mode, o.sizes, withSheets);
            auto ours = makeStationSide(d.connection(), config.path());
            stationBuilt = ours != nullptr;
            auto limit = makeLimitSide(d.connection(), 12);
            // Reset after the database is generated and the sides are built, so an earlier, higher
            // peak does not hide that of the measurement.
            resetPeakRss();
            Results r = Run(ours.get(), *limit, o).measure();
            // With several modes, memory is taken from the server runs; a single mode reports its
            // own.
            if (mode == QLatin1String("server") || o.modes.size() == 1) rss = std::max(rss, peakRssMb());
            // Both sides are destroyed first, so the check and the file's removal come after their
            // use of the database.
            ours.reset();
            limit.reset();
            verifySheets(d.db, o, stationBuilt);
            QFile::remove(d.db.path);
            (withSheets ? full[mode] : empty) = std::move(r);
        }
    }
    for (const QString& mode : o.modes)
        for (const char* op : kOperations) {
            const Samples& s = full[mode][QString::fromLatin1(op)];
            const double ours = median(s.ours), limit = median(s.limit);
            std::printf("bench %s %s ours_us=%s limit_us=%.0f ratio=%s\n", op, qPrintable(mode),
                        stationBuilt ? qPrintable(QString::number(ours, 'f', 0)) : "none", limit,
                        qPrintable(stationBuilt ? ratioText(ours, limit) : QStringLiteral("none")));
        }
    if (o.emptyRun)
        for (const char* op : {"startup", "lookup", "prepare"}) {
            const QString key = QString::fromLatin1(op);
            const bool station = stationBuilt;
            // Compares full with empty in the first mode, on the station's times, or the raw
            // client's when there is no station. A ratio near 1 means the step does not slow down
            // with the sheets already stored: 300 against 150 us would print 2.00.
            const double a = median(station ? full[o.modes.first()][key].ours : full[o.modes.first()][key].limit);
            const double b = median(station ? empty[key].ours : empty[key].limit);
            std::printf("bench flat %s ratio=%s\n", op, qPrintable(ratioText(a, b)));
        }
    std::printf("bench rss_mb=%.1f\n", rss);
    std::fflush(stdout);
    return 0;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv)
{
    // Qt reads this while constructing QApplication, so it must be set before. A platform chosen
    // by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("The station against the raw client, medians in microseconds."));
    p.addHelpOption();
    const QCommandLineOption tiny(QStringLiteral("tiny"), QStringLiteral("A run of seconds: small sizes, embedded only."));
    const QCommandLineOption students(QStringLiteral("students"), QStringLiteral("Students."), QStringLiteral("n"));
    const QCommandLineOption questions(QStringLiteral("questions"), QStringLiteral("Questions."), QStringLiteral("n"));
    const QCommandLineOption sheets(QStringLiteral("sheets"), QStringLiteral("Answer sheets already taken."), QStringLiteral("n"));
    const QCommandLineOption exams(QStringLiteral("exams"), QStringLiteral("New sheets each side takes."), QStringLiteral("n"));
    const QCommandLineOption reps(QStringLiteral("reps"), QStringLiteral("Start-ups; look-ups and searches are more."), QStringLiteral("n"));
    const QCommandLineOption mode(QStringLiteral("mode"), QStringLiteral("server, embedded or both."), QStringLiteral("m"));
    const QCommandLineOption noEmpty(QStringLiteral("no-empty"), QStringLiteral("Skip the run with RESPUESTAS empty."));
    const QCommandLineOption stations(QStringLiteral("stations"), QStringLiteral("Instead: this many station processes on the server."), QStringLiteral("n"));
    const QCommandLineOption perStation(QStringLiteral("per-station"), QStringLiteral("Students each station seats."), QStringLiteral("n"));
    const QCommandLineOption mark(QStringLiteral("mark"), QStringLiteral("Write \"@@\" lines on stderr around each timed step."));
    p.addOptions({tiny, students, questions, sheets, exams, reps, mode, noEmpty, stations, perStation, mark});
    p.process(app);

    bench::Options o;
    // Applied before the single options, so that each of those can still override the small run.
    if (p.isSet(tiny)) {
        o.sizes = {300, 6, 4, 20};
        o.startups = 3;
        o.lookups = 5;
        o.searches = 3;
        o.sheets = 2;
        o.modes = {QStringLiteral("embedded")};
    }
    // Leaves the default in place when the option is absent.
    auto number = [&](const QCommandLineOption& opt, int& into) {
        if (p.isSet(opt)) into = p.value(opt).toInt();
    };
    number(students, o.sizes.students);
    number(questions, o.sizes.questions);
    number(sheets, o.sizes.sheets);
    number(exams, o.sheets);
    number(stations, o.stations);
    number(perStation, o.perStation);
    if (p.isSet(reps)) {
        o.startups = p.value(reps).toInt();
        // Always odd, so the median is a measured value and not an average: 9 start-ups give 55
        // look-ups and 27 searches.
        o.lookups = o.startups * 6 + 1;
        o.searches = o.startups * 3;
    }
    // "both" changes nothing, so together with --tiny it still means embedded only.
    if (p.isSet(mode) && p.value(mode) != QLatin1String("both")) o.modes = {p.value(mode)};
    if (p.isSet(noEmpty)) o.emptyRun = false;
    o.mark = p.isSet(mark);
    // Each station process seats its own students, while the normal run gives every round two
    // numbers, one per side: 7 rounds need 14.
    const int newSheets = o.stations > 0 ? o.stations * o.perStation : 2 * o.sheets;
    // Checked before any database is made. The highest new number must fit the limit and belong to
    // a generated student; otherwise the exit code is 2, apart from the 1 of a failed run.
    if (o.sizes.sheets + newSheets > std::min(32767, o.sizes.students))
        return std::fprintf(stderr, "the new sheets need file numbers up to 32767 that belong to students\n"), 2;
    try {
        return bench::run(o);
    } catch (const rtl::Exception& e) {
        std::fprintf(stderr, "velnure-bench: %s\n", qPrintable(e.Message()));
        return 1;
    }
}
