// One station process for many-station and fault runs: the real station on the offscreen
// platform, seating the students given on the command line one after another, through its
// windows. Reports on stdout: "error\t<text>" for each error box, "paused" where asked to wait
// for a line on stdin, "finished" at the end.
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>

#include "StationDriver.h"
#include "rtl/SysUtils.h"
#include "vcl/Dialogs.h"

namespace {

// Flushes after each line, because stdout into a pipe is buffered and the parent would otherwise
// not see "paused" while this process waits.
void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void waitForGo()
{
    say(QStringLiteral("paused"));
    std::string line;
    // The text of the line is ignored, and a closed stdin ends the wait as well.
    std::getline(std::cin, line);
}

}  // namespace

// Seats the listed students one after another in a single Station, then exits and shuts it down.
// The exit code is 3 when start-up throws and 0 after a run, even one that reported errors, so a
// caller must read the error lines too.
int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform when constructed. A value already
    // set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    stationdriver::quietOffscreenPlatform();
    QCommandLineParser p;
    const QCommandLineOption students(QStringLiteral("students"), QStringLiteral("File numbers, comma separated."), QStringLiteral("list"));
    const QCommandLineOption options(QStringLiteral("options"), QStringLiteral("Option keys per question (A...)."), QStringLiteral("n"), QStringLiteral("4"));
    const QCommandLineOption review(QStringLiteral("review-every"), QStringLiteral("Every k-th student answers Yes and answers the whole sheet again."), QStringLiteral("k"), QStringLiteral("0"));
    const QCommandLineOption pauseStart(QStringLiteral("pause-before-start"), QStringLiteral("Wait before starting this student."), QStringLiteral("n"), QStringLiteral("-1"));
    const QCommandLineOption pauseAfter(QStringLiteral("pause-after"), QStringLiteral("Wait after this many answers of the last student."), QStringLiteral("n"), QStringLiteral("-1"));
    const QCommandLineOption latencies(QStringLiteral("latencies"), QStringLiteral("Write microseconds per accepted answer."), QStringLiteral("file"));
    const QCommandLineOption maxErrors(QStringLiteral("max-errors"), QStringLiteral("Stop after this many error boxes."), QStringLiteral("n"), QStringLiteral("3"));
    p.addOptions({students, options, review, pauseStart, pauseAfter, latencies, maxErrors});
    p.process(app);

    // Divisor in the choice of letter below, so it must be at least 1, and at least 2 for a review
    // to change the answers.
    const int nOptions = p.value(options).toInt();
    const int reviewEvery = p.value(review).toInt();
    const int errorLimit = p.value(maxErrors).toInt();
    QStringList list = p.value(students).split(u',', Qt::SkipEmptyParts);
    QFile latencyFile(p.value(latencies));
    QTextStream latencyOut;
    // Without the option, or when the file does not open, the stream has no device and the
    // latencies are skipped.
    if (p.isSet(latencies) && latencyFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) latencyOut.setDevice(&latencyFile);

    stationdriver::Station st;
    int reported = 0;
    // Prints the boxes added since the last call and tells whether the total for the whole run has
    // reached the limit. Line breaks become spaces, as the reader takes one line per message. A
    // limit of 0 stops at the first check.
    auto report = [&] {
        for (; reported < st.errors.size(); ++reported) say(QStringLiteral("error\t") + QString(st.errors.at(reported)).replace(u'\n', u' '));
        return st.errors.size() >= errorLimit;
    };
    try {
        st.start();
    } catch (const rtl::Exception& e) {
        say(QStringLiteral("error\t") + e.Message());
        return 3;
    }
    bool stop = false;
    for (int i = 0; i < list.size() && !stop; ++i) {
        const int nficha = list.at(i).toInt();
        // With k = 2 the students at index 1, 3, 5 review; 0 turns reviews off and is tested first
        // to avoid dividing by it.
        const bool reviews = reviewEvery > 0 && i % reviewEvery == reviewEvery - 1;
        const bool lastStudent = i + 1 == list.size();
        int pass = 0;
        // Reads pass when the question comes up: a reviewer says Yes in pass 0 and No in pass 1,
        // so the sheet is repeated once.
        st.endAnswer = [&] { return reviews && pass == 0 ? int(vcl::IDYES) : int(vcl::IDNO); };
        if (nficha == p.value(pauseStart).toInt()) waitForGo();
        st.typeNumber(list.at(i));
        if (!st.studentShown()) {
            // Printed directly, so it does not count towards max-errors, and the run goes on with
            // the next student.
            say(QStringLiteral("error\tno student %1").arg(nficha));
            continue;
        }
        st.clickStart();
        // When the limit is reached, `continue` leads to the loop condition, which ends the run;
        // an exam window that did not appear just skips this student.
        if ((stop = report()) || !st.examShown()) continue;
        int answered = 0;
        bool paused = false;
        // The bound ends the loop even if the sheet never reaches its end.
        for (int keys = 0; keys < 2000 && !stop; ++keys) {
            const int ends = st.endQuestions;
            const int question = st.currentQuestion();
            // Student 3 on question 5 with 4 options types A in pass 0 (8 % 4 = 0) and B in pass
            // 1.
            const QChar letter(u'A' + (nficha + question + pass) % nOptions);
            const auto boxes = st.errors.size();
            QElapsedTimer t;
            t.start();
            st.answer(letter);
            const qint64 us = t.nsecsElapsed() / 1000;
            if ((stop = report())) break;
            // The key was taken if the row moved on or the end question came. The second test is
            // needed on the last row, where the question number stays the same.
            if (st.currentQuestion() != question || st.endQuestions != ends) {
                ++answered;
                if (latencyOut.device()) latencyOut << us << '\n';
            } else if (st.errors.size() == boxes) {
                // Every key typed differs from the stored answer and is an option: it must be taken.
                say(QStringLiteral("error\tstudent %1: '%2' not taken; %3").arg(nficha).arg(letter).arg(st.sheetState()));
                stop = true;
                break;
            }
            // The default of -1 never matches. The flag prevents a second pause when a refused key
            // leaves the count unchanged.
            if (lastStudent && !paused && answered == p.value(pauseAfter).toInt()) {
                paused = true;
                waitForGo();
            }
            if (st.endQuestions != ends) {
                // The end of the sheet is asked about on its last row, which stays current.
                if (!st.atLastRow()) {
                    say(QStringLiteral("error\tstudent %1: the end of the sheet left another row current; %2").arg(nficha).arg(st.sheetState()));
                    stop = true;
                    break;
                }
                if (!reviews || pass == 1) break;
                // Changed after the question was answered, since endAnswer needed pass 0 to say
                // Yes.
                pass = 1;  // Yes: review from the first row, changing every answer
                st.reviewFromFirst();
                if ((stop = report())) break;
            }
        }
    }
    try {
        if (st.running()) st.clickExit();
        st.shutDown();
    } catch (const rtl::Exception& e) {
        say(QStringLiteral("error\t") + e.Message());
    }
    // Picks up boxes raised while exiting and shutting down.
    report();
    // Done before "finished", so whoever waits for that line finds the latencies written.
    latencyOut.flush();
    say(QStringLiteral("finished"));
    return 0;
}
