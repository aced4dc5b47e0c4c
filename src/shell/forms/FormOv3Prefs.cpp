// The Preferences menu, the File menu's opening handler and the tools that the solar-planning
// configuration hides.
#include "shell/forms/Unit1.h"
#include "shell/forms/MenuItems.h"

#include "engine/ov3dx.h"
#include "platform/IniFile.h"
#include "shell/Preferences.h"
#include "shell/ModelState.h"
#include "shell/ShellGlobals.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

void connectStatusCommands(TFormOv3 &form);

namespace
{

// Shows the hourglass cursor for the life of the object.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

QAction *addItem(QMenu *menu, QObject *owner, const char *name, const char *caption,
                 const char *hint = nullptr)
{
    return mx::shell::addMenuItem(menu, owner, name, caption, hint);
}

QAction *addCheckItem(QMenu *menu, QObject *owner, const char *name, const char *caption, bool checked,
                      QActionGroup *group = nullptr)
{
    QAction *action = addItem(menu, owner, name, caption);
    action->setCheckable(true);
    action->setChecked(checked);
    if (group)
        group->addAction(action);
    return action;
}

QMenu *addSubMenu(QMenu *menu, const char *name, const char *caption, const char *hint = nullptr)
{
    QMenu *sub = menu->addMenu(caption);
    sub->setObjectName(name);
    sub->menuAction()->setObjectName(QString(name) + "Action");
    if (hint)
        sub->menuAction()->setStatusTip(hint);
    return sub;
}

// A widget placed on a tool bar is shown and hidden through the tool bar's action for it.
void setControlVisible(QWidget *control, bool visible)
{
    if (!control)
        return;
    if (auto *bar = qobject_cast<QToolBar *>(control->parentWidget()))
        for (QAction *action : bar->actions())
            if (bar->widgetForAction(action) == control)
            {
                action->setVisible(visible);
                return;
            }
    control->setVisible(visible);
}

// Up and down arrows in one control, like the form framework's spin button.
QWidget *makeSpinButton(QWidget *parent, const char *name, const char *hint)
{
    auto *spin = new QWidget(parent);
    spin->setObjectName(name);
    spin->setToolTip(hint);
    auto *layout = new QHBoxLayout(spin);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (auto [arrow, part] : {std::pair{Qt::UpArrow, "Up"}, std::pair{Qt::DownArrow, "Down"}})
    {
        auto *button = new QToolButton(spin);
        button->setObjectName(QString(name) + part);
        button->setArrowType(arrow);
        layout->addWidget(button);
    }
    return spin;
}

void traceError(const std::string &error)
{
    if (fp_prt && !error.empty())
        std::fprintf(fp_prt, "%s\n", error.c_str());
}

// Shows one of the texture variants on the model's first layer.
void showFirstLayerTexture(const std::string &texture)
{
    if (NL > 0)
        Ov3d_SetTextureName(layerName[0], texture.c_str());
    Ov3d_RenderOpenGLScene();
}

} // namespace

void TFormOv3::buildPreferencesMenu()
{
    QMenu *prefs = Preferences1;
    Rendermode1 = addSubMenu(prefs, "Rendermode1", "Render mode");
    auto *renderModes = new QActionGroup(this);
    Normal1 = addCheckItem(Rendermode1, this, "Normal1", "Normal", true, renderModes);
    Gray1 = addCheckItem(Rendermode1, this, "Gray1", "Gray", false, renderModes);
    Sepia1 = addCheckItem(Rendermode1, this, "Sepia1", "Sepia", false, renderModes);
    ShowObliques360degrees1 =
        addCheckItem(prefs, this, "ShowObliques360degrees1", "Show Obliques 360 deg.", false);
    Highaccuracy1 = addCheckItem(prefs, this, "Highaccuracy1", "High accuracy", false);
    Usetexture1 = addCheckItem(prefs, this, "Usetexture1", "Use texture", true);
    ShowLogo1 = addCheckItem(prefs, this, "ShowLogo1", "Show Logo", true);
    Togglerendermode1 = addItem(prefs, this, "Togglerendermode1", "Toggle render mode");
    Togglerendermode1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    CofigireforSolarPlanning1 =
        addCheckItem(prefs, this, "CofigireforSolarPlanning1", "Cofigure for Solar Planning", false);
    CofigireforSolarPlanning1->setStatusTip("Hide all irrelevant icons");
    CofigireforSolarPlanning1->setToolTip("Hide all irrelevant icons");
    Imperialunits1 = addCheckItem(prefs, this, "Imperialunits1", "Imperial units", false);
    Reducetexturesize1 = addSubMenu(prefs, "Reducetexturesize1", "Reduce texture size");
    auto *textureLimits = new QActionGroup(this);
    M16384 = addCheckItem(Reducetexturesize1, this, "M16384", "16384", true, textureLimits);
    M8192 = addCheckItem(Reducetexturesize1, this, "M8192", "8192", false, textureLimits);
    M4096 = addCheckItem(Reducetexturesize1, this, "M4096", "4096", false, textureLimits);

    // File menu items whose commands other parts of the program provide.
    QMenu *file = Files1;
    SolarpanelMnu = addSubMenu(file, "SolarpanelMnu", "Solar panels ");
    Showroofplanes1 = addCheckItem(SolarpanelMnu, this, "Showroofplanes1", "Show roof planes", false);
    ShowpanelsNamesMnu = addCheckItem(SolarpanelMnu, this, "ShowpanelsNamesMnu", "Show labels", false);
    Detailedreport1 = addSubMenu(SolarpanelMnu, "Detailedreport1", "Detailed  report");
    N5pointsOptimizer1 = addItem(Detailedreport1, this, "N5pointsOptimizer1", "5 points +Optimizer");
    CenterOptimizer1 = addItem(Detailedreport1, this, "CenterOptimizer1", "Center + Optimizer");
    N5points1 = addItem(Detailedreport1, this, "N5points1", "5 points + String Inverter");
    CenterStringInverter1 =
        addItem(Detailedreport1, this, "CenterStringInverter1", "Center + String Inverter");
    DefineCustomer1 = addItem(SolarpanelMnu, this, "DefineCustomer1", "Define Customer");
    Misc1 = addSubMenu(file, "Misc1", "Misc");
    Listpanelinfoinmemory1 = addItem(Misc1, this, "Listpanelinfoinmemory1", "List panel  info in memory");
    PanelInfoFromOnePanelFile =
        addItem(Misc1, this, "PanelInfoFromOnePanelFile", "Panel infol form one palel file (dae)");
    ListPanelsFromDAE1 = addItem(Misc1, this, "ListPanelsFromDAE1", "List panels from DAE container",
                                 "Create a csv with the palels info");
    CreateManualMnu = addItem(Misc1, this, "CreateManualMnu", "Create Panelyze manual");
    SaveRestorepanelsonly1 = addSubMenu(file, "SaveRestorepanelsonly1", "Save/Restore panels only");
    Save3 = addItem(SaveRestorepanelsonly1, this, "Save3", "Save");
    Save3->setShortcut(QKeySequence(Qt::Key_F10));
    Restore1 = addItem(SaveRestorepanelsonly1, this, "Restore1", "Restore");
    file->addSeparator();
    Importshapefile1 =
        addItem(file, this, "Importshapefile1", "Import shape file", "Import and show a shape file");
    AddFacacephotos1 = addItem(file, this, "AddFacacephotos1", "Facade photos",
                               "Handle facade images captured by vertical flight");
    ImportTacticalGridMnu = addItem(file, this, "ImportTacticalGridMnu", "Import tactical grid");
    Createpanorama1 = addItem(file, this, "Createpanorama1", "Create panorama");
    Cleanthemodel1 = addItem(file, this, "Cleanthemodel1", "Clean the model");
    Cropthemodel1 = addItem(file, this, "Cropthemodel1", "Crop the model");
    ExportONC1 = addItem(file, this, "ExportONC1", "Export GCP");
    Rectifymodel1 = addItem(file, this, "Rectifymodel1", "Geocode model");
    Createplane1 = addItem(file, this, "Createplane1", "Combine planes");
    SaveLocalizedModel = addItem(file, this, "SaveLocalizedModel", "Save  localized model",
                                 "Export the model with small coordinates");
    Findmodelshift1 = addItem(file, this, "Findmodelshift1", "Find model shift");
    GotoLatLon1 = addItem(file, this, "GotoLatLon1", "Go to Lat/Lon or East/North");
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

void TFormOv3::buildSolarToolControls()
{
    auto makeButton =
        [this](QToolButton *&button, const char *name, const char *text, const char *hint, bool checkable)
    {
        button = new QToolButton(ToolBar1);
        button->setObjectName(name);
        button->setText(text);
        button->setToolTip(hint);
        button->setStatusTip(hint);
        button->setCheckable(checkable);
        ToolBar1->addWidget(button);
    };
    auto makeLabel = [this](QLabel *&label, const char *name, const char *text, const char *hint)
    {
        label = new QLabel(text, ToolBar1);
        label->setObjectName(name);
        if (hint)
        {
            label->setToolTip(hint);
            label->setStatusTip(hint);
        }
        ToolBar1->addWidget(label);
    };
    makeButton(ShowMeasurementsAndBillboards, "ShowMeasurementsAndBillboards", "Show",
               "Show measurements and billboards", true);
    makeButton(DepthFlagBtn, "DepthFlagBtn", "Depth", "Use depth flag to hide hidden measuring line", true);
    makeButton(BackfaceCullingBtn, "BackfaceCullingBtn", "Backface", "Hide backface", true);
    makeButton(LookAtBtn, "LookAtBtn", "Look at", "Look from point 1 to point 2", true);
    makeButton(InvertObserverTarget, "InvertObserverTarget", "Invert", "Switch  observer to target", false);
    makeButton(SelectObservertargetBtn, "SelectObservertargetBtn", "Observer", "Select observer -> target",
               true);
    makeButton(CenterToGridBtn, "CenterToGridBtn", "Grid", "Center to a specific  tactical grid location",
               false);
    makeLabel(OELabel, "OELabel", "OE", nullptr);
    makeLabel(ObserverElevationlabel, "ObserverElevationlabel", "0.0", nullptr);
    ObsElevSpinButton = makeSpinButton(ToolBar1, "ObsElevSpinButton", "Observer elevation");
    ToolBar1->addWidget(ObsElevSpinButton);
    FOVSpinButton = makeSpinButton(ToolBar1, "FOVSpinButton", "Field of view");
    ToolBar1->addWidget(FOVSpinButton);
    makeLabel(SatamImage, "SatamImage", "", "Click to change sign");
}

void TFormOv3::Normal1Click(QObject * /*Sender*/)
{
    WaitCursor wait;
    showFirstLayerTexture(JPG);
}

void TFormOv3::Gray1Click(QObject * /*Sender*/)
{
    WaitCursor wait;
    std::string error;
    if (!mx::shell::makeTextureCopy(JPG, GRAY, mx::shell::TextureFilter::Gray, error))
        traceError(error); // the engine keeps the texture it can load
    showFirstLayerTexture(GRAY);
}

void TFormOv3::Sepia1Click(QObject * /*Sender*/)
{
    WaitCursor wait;
    std::string error;
    if (!mx::shell::makeTextureCopy(JPG, SEPIA, mx::shell::TextureFilter::Sepia, error))
        traceError(error);
    showFirstLayerTexture(SEPIA);
}

void TFormOv3::Highaccuracy1Click(QObject * /*Sender*/)
{
    const bool high = Highaccuracy1->isChecked();
    Ov3d_WriteFlag(300, high ? 0 : 1);
    LabelForHelp->setStyleSheet(high ? QString("background-color: rgb(166, 202, 240)")
                                     : originalHelpLabelStyle);
    Ov3d_RenderOpenGLScene();
}

void TFormOv3::Usetexture1Click(QObject * /*Sender*/)
{
    Ov3d_WriteFlag(82, Usetexture1->isChecked() ? 1 : 0);
    Ov3d_RenderOpenGLScene();
}

void TFormOv3::ShowLogo1Click(QObject * /*Sender*/)
{
    Ov3d_View_Decal_Set_Data("MyLogo", LOGO.c_str(), "Top_Left", 20.0f, 0, 0.0f, 0.0f, 0.0f,
                             ShowLogo1->isChecked() ? 1 : 0);
    Ov3d_RenderOpenGLScene();
}

void TFormOv3::Togglerendermode1Click(QObject * /*Sender*/)
{
    Ov3d_SetColorMap(271, 0.0f, 0.0f, 1.0f);
    Ov3d_SetColorMap(268, 1.0f, 0.0f, 0.0f);
    ++mode;
    Ov3d_WriteFlag(79, mx::shell::renderModeFlagValue(mode));
    Ov3d_RenderOpenGLScene();
}

void TFormOv3::CofigireforSolarPlanning1Click(QObject * /*Sender*/)
{
    ConfiguredForSolar = CofigireforSolarPlanning1->isChecked();
    if (KORVELINI)
        mx::shell::storeConfiguredForSolar(*KORVELINI, ConfiguredForSolar);
    const bool show = !ConfiguredForSolar;
    const std::vector<QWidget *> tools = {FOVSpinButton,
                                          SatamImage,
                                          ObsElevSpinButton,
                                          ObserverElevationlabel,
                                          OELabel,
                                          CenterToGridBtn,
                                          ShowMeasurementsAndBillboards,
                                          BackfaceCullingBtn,
                                          DepthFlagBtn,
                                          InvertObserverTarget,
                                          LookAtBtn,
                                          SelectMeasuringBtn,
                                          SimanTactiModeBtn,
                                          DoBillboard,
                                          SelectObservertargetBtn};
    for (QWidget *control : tools)
        setControlVisible(control, show);
    const std::vector<QAction *> fileItems = {
        Importshapefile1,   AddFacacephotos1,      ImportTacticalGridMnu,
        Createpanorama1,    Cleanthemodel1,        Cropthemodel1,
        ExportONC1,         Rectifymodel1,         Createplane1,
        SaveLocalizedModel, Findmodelshift1,       GotoLatLon1,
        Shiftthemodel1,     ShiftRotatethemodel1,  Zipthemodel1 ? Zipthemodel1->menuAction() : nullptr,
        Explore3Dmodels1,   Findunanalyzedmodels1, AddPRJ1,
        ShowPRJ1,           Cleantemporaryfiles1,  Realshapefile1};
    for (QAction *item : fileItems)
        if (item)
            item->setVisible(show);
}

void TFormOv3::Imperialunits1Click(QObject * /*Sender*/)
{
    IMPERIAL = Imperialunits1->isChecked();
    if (KORVELINI)
        mx::shell::storeImperialUnits(*KORVELINI, IMPERIAL);
}

namespace
{
void applyTextureLimit(const QAction *item)
{
    if (!item->isChecked())
        return;
    REDUCEJPGSIZE = mx::shell::textureLimitFromCaption(item->text().toStdString());
    if (KORVELINI)
        mx::shell::storeTextureLimit(*KORVELINI, REDUCEJPGSIZE);
}
} // namespace

void TFormOv3::M16384Click(QObject * /*Sender*/)
{
    applyTextureLimit(M16384);
}

void TFormOv3::M8192Click(QObject * /*Sender*/)
{
    applyTextureLimit(M8192);
}

void TFormOv3::M4096Click(QObject * /*Sender*/)
{
    applyTextureLimit(M4096);
}

void TFormOv3::Files1Click(QObject * /*Sender*/)
{
    mx::shell::FilesMenuInputs inputs;
    inputs.obliqueCount = DezeOblique;
    for (int i = 0; i < std::min(NL, kMaxLayers); ++i)
        if (Ov3d_GetLayerOutputFlag(layerName[i]))
            inputs.shownLayers.emplace_back(layerName[i]);
    inputs.billboardCount = Ov3d_Measure_Billboard_Get_Count();
    inputs.modelFileName = GlobalModelFileName;

    const mx::shell::FilesMenuState state = mx::shell::filesMenuState(inputs);
    Withobliques1->setVisible(state.withObliquesVisible);
    Showroofplanes1->setChecked(state.showRoofPlanesChecked);
    ShowpanelsNamesMnu->setChecked(state.showLabelsChecked);
    SolarpanelMnu->menuAction()->setVisible(true);
    SaveRestorepanelsonly1->menuAction()->setVisible(true);
    ExportONC1->setVisible(state.exportGcpVisible);
    if (!state.todeleteVerticesFile.empty())
        TodeleteVerticesFile = state.todeleteVerticesFile;
    Cleanthemodel1->setVisible(state.cleanModelVisible);
}

void connectPrefsCommands(TFormOv3 &form)
{
    auto bind = [&form](QAction *action, void (TFormOv3::*handler)(QObject *))
    {
        QObject::connect(action, &QAction::triggered, &form,
                         [&form, action, handler] { (form.*handler)(action); });
    };
    bind(form.Normal1, &TFormOv3::Normal1Click);
    bind(form.Gray1, &TFormOv3::Gray1Click);
    bind(form.Sepia1, &TFormOv3::Sepia1Click);
    bind(form.Highaccuracy1, &TFormOv3::Highaccuracy1Click);
    bind(form.Usetexture1, &TFormOv3::Usetexture1Click);
    bind(form.ShowLogo1, &TFormOv3::ShowLogo1Click);
    bind(form.Togglerendermode1, &TFormOv3::Togglerendermode1Click);
    bind(form.CofigireforSolarPlanning1, &TFormOv3::CofigireforSolarPlanning1Click);
    bind(form.Imperialunits1, &TFormOv3::Imperialunits1Click);
    bind(form.M16384, &TFormOv3::M16384Click);
    bind(form.M8192, &TFormOv3::M8192Click);
    bind(form.M4096, &TFormOv3::M4096Click);
    bind(form.About1, &TFormOv3::About1Click);
    QObject::connect(form.Files1, &QMenu::aboutToShow, &form, [&form] { form.Files1Click(form.Files1); });
    connectStatusCommands(form);
}
