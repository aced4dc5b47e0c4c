#pragma once
// What measuring and digitizing ask of the windows and of the services outside this library: the
// "Measure/Billboard" dialog (confirming a band, its memo, the block colour),
// the "Solar Panels" dialog and the panel layout, the main window's tool bar, help line and view
// picture, the model open, and the web look-ups of the textured roof. The main window joins one
// implementation in connectAllCommands and tests join a scripted one; every call must be given,
// so a piece the program forgets to wire is a compile error instead of a silent no-op.

#include "core/PanelStruct.h"

#include <optional>
#include <string>
#include <vector>

namespace mx::measure
{

// What the "Measure/Billboard" dialog returned for a finished rubber band.
struct MeasureDialogResult
{
    int modalResult = 2; // 1 OK (or a panel button), 2 Cancel, 4 Scaling
    std::string name;
    TColor color = 0xFF0000; // the line colour (TColor, default blue)
    int sizeIndex = 1;       // 0 Narrow, 1 Medium, 2 Wide
    bool label = false;      // "Label": place a distance label
};

// What the three-point roof proposes to the "Solar Panels" dialog.
struct SolarPanelsProposal
{
    int roofTilt_deg = 0;      // the roof tilt truncated (GlobalRoofTilt)
    double tiltEdit_deg = 8.0; // panel tilt proposed: at least 8
    int roofTypeIndex = 0;     // 0 "RED_TILE", 1 "WHITE_FLAT "
};

// The panel layout's request for a three-point roof (CreatePanelDAE's arguments).
struct PanelRoofRequest
{
    TGIS_Point3D roof[3];
    int count = 3;
    int opacity = 100;
    TColor color1 = 0, color2 = 0;
    int thickness_mm = 0;
    double tilt_deg = 0.0;
    int repeat = 1;
    int gap_mm = 20;
};

class MeasureUi
{
public:
    virtual ~MeasureUi() = default;

    // ---- The "Measure/Billboard" dialog --------------------------------------------------------
    // Asks what to do with the band from p1 to p2 (project coordinates); a band that starts on a
    // panel offers the panel moves.
    virtual MeasureDialogResult confirmMeasurement(const TGIS_Point3D& p1, const TGIS_Point3D& p2) = 0;
    // The measurement's details, shown in the dialog's memo (replacing what it held).
    virtual void showMeasureDetails(const std::vector<std::string>& lines) = 0;
    // The dialog's colour dialog for a block's walls, starting from current; nullopt on Cancel.
    virtual std::optional<TColor> chooseBlockColour(TColor current) = 0;

    // ---- Solar panels --------------------------------------------------------------------------
    // The "Solar Panels" dialog for the roof in GlobalPanel.PP; true after OK, when GlobalPanel
    // holds the choices.
    virtual bool showSolarPanelsDialog(const SolarPanelsProposal& proposal) = 0;
    // Lays the panels out on a three-point roof.
    virtual void layOutPanels(const PanelRoofRequest& request) = 0;

    // ---- The main window -----------------------------------------------------------------------
    // The help line of the tool bar.
    virtual void showHelp(const std::string& text) = 0;
    virtual void setSelectMeasuringVisible(bool visible) = 0;
    virtual void setLookAtVisible(bool visible) = 0;
    // Presses the look-at button and runs the look-at view from the band's points.
    virtual void lookAt() = 0;
    // Releases the measure, observer and billboard buttons.
    virtual void releaseMeasuringButtons() = 0;
    virtual void pressDepthFlagButton() = 0;
    // Saves the 3D view as a JPEG picture; false when it could not be saved.
    virtual bool saveViewPicture(const std::string& jpgPath) = 0;
    // Opens a model file as the current model.
    virtual void openModel(const std::string& path) = 0;

    // ---- Web look-ups --------------------------------------------------------------------------
    // The country at a position (reverse geocoding); empty when it cannot be asked.
    virtual std::string locationCountry(double lat_deg, double lon_deg) = 0;
    // The terrain height at a position [m]; 0 on failure.
    virtual double terrainElevation(double lat_deg, double lon_deg) = 0;
    // Opens the web map at the site.
    virtual void viewWebMap() = 0;
};

// Joins the implementation measuring calls (nullptr: none); the caller keeps it alive while joined.
void joinMeasureUi(MeasureUi* ui);
// The joined implementation, or nullptr.
MeasureUi* joinedMeasureUi();
// The joined implementation; while none is joined, a stand-in that refuses each call (Cancel, no
// picture, nothing shown) and writes what was asked to the standard error and the trace file.
MeasureUi& measureUi();

} // namespace mx::measure
