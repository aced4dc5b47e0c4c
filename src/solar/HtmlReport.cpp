/*
 * Builds the solar analysis page from a result CSV and writes it beside that CSV.
 * currentReportContext gathers the model, settings and site texts from the application's globals;
 * writeHtmlReport then reads the CSV, encodes the picture, has the technical documentation
 * written, and hands everything to htmlReportText. That function appends section after section to
 * one string in page order, with the rows and figures computed once so that the sections share the
 * same numbers. The two global functions at the end start this work for the current model, one for
 * the page and one for the documentation alone.
 */
#include "solar/HtmlReport.h"

#include "gis/DegreeText.h"
#include "platform/AtomicWrite.h"
#include "platform/FileLookup.h"
#include "platform/IniFile.h"
#include "platform/TextUtil.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "solar/ClimateDownload.h"
#include "solar/HtmlText.h"
#include "solar/ReportExplain.h"
#include "solar/ReportStyle.h"
#include "solar/ReportTable.h"
#include "solar/SiteAddress.h"
#include "solar/SolarState.h"
#include "solar/TechnicalDocumentation.h"

#include <filesystem>

namespace mx::solar
{

namespace
{

constexpr double kPi = 3.141592653589793;

void writeLegend(std::string& out, const ReportFigures& f)
{
    // When the panels are coloured alike, energy bands would have no meaning, so one line with the
    // spread replaces the guide.
    if (f.useUniformColoring)
    {
        out += "<h3>Panel Performance Analysis:</h3>\n<p><span class='energy-indicator' "
               "style='background:linear-gradient(135deg,#e8f4f8,#d1ecf1);'></span>";
        out += platform::format("All panels show consistent performance (%.0f-%.0f kWh/year)</p>\n",
                                f.minEnergy, f.maxEnergy);
        // The spread is given relative to the average: 12 kWh at an average of 480 kWh prints
        // 2.50%. An average of zero prints 0.00% instead of dividing by it.
        out += platform::format("<p><em>Energy variation of %.1f kWh (%.2f%%) is within normal system "
                                "tolerance.</em></p>\n",
                                f.energyRange,
                                f.systemAverage > 0 ? f.energyRange / f.systemAverage * 100 : 0.0);
        return;
    }
    // The bands split the span between the weakest and the strongest panel at 40 and 75 percent.
    // With 400 and 500 kWh, "High" starts at 475, "Medium" covers 440 to 475 and "Lower" 400 to
    // 440.
    const double r = f.maxEnergy - f.minEnergy;
    out += "<h3>Panel Performance Color Guide:</h3>\n";
    out += "<p><span class='energy-indicator' "
           "style='background:linear-gradient(135deg,#d4edda,#c3e6cb);'></span>" +
           platform::format("High Energy (%.0f+ kWh/year)</p>\n", f.minEnergy + 0.75 * r);
    out += "<p><span class='energy-indicator' "
           "style='background:linear-gradient(135deg,#fff3cd,#ffeaa7);'></span>" +
           platform::format("Medium Energy (%.0f-%.0f kWh/year)</p>\n", f.minEnergy + 0.4 * r,
                            f.minEnergy + 0.75 * r);
    out += "<p><span class='energy-indicator' "
           "style='background:linear-gradient(135deg,#f8d7da,#f5c6cb);'></span>" +
           platform::format("Lower Energy (%.0f-%.0f kWh/year)</p>\n", f.minEnergy, f.minEnergy + 0.4 * r);
}

// The simpler sorter that answers the header clicks after the table's own script: a stable
// sort by the cell's data-value when it has one, else its text (numbers stripped of everything
// but digits, "." and "-").
void writeSecondSorter(std::string& out)
{
    // The script finds the table by the id "panelTable" and does nothing when the page has none. A
    // first click on a column sorts ascending, a second click on the same one descending. Empty
    // cells and "-" count as 0, and "1,234.5" becomes 1234.5 once the comma is stripped. Equal
    // rows compare as 0 in both directions, so they keep their present order. The raw string's JS
    // delimiter lets the script hold quotes, brackets and backslashes unescaped.
    out += R"JS(<script>
document.addEventListener('DOMContentLoaded', function () {
  var table = document.getElementById('panelTable');
  if (!table) return;
  var headers = table.querySelectorAll('th.sortable');
  var body = table.querySelector('tbody');
  var current = { column: -1, asc: true };
  function numberOf(cell) {
    if (!cell) return 0;
    var raw = cell.hasAttribute('data-value') ? cell.getAttribute('data-value') : cell.textContent.trim();
    if (raw === '' || raw === '-') return 0;
    var v = parseFloat(raw.replace(/[^\d.-]/g, ''));
    return isNaN(v) ? 0 : v;
  }
  headers.forEach(function (th) {
    th.addEventListener('click', function () {
      var column = parseInt(th.getAttribute('data-column'), 10);
      var type = th.getAttribute('data-type');
      var asc = !(current.column === column && current.asc);
      headers.forEach(function (h) { h.classList.remove('asc', 'desc'); });
      th.classList.add(asc ? 'asc' : 'desc');
      var rows = Array.prototype.slice.call(body.rows);
      rows.sort(function (a, b) {
        var r;
        if (type === 'number') {
          r = numberOf(a.cells[column]) - numberOf(b.cells[column]);
        } else {
          var ta = a.cells[column] ? a.cells[column].textContent.trim().toLowerCase() : '';
          var tb = b.cells[column] ? b.cells[column].textContent.trim().toLowerCase() : '';
          r = ta.localeCompare(tb);
        }
        return asc ? r : -r;
      });
      while (body.firstChild) body.removeChild(body.firstChild);
      rows.forEach(function (row) { body.appendChild(row); });
      current = { column: column, asc: asc };
    });
  });
});
</script>
)JS";
}

void writeMonthlyChart(std::string& out, const ReportFigures& f)
{
    // The script opened here stays open across the next two appends: the month values are written
    // into its array, and the raw string after them closes the array, the script and both div
    // elements.
    out += "<div class='explanation-page' style='margin-top:0;width:100%;'>\n"
           "<div class='explanation-content' style='width:100%;padding:0 20px;'>\n"
           "<h2 class='explanation-title' style='font-size:3.5em;'>Monthly Energy Production</h2>\n"
           "<canvas id='monthlyChart' width='800' height='400' style='width:100%;background:white;"
           "border-radius:12px;box-shadow:0 4px 12px rgba(0,0,0,0.1);'></canvas>\n<script>\n"
           "(function () {\n"
           "var months = ['Jan','Feb','Mar','Apr','May','Jun','Jul','Aug','Sep','Oct','Nov','Dec'];\n"
           "var monthlyData = [";
    // Only the first value goes without a leading comma, which makes the twelve numbers a valid
    // script array.
    for (int m = 0; m < 12; ++m)
        out += platform::format(m ? ", %.1f" : "%.1f", f.monthly[m]);
    // yOf puts the weakest month at y = 350 and the strongest at y = 100, since canvas y grows
    // downwards: with months from 20 to 120 kWh, 70 kWh lands at 350 - 0.5 * 250 = 225. The axis
    // thus starts at the minimum, not at zero. Twelve equal months would divide by zero and are
    // drawn at 225 instead. The coordinates belong to the 800 by 400 canvas, whatever size the
    // page shows it at.
    out += R"JS(];
var canvas = document.getElementById('monthlyChart');
if (!canvas || !canvas.getContext) return;
var ctx = canvas.getContext('2d');
ctx.clearRect(0, 0, canvas.width, canvas.height);
var maxVal = Math.max.apply(null, monthlyData), minVal = Math.min.apply(null, monthlyData);
var range = maxVal - minVal;
function yOf(v) { return range > 0 ? 350 - (v - minVal) / range * 250 : 225; }
ctx.strokeStyle = '#2563eb'; ctx.lineWidth = 4; ctx.beginPath();
for (var i = 0; i < 12; i++) { var x = 60 + 60 * i, y = yOf(monthlyData[i]); if (i === 0) ctx.moveTo(x, y); else ctx.lineTo(x, y); }
ctx.stroke();
ctx.textAlign = 'center';
for (var j = 0; j < 12; j++) {
  var px = 60 + 60 * j, py = yOf(monthlyData[j]);
  ctx.fillStyle = '#1d4ed8'; ctx.beginPath(); ctx.arc(px, py, 4, 0, 2 * Math.PI); ctx.fill();
  ctx.fillStyle = '#374151'; ctx.font = 'bold 12px Arial'; ctx.fillText(months[j], px, 380);
  ctx.fillStyle = '#1f2937'; ctx.font = 'bold 10px Arial'; ctx.fillText(monthlyData[j].toFixed(1) + ' kWh', px, py - 10);
}
ctx.fillStyle = '#1f2937'; ctx.font = 'bold 18px Arial'; ctx.fillText('Total Monthly System Energy Production', 400, 30);
})();
</script>
</div>
</div>
)JS";
}

void writeDocumentationBox(std::string& out, const std::string& documentationLink)
{
    out += "<div style='text-align:center;background:linear-gradient(135deg,#667eea,#764ba2);color:white;"
           "padding:30px;border-radius:15px;margin:40px 0;'>\n<h2> Technical Documentation</h2>\n"
           "<p>Detailed engineering analysis and methodology</p>\n";
    // The error_code form of exists does not throw for a path that cannot be examined; such a path
    // gets the note instead of the link.
    std::error_code ec;
    // Only the file name goes into the link, so it works while both files lie in one folder, also
    // after that folder was moved.
    if (!documentationLink.empty() && std::filesystem::exists(documentationLink, ec))
        out += "<a href='" + escapeHtml(std::filesystem::path(documentationLink).filename().string()) +
               "' target='_blank' style='display:inline-block;background:rgba(255,255,255,0.2);color:white;"
               "padding:12px 24px;border-radius:8px;text-decoration:none;' "
               "onmouseover=\"this.style.background='rgba(255,255,255,0.3)'\" "
               "onmouseout=\"this.style.background='rgba(255,255,255,0.2)'\"> Open Technical "
               "Documentation</a>\n";
    else
        out += "<p style='color:#ffcccb;'>? Technical documentation could not be generated</p>\n";
    out += "</div>\n";
}

} // namespace

std::string reportPath(const std::string& csvFilePath)
{
    // Only the last extension is replaced: "roof.v2.csv" becomes "roof.v2.html" in the same
    // folder.
    return std::filesystem::path(csvFilePath).replace_extension(".html").string();
}

std::string htmlReportText(const std::string& csvFilePath, const std::vector<std::string>& lines,
                           const ReportContext& c, const std::string& pictureBase64,
                           const std::string& documentationLink)
{
    const std::vector<SummaryRow> rows = summaryRows(lines);
    const ReportFigures f = reportFigures(rows);
    // The address is free text and is escaped here; the coordinate texts went through
    // CleanHTMLText in lookUpSite.
    const std::string fullLocation = escapeHtml(c.address) + " " + c.latitudeText + " " + c.longitudeText;
    // The three bytes are the UTF-8 byte order mark and must stay first in the file.
    std::string out = "\xEF\xBB\xBF<!DOCTYPE html>\n";
    // An estimate that spares repeated growth around the large picture: 100 rows add 70000 bytes
    // to the picture and the fixed 64 KB. A longer page still fits, since the string grows as
    // needed.
    out.reserve(pictureBase64.size() + 64 * 1024 + rows.size() * 700);
    out += "<html>\n<head>\n<title>Solar Panel Analysis Report</title>\n<meta charset='UTF-8'>\n"
           "<meta name='viewport' content='width=device-width, initial-scale=1.0'>\n";
    WriteHTMLStyles(out);
    out += "</head>\n<body>\n<div class='container'>\n<h1>Solar Panel Analysis Report</h1>\n";
    out += "<div class='created-by'>Created by: " + escapeHtml(c.companyName) + "</div>\n";
    WriteSystemSummary(out, csvFilePath, rows, f, c, fullLocation);
    // Only "he" and "el" add an executive summary; for other values the page goes on with the
    // picture.
    const std::string language = summaryLanguage(c.country);
    if (language == "he")
        WriteHebrewExecutiveSummary(out, f, c);
    else if (language == "el")
        WriteGreekExecutiveSummary(out, f, c);
    out += "<div class='project-image'>\n";
    // The picture is embedded as base64, so the page shows it without the image file.
    if (!pictureBase64.empty())
        out += "<img src='data:image/jpeg;base64," + pictureBase64 +
               "' alt='Solar Installation' style='width:100%;max-width:100%;border:1px solid #ccc;'>\n";
    else
        out += "<div style='border:2px dashed #ccc;padding:40px;text-align:center;color:#666;'><em>Project "
               "visualization image not available</em></div>\n";
    out += "</div>\n";
    writeLegend(out, f);
    WriteDataTable(out, rows, c.modules);
    // Has to follow the table: click handlers run in the order they were added, and this sorter is
    // meant to have the last word.
    writeSecondSorter(out);
    writeMonthlyChart(out, f);
    WriteEnvironmentalAndEfficiencySection(out, f.totalAnnual, rows, c.modules);
    WriteScienceSection(out);
    writeDocumentationBox(out, documentationLink);
    out += "</div>\n</body>\n</html>\n";
    return out;
}

std::string writeHtmlReport(const std::string& csvFilePath, const ReportContext& context, std::FILE* log,
                            std::string& error)
{
    std::vector<std::string> lines;
    if (!ReadCSVData(csvFilePath, lines))
    {
        error = "Failed to create HTML";
        return {};
    }
    // The picture has the CSV's name with ".jpg", found in any letter case, so "roof.JPG" also
    // serves "roof.csv".
    const std::string picture =
        platform::resolvePathNoCase(std::filesystem::path(csvFilePath).replace_extension(".jpg").string());
    const std::string base64 = pictureToBase64(picture, log);
    // Kept apart from error because a failed documentation does not stop the report; its box then
    // shows a note instead of the link.
    std::string docError;
    // The report is written next, beside the page, so the page links back to it.
    const std::string documentation = writeTechnicalDocumentation(
        csvFilePath, context, DocumentationLink::ReportWrittenNext, log, docError);
    // The page comes last because its documentation box looks for the finished document on disk.
    const std::string path = reportPath(csvFilePath);
    // On failure error carries the writer's reason and the empty path tells the caller that there
    // is no page.
    if (!platform::writeAtomically(path, htmlReportText(csvFilePath, lines, context, base64, documentation),
                                   error))
        return {};
    return path;
}

void lookUpSite(ReportContext& c, bool askAddress)
{
    // The context holds degrees while the text functions take radians: 45 degrees are passed as
    // 0.7854. Both texts are set even when no address is wanted.
    c.latitudeText = CleanHTMLText(gis::GisLatitudeToStr(c.latitude * kPi / 180.0));
    c.longitudeText = CleanHTMLText(gis::GisLongitudeToStr(c.longitude * kPi / 180.0));
    // Without the lookup the address and country keep what the context already held, and the
    // country later selects the summary language.
    if (!askAddress)
        return;
    std::string country;
    c.address = GetLocationAddress(c.latitude, c.longitude, country);
    c.country = country;
}

ReportContext currentReportContext(bool askAddress)
{
    ReportContext c;
    c.modelFile = GlobalModelFileName;
    c.customer = Customer;
    c.latitude = OCENTERLat;
    c.longitude = OCENTERLon;
    c.realFactor = REALFACTOR;
    c.onlyCenter = OnlyCenter;
    c.optimizerType = OptimizerType;
    c.generated = localMinuteText();
    // Without a settings file the defaults of ReportContext stay; with one, the present value is
    // passed as the fallback for a missing entry.
    if (KORVELINI)
    {
        c.companyName = KORVELINI->ReadString("Report", "Company name", c.companyName);
        c.webMapBase = KORVELINI->ReadString("Services", "Web map", c.webMapBase);
    }
    c.pvgisBase = climateServicesFromSettings(KORVELINI).pvgisBase;
    c.climateFile = GlobalhourlyPVGISfile;
    // The recorded origin counts only if it belongs to this very file; otherwise the report would
    // credit a service with data that came from elsewhere.
    if (!c.climateFile.empty() && climateFileOrigin().file == c.climateFile)
        c.climateSource = climateFileOrigin().source;
    // Needs the latitude and longitude set above, so it comes after them.
    lookUpSite(c, askAddress);
    return c;
}

} // namespace mx::solar

std::string CreateQuickHTML(const std::string& csvFilePath)
{
    std::string error;
    const std::string path =
        mx::solar::writeHtmlReport(csvFilePath, mx::solar::currentReportContext(), SunGlobalLogfile, error);
    // An empty path is the sign of failure; the general text stands in when no reason was given.
    if (path.empty())
        ShowMessage(error.empty() ? "Failed to create HTML" : error);
    return path;
}

std::string CreateTechnicalDocumentation(const std::string& csvFilePath)
{
    std::string csv = csvFilePath;
    std::error_code ec;
    // A missing CSV is asked for, with the dialog starting in the folder where it was expected.
    // Cancelling returns an empty string without writing anything.
    if (!std::filesystem::exists(csv, ec))
    {
        csv.clear();
        if (!KorvelOpenFile(csv, "", "Image file (*.CSV)|*.CSV", "Open the CSV file (input)",
                            std::filesystem::path(csvFilePath).parent_path().string() + "/"))
            return {};
    }
    std::string error;
    // No page is written by this call, so the document is told to link to the report only if there
    // is one, unlike in writeHtmlReport, where the page follows.
    return mx::solar::writeTechnicalDocumentation(csv, mx::solar::currentReportContext(),
                                                  mx::solar::DocumentationLink::ReportIfPresent,
                                                  SunGlobalLogfile, error);
}
