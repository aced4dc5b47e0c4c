#pragma once
// The panel of the golden files: panel 7/120 of a south roof at UTM zone 36N coordinates, with
// the numbers the golden files spell out.

#include "core/FixedText.h"
#include "core/PanelStruct.h"

#include <string>

namespace paneltest
{

constexpr TColor kBlueish = 0x00804020; // r 32, g 64, b 128

inline PANEL goldenPanel(const std::string& panelsFolder, int thickness_mm, bool analysed)
{
    PANEL p{};
    mx::core::copyToField(p.Name, "7/120", mx::core::FieldFit::Refuse);
    mx::core::copyToField(p.ModuleType, "TSM-DE19R-575", mx::core::FieldFit::Refuse);
    mx::core::copyToField(p.Filename, panelsFolder + "Panel-7_120.dae", mx::core::FieldFit::Refuse);
    p.Corners[0] = {700001.25, 3549996.5, 3.25, 0};
    p.Corners[1] = {700001.25, 3549998.2, 4.44, 0};
    p.Corners[2] = {700002.384, 3549998.2, 4.44, 0};
    p.Corners[3] = {700002.384, 3549996.5, 3.25, 0};
    p.CenterPoint = {700001.817, 3549997.35, 3.845, 0};
    p.PP[0] = {700000.0, 3549996.5, 3.25, 0};
    p.PP[1] = {700010.0, 3549996.5, 3.25, 0};
    p.PP[2] = {700000.0, 3550000.0, 5.7, 0};
    p.CenterLat = 32.0853123;
    p.CenterLon = 35.1234567;
    p.EPSG = 32636;
    p.Length = 2465;
    p.Width = 1134;
    p.Thickness = thickness_mm;
    p.Weight_kg = 34.6;
    p.DTilt = 25.37;
    p.DAzimuth = 180;
    p.Lift = 0.2f; // single precision, as the dialog gives it
    p.Opacity = 80;
    p.Gapmm = 20;
    p.Repeat = 5;
    p.Active = true;
    p.RoofType = 0;
    p.PanelPowerratingKW = 0.59;
    p.Efficiency = 21.3;
    p.MaxPowerNOCT_W = 444;
    p.NOCT_C = 45;
    p.TempCoeff_Pmax_PercentPercent = -0.3;
    p.BifacialFactor_Percent = 80;
    p.AnnualDegradation = 0.4;
    p.Cleaningfactor = 0.98;
    p.Color1 = kBlueish;
    p.Color2 = 0x00FFFFFF;
    if (analysed)
    {
        p.RawEnergy = 812.456;
        p.AdjustedEnergy = 731.2104;
        p.Shaded_Hours = 312;
        p.Annual_kWh = 700.5;
        p.Shadingloss_kWh = 12.25;
    }
    return p;
}

} // namespace paneltest
