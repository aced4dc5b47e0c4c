#pragma once
// The state of measuring and digitizing: the program's list of measure records beside the
// engine's measure list, the rubber band (points, hit flags, screen positions, lengths), the last
// measured points and lengths, the digitizing mode and its point lists, the roof-plane choices,
// and the tactical grid.
// Only the user-interface thread touches it.

#include "core/PanelStruct.h"
#include "view/ViewState.h"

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
// and screen positions [px], and the band's lengths [m]. Points 1 and 2 with their hit flags are
// the look-at's observer and target, in the view's state (view/ViewState.h).
extern int hitFlag0, hitFlagObstruction;
extern int hitFlagObserver; // 1 at start; the band's reset clears it
extern int screenX0, screenX1, screenX2, screenY0, screenY1, screenY2, screenXObstruction, screenYObstruction;
extern double xyzArray0[3], xyzArrayObstruction[3], xyzDeltaArray[3], XYZDeltaArrayObstruction[3],
    xyzDeltaArrayNoData[3];
extern double rubberbandDistance, obstructionDistance, nodataDistance;

// ---- Measurement results (project coordinates unless "Local") ------------------------------------
// The first point, GlobalX1..Z1, is the view's clicked point (view/ViewState.h).
extern double GlobalX2, GlobalY2, GlobalZ2;
extern double LocalX1, LocalY1, LocalZ1, LocalX2, LocalY2, LocalZ2;
extern double Dist2D, Dist3D, DDZ;
extern double AzimuthToTarget; // [deg] clockwise from north
extern double LastObstructionDistance;
extern double MeasuredDistance, MeasuredArea, LastmeasuredArea;
extern std::string GlobalAreaText; // shown once in place of the distance summary

// ---- Rubber band: the observer and the measure-list colours ---------------------------------------
extern double xyzArrayObserver[3];
extern int screenXObserver, screenYObserver;
extern float rgbArray2[3];
extern std::string GlobalLayerName2; // engine layer under point 2
extern int haveObstructionMessageFlag;
extern float rgbLineArray_ML[3], rgbPoint1Array_ML[3], rgbPoint2Array_ML[3]; // measure-list colours

// ---- The confirmation ------------------------------------------------------------------------------
// The picked measure item and MEASUREOROBSERVER are the look-at's (view/ViewState.h).
extern bool SHOWBILLBOARD;
extern std::string Billboard_Selected_IDText;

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
// Whether the named tool measures with the rubber band (the measure button, the observer -> target
// pick, the mesh-location radio buttons): its mode ends once a finished band switched the engine's
// mesh-location mode off.
bool measuresWithTheBand(const std::string& tool);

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

// Counters of the run (kept here rather than in function statics).
struct MeasureRunCounters
{
    int shapeExports = 0;    // calls of the shape export; numbers the roof models of the run
    int distanceUpdates = 0; // distance computations of the rubber band
};
MeasureRunCounters& runCounters();

// Gives every value above its start value (no measure list, the rubber band cleared) and leaves
// the windows joined to measuring (MeasureUi.h).
void resetMeasureState();

} // namespace mx::measure
