// Program entry: data folders, command line, forms in their fixed order, then the message loop.
#include "app/ProcessSetup.h"
#include "measure/forms/UnitXLS.h"
#include "platform/Paths.h"
#include "platform/SignalWatch.h"
#include "platform/SystemInfo.h"
#include "shell/ShellState.h"
#include "shell/ShellHooks.h"
#include "shell/Startup.h"
#include "shell/UnhandledErrors.h"
#include "shell/forms/Unit1.h"
#include "shell/forms/UnitAbout.h"
#include "shell/forms/UnitKorvelMsg.h"
#include "shell/forms/UnitKorvelMsg4.h"
#include "shell/KorvelMessages.h"
#include "shell/KorvelSystem.h"

#include <QApplication>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

// Hybrid-graphics drivers read these to run the program on the discrete graphics processor.
extern "C"
{
    __attribute__((visibility("default"))) unsigned int NvOptimusEnablement = 1;
    __attribute__((visibility("default"))) int AmdPowerXpressRequestHighPerformance = 1;
}

int main(int argc, char** argv)
{
    mx::app::resetProcessState();
    mx::app::joinAllObservers();
    const std::string exeFolder = mx::platform::executableFolder();
    const std::string dataRoot =
        mx::shell::dataRoot(std::getenv("HOME"), IsUsbStorageDevice(exeFolder), exeFolder);
    mx::shell::setDataFolders(dataRoot);

    mx::shell::GuardedApplication app(argc, argv);
    if (dataRoot.empty())
    {
        MyMessageBox(mx::shell::kNoHomeFolderMessage, "Modelux 3D", MB_OK | MB_ICONERROR);
        return 1;
    }
    // Qt sets the user's locale; the program's own files always use "." decimals.
    std::setlocale(LC_NUMERIC, "C");
    // Anything that escapes the start-up or the event loop is told and ends the run as a failure.
    try
    {
        const std::vector<std::string> args(argv, argv + argc);
        // The model named on the command line is taken absolute, as the open dialog gives it.
        GlobalARGVforDebug = mx::platform::absolutePath(mx::shell::startupModelFromArgs(args));
        GlobalArgs = mx::shell::globalArgsFrom(args);

        FormOv3 = new TFormOv3();
        ensureFormXLS();
        connectAllCommands(*FormOv3);
        // A logout or a shutdown ends the run as a close during a job does, without questions.
        const mx::platform::SignalWatch termination(SIGTERM, [] { FormOv3->endRunOnTermination(); });
        mx::shell::hooks().openStartupModel = [](TFormOv3& f) { f.ReadModelBtnClick(nullptr); };
        FormOv3->FormCreate(FormOv3);
        Form_About = new TForm_About();
        FormKorvelMsg = new TFormKorvelMsg();
        FormKorvelMsg4 = new TFormKorvelMsg4();
        return app.exec();
    }
    catch (const std::exception& e)
    {
        return mx::shell::reportUnhandledError(e.what());
    }
    catch (...)
    {
        return mx::shell::reportUnhandledError("an unknown error");
    }
}
