/*
 * Runs the main window's life from construction to the end of the process. The constructor makes
 * the controls, then Form_Setup joins the job events and starts the engine; FormCreate, which the
 * constructor does not call, prepares folders, trace file and settings. A user's close goes
 * through FormClose, a termination request through endRunOnTermination, and both finish in endRun.
 * They share dllOpen (the engine runs), m_pendingEnd (an end waits for a job) and m_ended (the end
 * has begun).
 */
#include "shell/forms/Unit1.h"

#include "engine/ov3dx.h"
#include "platform/IniFile.h"
#include "platform/SystemInfo.h"
#include "platform/WindowPlacement.h"
#include "shell/KorvelMessages.h"
#include "shell/LongJob.h"
#include "shell/ModelState.h"
#include "core/PanelStore.h"
#include "shell/ShellState.h"
#include "shell/ShellEvents.h"
#include "shell/Preferences.h"
#include "shell/ShellHooks.h"
#include "shell/Startup.h"
#include "shell/StatusTexts.h"
#include "shell/Trace.h"
#include "shell/forms/MainWindowControls.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <string>

#include <unistd.h>

TFormOv3* FormOv3 = nullptr;

TFormOv3::TFormOv3(QWidget* Owner) : QMainWindow(Owner)
{
    setObjectName("FormOv3");
    setWindowTitle("Modelux 3D");
    // Set before the rest of construction, since code without a this, such as the jobEnded
    // handler, reaches the window through this pointer.
    FormOv3 = this;
    createControls();
    Timer1->start();

    resize(1280, 800);

    mx::shell::resetEngineLook();
    // The one engine call made before the engine starts; it remembers the observer look.
    Ov3d_Set_Mesh_Location_Observer_Parameters(rgbLineObserverArray, rgbPointObserverArray, observerWidth,
                                               observerSize, observerLineFlag, observerPointFlag);
    Form_Setup();
}

TFormOv3::~TFormOv3()
{
    FormDestroy(nullptr);
    if (qApp)
        qApp->removeEventFilter(this);
    if (FormOv3 == this)
        FormOv3 = nullptr;
}

void TFormOv3::Form_Setup()
{
    qApp->installEventFilter(this);
    // Every dialog and form opens wholly on the screen that holds this window.
    mx::platform::keepWindowsOnScreen(*this);
    for (int i = 0; i < kStatusPanelCount; ++i)
        SSetTextOv3(i, "");
    // The measure list and the rubber band's reset belong to measuring, which joins here.
    mx::shell::shellEvents().formSetUp.notify(*this);
    // A long job's progress shows in the status bar as well as in its own box, until the job ends.
    auto progressShown = std::make_shared<std::string>();
    // Both handlers hold the shared string, so it outlives this method. A job titled "Export" at
    // 40 percent is remembered and shown as "Export 40%".
    mx::shell::shellEvents().jobProgress.join("main window",
                                              [progressShown](const std::string& title, int percent)
                                              {
                                                  *progressShown =
                                                      title + " " + std::to_string(percent) + "%";
                                                  SSetTextOv3(3, *progressShown);
                                              });
    mx::shell::shellEvents().jobEnded.join(
        "main window",
        [progressShown](const std::string&)
        {
            // Clears the panel only while it still shows the job's last text, so a message written
            // there since then stays. The window is checked first because the handler may be
            // called after it is gone.
            if (FormOv3 && FormOv3->StatusPanels[3] && !progressShown->empty() &&
                FormOv3->StatusPanels[3]->text().toStdString() == *progressShown)
                SSetTextOv3(3, "");
            progressShown->clear();
        });
    Start_DLL();
}

// Returns at once while the engine runs. After a failed start dllOpen stays 0 and no settings are
// sent, so a later call tries again from the beginning.
void TFormOv3::Start_DLL()
{
    if (dllOpen)
        return;
    dllOpen = Ov3d_Start();
    if (!dllOpen)
        return;
    Ov3d_Init_Mesh_Location(this, OV3D_MSG_MESH_LOCATION);
    Ov3d_Set_Mesh_Location_Parameters(rgbLineArray, rgbPoint1Array, rgbPoint2Array, lineWidth, pointSize,
                                      depthTestFlag, pointsFlag);
    Ov3d_Set_Mesh_Obstruction_Parameters(rgbObstructionArray, pointObstructionSize, obstructionDisplayFlag,
                                         obstructionSkipDistance);
    Ov3d_SetParent(ViewPanel);
    Ov3d_Size(ViewPanel->width(), ViewPanel->height());
    for (int flag : {78, 291, 300, 283, 289, 294, 255, 88})
        Ov3d_WriteFlag(flag, 1);
    Ov3d_ReadFlag(OV3D_FLAG_BACK_FACES_HIDDEN);
    Ov3d_WriteFlag(OV3D_FLAG_BACK_FACES_HIDDEN, 1);
    Ov3d_ReadFlag(OV3D_FLAG_BACK_FACES_HIDDEN);
    Ov3d_WriteFlag(OV3D_FLAG_START_84, 1);
    Ov3d_WriteFlag(OV3D_FLAG_START_85, 1);
    Ov3d_WriteFlag(OV3D_FLAG_TEXTURES, useTexturesFlag);
    Ov3d_WriteFlag(OV3D_FLAG_START_121, 0);
    Ov3d_WriteFlag(OV3D_FLAG_CAMERA_CURSOR, alwaysShowCameraCursorFlag);
    Ov3d_WriteFlag(OV3D_FLAG_TOUCH_INPUT, touchScreenInputFlag);
    Locations_Off->setChecked(true);
    // Checking a radio button in code emits no clicked signal, so the handler is called directly.
    Locations_OffClick(Locations_Off);
    Ov3d_Show();
}

void TFormOv3::Stop_DLL()
{
    if (!dllOpen)
        return;
    Ov3d_Stop();
    dllOpen = 0;
}

void Ov3d_WriteFlag_LIBFLAG_NO_DRAW(int flag)
{
    Ov3d_WriteFlag(OV3D_FLAG_NO_DRAW, flag);
}

void TFormOv3::FormResize(QObject* /*Sender*/)
{
    // A window 1280 pixels wide gives each of the 4 panels at most 320; the integer division drops
    // a remainder of up to 3 pixels.
    const int panelWidth = width() / kStatusPanelCount;
    for (QLabel* panel : StatusPanels)
        panel->setMaximumWidth(panelWidth);
    if (dllOpen)
        Ov3d_Size(ViewPanel->width(), ViewPanel->height());
}

bool TFormOv3::FormClose(QObject* /*Sender*/)
{
    // Ending the process under a job would stop the engine under its worker, cut its files off
    // half written and leave its temporaries: the job is cancelled first.
    if (mx::shell::longJobRunning())
    {
        // m_pendingEnd is tested again after the question because a termination request can arrive
        // while the box is open. Its pending end, with its own exit code and no questions, must
        // not be replaced by one that asks.
        if (!m_pendingEnd &&
            MyMessageBox("\"" + mx::shell::runningJobTitle() + "\" is still running.\nCancel it and exit?",
                         "Closing Viewer", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES &&
            !m_pendingEnd)
        {
            m_pendingEnd = PendingEnd{};
            endRunAfterJobs();
        }
        // The window stays open even after a yes; finishPendingEnd ends the run once the job has
        // stopped.
        return false;
    }
    if (MyMessageBox("Do you really want to exit?", "Closing Viewer",
                     MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES ||
        !mx::shell::mayDropWork("Closing Viewer"))
        return false;
    endRun();
    return true;
}

void TFormOv3::endRunOnTermination()
{
    if (m_ended)
        return;
    mx::shell::trace("The system asked the program to end: the running job is cancelled and the run ends.");
    if (!mx::shell::longJobRunning())
    {
        endRun(mx::shell::kTerminationExitCode);
        return;
    }
    // Read before m_pendingEnd is replaced. If a user's close already waits, its callback is
    // registered and will find the new exit code, so a second registration is left out.
    const bool waiting = m_pendingEnd.has_value();
    m_pendingEnd = PendingEnd{.asks = false, .exitCode = mx::shell::kTerminationExitCode};
    // A question open above the job (the close's own) would keep the job's loop from returning.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible() && dialog->isModal())
            dialog->reject();
    if (!waiting)
        endRunAfterJobs();
}

void TFormOv3::endRun(int exitCode)
{
    if (m_ended)
        return;
    // Set before the shutdown steps, so that a nested call returns at once. The process ends last,
    // after the files are closed and the engine is stopped.
    m_ended = true;
    mx::shell::closeRunFiles();
    Ov3d_Stop();
    dllOpen = 0;
    mx::shell::endProcess(exitCode);
}

void TFormOv3::endRunAfterJobs()
{
    mx::shell::cancelLongJob();
    // The guarded pointer becomes null if the window is destroyed before the job ends, and the
    // callback then does nothing.
    mx::shell::afterLongJob(
        [form = QPointer<TFormOv3>(this)]
        {
            if (form)
                form->finishPendingEnd();
        });
}

// Decides again each time a job has stopped. If another job runs, m_pendingEnd is kept and the
// wait starts over; if the user keeps unsaved work it is cleared, so a later close during a job
// can ask anew.
void TFormOv3::finishPendingEnd()
{
    if (!m_pendingEnd || m_ended)
        return;
    // The command that ran the job may have started another one meanwhile.
    if (mx::shell::longJobRunning())
        endRunAfterJobs();
    // As at a close outside a job, the user may keep unsaved work: the run then goes on.
    else if (m_pendingEnd->asks && !mx::shell::mayDropWork("Closing Viewer"))
        m_pendingEnd.reset();
    else
        endRun(m_pendingEnd->exitCode);
}

void TFormOv3::FormDestroy(QObject* /*Sender*/)
{
    if (dllOpen)
        Stop_DLL();
}

void TFormOv3::Exit1Click(QObject* /*Sender*/)
{
    close();
}

void TFormOv3::closeEvent(QCloseEvent* event)
{
    if (FormClose(this))
        event->accept();
    else
        event->ignore();
}

void TFormOv3::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize(this);
}

void TFormOv3::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Maximizing waits for the next pass of the event loop, so the window state does not change
    // inside the activation event itself.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !isMaximized())
        QTimer::singleShot(0, this, [this] { showMaximized(); });
}

// Order matters here: the settings file is opened before applyStartupPreferences dereferences
// KORVELINI, and that call sets ConfiguredForSolar before the sign files are looked up. If the
// data folders cannot be made, the process ends with code 1 before any of this.
void TFormOv3::FormCreate(QObject* /*Sender*/)
{
    LabelForHelp->setMaximumWidth(2222);
    StartClipboardMonitoring();
    GlobalPanel.Length = 0;
    TScam = mx::shell::droneCameraTable();
    originalHelpLabelStyle = LabelForHelp->styleSheet();

    std::string failedFolder;
    if (!mx::shell::makeDataFolders(failedFolder))
    {
        MyMessageBox("Can not create directory " + failedFolder, "", MB_OK);
        mx::shell::endProcess(1);
        return;
    }

    FolderToWatch = MONITOREDFOLDER;
    AddWatches();

    char renderer[256] = "";
    if (dllOpen)
        Ov3d_Get_GL_String(OV3D_GL_RENDERER, renderer, sizeof renderer);
    IntelGPU = mx::shell::isIntelRenderer(renderer);
    Highaccuracy1->setVisible(!IntelGPU);

    PROCESSPID = static_cast<int>(::getpid());
    LogFile = mx::shell::traceFileName(KORVEL_T, PROCESSPID);
    fp_prt = mx::shell::openTraceFile(LogFile);

    KORVELINIFILENAME = KORVEL_ + "Korvel.ini";
    if (!KORVELINI)
        KORVELINI = mx::shell::openSettingsFile(KORVELINIFILENAME);
    applyStartupPreferences();

    ROZ_Path = mx::platform::executableFolder();
    LOGO = ROZ_Path + "LOGO.PNG";
    NORTHARROW = KORVEL_T + "NA.PNG";
    KORVELDECAL = KORVEL_T + "KorvelDecal.png";
    BrandingFileName = ROZ_Path + "Branding/Branding.csv";

    if (!ConfiguredForSolar)
    {
        SatamsList = mx::shell::startupSignFiles(ROZ_Path, KORVEL_);
        mx::shell::setControlVisible(SimanTactiModeBtn, !SatamsList.empty());
    }

    // The model-open command shows the main window and opens the command-line model.
    if (mx::shell::hooks().openStartupModel)
        mx::shell::hooks().openStartupModel(*this);
    else
        show();
}

void TFormOv3::applyStartupPreferences()
{
    const mx::shell::StartupPreferences prefs = mx::shell::readStartupPreferences(*KORVELINI);
    IMPERIAL = prefs.imperial;
    Imperialunits1->setChecked(prefs.imperial);
    CofigireforSolarPlanning1->setChecked(prefs.configuredForSolar);
    ConfiguredForSolar = prefs.configuredForSolar;
    // A check mark set in code emits no triggered signal, so the handler is called by hand, after
    // both the menu item and ConfiguredForSolar hold the stored value.
    CofigireforSolarPlanning1Click(nullptr);
    REDUCEJPGSIZE = prefs.reduceJpgSize;
    ENERGYLOSSPERCENT = prefs.energyLossPercent;
    // A stored 8192 checks M8192; a value other than these three changes no check mark but still
    // stays in REDUCEJPGSIZE.
    if (REDUCEJPGSIZE == 16384)
        M16384->setChecked(true);
    else if (REDUCEJPGSIZE == 8192)
        M8192->setChecked(true);
    else if (REDUCEJPGSIZE == 4096)
        M4096->setChecked(true);
}
