// Every control and menu of the main window, made once, in the order users see them.
//
// Subsystems never make main-window controls. A new command adds its control here, in the
// section of its menu (or of the tool bar) at the place the comments mark, as a member of
// TFormOv3 (Unit1.h) under its given name, and binds its handler with bindCommand in its own
// connect<Subsystem>Commands (shell/forms/BindCommand.h). A menu that has no item yet is not
// made, so users never see an empty menu.
#include "shell/forms/Unit1.h"

#include "shell/forms/ControlsAwaitingCommands.h"
#include "shell/forms/MainWindowControls.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace
{

// A new action owned by owner with its object name, caption and hint (status tip and tool tip),
// at the end of menu.
QAction* addItem(QMenu* menu, QObject* owner, const char* name, const char* caption,
                 const char* hint = nullptr)
{
    // Passing owner as the parent is what keeps the action alive and frees it later:
    // QMenu::addAction lists an action without owning it. The callers pass the form as owner, so
    // these items are freed with the form and not with the menu that lists them.
    auto* action = new QAction(caption, owner);
    action->setObjectName(name);
    // Without a hint both tips stay unset. Qt then uses the caption as the tool tip and shows no
    // status tip, so a null hint is a normal argument.
    if (hint)
    {
        action->setStatusTip(hint);
        action->setToolTip(hint);
    }
    // addAction appends, so the order of the addItem calls is the order of the menu. Moving a call
    // moves the item on screen.
    menu->addAction(action);
    return action;
}

// Builds on addItem and adds the check mark. It has no hint parameter, so a caller that wants tips
// sets them on the returned action, as for ShowHideFacadeImageLocation and
// CofigireforSolarPlanning1. With a group the item behaves as one choice out of several.
QAction* addCheckItem(QMenu* menu, QObject* owner, const char* name, const char* caption, bool checked,
                      QActionGroup* group = nullptr)
{
    QAction* action = addItem(menu, owner, name, caption);
    action->setCheckable(true);
    // The check mark counts only for a checkable action, hence the order of these two calls. The
    // action is brand new and has no handler yet, so setting its start state here runs no command.
    action->setChecked(checked);
    if (group)
        group->addAction(action);
    // A QActionGroup is exclusive by default, so checking one member later unchecks the others.
    // Joining a group does not uncheck a member that is already checked, so the calls for one
    // group should pass checked = true for a single item, as both groups in Preferences do.
    return action;
}

// Makes a nested menu owned by its parent menu. Two objects get names: the menu itself and the
// action that stands for it in the parent. For "Save2" these are "Save2" and "Save2Action", so a
// lookup by object name can tell them apart.
QMenu* addSubMenu(QMenu* menu, const char* name, const char* caption, const char* hint = nullptr)
{
    QMenu* sub = menu->addMenu(caption);
    sub->setObjectName(name);
    sub->menuAction()->setObjectName(QString(name) + "Action");
    // The hint goes on the menu's action because that is the entry the mouse passes over in the
    // parent menu. Unlike addItem, this sets the status tip and leaves the tool tip alone.
    if (hint)
        sub->menuAction()->setStatusTip(hint);
    return sub;
}

// Menus appear on the bar in the order of these calls. An ampersand in the caption marks the Alt
// key letter, so "&File" opens with Alt+F; a new main menu needs a letter that the others do not
// use.
QMenu* addMainMenu(QMenuBar* bar, const char* name, const char* caption)
{
    QMenu* menu = bar->addMenu(caption);
    menu->setObjectName(name);
    return menu;
}

QToolButton* addToolButton(QToolBar* bar, const char* name, const char* text, const char* hint,
                           bool checkable = false)
{
    // The bar is the parent, and setControlVisible depends on that: it finds the bar through the
    // control's parentWidget().
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(text);
    if (hint)
    {
        button->setToolTip(hint);
        button->setStatusTip(hint);
    }
    button->setCheckable(checkable);
    // addWidget wraps the button in an action of the bar, and from then on that action decides
    // whether the button is seen. To show or hide it later use setControlVisible, not the button's
    // own setVisible.
    bar->addWidget(button);
    return button;
}

QLabel* addLabel(QToolBar* bar, const char* name, const char* text, const char* hint = nullptr)
{
    // Labels follow the same pattern as tool buttons: child of the bar, optional hint, then
    // wrapped in a bar action by addWidget.
    auto* label = new QLabel(text, bar);
    label->setObjectName(name);
    if (hint)
    {
        label->setToolTip(hint);
        label->setStatusTip(hint);
    }
    bar->addWidget(label);
    return label;
}

// A radio button of the tool bar; those of one bar form one group (one of them is checked).
QRadioButton* addRadio(QToolBar* bar, const char* name, const char* text, const char* hint)
{
    // Radio buttons exclude each other when they have the same parent, so the bar as parent is
    // what makes the group. A second, independent set on this bar would need its own container
    // widget or a QButtonGroup.
    auto* radio = new QRadioButton(text, bar);
    radio->setObjectName(name);
    radio->setToolTip(hint);
    bar->addWidget(radio);
    return radio;
}

// Up and down arrows in one control, like the form framework's spin button.
QWidget* addSpinButton(QToolBar* bar, const char* name, const char* hint)
{
    // The container is the control that callers receive, and it is the one widget added to the
    // bar, so hiding it hides both arrows together. The arrows are its children and are told apart
    // by object name.
    auto* spin = new QWidget(bar);
    spin->setObjectName(name);
    spin->setToolTip(hint);
    auto* layout = new QHBoxLayout(spin);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // std::pair turns both literals into const char*, which gives the two entries one type and
    // lets the loop deduce its list. For "FOVSpinButton" the loop makes "FOVSpinButtonUp" on the
    // left and "FOVSpinButtonDown" on the right. Code that looks the arrows up relies on these
    // suffixes.
    for (auto [arrow, part] : {std::pair{Qt::UpArrow, "Up"}, std::pair{Qt::DownArrow, "Down"}})
    {
        auto* button = new QToolButton(spin);
        button->setObjectName(QString(name) + part);
        button->setArrowType(arrow);
        layout->addWidget(button);
    }
    bar->addWidget(spin);
    return spin;
}

} // namespace

// Runs the creators in a fixed order. The menu bar comes first because each main menu is appended
// to MainMenu1, and the order of the menu calls is the order on the bar. The step that hides
// controls awaiting commands comes last, when all members it may look at have been set. Two
// creators are called from within others: createFileToolItems from createFileMenu, and
// createDigitizeDropdown from createToolBar.
void TFormOv3::createControls()
{
    // QMainWindow::menuBar() makes an empty bar on the first call and returns the same one
    // afterwards; the window owns it.
    MainMenu1 = menuBar();
    createFileMenu();
    createPreferencesMenu();
    createViewportMenu();
    createLayersMenu();
    createMeasurementsMenu();
    createToolBar();
    createViewArea();
    createItemPopupMenu();
    createShiftRightClickMenu();
    mx::shell::hideControlsAwaitingCommands(*this);
}

// ==== File ====================================================================================
void TFormOv3::createFileMenu()
{
    Files1 = addMainMenu(MainMenu1, "Files1", "&File");
    QMenu* file = Files1;

    // ---- Model files ---------------------------------------------------------------------------
    OpenFrommenu = addItem(file, this, "OpenFrommenu", "Open");
    Addmodels = addItem(file, this, "Addmodels", "Add model(s)");
    Addmodels->setVisible(false); // shown once a model has been read
    ExportModelMnu =
        addItem(file, this, "ExportModelMnu", "Export the model", "Export the model to different format");

    // ---- Panels --------------------------------------------------------------------------------
    SaveRestorepanelsonly1 = addSubMenu(file, "SaveRestorepanelsonly1", "Save/Restore panels only");
    // Several items are captioned "Save" and differ only by member: Save3 is the one for panels,
    // Save1 is in the Viewport menu, and Save2 is a whole submenu under Measurements. Check the
    // member name before binding a handler.
    Save3 = addItem(SaveRestorepanelsonly1, this, "Save3", "Save");
    // The shortcut works while the menu is closed, because the action belongs to a menu of the
    // window's menu bar. A second action with F10 in this window would make the key ambiguous, and
    // neither would trigger normally.
    Save3->setShortcut(QKeySequence(Qt::Key_F10));
    Restore1 = addItem(SaveRestorepanelsonly1, this, "Restore1", "Restore");
    SolarpanelMnu = addSubMenu(file, "SolarpanelMnu", "Solar panels ");
    Showroofplanes1 = addCheckItem(SolarpanelMnu, this, "Showroofplanes1", "Show roof planes", false);
    ShowpanelsNamesMnu = addCheckItem(SolarpanelMnu, this, "ShowpanelsNamesMnu", "Show labels", false);
    Detailedreport1 = addSubMenu(SolarpanelMnu, "Detailedreport1", "Detailed  report");
    N5pointsOptimizer1 = addItem(Detailedreport1, this, "N5pointsOptimizer1", "5 points +Optimizer");
    CenterOptimizer1 = addItem(Detailedreport1, this, "CenterOptimizer1", "Center + Optimizer");
    N5points1 = addItem(Detailedreport1, this, "N5points1", "5 points + String Inverter");
    CenterStringInverter1 =
        addItem(Detailedreport1, this, "CenterStringInverter1", "Center + String Inverter");
    CreateConstructionMnu = addItem(SolarpanelMnu, this, "CreateConstructionMnu", "Export construction data");
    Deleteallpanels2 = addItem(SolarpanelMnu, this, "Deleteallpanels2", "Delete all panels");
    DefineCustomer1 = addItem(SolarpanelMnu, this, "DefineCustomer1", "Define Customer");
    file->addSeparator();

    // ---- Tools that the solar-planning configuration hides, in their order ---------------------
    createFileToolItems();
    AnalyzeEXIF1 = addItem(file, this, "AnalyzeEXIF1", "Analyze EXIF");
    Misc1 = addSubMenu(file, "Misc1", "Misc");
    ShowCSVfile1 = addItem(Misc1, this, "ShowCSVfile1", "Show CSV file");
    Listpanelinfoinmemory1 = addItem(Misc1, this, "Listpanelinfoinmemory1", "List panel  info in memory");
    PanelInfoFromOnePanelFile =
        addItem(Misc1, this, "PanelInfoFromOnePanelFile", "Panel infol form one palel file (dae)");
    ListPanelsFromDAE1 = addItem(Misc1, this, "ListPanelsFromDAE1", "List panels from DAE container",
                                 "Create a csv with the palels info");
    Listpanels1 = addItem(Misc1, this, "Listpanels1", "List panels");
    Sortpanels1 = addItem(Misc1, this, "Sortpanels1", "Sort panels");
    CreateautoDAEhelper1 = addItem(Misc1, this, "CreateautoDAEhelper1", "Create auto DAE helper",
                                   "Imports fomGIS jpg and creates helpers");
    CreateManualMnu = addItem(Misc1, this, "CreateManualMnu", "Create Panelyze manual");
    DownloadPVGISTcsv1 = addItem(Misc1, this, "DownloadPVGISTcsv1", "Download PVGIST csv");
    // The web map and the orthophoto of the site.
    ShowonGoggleMap1 = addItem(Misc1, this, "ShowonGoggleMap1", "Show on GoggleMap");
    DownloadOrthophoto1 = addItem(Misc1, this, "DownloadOrthophoto1", "Download Orthophoto");

    file->addSeparator();
    About1 = addItem(file, this, "About1", "About");
    Exit1 = addItem(file, this, "Exit1", "Exit");
}

// Appends to Files1, so that menu must exist already. The place of the call in createFileMenu
// matters: these items land between the separator and "Analyze EXIF".
void TFormOv3::createFileToolItems()
{
    QMenu* file = Files1;
    Importshapefile1 =
        addItem(file, this, "Importshapefile1", "Import shape file", "Import and show a shape file");
    AddFacacephotos1 = addItem(file, this, "AddFacacephotos1", "Facade photos",
                               "Handle facade images captured by vertical flight");
    // Here the entry is an ordinary action made by addItem, and a separate menu is attached to it,
    // so the member stays a QAction with both tips. setMenu does not take ownership, which is why
    // the menu gets the form as its parent.
    AddFacacephotos1Menu = new QMenu(this);
    AddFacacephotos1Menu->setObjectName("AddFacacephotos1Menu");
    AddFacacephotos1->setMenu(AddFacacephotos1Menu);
    CreateFacadeContainer = addItem(AddFacacephotos1Menu, this, "CreateFacadeContainer", "Create container",
                                    "Create the container file (FAC) from the images");
    ShowHideFacadeImageLocation =
        addCheckItem(AddFacacephotos1Menu, this, "ShowHideFacadeImageLocation", "Show location", true);
    ShowHideFacadeImageLocation->setStatusTip("Show/Hise blue lines");
    ShowHideFacadeImageLocation->setToolTip("Show/Hise blue lines");
    // Listed with its hint but without an action: shown disabled, so it never seems to work.
    Cleanfacades1 = addItem(AddFacacephotos1Menu, this, "Cleanfacades1", "Clean facades",
                            "Delete  all images tooo close or too far");
    Cleanfacades1->setEnabled(false);
    ImportTacticalGridMnu = addItem(file, this, "ImportTacticalGridMnu", "Import tactical grid");
    Createpanorama1 = addItem(file, this, "Createpanorama1", "Create panorama");
    Createvideo1 = addItem(file, this, "Createvideo1", "Create video");
    Cleanthemodel1 = addItem(file, this, "Cleanthemodel1", "Clean the model");
    Cropthemodel1 = addItem(file, this, "Cropthemodel1", "Crop the model");
    ExportONC1 =
        addItem(file, this, "ExportONC1", "Export GCP", "Export points to prepare data for model geocoding");
    Rectifymodel1 = addItem(file, this, "Rectifymodel1", "Geocode model",
                            "Use 3 points to geocode the model to righthand coordinates");
    // Same arrangement as for the facade photos: an action with its own menu, owned by the form.
    // Commands belong on the entries inside, since choosing the outer entry opens the menu.
    Rectifymodel1Menu = new QMenu(this);
    Rectifymodel1Menu->setObjectName("Rectifymodel1Menu");
    Rectifymodel1->setMenu(Rectifymodel1Menu);
    Rectify1 = addItem(Rectifymodel1Menu, this, "Rectify1", "Rectify",
                       "You may use a template on floor or a ONC points file");
    RectifybyONC1 = addItem(Rectifymodel1Menu, this, "RectifybyONC1", "Rectify by ONC");
    Help1 = addItem(Rectifymodel1Menu, this, "Help1", "Help");
    Createplane1 = addItem(file, this, "Createplane1", "Combine planes");
    SaveLocalizedModel = addItem(file, this, "SaveLocalizedModel", "Save  localized model",
                                 "Export the model with small coordinates");
    Findmodelshift1 =
        addItem(file, this, "Findmodelshift1", "Find model shift", "Find the requested model shift");
    GotoLatLon1 = addItem(file, this, "GotoLatLon1", "Go to Lat/Lon or East/North",
                          "Center the model to aq specified lat Lon or East/North");
    Shiftthemodel1 = addItem(file, this, "Shiftthemodel1", "Shift the model");
    ShiftRotatethemodel1 = addItem(file, this, "ShiftRotatethemodel1", "Shif/Rotate the model");
    Zipthemodel1 =
        addSubMenu(file, "Zipthemodel1", "Zip the model", "Create a ZIP file from all relevant files");
    Withobliques1 = addItem(Zipthemodel1, this, "Withobliques1", "With obliques");
    Asis1 = addItem(Zipthemodel1, this, "Asis1", "Normal");
    ReduceJPJ1 = addItem(Zipthemodel1, this, "ReduceJPJ1", "With small JPG");
    WitheverysecondJPG1 = addItem(Zipthemodel1, this, "WitheverysecondJPG1", "With every second JPG",
                                  "Keep only every seconf image, to save storage");
    Explore3Dmodels1 = addItem(file, this, "Explore3Dmodels1", "Explore 3D models");
    Findunanalyzedmodels1 = addItem(file, this, "Findunanalyzedmodels1", "Find unanalyzed models");
    AddPRJ1 = addItem(file, this, "AddPRJ1", "Add PRJ");
    ShowPRJ1 = addItem(file, this, "ShowPRJ1", "Show PRJ");
    Cleantemporaryfiles1 = addItem(file, this, "Cleantemporaryfiles1", "Clean temporary files",
                                   "Clean old files from KORVEL_TMP");
    Realshapefile1 =
        addItem(file, this, "Realshapefile1", "List shape file", "Read and display a shape file");
}

// ==== Preferences =============================================================================
void TFormOv3::createPreferencesMenu()
{
    Preferences1 = addMainMenu(MainMenu1, "Preferences1", "&Preferences");
    QMenu* prefs = Preferences1;
    Rendermode1 = addSubMenu(prefs, "Rendermode1", "Render mode");
    // Makes the three modes exclusive, with Normal checked at the start. The form owns the group
    // and no member points to it, so code reads the mode from the actions, or reaches the group
    // through QAction::actionGroup().
    auto* renderModes = new QActionGroup(this);
    Normal1 = addCheckItem(Rendermode1, this, "Normal1", "Normal", true, renderModes);
    Gray1 = addCheckItem(Rendermode1, this, "Gray1", "Gray", false, renderModes);
    Sepia1 = addCheckItem(Rendermode1, this, "Sepia1", "Sepia", false, renderModes);
    ShowObliques360degrees1 =
        addCheckItem(prefs, this, "ShowObliques360degrees1", "Show Obliques 360 deg.", false);
    Highaccuracy1 = addCheckItem(prefs, this, "Highaccuracy1", "High accuracy", false);
    Usetexture1 = addCheckItem(prefs, this, "Usetexture1", "Use texture", true);
    ShowLogo1 = addCheckItem(prefs, this, "ShowLogo1", "Show Logo", true);
    // A plain command outside the renderModes group. Triggering it moves no check mark by itself;
    // its handler has to check the matching mode item if the menu is to stay in step.
    Togglerendermode1 = addItem(prefs, this, "Togglerendermode1", "Toggle render mode");
    Togglerendermode1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    CofigireforSolarPlanning1 =
        addCheckItem(prefs, this, "CofigireforSolarPlanning1", "Cofigure for Solar Planning", false);
    CofigireforSolarPlanning1->setStatusTip("Hide all irrelevant icons");
    CofigireforSolarPlanning1->setToolTip("Hide all irrelevant icons");
    Imperialunits1 = addCheckItem(prefs, this, "Imperialunits1", "Imperial units", false);
    Reducetexturesize1 = addSubMenu(prefs, "Reducetexturesize1", "Reduce texture size");
    auto* textureLimits = new QActionGroup(this);
    // One of three exclusive choices, the largest being checked at the start. Choosing 8192
    // unchecks 16384 without further code. The member names begin with a letter because a C++ name
    // cannot begin with a digit.
    M16384 = addCheckItem(Reducetexturesize1, this, "M16384", "16384", true, textureLimits);
    M8192 = addCheckItem(Reducetexturesize1, this, "M8192", "8192", false, textureLimits);
    M4096 = addCheckItem(Reducetexturesize1, this, "M4096", "4096", false, textureLimits);
}

// ==== Viewport ================================================================================
void TFormOv3::createViewportMenu()
{
    Viewport1 = addMainMenu(MainMenu1, "Viewport1", "&Viewport");
    Save1 = addItem(Viewport1, this, "Save1", "Save");
    // Name and caption differ: Import1 is the entry users see as "Restore", the counterpart of
    // Save1 just above.
    Import1 = addItem(Viewport1, this, "Import1", "Restore");
    Restoreshifted1 = addItem(Viewport1, this, "Restoreshifted1", "Restore shifted");
    MyViewTop = addItem(Viewport1, this, "MyViewTop", "View Top");
    Setobserver1 = addItem(Viewport1, this, "Setobserver1", "Set observer");
    Markpoint1 = addItem(Viewport1, this, "Markpoint1", "Mark point");
    FromPlanora1 = addItem(Viewport1, this, "FromPlanora1", "From Planora");
    FlytroughVieport = addCheckItem(Viewport1, this, "FlytroughVieport", "Flytrough", false);
    ShowFlytroughwaypints1 = addItem(Viewport1, this, "ShowFlytroughwaypints1", "Show Flytrough waypints");
    // Not checkable although the caption says Show/Hide, so the item does not hold the current
    // state; that has to be kept elsewhere. The same goes for ShowHideallbilboards1 in the
    // Measurements menu.
    Showcamerascenter1 = addItem(Viewport1, this, "Showcamerascenter1", "Show/Hide cameras center",
                                 "Mark the center of the camera locations");
    Showcamerascenter1->setVisible(false); // shown by an open when the folder has one camera hull
}

// ==== Layers ==================================================================================
void TFormOv3::createLayersMenu()
{
    Layers1 = addMainMenu(MainMenu1, "Layers1", "&Layers");
    Listmodelsimported1 = addItem(Layers1, this, "Listmodelsimported1", "List models imported");
    Listlayers = addItem(Layers1, this, "Listlayers", "List layers");
    Manage1 = addItem(Layers1, this, "Manage1", "Manage");
}

// ==== Measurements ============================================================================
void TFormOv3::createMeasurementsMenu()
{
    MeasuringsMenu = addMainMenu(MainMenu1, "MeasuringsMenu", "&Measurements");
    ShowHideallbilboards1 = addItem(MeasuringsMenu, this, "ShowHideallbilboards1", "Show/Hide all icons");
    // The listings shown in the measurements workbook.
    ListSpheresandCranes1 = addItem(MeasuringsMenu, this, "ListSpheresandCranes1", "List Spheres and Cranes");
    ListIconsMnu = addItem(MeasuringsMenu, this, "ListIconsMnu", "List icons");
    Displaymeasurings1 = addItem(MeasuringsMenu, this, "Displaymeasurings1", "List measurements/Polygons");
    // Saving the scene's items, each kind to its own file, and loading such files.
    Save2 = addSubMenu(MeasuringsMenu, "Save2", "Save");
    SaveAll = addItem(Save2, this, "SaveAll", "All");
    Saveicons1 = addItem(Save2, this, "Saveicons1", "Icons");
    Savemeasurings = addItem(Save2, this, "Savemeasurings", "Measurements");
    SavePolygonMnu = addItem(Save2, this, "SavePolygonMnu", "Polygons");
    Importspheresandcranes = addItem(MeasuringsMenu, this, "Importspheresandcranes",
                                     "Import Spheres and Cranes", "Import spheres and cranes icons");
    Importmeasurings1 = addItem(MeasuringsMenu, this, "Importmeasurings1", "Import ");
    ImportPolygonMnu = addItem(MeasuringsMenu, this, "ImportPolygonMnu", "Import Polygons");
    Clearmeasurings1 = addItem(MeasuringsMenu, this, "Clearmeasurings1", "Clear");
    // The details table: in the menu, never shown.
    Getmeasurings1 = addItem(MeasuringsMenu, this, "Getmeasurings1", "Display details");
    Getmeasurings1->setVisible(false);
}

// The pop-up menu of a picked measurement, billboard or sphere marker.
void TFormOv3::createItemPopupMenu()
{
    // Belongs to no menu bar or button; it appears when code pops it up through this member. Move,
    // Hide and Delete each offer one item or its whole group, and these six entries are separate
    // actions that need separate handlers.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    Assignlinks1 = addItem(PopupMenu1, this, "Assignlinks1", "Hyperlinks", "Edit associated hyperlinks");
    MoveBillboard = addSubMenu(PopupMenu1, "MoveBillboard", "Move");
    Movethisone = addItem(MoveBillboard, this, "Movethisone", "This one");
    MoveAllgroup1 = addItem(MoveBillboard, this, "MoveAllgroup1", "All group");
    Hide1 = addSubMenu(PopupMenu1, "Hide1", "Hide");
    HideThisone = addItem(Hide1, this, "HideThisone", "This one");
    Hidegroup = addItem(Hide1, this, "Hidegroup", "All group");
    Delete1 = addSubMenu(PopupMenu1, "Delete1", "Delete");
    DeleteThisOne = addItem(Delete1, this, "DeleteThisOne", "This one");
    DeleteGroup = addItem(Delete1, this, "DeleteGroup", "All groupe");
    Showwall1 = addItem(PopupMenu1, this, "Showwall1", "Show all");
    Unselect1 = addItem(PopupMenu1, this, "Unselect1", "Unselect");
    // Hidden directly on the action. Code that shows it again should call setItemVisible, which
    // also takes into account whether the item still awaits its command.
    Unselect1->setVisible(false);
}

// The pop-up menu of a Shift+right click in the view: marking vertices for deletion.
void TFormOv3::createShiftRightClickMenu()
{
    // Another free-standing pop-up, owned by the form and opened through its member, kept apart
    // from PopupMenu1 so that each kind of click has its own entries.
    ShiftRightClickPopupmenu = new QMenu(this);
    ShiftRightClickPopupmenu->setObjectName("ShiftRightClickPopupmenu");
    Createverticalline1 = addItem(ShiftRightClickPopupmenu, this, "Createverticalline1",
                                  "Mark close vertices", "Mark all vertices clser then 2 m horizontally");
    AboveprovidedH1 = addItem(ShiftRightClickPopupmenu, this, "AboveprovidedH1", "Mark above the clicked Z",
                              "Mark all vertices in Radius 35 and above the provided H");
}

// The digitize button's drop-down: "Roofs" first and the default, then the other kinds.
void TFormOv3::createDigitizeDropdown()
{
    DigitizeDropdownMnu = new QMenu(this);
    DigitizeDropdownMnu->setObjectName("DigitizeDropdownMnu");
    QMenu* menu = DigitizeDropdownMnu;
    Roofs1 = addItem(menu, this, "Roofs1", "Roofs", "Create a surface on top of the roof");
    // The default entry is usually drawn in bold. QMenu only remembers it and does not trigger it,
    // so code that wants the default asks for defaultAction().
    menu->setDefaultAction(Roofs1);
    N1 = menu->addSeparator();
    N1->setObjectName("N1");
    Line1 = addItem(menu, this, "Line1", "Line");
    Eelevatedpolygon1 =
        addItem(menu, this, "Eelevatedpolygon1", "Elevated  polygon", "It will displayed raised ");
    PolygonMnu = addItem(menu, this, "PolygonMnu", "Polygon ",
                         "For circle, leftclick on center and rightclick on the periphery");
    Polygonwiththickness1 =
        addItem(menu, this, "Polygonwiththickness1", "Polygon with thickness",
                "leftclick on points and rightclick to finish. You will be prompted for thickness");
    FlytrroughDigitize = addItem(menu, this, "FlytrroughDigitize", "Fly trrough");
    AreaMnu = addItem(menu, this, "AreaMnu", "3D Area/Block",
                      "Create a 3D area for volume calculation ot creating a block");
    BlockMenu = addItem(menu, this, "BlockMenu", "Block", "Create a block with walls ");
    Facade1 = addItem(menu, this, "Facade1", "Facade");
    Abortpopup = addItem(menu, this, "Abortpopup", "Abort");
}

// ==== Tool bar ================================================================================
void TFormOv3::createToolBar()
{
    // Made and owned by the main window. Qt lists the title "Tools" in the window's context menu
    // for tool bars, and uses the object name to recognise the bar when a window state is saved or
    // restored.
    ToolBar1 = addToolBar("Tools");
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    QToolBar* bar = ToolBar1;

    // ---- View ----------------------------------------------------------------------------------
    FullViewBtn = addToolButton(bar, "FullViewBtn", "Full", "Show full view");
    ZoomInBtn = addToolButton(bar, "ZoomInBtn", "+", "Zoom in");
    ZoomOutBtn = addToolButton(bar, "ZoomOutBtn", "-", "Zoom Out");
    SaveSceneBtn = addToolButton(bar, "SaveSceneBtn", "Save", "Save Scene");

    // ---- Measuring and digitizing --------------------------------------------------------------
    MeasureButton =
        addToolButton(bar, "MeasureButton", "Measure", "Measure distance   mode/Move Panel", true);
    // The checkable buttons share no button group, so pressing this one leaves "Measure" or
    // "Billboard" pressed. Code that switches modes has to release the others itself.
    SelectMeasuringBtn = addToolButton(bar, "SelectMeasuringBtn", "Select",
                                       "Click to select a billboard or a measurement", true);
    DigitizeBtn = addToolButton(bar, "DigitizeBtn", "Digitize", "Digitize mode");
    createDigitizeDropdown();
    DoBillboard = addToolButton(bar, "DoBillboard", "Billboard", "Do billboard mode", true);
    SimanTactiModeBtn = addToolButton(bar, "SimanTactiModeBtn", "Signs", "Tactical icons mode", true);
    // "Display Mesh Locations": the engine's mesh-location mode; "Continue" is not shown.
    Locations_Off = addRadio(bar, "Locations_Off", "Off", "Display Mesh Locations: off");
    Locations_Measure = addRadio(bar, "Locations_Measure", "Measure", "Display Mesh Locations: measure");
    Locations_Pause = addRadio(bar, "Locations_Pause", "Pause", "Display Mesh Locations: pause");
    Locations_Continue = addRadio(bar, "Locations_Continue", "Continue", "Display Mesh Locations: continue");
    // Goes through the helper because the radio sits on a tool bar. While hidden it remains in the
    // exclusive set, so checking it in code still unchecks Off, Measure and Pause.
    mx::shell::setControlVisible(Locations_Continue, false);

    // ---- View and observer tools that the solar-planning configuration hides -------------------
    ShowMeasurementsAndBillboards =
        addToolButton(bar, "ShowMeasurementsAndBillboards", "Show", "Show measurements and billboards", true);
    ShowMeasurementsAndBillboards->setChecked(true); // measure lines and billboards shown from the start
    DepthFlagBtn =
        addToolButton(bar, "DepthFlagBtn", "Depth", "Use depth flag to hide hidden measuring line", true);
    BackfaceCullingBtn = addToolButton(bar, "BackfaceCullingBtn", "Backface", "Hide backface", true);
    LookAtBtn = addToolButton(bar, "LookAtBtn", "Look at", "Look from point 1 to point 2", true);
    InvertObserverTarget = addToolButton(bar, "InvertObserverTarget", "Invert", "Switch  observer to target");
    SelectObservertargetBtn =
        addToolButton(bar, "SelectObservertargetBtn", "Observer", "Select observer -> target", true);
    CenterToGridBtn =
        addToolButton(bar, "CenterToGridBtn", "Grid", "Center to a specific  tactical grid location");
    OELabel = addLabel(bar, "OELabel", "OE");
    // With the label before it and the arrows after it this reads as one control, such as "OE 0.0"
    // and two arrows. The text is just a start value and does not follow the arrows by itself.
    ObserverElevationlabel = addLabel(bar, "ObserverElevationlabel", "0.0");
    ObsElevSpinButton = addSpinButton(bar, "ObsElevSpinButton", "Observer elevation");
    FOVSpinButton = addSpinButton(bar, "FOVSpinButton", "Field of view");
    SatamImage = addToolButton(bar, "SatamImage", "", "Click to change sign");
    // Auto-raise draws the button flat until the mouse is over it, so it looks like a picture. It
    // starts without text or icon; the icon size applies to whatever icon is set later.
    SatamImage->setAutoRaise(true);
    SatamImage->setIconSize(QSize(32, 32));

    // ---- Help line and the model button --------------------------------------------------------
    LabelForHelp = new QLabel(bar);
    LabelForHelp->setObjectName("LabelForHelp");
    LabelForHelp->setAutoFillBackground(true);
    // Expanding makes the label take the width the other controls leave, which also pushes the
    // model button after it to the far end of the bar. Filling the background lets a palette
    // colour set on the label show.
    LabelForHelp->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(LabelForHelp);
    ReadModelBtn = addToolButton(bar, "ReadModelBtn", "Read Obj File", nullptr);
    // Shown after a cancelled model choice.
    mx::shell::setControlVisible(ReadModelBtn, false);
    // The helper hid the bar's action, and the widget itself follows at the bar's next layout.
    // Hiding it here as well makes isHidden() true at once. Showing it later still has to go
    // through setControlVisible.
    ReadModelBtn->setVisible(false);
}

// ==== View panel, status bar and timer ==========================================================
void TFormOv3::createViewArea()
{
    ViewPanel = new QWidget(this);
    ViewPanel->setObjectName("ViewPanel");
    ViewPanel->setMinimumSize(320, 240);
    // The window takes ownership of the panel and gives it the space between the bars. The panel's
    // minimum size of 320 by 240 therefore also limits how small the window can get.
    setCentralWidget(ViewPanel);

    // QMainWindow shows status tips in this bar, so the hints given to the menu items and buttons
    // appear here. A tip covers the panels for as long as it is shown, because they are added with
    // addWidget and not as permanent widgets.
    StatusBarMain = new QStatusBar(this);
    StatusBarMain->setObjectName("StatusBarMain");
    StatusBarMain->setSizeGripEnabled(false);
    for (int i = 0; i < kStatusPanelCount; ++i)
    {
        StatusPanels[i] = new QLabel(StatusBarMain);
        // Names count from zero: "StatusPanel0", "StatusPanel1" and so on, matching the index in
        // StatusPanels. The array must hold at least kStatusPanelCount entries.
        StatusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
        // The panels share the window's width; their texts never widen the window.
        StatusPanels[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Equal stretch of 1, with each label's own width ignored, gives equal shares: four panels
        // in 800 pixels would get about 200 each. A longer text is cut off instead of pushing its
        // neighbours.
        StatusBarMain->addWidget(StatusPanels[i], 1);
    }
    setStatusBar(StatusBarMain);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // One tick per second once started. Setting the interval does not start the timer, so no tick
    // arrives before start() is called.
    Timer1->setInterval(1000);
}

namespace mx::shell
{

// Shows or hides a control wherever it sits. A widget on a tool bar is governed by the action that
// wraps it, and the bar's layout can undo a direct setVisible, so the function looks for that
// action first. Other widgets are set directly.
void setControlVisible(QWidget* control, bool visible)
{
    // A null control is ignored, so a caller may pass a member that has not been created.
    if (!control)
        return;
    // Can turn a request to show into a hide, never the reverse: true for a control that awaits
    // its command becomes false. For false the && stops early and the check is not made, so hiding
    // works for any control.
    visible = visible && !awaitsItsCommand(control);
    if (auto* bar = qobject_cast<QToolBar*>(control->parentWidget()))
        for (QAction* action : bar->actions())
            if (bar->widgetForAction(action) == control)
            {
                // A widget has one action on its bar, so the search ends here. Falling through
                // would also set the widget itself.
                action->setVisible(visible);
                return;
            }
    // Reached by widgets whose parent is not a tool bar, such as one arrow inside a spin button,
    // and by a child of the bar that was never added with addWidget.
    control->setVisible(visible);
}

// The counterpart for menu items, with the same rule: an item that awaits its command stays hidden
// whatever is asked, and null is ignored. For a submenu pass its menuAction(), since that is the
// entry seen in the parent menu.
void setItemVisible(QAction* item, bool visible)
{
    if (item)
        item->setVisible(visible && !awaitsItsCommand(item));
}

} // namespace mx::shell
