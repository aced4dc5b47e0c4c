#include "measure/MeasureState.h"

#include "engine/ov3dx.h"
#include "models/AddModels.h"
#include "shell/ModelState.h"

#include <algorithm>

double GlobalX1, GlobalY1, GlobalZ1, GlobalX2, GlobalY2, GlobalZ2;
double LocalX1, LocalY1, LocalZ1, LocalX2, LocalY2, LocalZ2;
double Dist2D, Dist3D, DDZ;
double AzimuthToTarget;
double LastObstructionDistance;
double MeasuredDistance, MeasuredArea, LastmeasuredArea;
std::string GlobalAreaText;
std::string SelectedName;

double xyzArrayObserver[3];
int screenXObserver, screenYObserver;
float rgbArray2[3];
int haveObserverFlag;
float ObserverElevation;
std::string GlobalLayerName;
std::string GlobalLayerName2;
int haveObstructionMessageFlag;
float rgbLineArray_ML[3], rgbPoint1Array_ML[3], rgbPoint2Array_ML[3];

int SelectedIDX = -1;
double SelectedX1, SelectedY1, SelectedZ1, SelectedX2, SelectedY2, SelectedZ2;
int MEASUREOROBSERVER = 1;
bool SHOWBILLBOARD;
std::string Billboard_Selected_IDText;
std::string MeasureHelp = "\tDrag from Start to Target. Release  to finish.";

bool IsLine, IsFacade, IsFlytrough, DigitizeForMeasuring;
int IsPolygon;
int DIGITIZELINEORPOLYGON;
double BlockDepth;
float GLOBALZUZ4DIGITIZING;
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

namespace mx::measure
{

namespace
{

bool g_digiArmed = false;
bool g_billboardMode = false;
int g_moveBillboard = 0;
std::optional<TacticalGrid> g_grid;
MeasureRunCounters g_counters;

void set3(float *a, float x, float y, float z)
{
    a[0] = x;
    a[1] = y;
    a[2] = z;
}

// The model subsystem's add, as the add command runs it for a file handed over by code.
bool addToScene(const std::string &path)
{
    mx::models::AddContext context;
    std::copy_n(OriginalobjectCenter, 3, context.modelCenter.begin());
    std::copy_n(Offset, 3, context.offset.begin());
    context.imported = &TSImportedFiles;
    Ov3d_WriteFlag(120, 1);
    const mx::models::AddResult result = mx::models::addModelsToScene({path}, context);
    Ov3d_WriteFlag(120, 0);
    Ov3d_RenderOpenGLScene();
    return result.filesRead > 0;
}

MeasureHooks defaultHooks()
{
    MeasureHooks hooks;
    hooks.addModelToScene = addToScene;
    return hooks;
}

} // namespace

bool digiArmed()
{
    return g_digiArmed;
}
void setDigiArmed(bool armed)
{
    g_digiArmed = armed;
}
bool billboardMode()
{
    return g_billboardMode;
}
void setBillboardMode(bool on)
{
    g_billboardMode = on;
}
int moveBillboard()
{
    return g_moveBillboard;
}
void setMoveBillboard(int mode)
{
    g_moveBillboard = mode;
}

std::optional<TacticalGrid> &tacticalGrid()
{
    return g_grid;
}

MeasureHooks &measureHooks()
{
    static MeasureHooks hooks = defaultHooks();
    return hooks;
}

MeasureRunCounters &runCounters()
{
    return g_counters;
}

void resetMeasureState()
{
    GlobalX1 = GlobalY1 = GlobalZ1 = GlobalX2 = GlobalY2 = GlobalZ2 = 0;
    LocalX1 = LocalY1 = LocalZ1 = LocalX2 = LocalY2 = LocalZ2 = 0;
    Dist2D = Dist3D = DDZ = AzimuthToTarget = LastObstructionDistance = 0;
    MeasuredDistance = MeasuredArea = LastmeasuredArea = 0;
    GlobalAreaText.clear();
    SelectedName.clear();

    std::fill_n(xyzArrayObserver, 3, 0.0);
    screenXObserver = screenYObserver = 0;
    std::fill_n(rgbArray2, 3, 0.0f);
    haveObserverFlag = 0;
    ObserverElevation = 0;
    GlobalLayerName.clear();
    GlobalLayerName2.clear();
    haveObstructionMessageFlag = 0;
    set3(rgbLineArray_ML, 1, 0, 0);
    set3(rgbPoint1Array_ML, 1, 0, 1);
    set3(rgbPoint2Array_ML, 0, 1, 1);

    SelectedIDX = -1;
    SelectedX1 = SelectedY1 = SelectedZ1 = SelectedX2 = SelectedY2 = SelectedZ2 = 0;
    MEASUREOROBSERVER = 1;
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
    NWPS = NWPW = 0;
    GlobalDigitizedPoint.clear();

    useHorizontalPlane = false;
    TilesSlopeDegrees = 0;

    TacticalG.clear();
    HebrewGrid = false;
    g_grid.reset();

    g_digiArmed = false;
    g_billboardMode = false;
    g_moveBillboard = 0;
    g_counters = {};
}

} // namespace mx::measure
