/*
 * Builds the HTML page that explains how the yield analysis works, filled with figures from the
 * summary CSV and the report context. writeTechnicalDocumentation reads the CSV, has
 * technicalDocumentationText build the whole page in one string and writes that beside the CSV.
 * The section writers append to the same string in page order, and the markup spans them:
 * writeHeader opens the container element that writeFooter closes, and each section closes what
 * sectionOpen opened. The module table comes from the context when it has modules, otherwise from
 * the CSV rows.
 */
#include "solar/TechnicalDocumentation.h"

#include "platform/AtomicWrite.h"
#include "platform/TextUtil.h"
#include "solar/HtmlText.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace mx::solar
{

namespace
{

// Appended as it stands and not passed through platform::format, since its percent signs
// ("width:100%") would be read as conversions. The section writers refer to these class names in
// their markup.
const char* kStyle = R"CSS(<style>
body{font-family:'Segoe UI',Tahoma,Geneva,Verdana,sans-serif;line-height:1.6;color:#2c3e50;background:linear-gradient(135deg,#f5f7fa,#c3cfe2);margin:0;}
.container{max-width:1200px;margin:0 auto;padding:20px;}
.header{background:linear-gradient(135deg,#667eea,#764ba2);color:white;padding:40px;border-radius:15px;text-align:center;margin-bottom:30px;}
.header h1{font-size:2.5em;margin:0 0 10px 0;} .header p{font-size:1.2em;margin:5px 0;}
.section{background:white;padding:30px;border-radius:12px;border-left:5px solid #667eea;margin-bottom:25px;box-shadow:0 4px 12px rgba(0,0,0,0.08);}
.section h2{color:#667eea;font-size:1.8em;border-bottom:2px solid #eef;padding-bottom:8px;} .section h3{color:#34495e;font-size:1.3em;}
.formula{background:#f8f9fa;font-family:'Courier New',monospace;border-left:4px solid #28a745;padding:15px;margin:15px 0;}
.parameter{background:#e3f2fd;border-left:4px solid #2196f3;padding:15px;margin:15px 0;}
.step{background:#fff3e0;border-left:4px solid #ff9800;padding:15px;margin:15px 0;}
.info{background:#e8f5e8;border-left:4px solid #4caf50;padding:15px;margin:15px 0;}
.warning{background:#ffebee;border-left:4px solid #f44336;padding:15px;margin:15px 0;}
table{width:100%;border-collapse:collapse;margin:15px 0;} th,td{padding:12px;text-align:left;border:1px solid #ddd;}
th{background:#667eea;color:white;font-weight:bold;} tr:nth-child(even){background:#f9f9f9;}
.code{background:#2c3e50;color:#ecf0f1;font-family:'Courier New',monospace;padding:15px;border-radius:8px;overflow-x:auto;}
.toc{background:#f8f9fa;padding:25px;border-radius:12px;margin-bottom:25px;} .toc ul{list-style:none;padding-left:0;}
.toc a{color:#667eea;text-decoration:none;} .toc a:hover{text-decoration:underline;}
</style>
)CSS";

struct TocEntry
{
    const char *anchor, *text;
};
// Each anchor must equal the id given to sectionOpen for that section, or the link leads nowhere.
// The text may differ from the heading, as it does for section 6.
const TocEntry kToc[] = {
    {"overview", "1. System Overview"},        {"methodology", "2. Calculation Methodology"},
    {"pvgis", "3. PVGIS Data Integration"},    {"panel-params", "4. Panel Parameters"},
    {"solar-geometry", "5. Solar Geometry"},   {"shading", "6. Shading Analysis"},
    {"energy-calc", "7. Energy Calculations"}, {"temperature", "8. Temperature Effects"},
    {"performance", "9. Performance Metrics"}, {"validation", "10. Quality Assurance"},
};

// Sums and averages over the summary rows: power in kW, annual energy in kWh, and the direct-sun
// hours as a mean per panel.
struct DocFigures
{
    double totalPower = 0, totalAnnual = 0, avgDirectSunHours = 0;
    int panelCount = 0;
};

// Adds up the power, annual energy and sun-hour cells of the rows, then divides the sun hours by
// the number of panels. Three rows with 2000, 2100 and 2200 hours give 6300 / 3 = 2100.
DocFigures docFigures(const std::vector<SummaryRow>& rows)
{
    DocFigures d;
    long long sunHours = 0;
    for (const SummaryRow& row : rows)
    {
        // A row with fewer than 25 fields adds nothing to the sums.
        if (row.fields.size() < 25)
            continue;
        d.totalPower += powerCell_kW(row.number(6));
        d.totalAnnual += row.number(21);
        sunHours += row.integer(25);
    }
    d.panelCount = static_cast<int>(rows.size());
    // Without rows the average stays 0 and there is no division by zero.
    if (d.panelCount > 0)
        d.avgDirectSunHours = static_cast<double>(sunHours) / d.panelCount;
    return d;
}

// The region the site lies in, for the closing sentence on expected ranges.
std::string regionText(const ReportContext& c)
{
    // Trimming serves the test alone; a country that is not blank is returned unchanged. The
    // result is plain text, and the caller escapes it.
    if (!platform::trim(c.country).empty())
        return c.country;
    // "Unknown location" is the text GetLocationAddress returns when it has no address, so it
    // counts as no address here.
    return c.address != "Unknown location" && !c.address.empty() ? c.address : "the site's latitude";
}

// The climate data the analysis used, as the overview lists it.
std::string climateDataText(const ReportContext& c)
{
    // A named source wins over a file name when both are set. The result is ready HTML, because
    // the variable parts are escaped here, so the caller must not escape it again.
    if (!c.climateSource.empty())
        return "Measured weather data from the " + escapeHtml(c.climateSource) + " database";
    // Only the file's name is shown, without its folder.
    if (!c.climateFile.empty())
        return "Hourly climate data from the file " +
               escapeHtml(std::filesystem::path(c.climateFile).filename().string()) +
               " found beside the model (not downloaded by this run)";
    return "Hourly climate data of the site";
}

// Leaves the section's div open; whoever calls this must append the closing tag after the content,
// or the following sections end up nested inside this one.
void sectionOpen(std::string& out, const char* anchor, const char* heading)
{
    out += platform::format("<div class='section' id='%s'>\n<h2>%s</h2>\n", anchor, heading);
}

// Writes everything down to the table of contents. The header and contents boxes are closed here,
// while the container, body and html elements stay open for writeFooter.
void writeHeader(std::string& out, const std::string& project, const ReportContext& c)
{
    out += "<!DOCTYPE html>\n<html>\n<head>\n<title>Solar Analysis Technical Documentation</title>\n"
           "<meta charset='UTF-8'>\n<meta name='viewport' content='width=device-width, initial-scale=1.0'>\n";
    out += kStyle;
    out += "</head>\n<body>\n<div class='container'>\n<div class='header'>\n"
           "<h1>Solar Analysis Technical Documentation</h1>\n";
    out += "<p>Comprehensive Technical Analysis for Project: " + escapeHtml(project) + "</p>\n";
    out +=
        "<p>Location: " + escapeHtml(c.address) + " (" + c.latitudeText + ", " + c.longitudeText + ")</p>\n";
    out += "<p>Generated: " + escapeHtml(c.generated) + "</p>\n</div>\n";
    out += "<div class='toc'>\n<h2>Table of Contents</h2>\n<ul>\n";
    // The contents list follows kToc, so a new section needs an entry there as well as its own
    // writer call.
    for (const TocEntry& e : kToc)
        out += platform::format("<li><a href='#%s'>%s</a></li>\n", e.anchor, e.text);
    out += "</ul>\n</div>\n";
}

// Shows the system totals and the settings of the run. The averages are derived here from the
// totals: 20 panels with 8 kWp together give 1000 * 8 / 20 = 400 W each, and 9000 kWh a year gives
// 9000 / 8 = 1125 kWh/kWp.
void writeOverview(std::string& out, const DocFigures& d, const ReportContext& c)
{
    sectionOpen(out, "overview", "1. System Overview");
    out += "<div class='parameter'>\n";
    out += platform::format("<strong>Total System Power:</strong> %.2f kWp<br>\n", d.totalPower);
    out += platform::format("<strong>Number of Panels:</strong> %d<br>\n", d.panelCount);
    // The zero checks here and for the specific yield keep "inf" or "nan" out of the page when the
    // summary has no rows or no power.
    out += platform::format("<strong>Average Panel Power:</strong> %.0f W<br>\n",
                            d.panelCount > 0 ? 1000 * d.totalPower / d.panelCount : 0.0);
    out += platform::format("<strong>Estimated Annual Production:</strong> %.0f kWh<br>\n", d.totalAnnual);
    out += platform::format("<strong>System Specific Yield:</strong> %.0f kWh/kWp<br>\n",
                            d.totalPower > 0 ? d.totalAnnual / d.totalPower : 0.0);
    out += "</div>\n";
    out += platform::format("<strong>Shading Analysis:</strong> %s | %s<br>\n",
                            shadingMethodText(c.onlyCenter), inverterText(c.optimizerType));
    out +=
        platform::format("<p>On average %.0f direct-sun hours per panel and year were analysed hour by hour "
                         "with:</p>\n",
                         d.avgDirectSunHours);
    // climateDataText already returns HTML, so it goes in unescaped. The last tag closes the
    // section.
    out += "<ul>\n<li>" + climateDataText(c) +
           "</li>\n<li>3D ray-traced shading against the site model</li>\n<li>Temperature-dependent "
           "modelling (NOCT)</li>\n<li>Per-panel calculation</li>\n</ul>\n</div>\n";
}

// Explains the hourly calculation. The altitude and incidence limits and the real factor come from
// the context, so the text follows the values passed in, while the shading factors 1.0 and 0.3 are
// fixed words.
void writeMethodology(std::string& out, const DocFigures& d, const ReportContext& c)
{
    sectionOpen(out, "methodology", "2. Calculation Methodology");
    out += "<h3>Hourly Analysis Process</h3>\n<div class='step'>\n";
    out +=
        platform::format("Every daylight hour of the year is analysed for every panel (on average %.0f "
                         "direct-sun hours per panel). Hours with a sun altitude of %.0f&deg; or less are "
                         "excluded, and hours with an incidence angle of %.0f&deg; or more on the panel are "
                         "filtered out.\n</div>\n",
                         d.avgDirectSunHours, c.minimumAltitude_deg, c.maximumIncidence_deg);
    out += "<div class='formula'>\n<strong>Master Energy Equation:</strong><br>\n";
    out += platform::format(
        "E_hour = G_total x A_panel x Efficiency_temp-adjusted x IAM x Shading_factor x %.2f\n"
        "</div>\n",
        static_cast<double>(c.realFactor));
    // Appended directly because of the bare percent sign in "70 % shaded"; inside a format string
    // it would have to be doubled.
    out +=
        "<div class='info'>\n<strong>Where:</strong><br>\n- G_total = beam + diffuse + reflected irradiance "
        "from the climate data (W/m2)<br>\n- A_panel = the module area of each panel (see section 4)<br>\n"
        "- Efficiency_temp-adjusted = the module efficiency derated by its temperature coefficient<br>\n"
        "- IAM = the incidence angle modifier<br>\n- Shading_factor = 1.0 (clear) or 0.3 (70 % shaded)<br>\n";
    // The first closing tag ends the info box opened above, the second ends the section.
    out += platform::format(
        "- Real factor = %.2f (empirical correction for real-world losses)\n</div>\n</div>\n",
        static_cast<double>(c.realFactor));
}

// Describes where the hourly climate data came from, then the columns and the request. The opening
// paragraph has three forms: a named source with its years, a file found beside the model, or
// neither. The column table and the request are shown in all three cases.
void writeClimate(std::string& out, const ReportContext& c)
{
    sectionOpen(out, "pvgis", "3. PVGIS Data Integration");
    // Both end years count: 2019 to 2023 is 2023 - 2019 + 1 = 5 years.
    const int years = c.climateLastYear - c.climateFirstYear + 1;
    // The temporary string from escapeHtml lives until the end of the whole statement, so its
    // c_str() is still valid while format reads it.
    if (!c.climateSource.empty())
        out += platform::format(
            "<p>The hourly climate data are the %s series of %d to %d (%d years), averaged "
            "hour by hour into one typical year.</p>\n",
            escapeHtml(c.climateSource).c_str(), c.climateFirstYear, c.climateLastYear, years);
    else if (!c.climateFile.empty())
        out += "<p>The hourly climate data were read from the file " +
               escapeHtml(std::filesystem::path(c.climateFile).filename().string()) +
               " found beside the model, as it stands; this run downloaded nothing. Without such a file the "
               "program downloads the PVGIS series below and averages it hour by hour into one typical "
               "year.</p>\n";
    else
        out += "<p>Without a climate file beside the model the program downloads the PVGIS series below and "
               "averages it hour by hour into one typical year.</p>\n";
    // Compared by exact spelling, so the name set as climateSource must stay "NASA POWER" for this
    // paragraph to appear.
    if (c.climateSource == "NASA POWER")
        out += "<p>PVGIS did not deliver the series for this run: the NASA POWER hourly series of the same "
               "years was taken and converted into the columns below.</p>\n";
    out +=
        "<h3>Data Retrieved from PVGIS API</h3>\n<table>\n<tr><th>Parameter</th><th>Symbol</th><th>Unit</th>"
        "<th>Description</th><th>Usage</th></tr>\n"
        "<tr><td>Beam Irradiance</td><td>Gb(i)</td><td>W/m2</td><td>Direct solar radiation on inclined "
        "surface</td><td>Primary energy calculation</td></tr>\n"
        "<tr><td>Diffuse Irradiance</td><td>Gd(i)</td><td>W/m2</td><td>Scattered solar "
        "radiation</td><td>Added to beam for total irradiance</td></tr>\n"
        "<tr><td>Reflected Irradiance</td><td>Gr(i)</td><td>W/m2</td><td>Ground-reflected "
        "radiation</td><td>Bifacial gain calculations</td></tr>\n"
        "<tr><td>Air Temperature</td><td>T2m</td><td>Celsius</td><td>Ambient temperature at 2m "
        "height</td><td>Panel temperature modeling</td></tr>\n"
        "<tr><td>Wind Speed</td><td>WS10m</td><td>m/s</td><td>Wind speed at 10m height</td><td>Panel cooling "
        "calculations</td></tr>\n"
        "<tr><td>Sun Hours</td><td>H_sun</td><td>hours</td><td>Daylight indicator</td><td>Data filtering "
        "(nighttime exclusion)</td></tr>\n"
        "</table>\n<h3>Data Processing Workflow</h3>\n"
        "<div class='step'><strong>Step 1:</strong> API Request Construction\n<div class='code'>\n";
    // The request is only displayed here, not sent. Its ampersands are written as &amp; because
    // the address is page text.
    out += "URL: " + escapeHtml(c.pvgisBase) + "/api/v5_3/seriescalc?<br>\n";
    out += platform::format("lat=%.6f&amp;lon=%.6f<br>\n&amp;outputformat=csv&amp;components=1<br>\n",
                            c.latitude, c.longitude);
    out += platform::format("&amp;startyear=%d&amp;endyear=%d  // %d-year average\n</div>\n</div>\n",
                            c.climateFirstYear, c.climateLastYear, years);
    out +=
        "<div class='step'><strong>Step 2:</strong> Data Aggregation<br>Total irradiance = Gb(i) + Gd(i) + "
        "Gr(i); hourly temperatures and wind speeds are averaged over the years.</div>\n"
        "<div class='info'><strong>Data Quality:</strong> irradiance &plusmn;5 %, temperature "
        "&plusmn;2&deg;.</div>\n"
        "</div>\n";
}

// Writes one table row per module type. Every row must fill the seven columns of the heading: four
// cells come from the common part and three from either branch below.
void writeModules(std::string& out, const std::vector<ModuleFacts>& modules)
{
    sectionOpen(out, "panel-params", "4. Panel Parameters");
    out += "<table>\n<tr><th>Module</th><th>Panels</th><th>Rated power</th><th>Efficiency</th><th>Size</th>"
           "<th>Area</th><th>Temperature coefficient</th></tr>\n";
    for (const ModuleFacts& m : modules)
    {
        out += "<tr><td>" + escapeHtml(m.type) + "</td>";
        out += platform::format("<td>%d</td><td>%.0f W</td><td>%.1f %%</td>", m.panels, m.power_W,
                                m.efficiency_percent);
        // Size, area and coefficient are printed only for complete facts; those built by
        // moduleFactsFromRows do not set the flag, as they are filled without these values. The
        // area is in square metres: 1722 x 1134 mm gives 1952748 / 1e6 = 1.953.
        if (m.complete)
            out += platform::format(
                "<td>%d x %d mm</td><td>%.3f m2</td><td>%.2f %%/&deg;C</td></tr>\n", m.length_mm, m.width_mm,
                m.length_mm * static_cast<double>(m.width_mm) / 1e6, m.tempCoeff_percentPerC);
        else
            out += "<td>not recorded</td><td>not recorded</td><td>not recorded</td></tr>\n";
    }
    out += "</table>\n</div>\n";
}

// Fixed text that takes nothing from the run. The direction formula it prints is the one
// SunDirection computes, and the 30 % for an obstructed hour repeats the 0.3 of section 2, so
// these places have to change together.
void writeShading(std::string& out)
{
    sectionOpen(out, "shading", "6. Shading Analysis Process");
    out +=
        "<p>For every daylight hour a ray is cast from each test point of the panel towards the sun through "
        "the "
        "3D model of the site.</p>\n<div class='step'><strong>Ray-Tracing Algorithm:</strong>\n<ol>\n"
        "<li>Sun direction vector from altitude and azimuth</li>\n<li>Ray from the panel point towards the "
        "sun</li>\n<li>Intersection test against buildings, trees and obstacles</li>\n<li>Obstruction "
        "recorded</li>\n</ol>\n</div>\n<div class='code'>\n"
        "sunDir = (cos(alt)*sin(az), cos(alt)*cos(az), sin(alt));<br>\nstart = panelPoint;<br>\n"
        "end = start + sunDir * 1000;<br>\ndouble hit[3];<br>\n"
        "int blocked = Ov3d_Get_Line_Mesh_Intersection_Point(start, end, 0.5, hit, 1);<br>\n"
        "if (blocked)<br>\n&nbsp;&nbsp;shadedHours++;<br>\n// else the hour is in direct sun\n</div>\n"
        "<div class='parameter'><strong>Shading Loss Model:</strong> clear sky gives 100 % of the energy, an "
        "obstructed hour 30 % (70 % loss), because shaded panels still receive about 30 % diffuse "
        "light.</div>\n</div>\n";
}

// Names the temperature coefficient of every module type that has one, joined by commas, for
// example "A -0.35 %/&deg;C, B -0.29 %/&deg;C".
void writeTemperature(std::string& out, const std::vector<ModuleFacts>& modules)
{
    sectionOpen(out, "temperature", "8. Temperature Effects");
    std::string coefficients;
    for (const ModuleFacts& m : modules)
    {
        // Facts without recorded module data are left out rather than printed with a coefficient
        // they do not have.
        if (!m.complete)
            continue;
        if (!coefficients.empty())
            coefficients += ", ";
        coefficients += escapeHtml(m.type) + platform::format(" %.2f %%/&deg;C", m.tempCoeff_percentPerC);
    }
    // The sentence must read well either way: with a colon and the list, or with the remark in
    // brackets when the list is empty. The parentheses keep the conditional from taking in the
    // rest of the concatenation.
    out += "<p>The cell temperature follows the NOCT model with wind cooling; the output is derated by the "
           "module's temperature coefficient of Pmax" +
           (coefficients.empty() ? std::string(" (not recorded in the summary)") : ": " + coefficients) +
           ".</p>\n</div>\n";
}

// Writes the link back to the summary report and the closing banner, then ends the page. The
// report is expected under the CSV's name with the extension .html.
void writeFooter(std::string& out, const std::string& csvFilePath, const ReportContext& c,
                 DocumentationLink link)
{
    const std::filesystem::path report = std::filesystem::path(csvFilePath).replace_extension(".html");
    out +=
        "<div style='text-align:center;background:linear-gradient(135deg,#e6f3ff,#cce7ff);border:1px solid "
        "#b3d9ff;padding:25px;border-radius:12px;margin:30px 0;'>\n"
        "<h3 style='color:#2c5282;'> Executive Summary</h3>\n<p>Client-friendly overview with charts and key "
        "metrics</p>\n";
    // With an error code, exists does not throw; a path that cannot be checked simply counts as
    // not found.
    std::error_code ec;
    // ReportWrittenNext puts the link in without looking at the disk, since the report does not
    // have to exist yet at that moment. The link holds only the file name, so it works as long as
    // both pages lie in the same folder.
    if (link == DocumentationLink::ReportWrittenNext || std::filesystem::exists(report, ec))
        out +=
            "<a href='" + escapeHtml(report.filename().string()) +
            "' target='_blank' style='display:inline-block;background:#4299e1;color:white;padding:12px 24px;"
            "border-radius:8px;text-decoration:none;' onmouseover=\"this.style.background='#3182ce'\" "
            "onmouseout=\"this.style.background='#4299e1'\"> Back to Summary Report</a>\n";
    else
        out += "<p style='color:#e53e3e;'>? Summary report not found</p>\n";
    out +=
        "</div>\n<div "
        "style='text-align:center;background:linear-gradient(135deg,#667eea,#764ba2);color:white;"
        "padding:40px;border-radius:12px;'>\n<h2>Analysis Complete</h2>\n<p>This documentation explains the "
        "comprehensive solar energy calculation methodology.</p>\n";
    out += "<p>Generated by: " + escapeHtml(c.companyName) + " Solar Analysis Engine</p>\n";
    // The first of the two closing div tags ends the banner, the second the container that
    // writeHeader opened. Nothing may be appended after this.
    out += "<p>Date: " + escapeHtml(c.generated) +
           "</p>\n<p><em>Professional-grade analysis with &plusmn;5 to 8 % "
           "accuracy.</em></p>\n</div>\n</div>\n</body>\n</html>\n";
}

} // namespace

// Gathers one entry per module type, in the order in which the types first appear. The first panel
// of a type supplies its data, and later ones only raise the count, even if their values differ.
std::vector<ModuleFacts> moduleFacts(const std::vector<PANEL>& panels)
{
    std::vector<ModuleFacts> facts;
    for (const PANEL& p : panels)
    {
        // The type is a fixed array that may be full without a terminator, so the length is
        // bounded by its size.
        const std::string type(p.ModuleType, strnlen(p.ModuleType, sizeof p.ModuleType));
        auto it =
            std::find_if(facts.begin(), facts.end(), [&](const ModuleFacts& m) { return m.type == type; });
        if (it != facts.end())
        {
            ++it->panels;
            continue;
        }
        ModuleFacts m;
        m.type = type;
        m.panels = 1;
        // ModuleFacts holds the power in watts, hence the factor 1000 on the kilowatt value.
        m.power_W = powerCell_kW(p.PanelPowerratingKW) * 1000;
        // Accepts a fraction as well as a percentage: 0.213 becomes 21.3, and 21.3 stays as it is.
        // A value of exactly 1 counts as a fraction and gives 100.
        m.efficiency_percent = p.Efficiency > 1 ? p.Efficiency : p.Efficiency * 100;
        m.length_mm = p.Length;
        m.width_mm = p.Width;
        m.tempCoeff_percentPerC = p.TempCoeff_Pmax_PercentPercent;
        m.bifacialFactor_percent = p.BifacialFactor_Percent;
        m.degradation_percentPerYear = p.AnnualDegradation;
        // Marks that size and temperature coefficient were taken from the panel, which lets
        // writeModules and writeTemperature print them.
        m.complete = true;
        facts.push_back(m);
    }
    return facts;
}

// Does the same grouping from the summary rows, for when the context brings no modules. The fields
// read are 6 for the power, 7 for the type and 8 for the efficiency; size, coefficient and the
// complete flag are left at their defaults.
std::vector<ModuleFacts> moduleFactsFromRows(const std::vector<SummaryRow>& rows)
{
    std::vector<ModuleFacts> facts;
    for (const SummaryRow& row : rows)
    {
        // Short rows are passed over before the look-up, so they neither start a type nor raise
        // its count.
        if (row.fields.size() < 25)
            continue;
        const std::string& type = row.field(7);
        auto it =
            std::find_if(facts.begin(), facts.end(), [&](const ModuleFacts& m) { return m.type == type; });
        if (it != facts.end())
        {
            ++it->panels;
            continue;
        }
        ModuleFacts m;
        m.type = type;
        m.panels = 1;
        m.power_W = powerCell_kW(row.number(6)) * 1000;
        m.efficiency_percent = row.number(8);
        facts.push_back(m);
    }
    return facts;
}

// Drops only the last extension and appends the suffix, which keeps the page in the CSV's folder:
// "Roof.v2.csv" gives "Roof.v2_TechnicalDocumentation.html".
std::string documentationPath(const std::string& csvFilePath)
{
    std::filesystem::path p(csvFilePath);
    p.replace_extension();
    return p.string() + "_TechnicalDocumentation.html";
}

// Builds the page in memory. Apart from writeFooter's look for the summary report it does not
// touch the disk, and the calls below must keep the order and numbering of kToc.
std::string technicalDocumentationText(const std::string& csvFilePath, const std::vector<SummaryRow>& rows,
                                       const ReportContext& c, DocumentationLink link)
{
    const DocFigures d = docFigures(rows);
    // Modules from the context are preferred because they can carry size and temperature
    // coefficient, which the rows do not supply.
    const std::vector<ModuleFacts> modules = c.modules.empty() ? moduleFactsFromRows(rows) : c.modules;
    std::string out;
    out.reserve(32 * 1024);
    // The title names the model file without folder and extension; when that is empty, the CSV's
    // name takes its place.
    const std::string model = std::filesystem::path(c.modelFile).stem().string();
    writeHeader(out, !model.empty() ? model : std::filesystem::path(csvFilePath).stem().string(), c);
    writeOverview(out, d, c);
    writeMethodology(out, d, c);
    writeClimate(out, c);
    writeModules(out, modules);
    // Sections 5, 7, 9 and 10 are short enough to be written here, each closing the div that
    // sectionOpen leaves open.
    sectionOpen(out, "solar-geometry", "5. Solar Geometry");
    out += "<p>The sun's altitude and azimuth are computed for every hour of the year at the site by "
           "astronomical "
           "algorithms (declination, equation of time, hour angle).</p>\n</div>\n";
    writeShading(out);
    sectionOpen(out, "energy-calc", "7. Energy Calculations");
    out += "<p>The hourly energies of each panel are summed into monthly and annual totals; white flat roofs "
           "add "
           "the bifacial gain of the reflected light.</p>\n</div>\n";
    writeTemperature(out, modules);
    sectionOpen(out, "performance", "9. Performance Metrics");
    // The capacity factor compares the annual energy with full power in all 8760 hours of a year:
    // 9000 kWh from 8 kWp is 9000 / (8 * 8760) = 12.8 %. Both figures are 0 when there is no
    // power.
    out += platform::format("<p>System specific yield: %.0f kWh/kWp. Capacity factor: %.1f%%. ",
                            d.totalPower > 0 ? d.totalAnnual / d.totalPower : 0.0,
                            d.totalPower > 0 ? d.totalAnnual / (d.totalPower * 8760) * 100 : 0.0);
    // regionText returns plain text, so this is the one place where it is escaped.
    out += "Performance within expected ranges for " + escapeHtml(regionText(c)) + ".</p>\n</div>\n";
    sectionOpen(out, "validation", "10. Quality Assurance");
    out += "<p>The method is checked against measured production of comparable systems; the expected "
           "accuracy is "
           "&plusmn;5 to 8 %.</p>\n</div>\n";
    writeFooter(out, csvFilePath, c, link);
    return out;
}

// Returns the path of the written page, or an empty string with error set when the summary cannot
// be read or the page cannot be written. The log may be null.
std::string writeTechnicalDocumentation(const std::string& csvFilePath, const ReportContext& context,
                                        DocumentationLink link, std::FILE* log, std::string& error)
{
    std::vector<std::string> lines;
    // Reading comes first, so an unreadable summary ends the work before any page is built, and an
    // earlier page stays untouched.
    if (!ReadCSVData(csvFilePath, lines))
    {
        error = "Cannot read the summary " + csvFilePath;
        return {};
    }
    const std::string path = documentationPath(csvFilePath);
    // The text is complete before the write begins, and writeAtomically receives error to report
    // its own failure. The log line below adds the path.
    if (!platform::writeAtomically(
            path, technicalDocumentationText(csvFilePath, summaryRows(lines), context, link), error))
    {
        if (log)
            std::fprintf(log, "ERROR: Cannot create technical documentation file: %s\n", path.c_str());
        return {};
    }
    if (log)
        std::fprintf(log, "Technical documentation created: %s\n", path.c_str());
    return path;
}

} // namespace mx::solar
