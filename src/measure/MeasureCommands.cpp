/*
 * Carries out the measuring commands by driving the engine, the click router and the measuring UI
 * together. startMeasuring switches the mesh-location mode on; DoSaveMeasuring then takes the
 * finished band's ends from GlobalX1 to GlobalZ2, asks for confirmation, and adds a line or
 * rescales the model. The steps share globals such as SelectedName, Dist2D, SCALE and
 * MEASUREOROBSERVER, so the order in which they are set matters.
 */
#include "measure/MeasureCommands.h"

#include "engine/ov3dx.h"
#include "measure/MeasureRecords.h"
#include "measure/MeasureState.h"
#include "measure/MeasureTexts.h"
#include "measure/MeasureUi.h"
#include "shell/ClickRouter.h"
#include "view/SceneItems.h"
#include "models/ModelOpen.h"
#include "panels/PanelOverlays.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "core/Geometry.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "view/Billboards.h"

#include <cstdlib>
#include <random>

using mx::platform::format;

namespace
{

void showHelp(const std::string& caption)
{
    LabelForHelpCaption = caption;
    mx::measure::measureUi().showHelp(caption);
}

void updateSelectButton()
{
    // In the solar configuration the button's visibility is left alone; otherwise one line or one
    // billboard is enough to show it.
    if (ConfiguredForSolar)
        return;
    mx::measure::measureUi().setSelectMeasuringVisible(
        Ov3d_MeasureList_Get_Count() + Ov3d_Measure_Billboard_Get_Count() > 0);
}

void releaseButtons()
{
    mx::measure::measureUi().releaseMeasuringButtons();
}

std::string randomName()
{
    // The remainder keeps the number between 0 and 32767.
    std::random_device seed;
    return "Random_" + std::to_string(seed() % 32768);
}

// The distance label in the middle of the band, moved 1.5 m (0.2 m indoors) towards the camera.
void placeDistanceLabel(const TGIS_Point3D& p1, const TGIS_Point3D& p2, const float rgb[3])
{
    // The middle of the band, with OC taken off to get engine coordinates: ends at X 1000 and 1010
    // with OC(0) 900 give 105.
    double position[3] = {(p1.X + p2.X) / 2 - OC(0), (p1.Y + p2.Y) / 2 - OC(1), (p1.Z + p2.Z) / 2 - OC(2)};
    double pivot[3] = {position[0], position[1], position[2]};
    const std::string text =
        IMPERIAL ? Imperial(Dist2D, false) : format("%.2lf", distance(p1.X, p1.Y, p1.Z, p2.X, p2.Y, p2.Z));
    SelectedName = text;
    double tilt = 0, roll = 0, azimuth = 0;
    Ov3d_GetCameraAngles(&tilt, &roll, &azimuth);
    // Only the pivot moves; position stays at the band's middle. The azimuth less 180 degrees
    // points back against the view direction, and the pivot keeps its height because DAzim gets
    // only the first two coordinates.
    DAzim(pivot[0], pivot[1], INDOOR ? 0.2f : 1.5f, static_cast<float>(azimuth - 180.0), pivot[0], pivot[1]);
    MakeBillboard(position, pivot, text, rgb, true, false);
}

void scaleFromBand()
{
    std::string answer;
    if (!MyInputQuery("Scaling", "Specify the correct distance, in meters. (e.g. 2.23)", answer))
        return;
    char* end = nullptr;
    const double correct = std::strtod(answer.c_str(), &end);
    std::string error;
    // strtod leaves end at the start of the text when it finds no number; rescaleModel is then not
    // called, error stays empty and the fixed message is shown. Text after a number is ignored, so
    // "2.23 m" counts as 2.23.
    if (end == answer.c_str() || !mx::measure::rescaleModel(correct, Dist2D, error))
        ShowMessage(error.empty() ? "Please give the correct distance as a number above 0." : error);
    else
    {
        // The model changed size under the earlier lines and markers.
        Ov3d_MeasureList_Clear();
        Ov3d_Sphere_Marker_Delete_All();
    }
    mx::shell::clickRouter().setEngineMode(OV3D_FLAG_MESH_LOCATION_MODE, 0);
}

} // namespace

void DoSaveMeasuring(const MEASURE_DATA* ptr)
{
    auto& ui = mx::measure::measureUi();
    if (MEASUREOROBSERVER == 1)
    {
        ui.lookAt();
        return;
    }
    if (ptr)
    {
        mx::measure::addMeasureItem(*ptr);
        return;
    }
    SelectedName.clear();
    releaseButtons();
    const TGIS_Point3D p1{GlobalX1, GlobalY1, GlobalZ1, 0}, p2{GlobalX2, GlobalY2, GlobalZ2, 0};
    const mx::measure::MeasureDialogResult result = ui.confirmMeasurement(p1, p2);
    if (result.modalResult == 4)
    {
        scaleFromBand();
        return;
    }
    // Every result other than 4 and 1 counts as Cancel.
    if (result.modalResult != 1)
    {
        mx::shell::clickRouter().setEngineMode(OV3D_FLAG_MESH_LOCATION_MODE, 0);
        return;
    }
    LastmeasuredArea = MeasuredArea;
    SelectedName = result.name.empty() ? randomName() : result.name;
    float rgb[3];
    mx::view::colorToRgb(result.color, rgb);
    // No end points are passed here; p1 and p2 serve only the dialog and the label.
    Ov3d_MeasureList_Add_Current(SelectedName.c_str(), mx::measure::measureLineWidth(result.sizeIndex), rgb);
    SHOWBILLBOARD = result.label;
    if (SHOWBILLBOARD)
        placeDistanceLabel(p1, p2, rgb);
    updateSelectButton();
    // Leaving the mode must not wipe the result text the user is reading.
    char status[256] = "";
    Ov3d_StatusBar_Get_Text(status, sizeof status);
    mx::shell::clickRouter().setEngineMode(OV3D_FLAG_MESH_LOCATION_MODE, 0);
    Ov3d_StatusBar_Set_Text(status);
    showHelp(RegularHelp);
    mx::measure::setBillboardMode(false);
    releaseButtons();
    Ov3d_RenderOpenGLScene();
}

namespace mx::measure
{

bool rescaleModel(double correct_m, double measured_m, std::string& error)
{
    // Written as a negated comparison so that NaN is refused too, which a plain "<= 0" would let
    // through.
    if (!(measured_m > 0.0))
    {
        error = "The measured horizontal length is 0: the model can not be scaled by it.";
        return false;
    }
    if (!(correct_m > 0.0))
    {
        error = "Please give the correct distance as a number above 0.";
        return false;
    }
    // A band measured as 2 m that is really 2.5 m gives 1.25. SCALE accumulates: a second
    // rescaling by 2 leaves it at 2.5 times its first value.
    const float factor = static_cast<float>(correct_m / measured_m);
    SCALE *= factor;
    double scale[3] = {factor, factor, factor};
    Ov3d_ScaleObject(scale);
    return true;
}

void startMeasuring(bool down)
{
    // With 1 left here, DoSaveMeasuring would only aim the look-at view instead of confirming the
    // next band.
    MEASUREOROBSERVER = 0;
    setBillboardMode(false);
    for (int i = 0; i < 3; ++i)
        SSetTextOv3(i, "");
    SSetTextOv3W("");
    Ov3d_MeasureList_Cancel_Selected_Line();
    SelectedIDX = -1;
    if (down)
    {
        mx::shell::clickRouter().setEngineMode(OV3D_FLAG_MESH_LOCATION_MODE, 1);
        mx::shell::clickRouter().setEngineMode(OV3D_FLAG_MEASURE_287, 0);
        // Brings back lines the user had hidden, so that a newly added one can be seen.
        showMeasurementsAndBillboards(true);
        showHelp(MeasureHelp);
    }
    else
    {
        mx::shell::clickRouter().setEngineMode(OV3D_FLAG_MESH_LOCATION_MODE, 0);
        showHelp(RegularHelp);
    }
}

void selectMeasuring(bool down)
{
    SSetTextOv3W("");
    mx::shell::clickRouter().setEngineMode(OV3D_FLAG_SELECTION_MODE, down ? 1 : 0);
    if (down)
    {
        releaseButtons();
        setBillboardMode(false);
    }
    // Done for down and up alike, so that no earlier pick in any of the three lists outlives the
    // switch.
    Ov3d_MeasureList_Cancel_Selected_Line();
    Ov3d_Measure_Billboard_Cancel_Selected();
    Ov3d_Sphere_Marker_Cancel_Selected();
    if (down)
    {
        Billboard_Selected_IDText.clear();
        SelectedIDX = -1;
        showHelp("\tRightClick to select a measurement/billboard");
    }
    else
    {
        mx::shell::clickRouter().setEngineMode(OV3D_FLAG_MESH_LOCATION_MODE, 0);
        showHelp(RegularHelp);
    }
    SSetTextOv3W("");
}

void clearMeasurements()
{
    Ov3d_MeasureList_Clear();
    // The panel labels belong to the panels ("Show labels"), not to the measurements.
    mx::panels::removeBillboardsButPanelLabels();
    Ov3d_Sphere_Marker_Delete_All();
    // Only the count is reset; the next digitized points overwrite WaypointW from its first place.
    NWPW = 0;
    // Must follow the removals, as it counts what is left. Panel labels that remain are billboards
    // too and keep the button visible.
    updateSelectButton();
    measureUi().setLookAtVisible(false);
}

void showMeasurementsAndBillboards(bool down)
{
    const int v = down ? 1 : 0;
    Ov3d_WriteFlag(OV3D_FLAG_SHOW_MEASURE_LINES, v);
    Ov3d_WriteFlag(OV3D_FLAG_SHOW_BILLBOARDS, v);
    Ov3d_WriteFlag(OV3D_FLAG_SHOW_SPHERES, v);
}

float measureLineWidth(int sizeIndex)
{
    switch (sizeIndex)
    {
    case 0:
        return 2.0f;
    case 2:
        return 8.0f;
    // Index 1 lands here, as does any value outside 0 to 2.
    default:
        return 4.0f;
    }
}

} // namespace mx::measure
