/*
 * Turns one panel record into XML text lines appended to a caller's list, in two layouts: the
 * block for a panel's own file and the export block for a node of a larger model. Both public
 * functions write the enclosing elements themselves and let the shared append functions fill in
 * the record values, the geometry and the check copy, steered by a BlockStyle. Energy results and
 * metadata follow each layout's own rules. The order of the push_back calls is the order in the
 * file, so an opened element must be closed by a later line of the same function.
 */
#include "collada/PanelDataBlock.h"

#include "collada/FixedNumber.h"
#include "core/FixedText.h"
#include "shell/ModelState.h"

#include <QDateTime>
#include <QLocale>

#include <chrono>
#include <cstdio>

namespace mx::collada
{

// Built from a single reading of the clock, so date and time belong together even when the call
// falls on midnight. The text follows the regional settings and suits people rather than programs;
// the export block stores plain seconds instead.
std::string localTimestampText()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    return (locale.toString(now.date(), QLocale::ShortFormat) + " " +
            locale.toString(now.time(), QLocale::LongFormat))
        .toStdString();
}

} // namespace mx::collada

namespace
{

using mx::collada::fixedNumber;
using mx::collada::xmlEscape;

// The indent must not be negative: the cast would turn -1 into a huge size and the string
// constructor would throw.
std::string pad(int indent)
{
    return std::string(static_cast<size_t>(indent), ' ');
}

// A value line: the indent, the opening tag, the value and the closing tag.
std::string valueLine(int indent, const std::string& tag, const std::string& value)
{
    return pad(indent) + "<" + tag + ">" + value + "</" + tag + ">";
}

// Escaping is the last step before the text enters a line, so a & or < in a module name cannot
// break the document.
std::string text(const char* field, size_t size)
{
    return xmlEscape(mx::core::fieldText(field, size));
}
// Takes the size from the array type, so a caller cannot pass a wrong one. A plain char pointer
// does not match and needs the overload above with its explicit size.
template <size_t N> std::string text(const char (&field)[N])
{
    return text(field, N);
}

// The panel file reader takes a flag as set only when its text starts with lower-case "true", so
// these words belong to the file format.
std::string boolText(bool value)
{
    return value ? "true" : "false";
}

// The lowest byte is red, the next green, the third blue; a fourth byte is dropped. For example
// 0x336699 gives r = 0x99 = 153, g = 0x66 = 102 and b = 0x33 = 51. The reader puts the value
// together again in the same byte order.
std::string colourLine(int indent, const char* tag, TColor colour)
{
    const auto c = static_cast<std::uint32_t>(colour);
    return pad(indent) + "<" + tag + " r=\"" + std::to_string(c & 0xFF) + "\" g=\"" +
           std::to_string((c >> 8) & 0xFF) + "\" b=\"" + std::to_string((c >> 16) & 0xFF) + "\"/>";
}

// The reader scans for x, y and z as attributes in this order, so a change of the layout has to be
// made on both sides.
std::string pointLine(int indent, const char* tag, const TGIS_Point3D& p)
{
    return pad(indent) + "<" + tag + " x=\"" + fixedNumber(p.X, 15, 6) + "\" y=\"" + fixedNumber(p.Y, 15, 6) +
           "\" z=\"" + fixedNumber(p.Z, 15, 6) + "\"/>";
}

// Both blocks share the record's elements; they differ in indent (d: the block's extra
// indent), in the picture line and in the precision of tilt and azimuth.
struct BlockStyle
{
    // 0 for the panel file and 2 for the export block, which sits one level deeper: record lines
    // start after 12 + 0 = 12 or 12 + 2 = 14 blanks.
    int d = 0;
    bool exportVariant = false;
};

// Writes the single values in a fixed order. Apart from name, pname and original_path, these tags
// are the ones the panel file reader looks up. Renaming one here alone makes the reader fall back
// to 0, false or its own default for that value.
void appendRecordValues(std::vector<std::string>& out, const PANEL& p, const BlockStyle& s)
{
    const int i = 12 + s.d;
    out.push_back(valueLine(i, "name", text(p.Name)));
    out.push_back(valueLine(i, "module_type", text(p.ModuleType)));
    out.push_back(valueLine(i, "pname", text(p.Name)));
    // The export block keeps the picture element with a blank in it and names the panel's file in
    // original_path. The panel file's block names the texture, and the reader tries that element
    // before its other sources for a texture.
    if (s.exportVariant)
    {
        out.push_back(pad(i) + "<picture> </picture>");
        out.push_back(valueLine(i, "original_path", text(p.Filename)));
    }
    else
        out.push_back(valueLine(i, "picture", text(p.TextureName)));
    out.push_back(valueLine(i, "length", std::to_string(p.Length)));
    out.push_back(valueLine(i, "width", std::to_string(p.Width)));
    out.push_back(valueLine(i, "thickness", std::to_string(p.Thickness)));
    out.push_back(valueLine(i, "weight_kg", fixedNumber(p.Weight_kg, 8, 3)));
    if (s.exportVariant)
    {
        out.push_back(valueLine(i, "tilt", mx::collada::fixedNumber(p.DTilt, 17, 1)));
        out.push_back(valueLine(i, "azimuth", mx::collada::fixedNumber(p.DAzimuth, 17, 1)));
    }
    else
    {
        out.push_back(valueLine(i, "tilt", fixedNumber(p.DTilt, 8, 2)));
        out.push_back(valueLine(i, "azimuth", fixedNumber(p.DAzimuth, 8, 2)));
    }
    out.push_back(valueLine(i, "lift", fixedNumber(p.Lift, 8, 6)));
    out.push_back(valueLine(i, "landscape", boolText(p.Landscape)));
    out.push_back(valueLine(i, "opacity", std::to_string(p.Opacity)));
    out.push_back(valueLine(i, "gap_mm", std::to_string(p.Gapmm)));
    out.push_back(valueLine(i, "repeat", std::to_string(p.Repeat)));
    out.push_back(valueLine(i, "active", boolText(p.Active)));
    out.push_back(valueLine(i, "roof_type", std::to_string(p.RoofType)));
    out.push_back(valueLine(i, "power_rating_stc", fixedNumber(p.PanelPowerratingKW, 8, 6)));
    out.push_back(valueLine(i, "efficiency", fixedNumber(p.Efficiency, 8, 12)));
    out.push_back(valueLine(i, "power_rating_noct", fixedNumber(p.MaxPowerNOCT_W, 8, 3)));
    out.push_back(valueLine(i, "noct_temperature", fixedNumber(p.NOCT_C, 8, 1)));
    out.push_back(
        valueLine(i, "temp_coeff_pmax_percent_per_c", fixedNumber(p.TempCoeff_Pmax_PercentPercent, 8, 3)));
    out.push_back(valueLine(i, "bifacial_factor_percent", fixedNumber(p.BifacialFactor_Percent, 8, 1)));
    out.push_back(valueLine(i, "annual_degradation", fixedNumber(p.AnnualDegradation, 8, 6)));
    out.push_back(valueLine(i, "cleaning_factor", fixedNumber(p.Cleaningfactor, 8, 6)));
    out.push_back(valueLine(i, "epsg", std::to_string(p.EPSG)));
    out.push_back(valueLine(i, "center_lat", fixedNumber(p.CenterLat, 8, 7)));
    out.push_back(valueLine(i, "center_lon", fixedNumber(p.CenterLon, 8, 7)));
}

void appendGeometry(std::vector<std::string>& out, const PANEL& p, const BlockStyle& s)
{
    // i indents the direct children of panel_info and j the lines one level further in: 12 and 14
    // for the panel file, 14 and 16 for the export block.
    const int i = 12 + s.d, j = 14 + s.d;
    out.push_back(colourLine(i, "color1", p.Color1));
    out.push_back(colourLine(i, "color2", p.Color2));
    out.push_back(pointLine(i, "center_point", p.CenterPoint));
    out.push_back(pad(i) + "<reference_points>");
    const char* pp[] = {"pp_0", "pp_1", "pp_2"};
    for (int k = 0; k < 3; ++k)
        out.push_back(pointLine(j, pp[k], p.PP[k]));
    out.push_back(pad(i) + "</reference_points>");
    out.push_back(pad(i) + "<corners>");
    // k picks both the tag and the array slot, so this order fixes which corner each slot holds:
    // Corners[0] is corner_ll and Corners[3] is corner_lr. The reader uses the same pairing;
    // reordering one side alone would swap corners.
    const char* corners[] = {"corner_ll", "corner_ul", "corner_ur", "corner_lr"};
    for (int k = 0; k < 4; ++k)
        out.push_back(pointLine(j, corners[k], p.Corners[k]));
    out.push_back(pad(i) + "</corners>");
}

// The check copy of the module data. Degradation is a percentage per year in the record and
// stays one here.
void appendCsvVerification(std::vector<std::string>& out, const PANEL& p, const BlockStyle& s)
{
    const int i = 12 + s.d, j = 14 + s.d;
    out.push_back(pad(i) + "<!-- CSV_DATA_LOADED: This panel data was populated from CSV -->");
    out.push_back(pad(i) + "<csv_verification>");
    // The check values carry units and their own rounding, so they serve comparison and not
    // reading back. Their tags differ from the record's tags, which keeps the reader's search for
    // <efficiency> from hitting <efficiency_csv>.
    out.push_back(valueLine(j, "module_from_csv", text(p.ModuleType)));
    out.push_back(valueLine(j, "dimensions_csv",
                            std::to_string(p.Length) + "x" + std::to_string(p.Width) + "x" +
                                std::to_string(p.Thickness) + "_mm"));
    out.push_back(valueLine(j, "weight_csv", fixedNumber(p.Weight_kg, 8, 1) + "_kg"));
    // The record holds kilowatts and the check line watts: 0.41 becomes 0.41 * 1000 = 410 and the
    // text 410_W.
    out.push_back(valueLine(j, "power_stc_csv", fixedNumber(p.PanelPowerratingKW * 1000.0, 8, 0) + "_W"));
    out.push_back(valueLine(j, "power_noct_csv", fixedNumber(p.MaxPowerNOCT_W, 8, 0) + "_W"));
    out.push_back(valueLine(j, "efficiency_csv", fixedNumber(p.Efficiency, 8, 2) + "_percent"));
    out.push_back(valueLine(j, "temp_coeff_csv",
                            fixedNumber(p.TempCoeff_Pmax_PercentPercent, 8, 2) + "_percent_per_C"));
    out.push_back(valueLine(j, "noct_csv", fixedNumber(p.NOCT_C, 8, 1) + "_C"));
    out.push_back(valueLine(j, "bifacial_csv", fixedNumber(p.BifacialFactor_Percent, 8, 0) + "_percent"));
    out.push_back(
        valueLine(j, "degradation_csv", fixedNumber(p.AnnualDegradation, 8, 2) + "_percent_per_year"));
    out.push_back(pad(i) + "</csv_verification>");
}

// Area of the module from its whole-millimetre sizes [m2].
double panelArea_m2(const PANEL& p)
{
    // The cast comes before the multiplication, so the product is formed in 64 bits: 50000 x 50000
    // mm is 2,500,000,000, more than 32 signed bits hold. For 1722 x 1134 mm the product is
    // 1,952,748 and the area 1.952748 m2.
    return static_cast<double>(static_cast<std::int64_t>(p.Length) * p.Width) / 1000000.0;
}

// Without an open log the line is dropped. The text goes through "%s", so a percent sign in a
// panel name is not taken as a format.
void logLine(const std::string& line)
{
    if (SunGlobalLogfile)
        std::fprintf(SunGlobalLogfile, "%s\n", line.c_str());
}

} // namespace

// The regional time text is fetched only here; the overload below depends on its arguments alone
// for the lines it appends.
void EmbedPanelDataInCollada(std::vector<std::string>* content, const PANEL& panel)
{
    EmbedPanelDataInCollada(content, panel, mx::collada::localTimestampText());
}

void EmbedPanelDataInCollada(std::vector<std::string>* content, const PANEL& panel,
                             const std::string& timestamp)
{
    // This check has to come before the reference to *content is formed below.
    if (!content)
    {
        logLine("ERROR: EmbedPanelDataInCollada - NULL content pointer");
        return;
    }
    logLine("=== EmbedPanelDataInCollada ===");
    logLine("  Panel: " + mx::core::fieldText(panel.Name) +
            "  Module type: " + mx::core::fieldText(panel.ModuleType));
    logLine("  Embedding all panel data");

    std::vector<std::string>& out = *content;
    const BlockStyle style;
    out.push_back("      <extra>");
    out.push_back("        <technique profile=\"solar_panel_data\">");
    out.push_back("          <panel_info>");
    appendRecordValues(out, panel, style);
    // Energy lines appear only for values above 0. The reader takes a missing element as 0, so a
    // zero result left out here reads back the same.
    if (panel.RawEnergy > 0)
        out.push_back(valueLine(12, "raw_energy_kwh", fixedNumber(panel.RawEnergy, 8, 3)));
    if (panel.AdjustedEnergy > 0)
        out.push_back(valueLine(12, "adjusted_energy_kwh", fixedNumber(panel.AdjustedEnergy, 8, 3)));
    if (panel.Shaded_Hours > 0)
        out.push_back(valueLine(12, "shaded_hours", std::to_string(panel.Shaded_Hours)));
    appendGeometry(out, panel, style);
    appendCsvVerification(out, panel, style);
    out.push_back("            <metadata>");
    // The stamp comes from the locale or from the caller and may hold markup characters, so it is
    // escaped like the record's texts.
    out.push_back(valueLine(14, "export_timestamp", xmlEscape(timestamp)));
    const double area = panelArea_m2(panel);
    // Here both derived lines depend on an efficiency above 0, unlike in the export block. The
    // density also needs an area above 0 because it divides by it: 0.41 kW on 1.952748 m2 gives
    // 410 / 1.952748, about 210 W per m2.
    if (panel.Efficiency > 0)
    {
        out.push_back(valueLine(14, "panel_area_m2", fixedNumber(area, 8, 3)));
        if (area > 0)
            out.push_back(valueLine(14, "power_density_w_per_m2",
                                    fixedNumber(panel.PanelPowerratingKW * 1000.0 / area, 8, 1)));
    }
    out.push_back(valueLine(14, "is_bifacial", boolText(panel.BifacialFactor_Percent > 0)));
    out.push_back("            </metadata>");
    out.push_back("          </panel_info>");
    out.push_back("        </technique>");
    out.push_back("      </extra>");
}

void AddPanelDataToStringList(std::vector<std::string>* content, const PANEL& panel, int panelIndex)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    AddPanelDataToStringList(content, panel, panelIndex,
                             std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

// A null content returns without a trace. The index is only written out as panel_index and looks
// nothing up, so the caller has to pass the one that belongs to panel.
void AddPanelDataToStringList(std::vector<std::string>* content, const PANEL& panel, int panelIndex,
                              std::int64_t exportTime_s)
{
    if (!content)
        return;
    std::vector<std::string>& out = *content;
    // The fixed text lines below already include the 2 extra blanks, so a change of d means
    // shifting them as well.
    const BlockStyle style{.d = 2, .exportVariant = true};
    out.push_back("        <extra>");
    // Both profiles of this function start with "solar_panel_", the prefix by which embedPanelData
    // finds earlier blocks and removes them. A profile without it would pile up with each
    // embedding.
    out.push_back("          <technique profile=\"solar_panel_specs\">");
    out.push_back(valueLine(12, "module_type", text(panel.ModuleType)));
    out.push_back(valueLine(12, "original_filename", text(panel.Filename)));
    out.push_back("          </technique>");
    out.push_back("        </extra>");
    out.push_back("        <extra>");
    out.push_back("          <technique profile=\"solar_panel_data\">");
    out.push_back("            <panel_info>");
    appendRecordValues(out, panel, style);
    appendGeometry(out, panel, style);
    out.push_back("              <energy_data>");
    // Written even when 0, unlike in the panel file's block, so the number of lines does not
    // depend on the energy results.
    out.push_back(valueLine(16, "raw_energy_kwh", fixedNumber(panel.RawEnergy, 8, 3)));
    out.push_back(valueLine(16, "adjusted_energy_kwh", fixedNumber(panel.AdjustedEnergy, 8, 3)));
    out.push_back(valueLine(16, "shaded_hours", std::to_string(panel.Shaded_Hours)));
    out.push_back(valueLine(16, "shading_percent", fixedNumber(panel.Shading_Percent, 8, 2)));
    out.push_back("                <monthly_radiation>");
    // The tags count from 1 and the array from 0: month_1 holds MonthlyRadiation[0] and month_12
    // holds MonthlyRadiation[11].
    for (int m = 1; m <= 12; ++m)
        out.push_back(
            valueLine(18, "month_" + std::to_string(m), fixedNumber(panel.MonthlyRadiation[m - 1], 8, 3)));
    out.push_back("                </monthly_radiation>");
    out.push_back("              </energy_data>");
    appendCsvVerification(out, panel, style);
    out.push_back("              <metadata>");
    out.push_back(valueLine(16, "export_timestamp", std::to_string(exportTime_s)));
    out.push_back(valueLine(16, "panel_index", std::to_string(panelIndex)));
    out.push_back("                <data_source>ModelExport_Enhancement</data_source>");
    const double area = panelArea_m2(panel);
    out.push_back(valueLine(16, "panel_area_m2", fixedNumber(area, 8, 3)));
    // Only the division needs this guard; the area line above is written for an area of 0 too.
    if (area > 0)
        out.push_back(valueLine(16, "power_density_w_per_m2",
                                fixedNumber(panel.PanelPowerratingKW * 1000.0 / area, 8, 1)));
    out.push_back(valueLine(16, "is_bifacial", boolText(panel.BifacialFactor_Percent > 0)));
    out.push_back("              </metadata>");
    out.push_back("            </panel_info>");
    out.push_back("          </technique>");
    out.push_back("        </extra>");
}
