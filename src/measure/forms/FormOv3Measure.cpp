// The measuring commands of the main form, the engine's picks, and the hooks that measuring calls
// on the main form and on the panel layout.
#include "measure/forms/FormOv3Measure.h"

#include "measure/forms/FormOv3Tables.h"

#include "core/PanelStore.h"
#include "measure/DigitizeModes.h"
#include "engine/ov3dx.h"
#include "measure/MeasureCommands.h"
#include "measure/MeasureRecords.h"
#include "measure/MeasureState.h"
#include "measure/MeasureTexts.h"
#include "measure/RoofPlanes.h"
#include "measure/Rubberband.h"
#include "measure/TacticalGrid.h"
#include "measure/TexturedRoof.h"
#include "models/ModelEvents.h"
#include "panels/forms/PanelPlacementCommand.h"
#include "panels/forms/UnitPanels.h"
#include "core/FixedText.h"
#include "panels/PanelsState.h"
#include "panels/PanelNames.h"
#include "panels/PanelGeometry.h"
#include "panels/forms/PanelsControls.h"
#include "panels/forms/Unit_M.h"
#include "photos/WebServices.h"
#include "platform/TextUtil.h"
#include "shell/ClickRouter.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellState.h"
#include "view/Billboards.h"
#include "solar/SiteAddress.h"
#include "shell/forms/BindCommand.h"
#include "shell/forms/MainWindowControls.h"
#include "shell/forms/Unit1.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

void TFormOv3::Display_Rubberband_Data(int state)
{
    mx::measure::displayRubberbandData(state);
}

void TFormOv3::MeasureButtonClick(QObject* Sender)
{
    LogTToolButtonClick(Sender);
    const bool down = MeasureButton->isChecked();
    if (down)
        mx::shell::clickRouter().activate(mx::measure::kMeasureToolName);
    else if (mx::shell::clickRouter().activeTool() == mx::measure::kMeasureToolName)
        mx::shell::clickRouter().deactivate();
    mx::measure::startMeasuring(down);
}

void TFormOv3::SelectMeasuringBtnClick(QObject* /*Sender*/)
{
    SimanTactiModeBtn->setChecked(false);
    const bool down = SelectMeasuringBtn->isChecked();
    if (down && LookAtBtn->isChecked())
        LookAtBtn->setChecked(false);
    mx::measure::selectMeasuring(down);
}

void TFormOv3::Clearmeasurings1Click(QObject* /*Sender*/)
{
    mx::measure::clearMeasurements();
}

void TFormOv3::ShowMeasurementsAndBillboardsClick(QObject* /*Sender*/)
{
    mx::measure::showMeasurementsAndBillboards(ShowMeasurementsAndBillboards->isChecked());
}

void TFormOv3::Createplane1Click(QObject* /*Sender*/)
{
    ShapesOpenDLG.Title = "Shape(s) files";
    ShapesOpenDLG.Filter = "Shape files (*.SHP)|*.shp";
    if (!ShapesOpenDLG.Execute())
        return;
    std::string output, error;
    if (mx::measure::combinePlanes(ShapesOpenDLG.Files, output, error))
        ShowMessage(output + "\nCreated");
    else
        ShowMessage(error);
}

void TFormOv3::CreateautoDAEhelper1Click(QObject* /*Sender*/)
{
    std::string picture;
    if (!KorvelOpenFile(picture, "   ", "JPG file (*.JPG|*.JPG", "Open the JPG file (input)", ""))
        return;
    GlobalARGVforDebug = JPGandCSV2DAE(picture, "");
    ReadModelBtnClick(nullptr);
}

void TFormOv3::ImportTacticalGridMnuClick(QObject* /*Sender*/)
{
    std::string chosen;
    if (!KorvelOpenFile(chosen, "   ", "Tactical grid|TacticalG.SHP", "Open the tactical grid file", ""))
        return;
    if (mx::measure::importTacticalGrid(chosen))
        mx::shell::setControlVisible(CenterToGridBtn, true);
}

void TFormOv3::CenterToGridBtnClick(QObject* /*Sender*/)
{
    std::string name;
    if (!MyInputQuery("Specifying the grid location", "Grid name?", name))
        return;
    mx::measure::centerToGridCell(name);
}

namespace
{

void bindMeasureControls(TFormOv3& form)
{
    bindCommand(form, form.MeasureButton, &TFormOv3::MeasureButtonClick);
    bindCommand(form, form.SelectMeasuringBtn, &TFormOv3::SelectMeasuringBtnClick);
    bindCommand(form, form.Clearmeasurings1, &TFormOv3::Clearmeasurings1Click);
    bindCommand(form, form.ShowMeasurementsAndBillboards, &TFormOv3::ShowMeasurementsAndBillboardsClick);
    bindCommand(form, form.Createplane1, &TFormOv3::Createplane1Click);
    bindCommand(form, form.CreateautoDAEhelper1, &TFormOv3::CreateautoDAEhelper1Click);
    bindCommand(form, form.ImportTacticalGridMnu, &TFormOv3::ImportTacticalGridMnuClick);
    bindCommand(form, form.CenterToGridBtn, &TFormOv3::CenterToGridBtnClick);
}

// The measure button's mode: the engine measures with the rubber band while it is down.
void registerMeasureTool(TFormOv3& form)
{
    mx::shell::ClickTool tool;
    tool.name = mx::measure::kMeasureToolName;
    tool.enterModes = {.engineFlags = {{OV3D_FLAG_MESH_LOCATION_MODE, 1}, {OV3D_FLAG_MEASURE_287, 0}}};
    tool.left = [&form] { form.MeasureButton->setChecked(false); };
    mx::shell::clickRouter().registerTool(std::move(tool));
}

// What the engine reports after a pick: a finished rubber band is measured, a picked measure
// item shown.
void registerPickHandlers(TFormOv3& form)
{
    auto& router = mx::shell::clickRouter();
    router.setPickHandler(mx::shell::PickKind::RubberBandDone,
                          [&form](const mx::shell::EnginePick&)
                          {
                              form.Display_Rubberband_Data(3);
                              // The confirmation switched the mesh-location mode off: measuring ends.
                              auto& clicks = mx::shell::clickRouter();
                              if (Ov3d_ReadFlag(OV3D_FLAG_MESH_LOCATION_MODE) == 0 &&
                                  clicks.activeTool() == mx::measure::kMeasureToolName)
                                  clicks.deactivate();
                              return true;
                          });
    // A picked measure item, billboard or sphere marker: FormOv3ItemMenu.cpp.
}

void releaseMeasuringButtons(TFormOv3& form)
{
    // The measure tool stays active until the confirmation has taken the band (see the pick
    // handler): ending it now would switch the engine's measuring off under the band.
    for (QToolButton* button : {form.MeasureButton, form.SelectObservertargetBtn, form.DoBillboard})
        if (button)
            button->setChecked(false);
}

// The hooks that reach the main form's controls and the panel layout. makeBillboard,
// prepareTextBillboard, showMeasureDialog, snapPanels, showMemo, lookAt, chooseBlockColour and
// the web look-ups are filled by the code that owns those dialogs and services.
// The panel snap of the last finished band, handed to the tools dialog that follows it.
struct BandSnap
{
    TGIS_Point3D move{0, 0, -9999, 0}; // no snap
    std::string caption;
    std::string firstLayer; // the layer of the panel the band starts on; "" when none
};

BandSnap& bandSnap()
{
    static BandSnap snap;
    return snap;
}

// A band that starts on a panel proposes moving it onto the corner nearest the band's end.
void snapBandToPanels(const TGIS_Point3D& p1, const TGIS_Point3D& p2)
{
    BandSnap& snap = bandSnap();
    snap = {};
    // The move is for the panel the band starts on, the one SnapTile takes the corner of; the
    // last click's layer is the panel the band ends on.
    const int first = GetPanelIndexFromCoordinates(p1.X, p1.Y, p1.Z);
    if (first < 0)
        return;
    snap.firstLayer = GetLayerOfPanel(panels[first]);
    const int second = GetPanelIndexFromCoordinates(p2.X, p2.Y, p2.Z);
    snap.move = SnapTile(p1, p2);
    snap.caption = mx::core::fieldText(panels[first].Name) + " " +
                   (second >= 0 ? mx::core::fieldText(panels[second].Name) : std::string()) + " " +
                   mx::platform::format(" Snapped %d %d   %.2lf %.2lf %.2lf", GlobalSnapped[0],
                                        GlobalSnapped[1], snap.move.X, snap.move.Y, snap.move.Z);
}

// The "Measure/Billboard" dialog for the finished band, with its answers.
mx::measure::MeasureDialogResult askMeasureDialog()
{
    TForm_M& dialog = ensureForm_M();
    dialog.input = {};
    dialog.input.pick.layerName = bandSnap().firstLayer.empty() ? GlobalLayerName : bandSnap().firstLayer;
    dialog.input.pick.first = {GlobalX1, GlobalY1, GlobalZ1, 0};
    dialog.input.pick.second = {GlobalX2, GlobalY2, GlobalZ2, 0};
    dialog.input.pick.moveVector = bandSnap().move;
    dialog.input.snappedCaption = bandSnap().caption;
    dialog.input.billboardMode = mx::measure::billboardMode();
    dialog.input.lastMeasuredArea_m2 = LastmeasuredArea;
    dialog.input.cancelDigitizing = [] { BlockDepth = 0; };
    mx::measure::MeasureDialogResult result;
    result.modalResult = showForm_M();
    result.name = dialog.ID->text().toStdString();
    result.color = dialog.TransparencyColor;
    result.sizeIndex = dialog.SizeRadioGroup->itemIndex();
    result.label = dialog.AnnotateMeasuringCB->isChecked();
    return result;
}

void fillMeasureHooks(TFormOv3& form)
{
    mx::measure::measureHooks().snapPanels = snapBandToPanels;
    mx::measure::measureHooks().showMeasureDialog = askMeasureDialog;
    mx::measure::measureHooks().prepareTextBillboard = [](int sizeIndex)
    {
        TForm_M& dialog = ensureForm_M();
        dialog.SizeRadioGroup->setItemIndex(sizeIndex);
        dialog.BillboardStaticCheck->setChecked(false);
        IsBillboardStatic = false;
    };
    auto& hooks = mx::measure::measureHooks();
    hooks.showHelp = [&form](const std::string& text)
    { form.LabelForHelp->setText(QString::fromStdString(text)); };
    hooks.setSelectMeasuringVisible = [&form](bool visible)
    { mx::shell::setControlVisible(form.SelectMeasuringBtn, visible); };
    hooks.releaseMeasuringButtons = [&form] { releaseMeasuringButtons(form); };
    hooks.showLookAtButton = [&form] { mx::shell::setControlVisible(form.LookAtBtn, true); };
    hooks.hideLookAtButton = [&form] { mx::shell::setControlVisible(form.LookAtBtn, false); };
    hooks.pressDepthFlagButton = [&form]
    {
        form.DepthFlagBtn->setChecked(true);
        mx::measure::applyDepthFlag(true);
    };
    // The textured roof takes the site's country from the reverse-geocoding service of the
    // reports ("" when it cannot be asked).
    hooks.locationCountry = [](double lat, double lon)
    {
        std::string country;
        GetLocationAddress(lat, lon, country);
        return country;
    };
    // The web map at the site and the ground height of the anchor from the elevation service.
    hooks.viewWebMap = [] { ViewGoogleMap(); };
    hooks.terrainElevation = [](double lat, double lon) { return GetTerrainElevation(lat, lon); };
    hooks.openModel = [&form](const std::string& path)
    {
        GlobalARGVforDebug = path;
        form.ReadModelBtnClick(nullptr);
    };
    hooks.saveViewPicture = [&form](const std::string& jpgPath)
    {
        return Ov3d_Save_Thumbnail_Image(jpgPath.c_str(), std::max(1, form.ViewPanel->width()),
                                         std::max(1, form.ViewPanel->height())) != 0;
    };
    hooks.showSolarPanelsDialog = [](const mx::measure::SolarPanelsProposal&)
    {
        const TGIS_Point3D roof[3] = {GlobalPanel.PP[0], GlobalPanel.PP[1], GlobalPanel.PP[2]};
        if (mx::panels::openPanelsDialogForRoof(roof))
            return true;
        BlockDepth = 0; // the roof mode ends with the dialog's Cancel
        return false;
    };
    hooks.createPanelDAE = [](const mx::measure::PanelRoofRequest& r)
    {
        CreatePanelDAE(r.roof, r.count, r.opacity, r.color1, r.color2, r.thickness_mm, r.tilt_deg, r.repeat,
                       r.gap_mm);
    };
}

} // namespace

void connectMeasureCommands(TFormOv3& form)
{
    bindMeasureControls(form);
    connectDigitizeCommands(form);
    registerMeasureTool(form);
    registerPickHandlers(form);
    fillMeasureHooks(form);
    connectTableCommands(form);
}

namespace mx::measure
{

void prepareMainForm(TFormOv3& form)
{
    createMeasureList();
    form.Display_Rubberband_Data(-1);
}

void joinMeasureObservers()
{
    mx::models::modelEvents().modelOpened.join("measure",
                                               [](const std::string&)
                                               {
                                                   if (TryToLoadtacticalGrid() && FormOv3)
                                                       mx::shell::setControlVisible(FormOv3->CenterToGridBtn,
                                                                                    true);
                                               });
}

} // namespace mx::measure
