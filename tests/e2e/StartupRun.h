/*
 * Writes a settings file under a temporary configuration directory, points XDG_CONFIG_HOME at it
 * and runs the start sequence inside the test process. A box answerer and an application-wide
 * event filter gather what happens into the returned result. Settings have to be written before
 * the run, unless their absence is what is being tested, and the directory object must outlive the
 * run.
 */
#pragma once
// The whole program as the entry runs it, with the boxes answered and recorded: what a start-up
// shows and the exit code it gives. The main window is closed as soon as the loop runs.
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

#include "uDMPrincipal.h"
#include "uExamen.h"
#include "uFIdent.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

namespace e2e {

struct StationRun {
    int exitCode = -1;
    std::vector<vcl::BoxInfo> boxes;
    bool windowShown = false;
};

class WindowWatch : public QObject {
public:
    bool shown = false;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Child widgets receive Show events too, so the receiver must be a TForm to count.
        if (e->type() == QEvent::Show && qobject_cast<vcl::TForm*>(o))
            shown = true;
        return false;
    }
};

inline QString iniText(const QString& connection, const QString& user, const QString& password)
{
    return QStringLiteral("[Database]\nConnection=%1\nUser=%2\nPassword=%3\n").arg(connection, user, password);
}

inline void writeSettings(const QTemporaryDir& config, const QString& text,
                          QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner)
{
    QDir(config.path()).mkpath(QStringLiteral("velnure"));
    QFile ini(config.path() + QStringLiteral("/velnure/station.ini"));
    // A failed open ends this helper alone; the calling test goes on.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(text.toUtf8());
    ini.close();
    ini.setPermissions(permissions);
}

inline StationRun runStation(const QTemporaryDir& config)
{
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    StationRun run;
    vcl::setMessageBoxAnswerer([&run](const vcl::BoxInfo& box) {
        run.boxes.push_back(box);
        return int(vcl::IDOK);
    });
    WindowWatch watch;
    // QApplication keeps a reference to argc and needs argv as long as it lives, hence static
    // storage.
    static int argc = 1;
    static char name[] = "pVelnure";
    static char* argv[] = {name, nullptr};
    run.exitCode = vcl::RunProgram(argc, argv, [&watch] {
        qApp->installEventFilter(&watch);
        Application->Initialize();
        Application->CreateForm(fInicio);
        Application->CreateForm(DMPrincipal);
        Application->CreateForm(fExamen);
        // Queued, so that the close waits for the loop started by Run. If creating a component
        // throws, neither line is reached.
        QMetaObject::invokeMethod(fInicio, [] { fInicio->Close(); }, Qt::QueuedConnection);
        Application->Run();
    });
    if (qApp)
        qApp->removeEventFilter(&watch);
    run.windowShown = watch.shown;
    // The answerer refers to the local run, so it must not stay installed after the return.
    vcl::setMessageBoxAnswerer(nullptr);
    return run;
}

}  // namespace e2e
