#pragma once
// The main window started as the program starts it: every subsystem's state reset, the observer
// lists joined, the constructor, connectAllCommands and the creation event, with HOME in a
// temporary folder and the process exit replaced by a recorder, so a test can close the window
// without ending the test program. So a test sees the menus and tools users see.

#include "support/TempHome.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;
class TFormOv3;

namespace test
{

struct MainFormOptions
{
    // Runs after the process state was reset and HOME and the data folders were set, before the
    // window is made (e.g. to write a settings file or name the command-line model); gets the
    // HOME folder ending with "/".
    std::function<void(const std::string& home)> beforeStart;
    bool show = true;
    // Runs after connectAllCommands, before the creation event (e.g. to join a test observer).
    std::function<void(TFormOv3& form)> connect = {};
    // The start-up open as the program runs it (e.g. the real model-open command); when set it
    // runs in place of show().
    std::function<void(TFormOv3& form)> startupOpen = {};
};

class MainFormSession
{
public:
    explicit MainFormSession(MainFormOptions options = {});
    ~MainFormSession();
    MainFormSession(const MainFormSession&) = delete;
    MainFormSession& operator=(const MainFormSession&) = delete;

    TFormOv3& form() { return *m_form; }
    // The folder that stands for HOME, ending with "/".
    const std::string& home() const { return m_home.path(); }
    // The exit code the program asked for; -1 while it has not asked to end.
    int exitCode() const { return m_exitCode; }

private:
    TempHome m_home;
    int m_exitCode = -1;
    std::unique_ptr<TFormOv3> m_form;
};

// Whether a control of the main window shows: a tool bar's button by its action's visibility,
// any other control by its own.
bool shownOnToolBar(QWidget* control);

} // namespace test
