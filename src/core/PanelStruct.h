#pragma once
// The shared plain records of the program, copied by value. Layouts are fixed: some records are
// stored byte for byte in files.

#include "core/VectorMath.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A point of the GIS kit: X, Y, Z and a measure M (copied along, never used).
struct TGIS_Point3D
{
    double X = 0, Y = 0, Z = 0, M = 0;
};

// A colour as 0x00BBGGRR (lowest byte red).
using TColor = std::int32_t;

// One placed solar module. Points are project coordinates (metres, Z up).
struct PANEL
{
    char ModuleType[30];
    char Name[10];
    char Filename[256];
    char TextureName[256];
    int Row;
    char GroupingName;
    TGIS_Point3D PP[3];
    TGIS_Point3D CenterPoint;
    double CenterLat, CenterLon;
    int EPSG;
    double RawEnergy;
    double AdjustedEnergy;
    double MonthlyRadiation[12];
    int Shaded_Hours;
    int DirectSun_Hours;
    double Shading_Percent;
    int Length, Width, Thickness;
    double DTilt;
    double DAzimuth;
    double Lift;
    int Opacity;
    int Gapmm;
    int Repeat;
    bool Landscape;
    bool Active;
    TGIS_Point3D Corners[4];
    TColor Color1, Color2;
    double Cleaningfactor;
    int RoofType;
    double Efficiency;
    double PanelPowerratingKW;
    double Weight_kg;
    double MaxPowerNOCT_W;
    double TempCoeff_Pmax_PercentPercent;
    double NOCT_C;
    double BifacialFactor_Percent;
    double AnnualDegradation;
    double Annual_kWh;
    double Shadingloss_kWh;
};

// A point for the polygon helpers.
struct MyPoint
{
    double x, y, z;
};

// One digitized vertex (engine coordinates).
struct WAYPOINT
{
    double X, Y, Z;
};

#pragma pack(push, 1)
// One item of the engine's measure list and the 224-byte record of ".MES" and ".POL" files. The
// fields are packed as the file holds them; the record itself keeps the alignment of its doubles,
// so a record anywhere in memory reads its points aligned.
struct alignas(8) MEASURE_DATA
{
    char id[80];
    std::int32_t visible_Flag;
    std::int32_t observer_Flag;
    std::int32_t obstruction_Flag;
    std::int32_t spareFlag;
    float lineWidth;
    float rgb_Line_Array[3];
    double vertex1[3];
    double vertex2[3];
    double observer[3];
    double obstruction[3];
    double distance;
    double obstruction_Distance;
};
#pragma pack(pop)
static_assert(sizeof(MEASURE_DATA) == 224, "MEASURE_DATA is a 224-byte file record");
static_assert(alignof(MEASURE_DATA) == 8 && offsetof(MEASURE_DATA, vertex1) == 112, "doubles stay aligned");

// ---- Records of the yield analysis -----------------------------------------------------------
// Angles [deg], irradiance [W/m2], energy [kWh], percentages 0..100, hours as counts.

// Three doubles: a sun direction (unit vector, x east, y north, z up) or a ray end in the
// engine's local frame.
using Vec3 = mx::core::Vector3;

// One hour of a panel's sun path and its state during the analysis.
struct SunHours
{
    char PanelName[20];
    int Year, Month, Day, Hour;
    double altitude = 0; // solar altitude
    double azimuth = 0;  // clockwise from north
    char date[16] = {};  // "YYYY-MM-DD"
    char time[16] = {};  // "HH:MM", UTC
    double SunX, SunY, SunZ;
    double Irradiance; // effective plane-of-array irradiance after every factor
    double AmbientTemp;
    bool SHADED;
};

// One hour of weather and sun geometry for the plane-of-array irradiance.
struct HourlySunData
{
    int year = 0, month = 0, day = 0, hour = 0;
    double altitude = 0, azimuth = 0, temperature = 0, windSpeed = 0;
    double reflectedHorizontalIrradiance = 0, beamHorizontalIrradiance = 0, diffuseHorizontalIrradiance = 0;
    double incidentAngle = 0, iamFactor = 0;
    bool isShaded = false;
    double energyLoss = 0;
};

// The shading counters of one panel.
struct ShadingAnalysis
{
    int Shaded_Hours = 0;
    int DirectSun_Hours = 0;
    double Shading_Percent = 0; // Shaded_Hours / DirectSun_Hours x 100
    double energyLossKwh = 0;
    double monthlyShading[12] = {}; // shaded / direct-sun hours of the month x 100
};

struct OptimizationResult
{
    int optimalTilt = 0, optimalAzimuth = 0;
    double maxEnergy = 0, improvement = 0, energyGain = 0;
};

// The full result of one analysed panel.
struct CombinedPanelResults
{
    double RawEnergy = 0;       // sum of the climate irradiance x area x efficiency / 1000
    double AdjustedEnergy = 0;  // after incidence, temperature and shading
    double MonthlyRaw[12] = {}; // climate irradiation on the panel area (no efficiency)
    double MonthlyAdjusted[12] = {};
    int MonthlyShadedHours[12] = {};
    int Shaded_Hours = 0;
    int DirectSun_Hours = 0;
    double NormalizedYield = 0; // annual energy per kW of panel power
    double ShadingLoss_Percent = 0;
    std::string technologyRecommendation;
    bool bifacialJustified = false;
    double realisticBifacialGain = 0;
    PANEL panel{};
    double annualEnergyBifacial = 0;
    double annualEnergyMonofacial = 0;
    double monthlyEnergyBifacial[12] = {};
    double monthlyEnergyMonofacial[12] = {};
    double monthlyRadiation[12] = {};
    double annualRadiation = 0;
    ShadingAnalysis shading;
    OptimizationResult optimization;
    double roofAlbedo = 0;
    double overallScore = 0;
    std::string grade;
    double energyPerKwp = 0;
    double Shadingloss_kWh = 0; // annual energy without shade - annual energy with shade
};

constexpr int MAX_PANELS = 500;

// Points a PLANE holds.
constexpr int MAX_PLANE_POINTS = 20;

// A roof outline or a wall: up to 20 points in project coordinates. Npoints 0 marks a failed
// plane. Area is the plan area [m2]; coplanarity the largest vertical distance [m] of the clicked
// points from their least-squares plane.
struct PLANE
{
    TGIS_Point3D P[MAX_PLANE_POINTS];
    int Npoints = 0;
    float Area = 0.0f;
    float coplanarity = 0.0f;
};

// A closed solid: the smaller plane on top, the larger below and one four-point wall per top
// edge. The walls are owned by the record; NumWalls always equals Walls.size().
struct VOLUME
{
    PLANE Top;
    PLANE Bottom;
    std::vector<PLANE> Walls;
    int NumWalls = 0;
};

// Row gaps for five protection levels of a module's clear-sky energy and the sun altitudes
// they come from.
struct RowSpacingResult
{
    float spacing95, spacing90, spacing85, spacing80, spacing75;      // gap between rows [m]
    float sunAngle95, sunAngle90, sunAngle85, sunAngle80, sunAngle75; // sun altitude [deg]
    int totalProductiveHours;                                         // hours of the year
    float AnnualEnergy;                                               // clear-sky energy [kWh]
};

constexpr int MAX_GROUPS = 26;
constexpr int MAX_PER_GROUP = 150;

// One mounting group of touching panels, 'A' to 'Z'.
struct CONSTRUCTION_GROUP
{
    std::int32_t groupIndex;
    char groupLetter;
    std::int32_t panelIndices[MAX_PER_GROUP];
    std::int32_t panelCount;
    std::int32_t RoofType;
    std::int32_t rowCount;
    bool firstRowLandscape;
    bool secondRowLandscape;
    char constructionType[20];
    float groupCenterX, groupCenterY, groupCenterZ; // project coordinates [m]
    float minX, maxX, minY, maxY, minZ, maxZ;
};
