#pragma once
// The two data-bearing blocks of the HTML analysis report: the "System Summary" box (project,
// site, system totals) and the "Complete Panel Analysis" table with one colour-graded row per
// panel and a script that sorts it by any column. Both append to the page text.

#include "solar/ReportFigures.h"

#include <string>
#include <vector>

namespace mx::solar
{

// The grade of a row: its class and its "Performance" text.
struct RowGrade
{
    const char* cssClass;
    const char* text;
};

// Grading by thirds of the range of the complete rows' annual energies; every row "Excellent"
// when the range is within 3 % of the average.
class TableGrading
{
public:
    explicit TableGrading(const std::vector<SummaryRow>& rows);
    RowGrade grade(double annual_kWh) const;
    double lowCut() const { return m_lowCut; }
    double highCut() const { return m_highCut; }

private:
    bool m_uniform = true;
    double m_lowCut = 0, m_highCut = 0;
};

// The panel number of a PanelID: the digits after any leading non-digits, up to a "/" or the
// next non-digit; 0 without a digit ("12/3" gives 12).
int panelNumber(const std::string& panelId);

// The "System Summary" box; its first line names the project with the real factor in brackets.
void WriteSystemSummary(std::string& out, const std::string& csvFilePath, const std::vector<SummaryRow>& rows,
                        const ReportFigures& figures, const ReportContext& context,
                        const std::string& fullLocation);
// The panel table; a row shows a bifacial gain only for a white roof and a module that modules
// knows as bifacial.
void WriteDataTable(std::string& out, const std::vector<SummaryRow>& rows,
                    const std::vector<ModuleFacts>& modules);
void EmitTableSorterScript(std::string& out);

} // namespace mx::solar
