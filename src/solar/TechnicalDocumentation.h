#pragma once
// The technical documentation page beside the HTML analysis report: ten numbered sections on
// how the figures were obtained, stating the parameters the analysis actually used (sun and
// incidence limits, the modules with their area and temperature coefficient, the climate
// years, the direct-sun hours analysed, the site's region) and linking back to the report.

#include "core/PanelStruct.h"
#include "solar/ReportFigures.h"

#include <cstdio>
#include <string>
#include <vector>

namespace mx::solar
{

// The module types of the panels with their data, in first-seen order.
std::vector<ModuleFacts> moduleFacts(const std::vector<PANEL>& panels);
// What the summary CSV tells of the modules (type, power, efficiency; no dimensions).
std::vector<ModuleFacts> moduleFactsFromRows(const std::vector<SummaryRow>& rows);

// The page's path: the CSV's path without extension + "_TechnicalDocumentation.html".
std::string documentationPath(const std::string& csvFilePath);

// Whether the page links back to the report beside it: always, when the report is written right
// after the page (as the report run does), or only when the report's file is there.
enum class DocumentationLink
{
    ReportWrittenNext,
    ReportIfPresent
};

// The page's text from the summary CSV's rows.
std::string technicalDocumentationText(const std::string& csvFilePath, const std::vector<SummaryRow>& rows,
                                       const ReportContext& context, DocumentationLink link);

// Writes the page for the CSV (read here); its path, or "" with error set when the CSV cannot
// be read or the page cannot be written. log (may be null) gets the page's line.
std::string writeTechnicalDocumentation(const std::string& csvFilePath, const ReportContext& context,
                                        DocumentationLink link, std::FILE* log, std::string& error);

} // namespace mx::solar

// The page for the summary CSV with the current model's site and settings; asks for the CSV
// when the path does not exist. Its path, or "" when cancelled or not written.
std::string CreateTechnicalDocumentation(const std::string& csvFilePath);
