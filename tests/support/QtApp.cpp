#include "support/QtApp.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace test
{
namespace
{

// QApplication keeps references to argc and argv, so both live as long as the program.
int g_argc = 1;
char g_programName[] = "modelux64-tests";
char* g_argv[] = {g_programName, nullptr};

// Mesa unloads its driver when the display closes, and GLVND its vendor libraries at the end of
// the process. What the driver still holds then would look like leaks without a library name to
// the leak checker of the sanitizer build, and the race checker ends the program with a failure
// when a library it was told to leave out is unloaded, so they all stay loaded.
void keepGlDriversLoaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*)
        {
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "/libGLX_") ||
                         std::strstr(name, "/libEGL_")))
                ::dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

} // namespace

QApplication& qtApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    if ((!platform || !*platform) && (!display || !*display))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    auto* app = new QApplication(g_argc, g_argv);
    // Qt sets the user's locale; numbers in files and requests always use ".".
    std::setlocale(LC_NUMERIC, "C");
    return *app;
}

void processEvents(int ms)
{
    QElapsedTimer timer;
    timer.start();
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    while (timer.elapsed() < ms);
}

int runAllTests(int argc, char** argv)
{
    // Qt keeps compiled shaders under the HOME it saw first, which is a test's temporary HOME
    // that is gone by then; the cache would bring the folder back after the test removed it.
    ::setenv("QT_DISABLE_SHADER_DISK_CACHE", "1", 0);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    keepGlDriversLoaded();
    if (auto* app = QCoreApplication::instance())
    {
        // Widgets that tests left behind go first, then the application itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete app;
    }
    return result;
}

} // namespace test
