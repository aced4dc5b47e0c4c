/*
 * Turns summary rows, read by field index, into HTML appended to the caller's string.
 * WriteDataTable first builds a TableGrading over the whole row set, because a row's grade depends
 * on the range of the others, then lets appendRow write one line per complete row. The header
 * list, the cell order in appendRow and the column index used by the browser script have to agree.
 * Text taken from row fields goes through escapeHtml before it reaches the page.
 * WriteSystemSummary is independent of the table and prints figures computed beforehand.
 */
#include "solar/ReportTable.h"

#include "platform/TextUtil.h"
#include "solar/HtmlText.h"

#include <algorithm>
#include <cmath>

namespace mx::solar
{

namespace
{

// In percent. The annual energy already includes it, so the back side's part comes from dividing,
// not multiplying: 408 kWh gives 408 - 408 / 1.02 = 8.0 kWh.
constexpr double kBifacialGainPercent = 2;

struct Column
{
    // Written unescaped both as header text and inside a single-quoted attribute, so a label must
    // hold no quote or markup characters.
    const char* label;
    // Becomes data-type, which decides whether the script compares the column's cells as numbers
    // or as lower-case text.
    bool number;
};

// In the order in which appendRow writes its cells, 24 of each. The script sorts by a header's
// position, so a column added or moved here needs the same change there.
const Column kColumns[] = {
    {"Panel ID", true},      {"Power (Wp)", true},    {"Module Type", false},
    {"Tilt/Azimuth", false}, {"Annual (kWh)", true},  {"Jan", true},
    {"Feb", true},           {"Mar", true},           {"Apr", true},
    {"May", true},           {"Jun", true},           {"Jul", true},
    {"Aug", true},           {"Sep", true},           {"Oct", true},
    {"Nov", true},           {"Dec", true},           {"Shading Loss (%)", true},
    {"Shaded hours", true},  {"Sun hours", true},     {"Performance", false},
    {"Roof", false},         {"Bifacial Gain", true}, {"Bifacial Energy", true},
};

// A whole degree value of a tilt or azimuth cell: rounded half up, as the table shows it.
int wholeDegrees(double value)
{
    // The cast drops the fraction, so for values from 0 up adding 0.5 first gives the rounding:
    // 34.5 becomes 35 and 34.4 becomes 34.
    return static_cast<int>(value + 0.5);
}

// The module type cell: long names cut to 10 characters with the whole name as a title. The cut
// never splits a UTF-8 character.
void appendModuleCell(std::string& out, const std::string& moduleType)
{
    // A cut equal to the full size means the name stays whole.
    size_t chars = 0, cut = moduleType.size();
    for (size_t i = 0; i < moduleType.size(); ++i)
    {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so chars
        // counts lead bytes.
        if ((static_cast<unsigned char>(moduleType[i]) & 0xC0) == 0x80)
            continue;
        // Reached at the first byte of the eleventh character, so a name of exactly 10 characters
        // is never cut.
        if (chars == 10)
        {
            cut = i;
            break;
        }
        ++chars;
    }
    if (cut < moduleType.size())
        out += "<td title='" + escapeHtml(moduleType) + "'>" + escapeHtml(moduleType.substr(0, cut)) +
               "...</td>";
    else
        out += "<td>" + escapeHtml(moduleType) + "</td>";
}

// Expects a complete row, which WriteDataTable checks beforehand. The numeric indices are field
// positions in the summary row, and they do not follow the order of the table's columns.
void appendRow(std::string& out, const SummaryRow& row, const TableGrading& grading,
               const std::vector<ModuleFacts>& modules)
{
    const double annual = row.number(21);
    const RowGrade grade = grading.grade(annual);
    out += platform::format("<tr class='%s'>", grade.cssClass);
    out += platform::format("<td class='number' data-value='%d'>", panelNumber(row.field(0))) +
           escapeHtml(row.field(0)) + "</td>";
    out += "<td>" + escapeHtml(row.field(6)) + "</td>";
    appendModuleCell(out, row.field(7));
    const int tilt = wholeDegrees(row.number(4));
    out += platform::format("<td class='number' data-value='%d'>%d/%d</td>", tilt, tilt,
                            wholeDegrees(row.number(5)));
    out += platform::format("<td class='number'>%.1f</td>", annual);
    // Fields 9 to 20 fill the twelve cells from Jan to Dec.
    for (size_t m = 9; m <= 20; ++m)
        out += platform::format("<td class='number'>%.1f</td>", row.number(m));
    out += platform::format("<td class='number'>%.1f</td>", row.number(22));
    out += platform::format("<td class='number'>%lld</td><td class='number'>%lld</td>", row.integer(24),
                            row.integer(25));
    out += platform::format("<td>%s</td>", grade.text);
    // A case-sensitive search anywhere in the field. The result picks the roof text and is also
    // one of the two conditions for the gain cells.
    const bool white = row.field(26).find("White") != std::string::npos;
    out += white ? "<td>Flat</td>" : "<td>Tiled</td>";
    // Only a bifacial module on a white roof gains; its annual energy already holds the gain, so
    // the back side's energy is the part of it above the front side's.
    if (white && isBifacialModule(modules, row.field(7)))
        out += platform::format("<td>+%.0f%%</td><td>%.1f</td>", kBifacialGainPercent,
                                annual - annual / (1 + kBifacialGainPercent / 100));
    else
        out += "<td>-</td><td>-</td>";
    out += "</tr>\n";
}

} // namespace

TableGrading::TableGrading(const std::vector<SummaryRow>& rows)
{
    // Start values beyond any real energy, so the first complete row replaces both.
    double minE = 1e300, maxE = -1e300, sumE = 0;
    int count = 0;
    for (const SummaryRow& row : rows)
    {
        // Leaves out the same rows as the table does, so the cuts rest on the rows shown.
        if (!row.complete())
            continue;
        const double e = row.number(21);
        minE = std::min(minE, e);
        maxE = std::max(maxE, e);
        sumE += e;
        ++count;
    }
    const double average = count > 0 ? sumE / count : 0;
    // Without a complete row maxE is still below minE, and the range becomes 0 instead of a huge
    // negative number.
    const double range = maxE > minE ? maxE - minE : 0;
    // For energies 390 and 400 the range 10 is within 3 % of 395, which is 11.85, so the rows
    // count as uniform. The tiny addend absorbs rounding and lets an all-zero set pass.
    m_uniform = range <= 0.03 * average + 1e-9;
    if (count > 0)
    {
        // A range from 300 to 600 puts the cuts at 400 and 500.
        m_lowCut = minE + (maxE - minE) / 3;
        m_highCut = minE + 2 * (maxE - minE) / 3;
    }
}

RowGrade TableGrading::grade(double annual_kWh) const
{
    // Has to come before the cuts, which are set for uniform rows too and would split nearly equal
    // panels into three grades.
    if (m_uniform)
        return {"energy-high", "Excellent"};
    if (annual_kWh < m_lowCut)
        return {"energy-low", "Needs Attention"};
    // Both comparisons are strict, so a value on a cut gets the better grade: with cuts 400 and
    // 500, 400 is "Good" and 500 "Excellent".
    if (annual_kWh < m_highCut)
        return {"energy-medium", "Good"};
    return {"energy-high", "Excellent"};
}

int panelNumber(const std::string& panelId)
{
    size_t p = 0;
    while (p < panelId.size() && !(panelId[p] >= '0' && panelId[p] <= '9'))
        ++p;
    long long n = 0;
    // Capping at the largest int after each digit keeps the next multiplication within long long
    // and the final cast in range, however long the digit run.
    for (; p < panelId.size() && panelId[p] >= '0' && panelId[p] <= '9'; ++p)
        n = std::min<long long>(n * 10 + (panelId[p] - '0'), 2147483647);
    return static_cast<int>(n);
}

// Opens and closes its own div. fullLocation is inserted as it stands, so it must arrive as
// finished HTML, unlike the project name and the generated text, which are escaped here.
void WriteSystemSummary(std::string& out, const std::string& csvFilePath, const std::vector<SummaryRow>& rows,
                        const ReportFigures& f, const ReportContext& c, const std::string& fullLocation)
{
    out += "<div class='summary'>\n<h2>System Summary</h2>\n";
    // The project and the real factor the energies were multiplied by: "Project Name: House [0.90]".
    out += "<p><strong>" +
           escapeHtml("Project Name: " + projectName(c, csvFilePath) +
                      platform::format(" [%.2f]", static_cast<double>(c.realFactor))) +
           "</strong></p>\n";
    const std::string mapUrl = c.webMapBase + platform::format("/maps?q=%.6f,%.6f", c.latitude, c.longitude);
    out += "<p class='location-info'><strong>Location:</strong> <a href='" + escapeHtml(mapUrl) +
           "' target='_blank' rel='noopener' title='" +
           platform::format("Click to view location on Google Maps - Decimal coordinates: %.6f, %.6f",
                            c.latitude, c.longitude) +
           "'>" + fullLocation + "</a>" + platform::format(" (%.6f, %.6f)", c.latitude, c.longitude) +
           "</p>\n";
    // Counts incomplete rows too, so it can exceed the number of lines in the table.
    out += platform::format("<p>Total Panels: %d</p>\n", static_cast<int>(rows.size()));
    out += platform::format("<p>Total System Power: %.3f kWp</p>\n", f.totalPower);
    out += platform::format("<p>Total Annual Energy: <strong>%.0f</strong> kWh/year</p>\n", f.totalAnnual);
    out += platform::format("<p>Specific Yield: <strong>%.0f</strong> kWh/kWp/year</p>\n", f.specificYield);
    out += platform::format("Shading Analysis: %s | %s<br>\n", shadingMethodText(c.onlyCenter),
                            inverterText(c.optimizerType));
    out += platform::format("<p> Shading Loss: %.2f%% (%.1f kWh total)</p>\n", f.shadingLossPercent,
                            f.totalShadingLoss);
    out += platform::format(
        "<p>Average Shaded Hours: %.1f%% of the direct-sun hours (%.1f hours per panel)</p>\n",
        f.shadedPercent, f.avgShadedHours);
    out += platform::format("<p>Average Direct Sun Hours: %.1f hours per panel per year</p>\n",
                            f.avgDirectSunHours);
    out += "<p>Generated: " + escapeHtml(c.generated) + "</p>\n</div>\n";
}

void WriteDataTable(std::string& out, const std::vector<SummaryRow>& rows,
                    const std::vector<ModuleFacts>& modules)
{
    // The id matters: the script looks for it and adds its own style element when none is found.
    out += "<style id='sort-css-injected'>thead th.sortable::after{content:'' !important;}"
           ".sort-arrow{color:#FFD700 !important;font-weight:700;margin-left:6px;}"
           ".sort-arrow.small{font-size:12px;}</style>\n";
    out += "<h2>Complete Panel Analysis</h2>\n"
           "<div style='font-size:16px;color:#666;'>Tip: Click a column header to sort.</div>\n";
    out += "<table id='panelTable'>\n<thead><tr>";
    int n = 0;
    for (const Column& col : kColumns)
    {
        // The third argument supplies the blank between the data-type and data-label attributes.
        // The script restores a header's text from data-label after sorting.
        out += platform::format(
            "<th class='sortable' data-column='%d' data-type='%s'%sdata-label='%s'>%s</th>", n++,
            col.number ? "number" : "text", col.number ? " " : "   ", col.label, col.label);
    }
    out += "</tr></thead>\n<tbody>\n";
    const TableGrading grading(rows);
    for (const SummaryRow& row : rows)
        if (row.complete())
            appendRow(out, row, grading, modules);
    out += "</tbody></table>\n";
    EmitTableSorterScript(out);
}

// The script finds the table by the id panelTable and waits for DOMContentLoaded.
void EmitTableSorterScript(std::string& out)
{
    // A first click sorts ascending, a second reverses. Column 0 orders by the ID's last
    // character, then by the number before the slash: 2/A, 12/A, 1/B. In number columns a cell
    // without a number, such as "-", counts as minus infinity and comes first when ascending.
    // Appending an existing row moves it, so none is duplicated. Resetting the header texts
    // removes the old arrow before the new one is added.
    out += R"JS(<script>
document.addEventListener('DOMContentLoaded', function () {
  var table = document.getElementById('panelTable');
  if (!table) return;
  var headers = table.querySelectorAll('thead th.sortable');
  if (!document.getElementById('sort-css-injected')) {
    var st = document.createElement('style');
    st.id = 'sort-css-injected';
    st.textContent = "thead th.sortable::after{content:'' !important;}" +
      ".sort-arrow{color:#FFD700 !important;font-weight:700;margin-left:6px;}";
    document.head.appendChild(st);
  }
  headers.forEach(function (th) {
    if (!th.getAttribute('data-label')) th.setAttribute('data-label', th.textContent.trim());
    th.style.cursor = 'pointer';
  });
  function idKey(text) {
    var t = (text || '').trim();
    var group = t.length ? t.charAt(t.length - 1).toUpperCase() : '';
    var m = /^(\d+)\s*\//.exec(t);
    return { group: group, num: m ? parseInt(m[1], 10) : 0 };
  }
  function cellValue(cell, type) {
    if (cell && cell.hasAttribute('data-value')) {
      var dv = cell.getAttribute('data-value');
      if (type === 'number') { var x = parseFloat(dv); return isNaN(x) ? -Infinity : x; }
      return dv.toLowerCase();
    }
    var text = cell ? cell.textContent.trim() : '';
    if (type === 'number') {
      var y = parseFloat(text.replace(/[^0-9.eE-]/g, ''));
      return isNaN(y) ? -Infinity : y;
    }
    return text.toLowerCase();
  }
  headers.forEach(function (th) {
    th.addEventListener('click', function () {
      var col = Array.prototype.indexOf.call(th.parentNode.children, th);
      var asc = th.getAttribute('data-order') !== 'asc';
      var type = th.getAttribute('data-type') || 'text';
      var body = table.tBodies[0];
      var rows = Array.prototype.slice.call(body.rows);
      var dir = asc ? 1 : -1;
      rows.sort(function (a, b) {
        if (col === 0) {
          var ka = idKey(a.cells[0] ? a.cells[0].textContent : '');
          var kb = idKey(b.cells[0] ? b.cells[0].textContent : '');
          if (ka.group < kb.group) return -dir;
          if (ka.group > kb.group) return dir;
          if (ka.num < kb.num) return -dir;
          if (ka.num > kb.num) return dir;
          return 0;
        }
        var va = cellValue(a.cells[col], type), vb = cellValue(b.cells[col], type);
        if (va < vb) return -dir;
        if (va > vb) return dir;
        return 0;
      });
      rows.forEach(function (r) { body.appendChild(r); });
      headers.forEach(function (h) {
        h.textContent = h.getAttribute('data-label');
        h.removeAttribute('data-order');
      });
      th.setAttribute('data-order', asc ? 'asc' : 'desc');
      var arrow = document.createElement('span');
      arrow.className = 'sort-arrow';
      arrow.innerHTML = asc ? ' &#9650;' : ' &#9660;';
      th.appendChild(arrow);
    });
  });
});
</script>
)JS";
}

} // namespace mx::solar
