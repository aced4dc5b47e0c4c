#pragma once
// The one application object a benchmark program with windows or pictures needs, made on first
// use and kept to the end; numbers are read and written in the "C" locale as the program does.
#include <QApplication>

#include <clocale>

namespace bench
{

inline QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = []
    {
        auto* made = new QApplication(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        return made;
    }();
    return *app;
}

} // namespace bench
