// The measuring commands of the main form and the engine's picks.
#include "measure/forms/FormOv3Measure.h"

#include "measure/forms/FormOv3Clicks.h"
#include "measure/forms/FormOv3SaveLoad.h"
#include "measure/forms/FormOv3Signs.h"
#include "measure/forms/FormOv3Tables.h"
#include "measure/forms/MainWindowUi.h"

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
#include "view/ViewEvents.h"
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

// States passed from this form: -1 resets the band while the form is being set up, and 3 shows the
// result when the engine reports a finished band.
void TFormOv3::Display_Rubberband_Data(int state)
{
    mx::measure::displayRubberbandData(state);
}

// The button's checked state is the wanted mode, so the same handler starts and ends measuring.
// Releasing the button deactivates the router's tool only if that is still the measure tool. If
// another tool has taken over in the meantime, it stays active.
void TFormOv3::MeasureButtonClick(QObject* Sender)
{
    LogTToolButtonClick(Sender);
    const bool down = MeasureButton->isChecked();
    if (down)
        mx::shell::clickRouter().activate(mx::measure::kMeasureToolName);
    else if (mx::shell::clickRouter().activeTool() == mx::measure::kMeasureToolName)
        mx::shell::clickRouter().deactivate();
    // Runs for both directions and after the router has switched, so measuring is told about the
    // new mode only once the tools have changed over.
    mx::measure::startMeasuring(down);
}

// Selecting is no click-router tool of its own here: the handler clears the modes that would
// compete with it and then passes the button's state on. Other active tools, such as measuring,
// are not ended by this method.
void TFormOv3::SelectMeasuringBtnClick(QObject* /*Sender*/)
{
    // Selecting ends the sign mode, its billboard mode with it.
    if (mx::shell::clickRouter().activeTool() == mx::measure::kSignsToolName)
        mx::shell::clickRouter().deactivate();
    // Also covers a sign button that is down while its tool is not the active one, the case the
    // branch above passes over.
    SimanTactiModeBtn->setChecked(false);
    const bool down = SelectMeasuringBtn->isChecked();
    // Look-at gives way only when selecting is switched on. Releasing the select button leaves the
    // look-at button as it is.
    if (down && LookAtBtn->isChecked())
        LookAtBtn->setChecked(false);
    mx::measure::selectMeasuring(down);
}

void TFormOv3::Clearmeasurings1Click(QObject* /*Sender*/)
{
    mx::measure::clearMeasurements();
}

// Takes the state from the button and not from the sender, so code can set the button and then
// call this with a null sender, as ImportPolygon does.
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
    // combinePlanes answers through one of the two strings: output is shown when it returns true,
    // error when it returns false. A cancelled dialog returns before this point and shows no
    // message.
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
    // The result is stored in the global before the read command is started from code, with a null
    // sender because no control was clicked. Keep this order: the second line is the step that
    // follows from the new name.
    GlobalARGVforDebug = JPGandCSV2DAE(picture, "");
    ReadModelBtnClick(nullptr);
}

void TFormOv3::ImportTacticalGridMnuClick(QObject* /*Sender*/)
{
    std::string chosen;
    if (!KorvelOpenFile(chosen, "   ", "Tactical grid|TacticalG.SHP", "Open the tactical grid file", ""))
        return;
    // The grid button appears only after a successful import. A failed one leaves its visibility
    // unchanged, so a grid loaded earlier keeps its button.
    if (mx::measure::importTacticalGrid(chosen))
        mx::shell::setControlVisible(CenterToGridBtn, true);
}

// Cancel leaves the view alone; otherwise the name goes on exactly as typed, with no check or
// trimming here.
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
    // Releases the button when the mode ends by another route, such as another tool taking over or
    // the pick handler below, so that the button does not stay down without its tool.
    tool.left = [&form] { form.MeasureButton->setChecked(false); };
    mx::shell::clickRouter().registerTool(std::move(tool));
}

// What the engine reports after a pick: a finished rubber band is measured, a picked measure
// item shown.
void registerPickHandlers(TFormOv3& form)
{
    // The two steps of the handler depend on their order: the band is shown first, and the engine
    // flag is read afterwards to decide whether the tool goes on.
    auto& router = mx::shell::clickRouter();
    router.registerPickHandler(mx::shell::PickKind::RubberBandDone, "measure",
                               [&form](const mx::shell::EnginePick&)
                               {
                                   form.Display_Rubberband_Data(3);
                                   // The confirmation switched the mesh-location mode off: the
                                   // tool that measured with the band ends.
                                   auto& clicks = mx::shell::clickRouter();
                                   // Both conditions are needed. With the flag still non-zero the
                                   // tool stays active, and with the flag at 0 a tool that does
                                   // not use the band, such as the billboard one, is not ended by
                                   // mistake.
                                   if (Ov3d_ReadFlag(OV3D_FLAG_MESH_LOCATION_MODE) == 0 &&
                                       mx::measure::measuresWithTheBand(clicks.activeTool()))
                                       clicks.deactivate();
                                   return true;
                               });
    // A picked measure item, billboard or sphere marker: FormOv3ItemMenu.cpp.
}

} // namespace

// The tools and handlers registered from here hold references to this form, so it must outlive
// their use by the click router.
void connectMeasureCommands(TFormOv3& form)
{
    bindMeasureControls(form);
    connectDigitizeCommands(form);
    connectBillboardClicks(form);
    registerMeasureTool(form);
    registerPickHandlers(form);
    joinMainWindowUi(form);
    connectTableCommands(form);
    connectSaveLoadCommands(form);
    connectSignCommands(form);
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
    // A higher or lower observer may see past what blocked the band's line of sight, or not.
    mx::view::viewEvents().observerElevationChanged.join("measure",
                                                         []
                                                         {
                                                             // A band of 0.5 or less counts as no band: at 0.3
                                                             // nothing is checked, at 12 the line of sight is
                                                             // tested again. After a reset there is thus no
                                                             // needless check.
                                                             if (rubberbandDistance > 0.5)
                                                                 CheckObstruction();
                                                         });
    mx::models::modelEvents().modelOpened.join("measure",
                                               [](const std::string&)
                                               {
                                                   // The load stands first in the condition, so the
                                                   // grid is loaded even when there is no main form
                                                   // yet; only showing the button needs the form. A
                                                   // model without a loadable grid leaves the button as
                                                   // it was.
                                                   if (TryToLoadtacticalGrid() && FormOv3)
                                                       mx::shell::setControlVisible(FormOv3->CenterToGridBtn,
                                                                                    true);
                                               });
}

} // namespace mx::measure
