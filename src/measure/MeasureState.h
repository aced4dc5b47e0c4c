#pragma once
// The state of measuring and digitizing: the program's list of measure records beside the
// engine's measure list, the rubber band (points, hit flags, screen positions, lengths), the last
// measured points and lengths, the digitizing mode and its point lists, the roof-plane choices,
// the tactical grid, and the calls this subsystem makes upward, which the program entry fills.
// Only the user-interface thread touches it.

#include "core/PanelStruct.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// ---- Measure records ---------------------------------------------------------------------------
// The records read from the last imported measurement file, owned by the list. The main form's
// set-up makes the list; null when it could not be made.
using MeasureDataList = std::vector<std::unique_ptr<MEASURE_DATA>>;
extern MeasureDataList* measureData_ListPtr;

// ---- Rubber band -------------------------------------------------------------------------------
// Points 0..2 and the obstruction point [local m], their hit flags (2 found on the mesh, 0 not)
// and screen positions [px], and the band's lengths [m].
extern int hitFlag0, hitFlag1, hitFlag2, hitFlagObstruction;
extern int hitFlagObserver; // 1 at start; the band's reset clears it
extern int screenX0, screenX1, screenX2, screenY0, screenY1, screenY2, screenXObstruction, screenYObstruction;
extern double xyzArray0[3], xyzArray1[3], xyzArray2[3], xyzArrayObstruction[3], xyzDeltaArray[3],
    XYZDeltaArrayObstruction[3], xyzDeltaArrayNoData[3], xyzDeltaArrayObserver[3];
extern double rubberbandDistance, obstructionDistance, nodataDistance;

// ---- Measurement results (project coordinates unless "Local") ------------------------------------
extern double GlobalX1, GlobalY1, GlobalZ1, GlobalX2, GlobalY2, GlobalZ2;
extern double LocalX1, LocalY1, LocalZ1, LocalX2, LocalY2, LocalZ2;
extern double Dist2D, Dist3D, DDZ;
extern double AzimuthToTarget; // [deg] clockwise from north
extern double LastObstructionDistance;
extern double MeasuredDistance, MeasuredArea, LastmeasuredArea;
extern std::string GlobalAreaText; // shown once in place of the distance summary
extern std::string SelectedName;   // name of the measurement being made or picked

// ---- Rubber band: the observer and the measure-list colours ---------------------------------------
extern double xyzArrayObserver[3];
extern int screenXObserver, screenYObserver;
extern float rgbArray2[3];
extern int haveObserverFlag;
extern float ObserverElevation;      // observer height above point 1 [m]
extern std::string GlobalLayerName;  // engine layer under the first picked point
extern std::string GlobalLayerName2; // engine layer under point 2
extern int haveObstructionMessageFlag;
extern float rgbLineArray_ML[3], rgbPoint1Array_ML[3], rgbPoint2Array_ML[3]; // measure-list colours

// ---- Picked measure item and the confirmation -------------------------------------------------------
extern int SelectedIDX;                                                               // -1 none
extern double SelectedX1, SelectedY1, SelectedZ1, SelectedX2, SelectedY2, SelectedZ2; // engine frame
extern int MEASUREOROBSERVER; // 1: a finished band only aims the look-at view
extern bool SHOWBILLBOARD;
extern std::string Billboard_Selected_IDText;
extern std::string MeasureHelp; // "\tDrag from Start to Target. Release  to finish."

// ---- Digitizing mode ----------------------------------------------------------------------------------
constexpr int MAX_WAYPOINTS = 500;
extern bool IsLine, IsFacade, IsFlytrough, DigitizeForMeasuring;
extern int IsPolygon;              // 0 none, 1 polygon kinds and roofs, 2 polygon with thickness
extern int DIGITIZELINEORPOLYGON;  // 0 none or area, 1 line, 2 polygon
extern double BlockDepth;          // 0 none, 0.1 roofs, minus the height for a block [m]
extern float GLOBALZUZ4DIGITIZING; // [m] added to drawn segment vertices
extern TColor GlobalColor;
extern float DistToFacade; // [m]
extern float FlytroughAlt; // [m]
extern int GlobalPolygonMumber;
extern int ROOF; // 1 roof polygon, 2 panel roof, 0 reset by the digitize button
extern WAYPOINT WaypointS[MAX_WAYPOINTS];
extern int NWPS;
extern WAYPOINT WaypointW[MAX_WAYPOINTS];
extern int NWPW;
// The points of the last shape export that was no facade (project coordinates).
extern std::vector<TGIS_Point3D> GlobalDigitizedPoint;

// ---- Roof planes ------------------------------------------------------------------------------------------
extern bool useHorizontalPlane;
extern float TilesSlopeDegrees; // [deg]; 0 when no tiled slope was given

// ---- Tactical grid
// -----------------------------------------------------------------------------------------
extern std::string TacticalG; // model folder + "TacticalG.shp"
extern bool HebrewGrid;

// ---- Measurements workbook -------------------------------------------------------------------------
extern std::string GlobalCSV;          // the CSV file last shown in the workbook by a listing
extern std::string XLSCurrentFileName; // the file last imported into the workbook; empty otherwise
extern int GlobalXLSRow;               // row of the workbook cell selected last
extern bool edited;                    // a workbook cell was edited since the last export

// ---- Sign palette -------------------------------------------------------------------------------
extern int DezeSatams;       // sign files the palette works with; 0 until it is first filled
extern unsigned SphereColor; // TColor chosen with "Change Color" (red at start)

namespace mx::measure
{

// Makes the empty measure list (measureData_ListPtr stays null when that fails); an older list
// and its records are released first.
void createMeasureList();

// The click-router names of the measure button's mode and of digitizing.
inline constexpr const char* kMeasureToolName = "measure";
inline constexpr const char* kDigitizeToolName = "digitize";
// The placing modes: text labels and signs (both the billboard mode), the observer -> target pick
// and the mesh-location radio buttons.
inline constexpr const char* kBillboardToolName = "billboard labels";
inline constexpr const char* kSignsToolName = "signs";
inline constexpr const char* kObserverTargetToolName = "observer target";
inline constexpr const char* kLocationsMeasureToolName = "mesh locations measure";
inline constexpr const char* kLocationsPauseToolName = "mesh locations pause";
inline constexpr const char* kLocationsContinueToolName = "mesh locations continue";

// The digitizing and billboard mode flags (DigiArmed, BILLBOARDMODE, MOVEBILLBOARD), which only
// the click router writes: arming activates the digitizing tool when it is registered, disarming
// ends it; the other changes are the router's mode changes.
bool digiArmed();
void setDigiArmed(bool armed);
bool billboardMode();
void setBillboardMode(bool on);
int moveBillboard();
void setMoveBillboard(int mode);

// One cell of the tactical grid: its name, its height value and the first two vertices of its
// first part, with the shape's length (sum of its segments).
struct GridCell
{
    std::string name;
    double terrain = 0.0;
    TGIS_Point3D p1, p2;
    double length = 0.0;
};
struct TacticalGrid
{
    std::vector<GridCell> cells; // layer order; unnamed shapes included
};
// The grid loaded last; empty until a grid has been loaded.
std::optional<TacticalGrid>& tacticalGrid();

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

// What the "Measure/Billboard" dialog returned for a finished rubber band.
struct MeasureDialogResult
{
    int modalResult = 2; // 1 OK (or a panel button), 2 Cancel, 4 Scaling
    std::string name;
    TColor color = 0xFF0000; // the line colour (TColor, default blue)
    int sizeIndex = 1;       // 0 Narrow, 1 Medium, 2 Wide
    bool label = false;      // "Label": place a distance label
};

// Calls that reach above this library or out to services not built yet. The program entry fills
// them; an empty one means the step is skipped (and, where the step is needed, refused with a
// message).
struct MeasureHooks
{
    // The "Solar Panels" dialog shown modally with the proposal (GlobalRoofTilt, TiltEdit,
    // RooftypeRG); true after OK, when GlobalPanel holds the dialog's choices.
    std::function<bool(const SolarPanelsProposal&)> showSolarPanelsDialog;
    // The panel layout on a three-point roof (CreatePanelDAE).
    std::function<void(const PanelRoofRequest&)> createPanelDAE;
    // Adds a model file (a roof model) to the scene beside the open model. Default: the model
    // subsystem's add with the open model's shift, then a redraw.
    std::function<bool(const std::string& path)> addModelToScene;
    // Opens a model file as the current model (GlobalARGVforDebug + ReadModelBtnClick).
    std::function<void(const std::string& path)> openModel;
    // Web look-ups: the country at a position (reverse geocoding), the terrain height [m] (0 on
    // failure) and the web map at the site.
    std::function<std::string(double lat, double lon)> locationCountry;
    std::function<double(double lat, double lon)> terrainElevation;
    std::function<void()> viewWebMap;
    // Saves a copy of the 3D view as a JPEG picture; false when it could not be saved.
    std::function<bool(const std::string& jpgPath)> saveViewPicture;
    // Adds an engine billboard (MakeBillboard); positions local.
    std::function<int(const double position[3], const double pivot[3], const std::string& name,
                      const float rgb[3], bool measuring, bool icon)>
        makeBillboard;
    // The size choice of the next billboard (the tools dialog's SizeRadioGroup: 0 small), with
    // the next billboard neither static nor an icon.
    std::function<void(int sizeIndex)> prepareTextBillboard;
    // The "Measure/Billboard" dialog for a finished band.
    std::function<MeasureDialogResult()> showMeasureDialog;
    // Panel snapping for a band that starts on a panel (GlobalMovePanels_PXX and its caption).
    std::function<void(const TGIS_Point3D& p1, const TGIS_Point3D& p2)> snapPanels;
    // The memo lines of the "Measure/Billboard" dialog.
    std::function<void(const std::vector<std::string>& lines)> showMemo;
    // Tool bar: the look-at button shown, the look-at view run, the select button's visibility,
    // the measuring buttons released, the help label's text, the depth-flag button pressed.
    std::function<void()> showLookAtButton;
    std::function<void()> hideLookAtButton;
    std::function<void()> lookAt;
    std::function<void(bool)> setSelectMeasuringVisible;
    std::function<void()> releaseMeasuringButtons;
    std::function<void(const std::string&)> showHelp;
    std::function<void()> pressDepthFlagButton;
    // The block colour from the tools dialog's colour dialog; false when cancelled.
    std::function<bool(TColor& colour)> chooseBlockColour;
};
MeasureHooks& measureHooks();
// The hooks back to their defaults: those filled for a main window are dropped.
void resetMeasureHooks();

// Counters of the run (kept here rather than in function statics).
struct MeasureRunCounters
{
    int shapeExports = 0;    // calls of the shape export; numbers the roof models of the run
    int distanceUpdates = 0; // distance computations of the rubber band
};
MeasureRunCounters& runCounters();

// Gives every value above its start value (no measure list, the rubber band cleared) and empties
// the hooks' data (not the hooks).
void resetMeasureState();

} // namespace mx::measure
