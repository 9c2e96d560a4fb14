#pragma once
// What every fuzz entry shares: the application object on the offscreen platform (fonts, images
// and widgets need one), created once for the whole process, and the check of a property that
// must hold for every input.
#include <QApplication>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

// Ends the process (a finding for libFuzzer, a failure for the replay test) when `condition` fails.
#define FUZZ_CHECK(condition)                                                                   \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (false)

namespace fuzz {

inline void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "velnure-fuzz";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives until the process ends
}

// What the event loop would do between two inputs: posted events, deferred deletes.
inline void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace fuzz
