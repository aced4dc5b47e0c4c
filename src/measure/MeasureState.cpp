/*
 * Holds the shared values of measuring and digitizing as globals, with the tactical grid and run
 * counters reached through accessor functions. The digitizing and billboard flags can be read
 * here, but changes to them go through the click router, so that the flag and the active tool stay
 * in step. createMeasureList and resetMeasureState both release the record list, and the reset
 * also returns the other values to their start.
 */
#include "measure/MeasureState.h"

#include "measure/MeasureEvents.h"
#include "measure/MeasureUi.h"

#include "engine/ov3dx.h"
#include "shell/ClickRouter.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"

#include <algorithm>
#include <new>

MeasureDataList* measureData_ListPtr = nullptr;

int hitFlag0 = 0, hitFlagObstruction = 0;
int hitFlagObserver = 1;
int screenX0 = 0, screenX1 = 0, screenX2 = 0, screenY0 = 0, screenY1 = 0, screenY2 = 0,
    screenXObstruction = 0, screenYObstruction = 0;
double xyzArray0[3], xyzArrayObstruction[3], xyzDeltaArray[3], XYZDeltaArrayObstruction[3],
    xyzDeltaArrayNoData[3];
double rubberbandDistance = 0, obstructionDistance = 0, nodataDistance = 0;

double GlobalX2, GlobalY2, GlobalZ2;
double LocalX1, LocalY1, LocalZ1, LocalX2, LocalY2, LocalZ2;
double Dist2D, Dist3D, DDZ;
double AzimuthToTarget;
double LastObstructionDistance;
double MeasuredDistance, MeasuredArea, LastmeasuredArea;
std::string GlobalAreaText;

double xyzArrayObserver[3];
int screenXObserver, screenYObserver;
float rgbArray2[3];
std::string GlobalLayerName2;
int haveObstructionMessageFlag;
// These are zero at program start; resetMeasureState gives the line red, the first point magenta
// and the second cyan.
float rgbLineArray_ML[3], rgbPoint1Array_ML[3], rgbPoint2Array_ML[3];

bool SHOWBILLBOARD;
std::string Billboard_Selected_IDText;

bool IsLine, IsFacade, IsFlytrough, DigitizeForMeasuring;
int IsPolygon;
int DIGITIZELINEORPOLYGON;
double BlockDepth;
float GLOBALZUZ4DIGITIZING;
// TColor keeps blue in its high byte, so this is blue, while SphereColor's 0x0000FF is red.
TColor GlobalColor = 0xFF0000;
float DistToFacade = 10.0f;
float FlytroughAlt;
int GlobalPolygonMumber;
int ROOF;
WAYPOINT WaypointS[MAX_WAYPOINTS];
int NWPS;
WAYPOINT WaypointW[MAX_WAYPOINTS];
int NWPW;
std::vector<TGIS_Point3D> GlobalDigitizedPoint;

bool useHorizontalPlane;
float TilesSlopeDegrees;

std::string TacticalG;
bool HebrewGrid;
std::string GlobalCSV;
std::string XLSCurrentFileName;
int DezeSatams = 0;
unsigned SphereColor = 0x0000FF;
int GlobalXLSRow;
bool edited;

namespace mx::measure
{

namespace
{

std::optional<TacticalGrid> g_grid;
MeasureRunCounters g_counters;

void set3(float* a, float x, float y, float z)
{
    a[0] = x;
    a[1] = y;
    a[2] = z;
}

} // namespace

bool digiArmed()
{
    return DigiArmed;
}
void setDigiArmed(bool armed)
{
    auto& router = mx::shell::clickRouter();
    // When activate succeeds, the router has taken over the mode change and nothing more is set
    // here. When it gives false, control falls through and the flag is set directly.
    if (armed && router.activate(kDigitizeToolName))
        return;
    // The active tool is compared first so that disarming never deactivates a different tool; in
    // that case only the mode change below is requested.
    if (!armed && router.activeTool() == kDigitizeToolName)
    {
        router.deactivate();
        return;
    }
    router.applyModes({.digiArmed = armed});
}
bool billboardMode()
{
    return BILLBOARDMODE;
}
bool measuresWithTheBand(const std::string& tool)
{
    // The comparison is by text, since tool is a std::string. Digitizing, billboard labels and
    // signs are not in the list and give false.
    for (const char* name : {kMeasureToolName, kObserverTargetToolName, kLocationsMeasureToolName,
                             kLocationsPauseToolName, kLocationsContinueToolName})
        if (tool == name)
            return true;
    return false;
}

void setBillboardMode(bool on)
{
    mx::shell::clickRouter().applyModes({.billboardMode = on});
}
int moveBillboard()
{
    return MOVEBILLBOARD;
}
void setMoveBillboard(int mode)
{
    mx::shell::clickRouter().applyModes({.moveBillboard = mode});
}

std::optional<TacticalGrid>& tacticalGrid()
{
    // Callers get the stored optional itself and can replace or empty it; references to its cells
    // do not survive that.
    return g_grid;
}

MeasureRunCounters& runCounters()
{
    return g_counters;
}

void createMeasureList()
{
    // Deleting the list frees its records through their unique_ptrs, so record pointers taken from
    // it earlier become invalid. Deleting null on the first call does nothing.
    delete measureData_ListPtr;
    measureData_ListPtr = new (std::nothrow) MeasureDataList();
}

// Values that live in the view's state, such as points 1 and 2 of the band, are not set here. A
// variable added to this state needs its own line below, or it keeps its old value after a reset.
void resetMeasureState()
{
    // The windows and event handlers are detached before the values they work with are cleared.
    joinMeasureUi(nullptr);
    measureEvents() = {};
    delete measureData_ListPtr;
    // Without the null, the next createMeasureList would delete the same list a second time.
    measureData_ListPtr = nullptr;
    hitFlag0 = hitFlagObstruction = 0;
    hitFlagObserver = 1;
    screenX0 = screenX1 = screenX2 = screenY0 = screenY1 = screenY2 = 0;
    screenXObstruction = screenYObstruction = 0;
    // The arrays become plain pointers in this list and lose their length, so the count of 3 is
    // given explicitly.
    for (double* a :
         {xyzArray0, xyzArrayObstruction, xyzDeltaArray, XYZDeltaArrayObstruction, xyzDeltaArrayNoData})
        std::fill_n(a, 3, 0.0);
    rubberbandDistance = obstructionDistance = nodataDistance = 0;

    GlobalX2 = GlobalY2 = GlobalZ2 = 0;
    LocalX1 = LocalY1 = LocalZ1 = LocalX2 = LocalY2 = LocalZ2 = 0;
    Dist2D = Dist3D = DDZ = AzimuthToTarget = LastObstructionDistance = 0;
    MeasuredDistance = MeasuredArea = LastmeasuredArea = 0;
    GlobalAreaText.clear();

    std::fill_n(xyzArrayObserver, 3, 0.0);
    screenXObserver = screenYObserver = 0;
    std::fill_n(rgbArray2, 3, 0.0f);
    GlobalLayerName2.clear();
    haveObstructionMessageFlag = 0;
    set3(rgbLineArray_ML, 1, 0, 0);
    set3(rgbPoint1Array_ML, 1, 0, 1);
    set3(rgbPoint2Array_ML, 0, 1, 1);

    SHOWBILLBOARD = false;
    Billboard_Selected_IDText.clear();

    IsLine = IsFacade = IsFlytrough = DigitizeForMeasuring = false;
    IsPolygon = 0;
    DIGITIZELINEORPOLYGON = 0;
    BlockDepth = 0;
    GLOBALZUZ4DIGITIZING = 0;
    GlobalColor = 0xFF0000;
    DistToFacade = 10.0f;
    FlytroughAlt = 0;
    GlobalPolygonMumber = 0;
    ROOF = 0;
    // Only NWPS and NWPW return to zero; the entries of WaypointS and WaypointW keep their old
    // contents.
    NWPS = NWPW = 0;
    GlobalDigitizedPoint.clear();

    useHorizontalPlane = false;
    TilesSlopeDegrees = 0;

    TacticalG.clear();
    HebrewGrid = false;
    // An empty optional means no grid is loaded, which differs from a loaded grid without cells.
    g_grid.reset();

    GlobalCSV.clear();
    XLSCurrentFileName.clear();
    DezeSatams = 0;
    SphereColor = 0x0000FF;
    GlobalXLSRow = 0;
    edited = false;

    // Shape exports are counted from zero again, so the numbering of roof models restarts too.
    g_counters = {};
}

} // namespace mx::measure
