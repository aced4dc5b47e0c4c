#pragma once
// The site, panels and climate of the solar analysis benchmarks on the generated UTM terrain
// (UtmTerrain.h): shared by the benchmark and the tool that keeps a run's files for comparison.
#include "UtmTerrain.h"

#include "core/PanelStruct.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace bench
{

// The site of the terrain (UTM zone 33 north, near 52.4 N 15.2 E).
constexpr double kLatitude = 52.4, kLongitude = 15.2;

// Panels 2 m x 1 m tilted 30 deg to the south, 1 m above the ground (project coordinates): 500
// in rows of 25, 30 m apart; more in rows of 50, 15 m apart.
inline std::vector<PANEL> solarPanels(int count = 500)
{
    std::vector<PANEL> result;
    const double dz = 0.5 * std::sin(M_PI / 6), dy = 0.5 * std::cos(M_PI / 6);
    const int row = count <= 500 ? 25 : 50;
    const double apart = count <= 500 ? 30 : 15;
    for (int k = 0; k < count; ++k)
    {
        PANEL p{};
        std::snprintf(p.Name, sizeof p.Name, "%d/1", (k + 1) % 100000);
        std::strcpy(p.ModuleType, "M400");
        std::snprintf(p.Filename, sizeof p.Filename, "Panel-%d_1.dae", k + 1);
        const double x = kEast_m + 150 + apart * (k % row), y = kNorth_m + 150 + apart * (k / row);
        p.CenterPoint = {x, y, terrainHeight(x, y) + 1.0, 0};
        p.Corners[0] = {x - 1, y - dy, p.CenterPoint.Z - dz, 0};
        p.Corners[1] = {x - 1, y + dy, p.CenterPoint.Z + dz, 0};
        p.Corners[2] = {x + 1, y + dy, p.CenterPoint.Z + dz, 0};
        p.Corners[3] = {x + 1, y - dy, p.CenterPoint.Z - dz, 0};
        p.DTilt = 30;
        p.DAzimuth = 180;
        p.Length = 2000;
        p.Width = 1000;
        p.Thickness = 40;
        p.Efficiency = 21;
        p.PanelPowerratingKW = 0.4;
        p.NOCT_C = 45;
        p.TempCoeff_Pmax_PercentPercent = -0.35;
        result.push_back(p);
    }
    return result;
}

// Every hour of a leap year: beam 300, diffuse 100, 22 deg C.
inline std::string solarClimateText()
{
    std::string text = "MM-DD,HH:MM,AvgBeamInclinedIrradiance,AvgDiffuseInclinedIrradiance,"
                       "AvgReflectedIrradiance,AvgTemperature,AvgWindSpeed\r\n";
    const int days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    char line[64];
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= days[m - 1]; ++d)
            for (int h = 0; h < 24; ++h)
            {
                std::snprintf(line, sizeof line, "%02d-%02d,%02d:00,300.00,100.00,0.00,22.0,2.0\r\n", m, d,
                              h);
                text += line;
            }
    return text;
}

} // namespace bench
