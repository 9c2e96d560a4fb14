#pragma once
// What every fuzz entry needs before its first input: an application object on the offscreen
// platform (fonts, images and widgets need one), created once for the whole process.
#include <QApplication>
#include <QtGlobal>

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

}  // namespace fuzz
