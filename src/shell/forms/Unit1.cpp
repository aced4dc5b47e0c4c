#include "shell/forms/Unit1.h"

#include "engine/ov3dx.h"
#include "platform/IniFile.h"
#include "platform/SystemInfo.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellHooks.h"
#include "shell/Startup.h"
#include "shell/StatusTexts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <new>
#include <unistd.h>

TFormOv3* FormOv3 = nullptr;

TFormOv3::TFormOv3(QWidget* Owner) : QMainWindow(Owner)
{
    setObjectName("FormOv3");
    setWindowTitle("Modelux 3D");
    FormOv3 = this;
    buildMenus();
    buildToolBar();

    ViewPanel = new QWidget(this);
    ViewPanel->setObjectName("ViewPanel");
    ViewPanel->setMinimumSize(320, 240);
    setCentralWidget(ViewPanel);

    StatusBarMain = new QStatusBar(this);
    StatusBarMain->setObjectName("StatusBarMain");
    StatusBarMain->setSizeGripEnabled(false);
    for (int i = 0; i < kStatusPanelCount; ++i)
    {
        StatusPanels[i] = new QLabel(StatusBarMain);
        StatusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
        // The panels share the window's width; their texts never widen the window.
        StatusPanels[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        StatusBarMain->addWidget(StatusPanels[i], 1);
    }
    setStatusBar(StatusBarMain);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);
    Timer1->start();

    resize(1280, 800);

    resetViewDefaults();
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

void TFormOv3::buildMenus()
{
    MainMenu1 = menuBar();
    Files1 = MainMenu1->addMenu("&File");
    Files1->setObjectName("Files1");
    About1 = new QAction("About", this);
    About1->setObjectName("About1");
    Exit1 = new QAction("Exit", this);
    Exit1->setObjectName("Exit1");
    Preferences1 = MainMenu1->addMenu("&Preferences");
    Preferences1->setObjectName("Preferences1");
    buildPreferencesMenu();
    Files1->addSeparator();
    Files1->addAction(About1);
    Files1->addAction(Exit1);
}

void TFormOv3::buildToolBar()
{
    ToolBar1 = addToolBar("Tools");
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    auto makeButton = [this](QToolButton*& button, const char* name, const char* text, const char* hint)
    {
        button = new QToolButton(ToolBar1);
        button->setObjectName(name);
        button->setText(text);
        button->setToolTip(hint);
        button->setStatusTip(hint);
        ToolBar1->addWidget(button);
    };
    makeButton(MeasureButton, "MeasureButton", "Measure", "Measure distances on the model");
    makeButton(SelectMeasuringBtn, "SelectMeasuringBtn", "Select", "Select measurements and billboards");
    SelectMeasuringBtn->setCheckable(true);
    makeButton(DigitizeBtn, "DigitizeBtn", "Digitize", "Digitize lines, polygons and roofs");
    makeButton(DoBillboard, "DoBillboard", "Billboard", "Place billboards");
    makeButton(SimanTactiModeBtn, "SimanTactiModeBtn", "Signs", "Tactical signs");

    Locations_Off = new QRadioButton("Off", ToolBar1);
    Locations_Off->setObjectName("Locations_Off");
    Locations_Off->setToolTip("Display Mesh Locations: off");
    ToolBar1->addWidget(Locations_Off);

    buildSolarToolControls();

    LabelForHelp = new QLabel(ToolBar1);
    LabelForHelp->setObjectName("LabelForHelp");
    LabelForHelp->setAutoFillBackground(true);
    LabelForHelp->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar1->addWidget(LabelForHelp);
}

void TFormOv3::Form_Setup()
{
    qApp->installEventFilter(this);
    for (int i = 0; i < kStatusPanelCount; ++i)
        SSetTextOv3(i, "");
    measureData_ListPtr = new (std::nothrow) MeasureDataList();
    Display_Rubberband_Data(-1);
    Start_DLL();
}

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
    Ov3d_ReadFlag(89);
    Ov3d_WriteFlag(89, 1);
    Ov3d_ReadFlag(89);
    Ov3d_WriteFlag(84, 1);
    Ov3d_WriteFlag(85, 1);
    Ov3d_WriteFlag(82, useTexturesFlag);
    Ov3d_WriteFlag(121, 0);
    Ov3d_WriteFlag(257, alwaysShowCameraCursorFlag);
    Ov3d_WriteFlag(281, touchScreenInputFlag);
    Locations_Off->setChecked(true);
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
    Ov3d_WriteFlag(120, flag);
}

void TFormOv3::FormResize(QObject* /*Sender*/)
{
    const int panelWidth = width() / kStatusPanelCount;
    for (QLabel* panel : StatusPanels)
        panel->setMaximumWidth(panelWidth);
    if (dllOpen)
        Ov3d_Size(ViewPanel->width(), ViewPanel->height());
}

bool TFormOv3::FormClose(QObject* /*Sender*/)
{
    if (MyMessageBox("Do you really want to exit?", "Closing Viewer", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) !=
        IDYES)
        return false;
    if (fp_prt)
    {
        std::fclose(fp_prt);
        fp_prt = nullptr;
    }
    Ov3d_Stop();
    dllOpen = 0;
    mx::shell::hooks().exitProcess(0);
    return true;
}

void TFormOv3::FormDestroy(QObject* /*Sender*/)
{
    if (dllOpen)
        Stop_DLL();
    // Made by Form_Setup, once per main window; the list owns its records.
    if (measureData_ListPtr)
        for (MEASURE_DATA* record : *measureData_ListPtr)
            delete record;
    delete measureData_ListPtr;
    measureData_ListPtr = nullptr;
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
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !isMaximized())
        QTimer::singleShot(0, this, [this] { showMaximized(); });
}

bool TFormOv3::eventFilter(QObject* watched, QEvent* event)
{
    return AppMessage(watched, event);
}

bool TFormOv3::AppMessage(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && (watched == this || watched == ViewPanel))
    {
        MyMessageBox("In Form1 mouse down", "", MB_OK);
        return true;
    }
    if (mx::shell::hooks().appMessage)
        return mx::shell::hooks().appMessage(*this, watched, event);
    return false;
}

void TFormOv3::FormCreate(QObject* /*Sender*/)
{
    LabelForHelp->setMaximumWidth(2222);
    StartClipboardMonitoring();
    GlobalPanel.Length = 0;
    TScam = mx::shell::droneCameraTable();
    TSOPK.clear();
    originalHelpLabelStyle = LabelForHelp->styleSheet();

    std::string failedFolder;
    if (!mx::shell::makeDataFolders(failedFolder))
    {
        MyMessageBox("Can not create directory " + failedFolder, "", MB_OK);
        mx::shell::hooks().exitProcess(1);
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
        KORVELINI = new mx::platform::IniFile(KORVELINIFILENAME);
    applyStartupPreferences();

    ROZ_Path = mx::platform::executableFolder();
    LOGO = ROZ_Path + "LOGO.PNG";
    NORTHARROW = KORVEL_T + "NA.PNG";
    KORVELDECAL = KORVEL_T + "KorvelDecal.png";
    BrandingFileName = ROZ_Path + "Branding/Branding.csv";

    if (!ConfiguredForSolar)
    {
        bool folderExists = false;
        SatamsList = mx::shell::customIconFiles(ROZ_Path + "CustomIcons/", folderExists);
        SimanTactiModeBtn->setVisible(folderExists && !SatamsList.empty());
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
    CofigireforSolarPlanning1Click(nullptr);
    REDUCEJPGSIZE = prefs.reduceJpgSize;
    ENERGYLOSSPERCENT = prefs.energyLossPercent;
    if (REDUCEJPGSIZE == 16384)
        M16384->setChecked(true);
    else if (REDUCEJPGSIZE == 8192)
        M8192->setChecked(true);
    else if (REDUCEJPGSIZE == 4096)
        M4096->setChecked(true);
}

void connectShellCommands(TFormOv3& form)
{
    QObject::connect(form.Exit1, &QAction::triggered, &form, [&form] { form.Exit1Click(form.Exit1); });
    QObject::connect(form.Cleantemporaryfiles1, &QAction::triggered, &form,
                     [&form] { form.Cleantemporaryfiles1Click(form.Cleantemporaryfiles1); });
}
