// The Preferences menu's commands and the File menu's opening handler.
#include "shell/forms/Unit1.h"

#include "shell/forms/MainWindowControls.h"

#include "engine/ov3dx.h"
#include "platform/IniFile.h"
#include "shell/Preferences.h"
#include "shell/ShellEvents.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace
{

// Shows the hourglass cursor for the life of the object.
struct WaitCursor
{
    // Qt keeps override cursors on a stack, and each restore takes one off. The pair must stay
    // balanced, which is why the object cannot be copied: a copy's destructor would take off a
    // cursor it did not put on.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Does nothing without an open trace file or without a text, so callers need not test for either.
void traceError(const std::string& error)
{
    if (fp_prt && !error.empty())
        std::fprintf(fp_prt, "%s\n", error.c_str());
}

// Shows one of the texture variants on the model's first layer.
void showFirstLayerTexture(const std::string& texture)
{
    // Without a layer there is no name to pass, and the call just redraws the scene.
    if (NL > 0)
        Ov3d_SetTextureName(layerName[0], texture.c_str());
    Ov3d_RenderOpenGLScene();
}

} // namespace

// Goes back to the unfiltered texture; no copy is made, since JPG is the source of the other two
// variants.
void TFormOv3::Normal1Click(QObject* /*Sender*/)
{
    WaitCursor wait;
    showFirstLayerTexture(JPG);
}

// Writes the grey copy of JPG to GRAY on each click and then puts it on the first layer. A failed
// copy is traced, not shown to the user, and the layer is still given the name GRAY.
void TFormOv3::Gray1Click(QObject* /*Sender*/)
{
    WaitCursor wait;
    std::string error;
    if (!mx::shell::makeTextureCopy(JPG, GRAY, mx::shell::TextureFilter::Gray, error))
        traceError(error); // the engine keeps the texture it can load
    showFirstLayerTexture(GRAY);
}

// Works as Gray1Click does, with the sepia filter and SEPIA as the target.
void TFormOv3::Sepia1Click(QObject* /*Sender*/)
{
    WaitCursor wait;
    std::string error;
    if (!mx::shell::makeTextureCopy(JPG, SEPIA, mx::shell::TextureFilter::Sepia, error))
        traceError(error);
    showFirstLayerTexture(SEPIA);
}

void TFormOv3::Highaccuracy1Click(QObject* /*Sender*/)
{
    const bool high = Highaccuracy1->isChecked();
    // The flag runs against the menu's check mark: checked writes 0, unchecked writes 1. The help
    // label's blue background shows that high accuracy is on, and the saved style brings back its
    // former look.
    Ov3d_WriteFlag(OV3D_FLAG_NORMAL_ACCURACY, high ? 0 : 1);
    LabelForHelp->setStyleSheet(high ? QString("background-color: rgb(166, 202, 240)")
                                     : originalHelpLabelStyle);
    Ov3d_RenderOpenGLScene();
}

void TFormOv3::Usetexture1Click(QObject* /*Sender*/)
{
    Ov3d_WriteFlag(OV3D_FLAG_TEXTURES, Usetexture1->isChecked() ? 1 : 0);
    Ov3d_RenderOpenGLScene();
}

void TFormOv3::ShowLogo1Click(QObject* /*Sender*/)
{
    // The last argument carries the check mark: 1 when the item is checked, 0 when it is not. The
    // other arguments are the same both ways.
    Ov3d_View_Decal_Set_Data("MyLogo", LOGO.c_str(), "Top_Left", 20.0f, 0, 0.0f, 0.0f, 0.0f,
                             ShowLogo1->isChecked() ? 1 : 0);
    Ov3d_RenderOpenGLScene();
}

void TFormOv3::Togglerendermode1Click(QObject* /*Sender*/)
{
    Ov3d_SetColorMap(271, 0.0f, 0.0f, 1.0f);
    Ov3d_SetColorMap(268, 1.0f, 0.0f, 0.0f);
    // The counter goes up by one on each click, and renderModeFlagValue turns it into the flag's
    // value. The flag is written before the redraw so that the new mode shows at once.
    ++mode;
    Ov3d_WriteFlag(OV3D_FLAG_RENDER_MODE, mx::shell::renderModeFlagValue(mode));
    Ov3d_RenderOpenGLScene();
}

void TFormOv3::CofigireforSolarPlanning1Click(QObject* /*Sender*/)
{
    ConfiguredForSolar = CofigireforSolarPlanning1->isChecked();
    // Without an ini file the choice still holds for this run but is not stored.
    if (KORVELINI)
        mx::shell::storeConfiguredForSolar(*KORVELINI, ConfiguredForSolar);
    // Checked means hidden: the tools and File menu items listed below go away while the solar
    // configuration is on and come back when it is switched off.
    const bool show = !ConfiguredForSolar;
    const std::vector<QWidget*> tools = {FOVSpinButton,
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
    for (QWidget* control : tools)
        mx::shell::setControlVisible(control, show);
    // Zipthemodel1 is a sub-menu, shown or hidden through its menuAction, so its pointer is tested
    // before it is asked for one.
    const std::vector<QAction*> fileItems = {
        Importshapefile1,   AddFacacephotos1,      ImportTacticalGridMnu,
        Createpanorama1,    Cleanthemodel1,        Cropthemodel1,
        ExportONC1,         Rectifymodel1,         Createplane1,
        SaveLocalizedModel, Findmodelshift1,       GotoLatLon1,
        Shiftthemodel1,     ShiftRotatethemodel1,  Zipthemodel1 ? Zipthemodel1->menuAction() : nullptr,
        Explore3Dmodels1,   Findunanalyzedmodels1, AddPRJ1,
        ShowPRJ1,           Cleantemporaryfiles1,  Realshapefile1};
    for (QAction* item : fileItems)
        mx::shell::setItemVisible(item, show);
}

// Changes the global and the stored setting; nothing is redrawn here.
void TFormOv3::Imperialunits1Click(QObject* /*Sender*/)
{
    IMPERIAL = Imperialunits1->isChecked();
    if (KORVELINI)
        mx::shell::storeImperialUnits(*KORVELINI, IMPERIAL);
}

namespace
{
// Shared by the three size items. An item that is no longer checked leaves the limit as it was.
void applyTextureLimit(const QAction* item)
{
    if (!item->isChecked())
        return;
    // The number is read from the item's caption, so rewording a caption can change the limit that
    // is applied and stored.
    REDUCEJPGSIZE = mx::shell::textureLimitFromCaption(item->text().toStdString());
    if (KORVELINI)
        mx::shell::storeTextureLimit(*KORVELINI, REDUCEJPGSIZE);
}
} // namespace

void TFormOv3::M16384Click(QObject* /*Sender*/)
{
    applyTextureLimit(M16384);
}

void TFormOv3::M8192Click(QObject* /*Sender*/)
{
    applyTextureLimit(M8192);
}

void TFormOv3::M4096Click(QObject* /*Sender*/)
{
    applyTextureLimit(M4096);
}

// Gathers the facts about the model, lets filesMenuState decide, and then applies the decision to
// the menu items, all before the user picks one.
void TFormOv3::Files1Click(QObject* /*Sender*/)
{
    mx::shell::FilesMenuInputs inputs;
    // Observers fill in their part first. The billboard count and the file name are assigned
    // afterwards and replace whatever an observer put there, while shown layers are added to the
    // list.
    mx::shell::shellEvents().filesMenuOpening.notify(inputs);
    // The loop stops at kMaxLayers even when NL is larger.
    for (int i = 0; i < std::min(NL, kMaxLayers); ++i)
        if (Ov3d_GetLayerOutputFlag(layerName[i]))
            inputs.shownLayers.emplace_back(layerName[i]);
    inputs.billboardCount = Ov3d_Measure_Billboard_Get_Count();
    inputs.modelFileName = GlobalModelFileName;

    const mx::shell::FilesMenuState state = mx::shell::filesMenuState(inputs);
    mx::shell::setItemVisible(Withobliques1, state.withObliquesVisible);
    Showroofplanes1->setChecked(state.showRoofPlanesChecked);
    ShowpanelsNamesMnu->setChecked(state.showLabelsChecked);
    SolarpanelMnu->menuAction()->setVisible(true);
    SaveRestorepanelsonly1->menuAction()->setVisible(true);
    ExportONC1->setVisible(state.exportGcpVisible);
    // An empty name keeps the file remembered from an earlier opening of the menu.
    if (!state.todeleteVerticesFile.empty())
        TodeleteVerticesFile = state.todeleteVerticesFile;
    mx::shell::setItemVisible(Cleanthemodel1, state.cleanModelVisible);
}
