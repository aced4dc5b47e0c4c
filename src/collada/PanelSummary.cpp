/*
 * Turns one panel record into two texts: a comma-separated field table and a readable data sheet.
 * Both read the record directly and share no state, so neither depends on the other having run.
 * They differ in how numbers are written: the table goes through std::to_chars, which ignores the
 * locale, while the sheet goes through QLocale. A value can also be rounded differently in the
 * two, so a change of precision in one does not carry over to the other.
 */
#include "collada/PanelSummary.h"

#include "core/FixedText.h"

#include <QLocale>

#include <charconv>
#include <cmath>

namespace
{

using mx::core::fieldText;

// Fixed D for the field table: "." whatever the locale.
std::string csvFixed(double value, int decimals)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // std::to_chars writes no terminating zero, so the end of the text is taken from r.ptr.
    return std::string(buffer, r.ptr);
}

// Fixed D for the summary: the user's decimal separator, no group separators.
std::string shownFixed(double value, int decimals)
{
    // A default-constructed QLocale follows the application's default locale. Without the option,
    // 1234.5 could appear as "1.234,5" under a German locale; with it the text is "1234,5".
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals).toStdString();
}

// Up to 15 significant digits, no trailing zeros ("590", "0.125").
std::string generalNumber(double value)
{
    // Fifteen digits hide binary rounding: 0.1 + 0.2 gives "0.3", where 17 digits would give
    // "0.30000000000000004".
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, r.ptr);
}

// Semicolons keep the three coordinates inside one field of the comma-separated table, as in
// "1.00;2.50;3.00".
std::string pointText(const TGIS_Point3D& p)
{
    return csvFixed(p.X, 2) + ";" + csvFixed(p.Y, 2) + ";" + csvFixed(p.Z, 2);
}

// Builds the table row by row in a fixed order. Some rows depend on the values, so a row's
// position can shift from panel to panel and its label is the dependable key.
std::string fieldTable(const PANEL& p)
{
    const std::string name = fieldText(p.Name);
    // The name is split at its first slash: "12/A" gives Panel 12 and Group A, and "12/A/3" gives
    // Group "A/3". Without a slash both rows stay empty, while the Name row still holds the whole
    // text.
    const auto slash = name.find('/');
    const std::string number = slash == std::string::npos ? "" : name.substr(0, slash);
    const std::string group = slash == std::string::npos ? "" : name.substr(slash + 1);
    // The unsigned value keeps bytes of 128 and above from comparing as negative where char is
    // signed. Only control codes, the zero of an unset letter included, are then written as "-".
    const unsigned char letter = static_cast<unsigned char>(p.GroupingName);
    std::string t = "Field,Data\n";
    t += "Panel," + number + "\n";
    t += "Group," + group + "\n";
    t += "Name," + name + "\n";
    t += "Row," + std::to_string(p.Row) + "\n";
    t += "GroupingName," + (letter < 32 ? std::string("-") : std::string(1, p.GroupingName)) + "\n";
    t += "Path," + fieldText(p.Filename) + "\n";
    t += "ModuleType," + fieldText(p.ModuleType) + "\n";
    t += "TextureName," + fieldText(p.TextureName) + "\n";
    // Any value other than 0 is written as Flat.
    t += std::string("RoofType,") + (p.RoofType == 0 ? "Tiles" : "Flat") + "\n";
    t += "ShadedHours, " + std::to_string(p.Shaded_Hours) + "\n";
    t += "Shading prcent, " + csvFixed(p.Shading_Percent, 2) + "\n";
    t += "Length," + std::to_string(p.Length) + " mm\n";
    t += "Width," + std::to_string(p.Width) + " mm\n";
    t += "Thickness," + std::to_string(p.Thickness) + " mm\n";
    t += "Weight," + csvFixed(p.Weight_kg, 1) + " kg\n";
    t += "Tilt," + csvFixed(p.DTilt, 1) + " degrees\n";
    t += "Azimuth," + csvFixed(p.DAzimuth, 1) + " degrees\n";
    t += "Lift," + csvFixed(p.Lift, 3) + " m\n";
    t += std::string("Landscape,") + (p.Landscape ? "True" : "False") + "\n";
    // The kilowatts become whole watts before printing: 0.5904 gives 590.4, rounds to 590 and
    // prints "590 W". The 15 digits of generalNumber also hide any residue left by dividing and
    // multiplying by 1000.
    t += "PowerRating_STC," + generalNumber(std::round(p.PanelPowerratingKW * 1000.0) / 1000.0 * 1000.0) +
         " W\n";
    t += "PowerRating_NOCT," + csvFixed(p.MaxPowerNOCT_W, 1) + " W\n";
    t += "Efficiency," + csvFixed(p.Efficiency, 2) + " %\n";
    t += "TempCoeff," + csvFixed(p.TempCoeff_Pmax_PercentPercent, 2) + " %/°C\n";
    t += "NOCT," + csvFixed(p.NOCT_C, 1) + " °C\n";
    t += "BifacialFactor," + csvFixed(p.BifacialFactor_Percent, 1) + " %\n";
    t += "AnnualDegradation," + csvFixed(p.AnnualDegradation, 2) + " %/year\n";
    t += "CleaningFactor," + csvFixed(p.Cleaningfactor, 1) + " %\n";
    t += "EPSG," + std::to_string(p.EPSG) + "\n";
    t += "CenterLat," + csvFixed(p.CenterLat, 6) + " degrees\n";
    t += "CenterLon," + csvFixed(p.CenterLon, 6) + " degrees\n";
    t += "Center," + pointText(p.CenterPoint) + " m\n";
    // An energy that is zero or negative gets no row at all, rather than a row with 0.
    if (p.RawEnergy > 0)
        t += "RawEnergy," + csvFixed(p.RawEnergy, 1) + " kWh/year\n";
    if (p.AdjustedEnergy > 0)
        t += "AdjustedEnergy," + csvFixed(p.AdjustedEnergy, 1) + " kWh/year\n";
    if (p.Shaded_Hours > 0)
        t += "ShadedHours," + std::to_string(p.Shaded_Hours) + " hours/year\n";
    // The indices 0 to 2 become the labels PP1 to PP3.
    for (int k = 0; k < 3; ++k)
        t += "PP" + std::to_string(k + 1) + "," + pointText(p.PP[k]) + " m\n";
    return t;
}

// Builds the sheet section by section. Whole counts and millimetre sizes go through std::to_string
// and have no decimal separator; the other numbers use shownFixed.
std::string summary(const PANEL& p)
{
    std::string s = "=== SOLAR PANEL DATA ===\n\n";
    s += "Module: " + fieldText(p.ModuleType) + "\n";
    s += "Panel: " + fieldText(p.Name) + "\n\n";
    s += "PHYSICAL:\n";
    s += "• Size: " + std::to_string(p.Length) + "×" + std::to_string(p.Width) + "×" +
         std::to_string(p.Thickness) + " mm\n";
    s += "• Weight: " + shownFixed(p.Weight_kg, 1) + " kg\n";
    s += "• Orientation: " + shownFixed(p.DTilt, 2) + "° tilt, " + shownFixed(p.DAzimuth, 2) + "° azimuth\n";
    s += "• Lift: " + shownFixed(p.Lift, 2) + " m above roof\n\n";
    s += "ELECTRICAL:\n";
    // Kilowatts are shown as watts without decimals, so 0.59 reads as 590 W.
    s += "• Power (STC): " + shownFixed(p.PanelPowerratingKW * 1000.0, 0) + " W\n";
    s += "• Power (NOCT): " + shownFixed(p.MaxPowerNOCT_W, 0) + " W\n";
    s += "• Efficiency: " + shownFixed(p.Efficiency, 2) + "%\n";
    s += "• Temp. Coeff: " + shownFixed(p.TempCoeff_Pmax_PercentPercent, 2) + "%/°C\n";
    s += "• NOCT: " + shownFixed(p.NOCT_C, 1) + "°C\n";
    // The line is left out when the factor is zero or negative.
    if (p.BifacialFactor_Percent > 0)
        s += "• Bifacial: " + shownFixed(p.BifacialFactor_Percent, 0) + "%\n";
    s += "• Degradation: " + shownFixed(p.AnnualDegradation, 2) + "%/year\n\n";
    s += "LOCATION:\n";
    s += "• Lat/Lon: " + shownFixed(p.CenterLat, 4) + ", " + shownFixed(p.CenterLon, 4) + "\n";
    s += "• Center: (" + shownFixed(p.CenterPoint.X, 1) + ", " + shownFixed(p.CenterPoint.Y, 1) + ", " +
         shownFixed(p.CenterPoint.Z, 1) + ") m\n";
    // The heading appears only when at least one energy is positive, so it never stands over an
    // empty section. Shaded hours belong to this section: a panel with hours but no energy shows
    // none here.
    if (p.RawEnergy > 0 || p.AdjustedEnergy > 0)
    {
        s += "\nENERGY ANALYSIS:\n";
        if (p.RawEnergy > 0)
            s += "• Raw Energy: " + shownFixed(p.RawEnergy, 0) + " kWh/year\n";
        if (p.AdjustedEnergy > 0)
            s += "• Adjusted Energy: " + shownFixed(p.AdjustedEnergy, 0) + " kWh/year\n";
        if (p.Shaded_Hours > 0)
            s += "• Shaded Hours: " + std::to_string(p.Shaded_Hours) + "/year\n";
    }
    return s;
}

} // namespace

// The table is complete before it replaces the old content of csvString; nothing is appended to
// it.
std::string GetPanelInfo(const PANEL& panel, std::string& csvString)
{
    csvString = fieldTable(panel);
    return summary(panel);
}
