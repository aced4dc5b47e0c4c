/*
 * Starts the program's main window for a test and takes it down again. The constructor resets
 * shared process state, installs the shell hooks, then makes, connects and creates the form, each
 * step relying on those before. The hooks outlive the session, so the destructor replaces them.
 */
#include "support/MainFormSession.h"

#include "app/ProcessSetup.h"
#include "shell/ShellHooks.h"
#include "shell/Startup.h"
#include "shell/forms/Unit1.h"
#include "support/QtApp.h"

#include <QAction>
#include <QToolBar>

namespace test
{

MainFormSession::MainFormSession(MainFormOptions options)
{
    qtApp();
    // Start from a clean process state, as a new program run would.
    mx::app::resetProcessState();
    mx::app::joinAllObservers();
    mx::shell::setDataFolders(mx::shell::dataRoot(home().c_str(), false, ""));

    mx::shell::hooks().exitProcess = [this](int code) { m_exitCode = code; };
    // The default hook copies show, because options is gone once the constructor returns while the
    // hook stays installed.
    if (options.startupOpen)
        mx::shell::hooks().openStartupModel = options.startupOpen;
    else
        mx::shell::hooks().openStartupModel = [show = options.show](TFormOv3& form)
        {
            if (show)
                form.show();
        };
    if (options.beforeStart)
        options.beforeStart(home());

    m_form = std::make_unique<TFormOv3>();
    connectAllCommands(*m_form);
    if (options.connect)
        options.connect(*m_form);
    m_form->FormCreate(m_form.get());
    processEvents(50);
}

MainFormSession::~MainFormSession()
{
    // The form goes first, while the exit hook can still write to m_exitCode.
    m_form.reset();
    processEvents(10);
    // The next test starts from a program-start state too; files the run opened are closed.
    mx::app::resetProcessState();
    mx::shell::hooks().openStartupModel = nullptr;
    // The earlier hook captured this, so it must not stay behind.
    mx::shell::hooks().exitProcess = [](int) {};
}

bool shownOnToolBar(QWidget* control)
{
    if (auto* bar = qobject_cast<QToolBar*>(control->parentWidget()))
        for (QAction* action : bar->actions())
            if (bar->widgetForAction(action) == control)
                return action->isVisible();
    // isHidden is false for a control not itself hidden, even when its window is not shown.
    return !control->isHidden();
}

} // namespace test
