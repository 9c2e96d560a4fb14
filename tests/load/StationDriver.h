#pragma once
// The real station (the three objects made as its entry makes them) driven as a student drives
// it: key presses and clicks on its windows, boxes answered through the platform's seam. Used by
// the benchmark, the many-station run and the fault runs.
#include <QString>
#include <QStringList>
#include <functional>

namespace stationdriver {

// Writes $XDG_CONFIG_HOME/velnure/station.ini (mode 600) under `configDir` and points
// XDG_CONFIG_HOME there.
void writeSettings(const QString& configDir, const QString& connection, const QString& user,
                   const QString& password);

// Drops the offscreen platform's notes that windows cannot be raised (every show of a window).
void quietOffscreenPlatform();

class Station {
public:
    Station();
    ~Station();

    // Start-up in the entry's order; dataModule() is the step between the two windows.
    void createIdentification();
    void createDataModule();
    void createExam();
    void start() { createIdentification(); createDataModule(); createExam(); }
    // Frees the three objects as the end of the run does (the open transaction commits).
    void shutDown();
    bool running() const;

    // Empties the file-number field and types `digits`.
    void typeNumber(const QString& digits);
    void typeKey(QChar key);  // one more key into the file-number field
    bool studentShown() const;
    // "&Comenzar": hides the identification window, prepares the sheet, shows the exam window.
    void clickStart();
    bool examShown() const;

    // One key into the answer box.
    void answer(QChar letter);
    // The question number of the answer row (-1 when the data module is gone).
    int currentQuestion() const;
    bool atSheetEnd() const;
    bool atLastRow() const;
    // The navigator's "first" button.
    void reviewFromFirst();
    // Where the answer sheet and the question shown stand, for a report.
    QString sheetState() const;

    // The search panel: opens it when hidden; sets the paternal surname edit to `text`
    // (a search), then types `key` (another search).
    void openSearch();
    void setSurname(const QString& text);
    void typeSurnameKey(QChar key);
    void closeSearch();
    // "&Salir": closes the identification window (closing the data sets).
    void clickExit();

    // What the end-of-exam question is answered with (IDYES / IDNO); asked once per question.
    std::function<int()> endAnswer;
    // Texts of the error boxes shown so far.
    QStringList errors;
    int endQuestions = 0;
};

}  // namespace stationdriver
