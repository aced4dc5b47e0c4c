#pragma once
// The main window. Its methods are the command handlers of every subsystem; each subsystem
// defines its own in src/<subsystem>/forms/FormOv3<Subsystem>.cpp and binds them in its
// connect<Subsystem>Commands through bindCommand (shell/forms/BindCommand.h). Handlers take the
// sender, which is nullptr when code calls them. Every control is made once, in
// MainWindowControls.cpp.

#include <QMainWindow>
#include <QPointer>

#include <optional>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QEvent;
class QImage;
class QLabel;
class QMenu;
class QMenuBar;
class QRadioButton;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QWidget;

class TFormOv3 : public QMainWindow
{
    Q_OBJECT

public:
    explicit TFormOv3(QWidget* Owner = nullptr);
    ~TFormOv3() override;

    // ---- Life and engine -----------------------------------------------------------------------
    std::string FolderToWatch;
    void Form_Setup();
    void Start_DLL();
    void Stop_DLL();
    void FormCreate(QObject* Sender);
    void FormResize(QObject* Sender);
    // Asks before closing; returns true when the program ends. While a long job runs it asks to
    // cancel the job, and once the job has stopped asks about unsaved work as any close does.
    bool FormClose(QObject* Sender);
    // The system asks the program to end (SIGTERM: a logout, a shutdown): the path of a close
    // during a job, without questions. The running job is cancelled (a dialog open meanwhile
    // closes as if cancelled), and once it has stopped the run's files are closed, the engine
    // stops and the process ends with kTerminationExitCode.
    void endRunOnTermination();
    void FormDestroy(QObject* Sender);
    void Exit1Click(QObject* Sender);
    // The application's event hook (FormOv3Input.cpp): the engine's messages, presses over the
    // engine's window and keys go to the click router; every other event to hooks().appMessage.
    // True swallows the event.
    bool AppMessage(QObject* watched, QEvent* event);
    void StartClipboardMonitoring();
    void AddWatches();
    void ReadModelBtnClick(QObject* Sender);

    // ---- Folder inbox and clipboard -------------------------------------------------------------
    // Reacts to a change in the inbox folder (Sender is the watcher): centres the view on the
    // point of "Center3DView.tmp".
    void FolderWatchOnChangeEx(QObject* Sender);
    // Appends a control-point pair when the copied text carries world coordinates.
    void HandleClipboardUpdate();

    // ---- Measure tools the shell needs at start ------------------------------------------------
    void Display_Rubberband_Data(int state);
    void Locations_OffClick(QObject* Sender);
    void MeasureButtonClick(QObject* Sender);

    // ---- Status texts, click trace, timer --------------------------------------------------------
    void ApplicationEvents1Hint(QObject* Sender);
    void LogTToolButtonClick(QObject* Sender);
    void Timer1Timer(QObject* Sender);

    // ---- Preferences and File menu ------------------------------------------------------------
    void Normal1Click(QObject* Sender);
    void Gray1Click(QObject* Sender);
    void Sepia1Click(QObject* Sender);
    void Highaccuracy1Click(QObject* Sender);
    void Usetexture1Click(QObject* Sender);
    void ShowLogo1Click(QObject* Sender);
    void Togglerendermode1Click(QObject* Sender);
    void CofigireforSolarPlanning1Click(QObject* Sender);
    void Imperialunits1Click(QObject* Sender);
    void M16384Click(QObject* Sender);
    void M8192Click(QObject* Sender);
    void M4096Click(QObject* Sender);
    void Files1Click(QObject* Sender);
    void Cleantemporaryfiles1Click(QObject* Sender);
    void About1Click(QObject* Sender);

    // ---- Solar reports and panel lists (src/solar/forms/FormOv3Solar.cpp) ------------------------
    void N5pointsOptimizer1Click(QObject* Sender);
    void CenterOptimizer1Click(QObject* Sender);
    void N5points1Click(QObject* Sender);
    void CenterStringInverter1Click(QObject* Sender);
    void DefineCustomer1Click(QObject* Sender);
    void CreateManualMnuClick(QObject* Sender);
    void DownloadPVGISTcsv1Click(QObject* Sender);
    void Listpanelinfoinmemory1Click(QObject* Sender);
    void ListPanelsFromDAE1Click(QObject* Sender);

    // ---- Model files (src/models/forms/FormOv3Models.cpp) --------------------------------------
    void AddPRJ1Click(QObject* Sender);
    void ShowPRJ1Click(QObject* Sender);
    // Model open (src/models/forms/FormOv3Open.cpp). OpenFrommenuClick is File > "Open";
    // ReadModelBtnClick opens GlobalARGVforDebug when set, else lets the user choose;
    // Read_3D_File is its reading step (INPUTFILENAME stays empty when nothing was chosen).
    void OpenFrommenuClick(QObject* Sender);
    void Read_3D_File();
    // The open dialog of model files (multi-select). Its file list is also the hand-over list of
    // the add command. Execute runs the dialog (or takes the scripted answer): true on OK, with
    // FileName the first chosen file and Files every chosen file in order.
    struct TModelOpenDialog
    {
        std::string Title;
        std::string Filter; // "text|patterns|text|patterns..."
        std::string InitialDir;
        std::string FileName;
        std::vector<std::string> Files;
        bool Execute();
    };
    TModelOpenDialog ReadModelDlg;
    QToolButton* ReadModelBtn = nullptr;       // "Read Obj File", shown after a cancelled choice
    QAction* OpenFrommenu = nullptr;           // File > "Open"
    QAction* Markpoint1 = nullptr;             // Viewport > "Mark point"
    QAction* FromPlanora1 = nullptr;           // Viewport > "From Planora"
    QAction* FlytroughVieport = nullptr;       // Viewport > "Flytrough" (a check item)
    QAction* ShowFlytroughwaypints1 = nullptr; // Viewport > "Show Flytrough waypints"
    QAction* Showcamerascenter1 = nullptr;     // Viewport > "Show/Hide cameras center"
    // Adding models (src/models/forms/FormOv3AddModels.cpp): with a sender the user picks the
    // files; without one the file list of ReadModelDlg is taken as the caller set it.
    void AddmodelsClick(QObject* Sender);
    void Listmodelsimported1Click(QObject* Sender);
    // Model export (src/models/forms/FormOv3Export.cpp).
    void ExportModelMnuClick(QObject* Sender);
    void SaveLocalizedModelClick(QObject* Sender);
    // Exports the model to Output, or through the save dialog when Output is empty; returns the
    // written file's name, empty when nothing was written or the dialog was cancelled.
    std::string SaveTheModel(const std::string& Output);
    // The dialog (when OutFile is empty), the ".prj" copy and the engine write; returns the
    // written file's name (for Collada output the name with the panel count), empty on cancel.
    std::string ExportModel(const std::string& OutFile, bool localized);
    QAction* Addmodels = nullptr;           // "Add model(s)", shown once a model is read
    QAction* Listmodelsimported1 = nullptr; // "List models imported"
    QAction* ExportModelMnu = nullptr;      // "Export the model"
    // Marking vertices for deletion (src/models/forms/FormOv3VertexMarking.cpp): the pop-up menu
    // of a Shift+right click in the view, at the point the click left in GlobalX1..Z1.
    void Createverticalline1Click(QObject* Sender);
    void AboveprovidedH1Click(QObject* Sender);
    QMenu* ShiftRightClickPopupmenu = nullptr;
    QAction* Createverticalline1 = nullptr; // "Mark close vertices"
    QAction* AboveprovidedH1 = nullptr;     // "Mark above the clicked Z"

    // ---- Panel layout (src/panels/forms/FormOv3Panels.cpp) ---------------------------------------
    void SolarpanelMnuClick(QObject* Sender);
    void Showroofplanes1Click(QObject* Sender);
    void ShowpanelsNamesMnuClick(QObject* Sender);
    void CreateConstructionMnuClick(QObject* Sender);
    void Deleteallpanels2Click(QObject* Sender);
    void Save3Click(QObject* Sender);
    void Restore1Click(QObject* Sender);
    void ShowCSVfile1Click(QObject* Sender);
    QAction* CreateConstructionMnu = nullptr; // "Export construction data"
    QAction* Deleteallpanels2 = nullptr;      // "Delete all panels"
    QAction* ShowCSVfile1 = nullptr;          // File > "Misc" > "Show CSV file"
    void Listpanels1Click(QObject* Sender);
    void Sortpanels1Click(QObject* Sender);
    void PanelInfoFromOnePanelFileClick(QObject* Sender);
    QAction* PanelInfoFromOnePanelFile = nullptr; // "Panel infol form one palel file (dae)"
    QAction* Listpanels1 = nullptr;               // "List panels"
    QAction* Sortpanels1 = nullptr;               // "Sort panels"

    // ---- Measuring and digitizing (src/measure/forms/FormOv3Measure.cpp, FormOv3Digitize.cpp) ----
    void SelectMeasuringBtnClick(QObject* Sender);
    void Clearmeasurings1Click(QObject* Sender);
    void ShowMeasurementsAndBillboardsClick(QObject* Sender);
    void Createplane1Click(QObject* Sender);
    void CreateautoDAEhelper1Click(QObject* Sender);
    void ImportTacticalGridMnuClick(QObject* Sender);
    void CenterToGridBtnClick(QObject* Sender);
    void DigitizeBtnClick(QObject* Sender);
    void DigitizeDropdownMnuPopup(QObject* Sender);
    void Roofs1Click(QObject* Sender);
    void Line1Click(QObject* Sender);
    void Eelevatedpolygon1Click(QObject* Sender);
    void PolygonMnuClick(QObject* Sender);
    void Polygonwiththickness1Click(QObject* Sender);
    void FlytrroughDigitizeClick(QObject* Sender);
    void AreaMnuClick(QObject* Sender);
    void BlockMenuClick(QObject* Sender);
    void Facade1Click(QObject* Sender);
    void AbortpopupClick(QObject* Sender);
    // The measurement and icon tables, shown in the measurements workbook
    // (src/measure/forms/FormOv3Tables.cpp).
    void Displaymeasurings1Click(QObject* Sender);
    void ListIconsMnuClick(QObject* Sender);
    void Getmeasurings1Click(QObject* Sender);
    QAction* ListIconsMnu = nullptr;         // "List icons"
    QAction* Displaymeasurings1 = nullptr;   // "List measurements/Polygons"
    QAction* Getmeasurings1 = nullptr;       // "Display details", hidden
    TModelOpenDialog ShapesOpenDLG;          // "Shape(s) files", several files
    QMenu* MeasuringsMenu = nullptr;         // "Measurements"
    QAction* Clearmeasurings1 = nullptr;     // "Clear"
    QAction* CreateautoDAEhelper1 = nullptr; // File > "Misc" > "Create auto DAE helper"
    QMenu* DigitizeDropdownMnu = nullptr;    // the digitize button's drop-down
    QAction* Roofs1 = nullptr;
    QAction* N1 = nullptr; // separator
    QAction* Line1 = nullptr;
    QAction* Eelevatedpolygon1 = nullptr;
    QAction* PolygonMnu = nullptr;
    QAction* Polygonwiththickness1 = nullptr;
    QAction* FlytrroughDigitize = nullptr;
    QAction* AreaMnu = nullptr;
    QAction* BlockMenu = nullptr;
    QAction* Facade1 = nullptr;
    QAction* Abortpopup = nullptr;

    // ---- Pop-up menu of a picked scene item (src/measure/forms/FormOv3ItemMenu.cpp) ----------------
    // Opened at the mouse cursor when the engine reports a picked measurement, billboard or
    // sphere marker (GlobalMeasureOrBilboard, GlobalSelectedIdx).
    void PopupMenu1Popup(QObject* Sender);
    void MovethisoneClick(QObject* Sender);
    void MoveAllgroup1Click(QObject* Sender);
    void HideThisoneClick(QObject* Sender);
    void HidegroupClick(QObject* Sender);
    void DeleteThisOneClick(QObject* Sender);
    void DeleteGroupClick(QObject* Sender);
    void Showwall1Click(QObject* Sender);
    void Unselect1Click(QObject* Sender);
    // The billboard tool button: while it is down a Shift+left click places a text label.
    void DoBillboardClick(QObject* Sender);
    QMenu* PopupMenu1 = nullptr;
    QMenu* MoveBillboard = nullptr; // "Move"
    QAction* Movethisone = nullptr;
    QAction* MoveAllgroup1 = nullptr;
    QMenu* Hide1 = nullptr; // "Hide"
    QAction* HideThisone = nullptr;
    QAction* Hidegroup = nullptr;
    QMenu* Delete1 = nullptr; // "Delete"
    QAction* DeleteThisOne = nullptr;
    QAction* DeleteGroup = nullptr;
    QAction* Showwall1 = nullptr; // "Show all"
    QAction* Unselect1 = nullptr; // hidden, never shown
    // "Hyperlinks": the links dialog of the picked billboard (src/measure/forms/UnitIO.cpp).
    void Assignlinks1Click(QObject* Sender);
    QAction* Assignlinks1 = nullptr;

    // ---- Signs, icons and the save and load of measurements (src/measure/forms/FormOv3Signs.cpp,
    // FormOv3SaveLoad.cpp) -------------------------------------------------------------------------
    void Locations_MeasureClick(QObject* Sender);
    void Locations_PauseClick(QObject* Sender);
    void Locations_ContinueClick(QObject* Sender);
    // Draws measure lines and the rubber band with the depth test while DepthFlagBtn is down.
    void DepthFlagBtnClick(QObject* Sender);
    void SimanTactiModeBtnClick(QObject* Sender);
    void SatamImageClick(QObject* Sender);
    void SelectObservertargetBtnClick(QObject* Sender);
    void ShowHideallbilboards1Click(QObject* Sender);
    void Manage1Click(QObject* Sender);
    void ListlayersClick(QObject* Sender);
    void MeasuringsMenuClick(QObject* Sender);
    void SavemeasuringsClick(QObject* Sender);
    void Saveicons1Click(QObject* Sender);
    void SavePolygonMnuClick(QObject* Sender);
    void SaveAllClick(QObject* Sender);
    void Importmeasurings1Click(QObject* Sender);
    void ImportPolygonMnuClick(QObject* Sender);
    // Loads the files chosen in MeasureImportDialog (or MMin alone, without the dialog) by their
    // extensions and shows all measure lines, icons and markers; the first file's name, nullopt
    // when the dialog was cancelled.
    std::optional<std::string> DoImportMeasurements(const std::string& MMin);
    // Loads one shape file and shows it: the full view and the first measure item's texts.
    std::string ImportPolygon(const std::string& M);
    TModelOpenDialog MeasureImportDialog;     // "Measurement/Billboard files (input)", several files
    TModelOpenDialog PolygonsOpenDLG;         // "Polygon(s) files", several files
    QAction* ShowHideallbilboards1 = nullptr; // "Show/Hide all icons"
    QMenu* Save2 = nullptr;                   // "Save"
    QAction* SaveAll = nullptr;               // "All"
    QAction* Saveicons1 = nullptr;            // "Icons"
    QAction* Savemeasurings = nullptr;        // "Measurements"
    QAction* SavePolygonMnu = nullptr;        // "Polygons"
    QAction* Importmeasurings1 = nullptr;     // "Import "
    QAction* ImportPolygonMnu = nullptr;      // "Import Polygons"
    QAction* Listlayers = nullptr;            // Layers > "List layers"
    QAction* Manage1 = nullptr;               // Layers > "Manage"

    // ---- Going to a place, the control-point template and the geocoding help
    // (src/view/forms/FormOv3Place.cpp) ------------------------------------------------------------
    void GotoLatLon1Click(QObject* Sender);
    void Findmodelshift1Click(QObject* Sender);
    void Markpoint1Click(QObject* Sender);
    void FromPlanora1Click(QObject* Sender);
    void ExportONC1Click(QObject* Sender);
    void Help1Click(QObject* Sender);
    QMenu* Rectifymodel1Menu = nullptr; // the submenu of "Geocode model"
    QAction* Help1 = nullptr;           // "Help"

    // ---- Facade photos and EXIF (src/phototools/forms/FormOv3Facades.cpp) ------------------------
    void CreateFacadeContainerClick(QObject* Sender);
    void ShowHideFacadeImageLocationClick(QObject* Sender);
    void AnalyzeEXIF1Click(QObject* Sender);
    QMenu* AddFacacephotos1Menu = nullptr;          // the submenu of File > "Facade photos"
    QAction* CreateFacadeContainer = nullptr;       // "Create container"
    QAction* ShowHideFacadeImageLocation = nullptr; // "Show location", checked at start
    QAction* Cleanfacades1 = nullptr;               // "Clean facades": no action, shown disabled
    QAction* AnalyzeEXIF1 = nullptr;                // File > "Analyze EXIF"

    // ---- Derived models (src/models/forms/FormOv3Derived.cpp) --------------------------------------
    void Explore3Dmodels1Click(QObject* Sender);
    void Findunanalyzedmodels1Click(QObject* Sender);
    void Withobliques1Click(QObject* Sender);
    void Asis1Click(QObject* Sender);
    void ReduceJPJ1Click(QObject* Sender);
    void WitheverysecondJPG1Click(QObject* Sender);
    void Shiftthemodel1Click(QObject* Sender);
    void ShiftRotatethemodel1Click(QObject* Sender);
    void Rectify1Click(QObject* Sender);
    void RectifybyONC1Click(QObject* Sender);
    void Cropthemodel1Click(QObject* Sender);
    void Cleanthemodel1Click(QObject* Sender);
    QAction* Rectify1 = nullptr;      // File > "Geocode model" > "Rectify"
    QAction* RectifybyONC1 = nullptr; // File > "Geocode model" > "Rectify by ONC"

    // ---- Screenshots, videos and panoramas (src/view/forms/FormOv3Media.cpp) -----------------------
    void SaveSceneBtnClick(QObject* Sender);
    void Createvideo1Click(QObject* Sender);
    void Createpanorama1Click(QObject* Sender);
    // The view panel as shown on screen, its width and height each cut to a multiple of 4; a null
    // image when it cannot be taken.
    QImage GetBmp();
    QToolButton* SaveSceneBtn = nullptr; // "Save Scene"
    QAction* Createvideo1 = nullptr;     // File > "Create video"

    // ---- Web map and orthophoto (src/phototools/forms/FormOv3PhotoTools.cpp) ----------------------
    void ShowonGoggleMap1Click(QObject* Sender);
    void DownloadOrthophoto1Click(QObject* Sender);
    QAction* ShowonGoggleMap1 = nullptr;    // File > "Misc" > "Show on GoggleMap"
    QAction* DownloadOrthophoto1 = nullptr; // File > "Misc" > "Download Orthophoto"

    // ---- Oblique photos and vector files (src/phototools/forms/FormOv3Obliques.cpp) --------------
    void Realshapefile1Click(QObject* Sender);          // File > "List shape file"
    void Importshapefile1Click(QObject* Sender);        // File > "Import shape file"
    void ShowObliques360degrees1Click(QObject* Sender); // Preferences > "Show Obliques 360 deg."

    // ---- 3D view and navigation (src/view/forms/FormOv3View.cpp) ---------------------------------
    void GetCameraAnglesClick(QObject* Sender);
    // The angle and field-of-view steps [deg]; they keep their start values for the whole run.
    double GetCameraStepAngle();
    double GetCameraStepFOV();
    void GetCameraViewpointClick(QObject* Sender);
    void GetCameraFieldOfViewClick(QObject* Sender);
    void GetCameraDistanceClick(QObject* Sender);
    // Refreshes the camera copies after a model has been opened.
    void GetCameraData();
    void ZoomInBtnClick(QObject* Sender);
    void ZoomOutBtnClick(QObject* Sender);
    void Save1Click(QObject* Sender);
    void Import1Click(QObject* Sender);
    void Restoreshifted1Click(QObject* Sender);
    // The model's home view ("Home.vpt") or the whole model from above; closes the no-draw bracket.
    void FullViewBtnClick(QObject* Sender);
    // Measurements > "List Spheres and Cranes": the engine's sphere markers in the workbook.
    void ListSpheresandCranes1Click(QObject* Sender);
    QAction* ListSpheresandCranes1 = nullptr;
    QMenu* Viewport1 = nullptr;         // Viewport menu
    QMenu* Layers1 = nullptr;           // Layers menu
    QAction* Save1 = nullptr;           // "Save"
    QAction* Import1 = nullptr;         // "Restore"
    QAction* Restoreshifted1 = nullptr; // "Restore shifted"
    QToolButton* FullViewBtn = nullptr;
    QToolButton* ZoomInBtn = nullptr;
    QToolButton* ZoomOutBtn = nullptr;

    // ---- Roaming camera, look-at, observer, fly-through and markers (src/view/forms/
    // FormOv3ViewTools.cpp, FormOv3LookAt.cpp, FormOv3Observer.cpp, FormOv3FlyThrough.cpp) ---------
    void LookAtBtnClick(QObject* Sender);
    void FlytroughVieportClick(QObject* Sender);
    void ShowFlytroughwaypints1Click(QObject* Sender);
    void Viewport1Click(QObject* Sender);
    void FOVSpinButtonDownClick(QObject* Sender);
    void FOVSpinButtonUpClick(QObject* Sender);
    void BackfaceCullingBtnClick(QObject* Sender);
    void Showcamerascenter1Click(QObject* Sender);
    void ImportspheresandcranesClick(QObject* Sender);
    void ObsElevSpinButtonDownClick(QObject* Sender);
    void ObsElevSpinButtonUpClick(QObject* Sender);
    void ObserverElevationlabelMouseDown(QObject* Sender);
    void InvertObserverTargetClick(QObject* Sender);
    void Setobserver1Click(QObject* Sender);
    void MyViewTopClick(QObject* Sender);
    // The engine's view takes the view panel's new size.
    void ViewPanelResize(QObject* Sender);
    QAction* MyViewTop = nullptr;              // Viewport > "View Top"
    QAction* Setobserver1 = nullptr;           // Viewport > "Set observer"
    QAction* Importspheresandcranes = nullptr; // Measurements > "Import Spheres and Cranes"

    // ---- Controls --------------------------------------------------------------------------------
    QMenuBar* MainMenu1 = nullptr;
    QMenu* Files1 = nullptr;       // File menu
    QMenu* Preferences1 = nullptr; // Preferences menu
    QMenu* Misc1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* About1 = nullptr;

    QToolBar* ToolBar1 = nullptr;
    QLabel* LabelForHelp = nullptr;
    QWidget* ViewPanel = nullptr;
    QStatusBar* StatusBarMain = nullptr;
    static constexpr int kStatusPanelCount = 4;
    QLabel* StatusPanels[kStatusPanelCount] = {};
    QTimer* Timer1 = nullptr;
    // "Display Mesh Locations" (src/measure/forms/FormOv3Measure.cpp; "Off" in FormOv3Locations.cpp).
    QRadioButton* Locations_Off = nullptr;
    QRadioButton* Locations_Measure = nullptr;
    QRadioButton* Locations_Pause = nullptr;
    QRadioButton* Locations_Continue = nullptr; // not shown

    // Preferences menu items.
    QMenu* Rendermode1 = nullptr;
    QAction* Normal1 = nullptr;
    QAction* Gray1 = nullptr;
    QAction* Sepia1 = nullptr;
    QAction* ShowObliques360degrees1 = nullptr;
    QAction* Highaccuracy1 = nullptr;
    QAction* Usetexture1 = nullptr;
    QAction* ShowLogo1 = nullptr;
    QAction* Togglerendermode1 = nullptr;
    QAction* CofigireforSolarPlanning1 = nullptr;
    QAction* Imperialunits1 = nullptr;
    QMenu* Reducetexturesize1 = nullptr;
    QAction* M16384 = nullptr;
    QAction* M8192 = nullptr;
    QAction* M4096 = nullptr;

    // Tool buttons and view controls.
    QToolButton* MeasureButton = nullptr;
    QToolButton* SelectMeasuringBtn = nullptr;
    QToolButton* DigitizeBtn = nullptr;
    QToolButton* DoBillboard = nullptr;
    QToolButton* SimanTactiModeBtn = nullptr;

    // ---- Controls that "Cofigure for Solar Planning" hides (FormOv3Prefs.cpp) ----------------------
    // File menu items.
    QAction* Importshapefile1 = nullptr;
    QAction* AddFacacephotos1 = nullptr;
    QAction* ImportTacticalGridMnu = nullptr;
    QAction* Createpanorama1 = nullptr;
    QAction* Cleanthemodel1 = nullptr;
    QAction* Cropthemodel1 = nullptr;
    QAction* ExportONC1 = nullptr; // "Export GCP"
    QAction* Rectifymodel1 = nullptr;
    QAction* Createplane1 = nullptr;
    QAction* SaveLocalizedModel = nullptr;
    QAction* Findmodelshift1 = nullptr;
    QAction* GotoLatLon1 = nullptr;
    QAction* Shiftthemodel1 = nullptr;
    QAction* ShiftRotatethemodel1 = nullptr;
    QMenu* Zipthemodel1 = nullptr;
    QAction* Withobliques1 = nullptr;
    QAction* Asis1 = nullptr;
    QAction* ReduceJPJ1 = nullptr;
    QAction* WitheverysecondJPG1 = nullptr;
    QAction* Explore3Dmodels1 = nullptr;
    QAction* Findunanalyzedmodels1 = nullptr;
    QAction* AddPRJ1 = nullptr;
    QAction* ShowPRJ1 = nullptr;
    QAction* Cleantemporaryfiles1 = nullptr;
    QAction* Realshapefile1 = nullptr;
    // File > "Solar panels " and "Save/Restore panels only".
    QMenu* SolarpanelMnu = nullptr;
    QAction* Showroofplanes1 = nullptr;
    QAction* ShowpanelsNamesMnu = nullptr; // "Show labels"
    QMenu* Detailedreport1 = nullptr;      // "Detailed  report"
    QAction* N5pointsOptimizer1 = nullptr;
    QAction* CenterOptimizer1 = nullptr;
    QAction* N5points1 = nullptr;
    QAction* CenterStringInverter1 = nullptr;
    QAction* DefineCustomer1 = nullptr;
    // File > "Misc" items of the panel lists, the user manual and the site's climate file.
    QAction* Listpanelinfoinmemory1 = nullptr;
    QAction* ListPanelsFromDAE1 = nullptr;
    QAction* CreateManualMnu = nullptr;
    QAction* DownloadPVGISTcsv1 = nullptr; // File > "Misc" > "Download PVGIST csv"
    QMenu* SaveRestorepanelsonly1 = nullptr;
    QAction* Save3 = nullptr;
    QAction* Restore1 = nullptr;
    // Tool bar and view controls (SelectMeasuringBtn, SimanTactiModeBtn, DoBillboard above).
    QWidget* FOVSpinButton = nullptr;     // up and down arrows
    QToolButton* SatamImage = nullptr;    // the chosen sign
    QWidget* ObsElevSpinButton = nullptr; // up and down arrows
    QLabel* ObserverElevationlabel = nullptr;
    QLabel* OELabel = nullptr;
    QToolButton* CenterToGridBtn = nullptr;
    QToolButton* ShowMeasurementsAndBillboards = nullptr;
    QToolButton* BackfaceCullingBtn = nullptr;
    QToolButton* DepthFlagBtn = nullptr;
    QToolButton* InvertObserverTarget = nullptr;
    QToolButton* LookAtBtn = nullptr;
    QToolButton* SelectObservertargetBtn = nullptr;
    // The hint of the control or menu item under the mouse, as ApplicationEvents1Hint reads it.
    std::string CurrentHint;

    // The original colour of the help label, restored by "High accuracy".
    QString originalHelpLabelStyle;

protected:
    void closeEvent(class QCloseEvent* event) override;
    void resizeEvent(class QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The key press last handed to the router and where it went, so that the same press passed
    // on to the parents of its receiver is not handed on twice.
    const QEvent* m_routedKey = nullptr;
    QPointer<QObject> m_routedKeyReceiver;
    // Buttons whose press over the engine's window a click step ate; their release is eaten too,
    // so the engine never sees half a click.
    Qt::MouseButtons m_eatenButtons;

    // Every control and menu, in order (MainWindowControls.cpp).
    void createControls();
    // Closes the run's files, stops the engine and ends the process with the exit code.
    void endRun(int exitCode = 0);
    // How the run ends once the running job has stopped: after the question about unsaved work
    // (the run goes on when the user keeps it) or without it, with the exit code.
    struct PendingEnd
    {
        bool asks = true;
        int exitCode = 0;
    };
    std::optional<PendingEnd> m_pendingEnd;
    bool m_ended = false;
    // Cancels the running job and ends the run as m_pendingEnd says once no job runs any more.
    void endRunAfterJobs();
    void finishPendingEnd();
    void createFileMenu();
    void createFileToolItems();
    void createPreferencesMenu();
    void createViewportMenu();
    void createLayersMenu();
    void createMeasurementsMenu();
    void createDigitizeDropdown();
    void createToolBar();
    void createViewArea();
    void createItemPopupMenu();
    void createShiftRightClickMenu();
    void applyStartupPreferences();
};

extern TFormOv3* FormOv3;
