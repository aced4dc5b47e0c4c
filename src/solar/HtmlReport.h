#pragma once
// The HTML analysis report of a run: one self-contained page beside the summary CSV (the view
// picture embedded as Base64, the site's address, the system totals, a performance legend, the
// sortable panel table, a monthly chart, the explanation pages, an executive summary in Hebrew
// or Greek for sites in Israel, Greece or Cyprus) and the technical documentation page beside
// it, linked from the report.

#include "solar/ReportFigures.h"

#include <cstdio>
#include <string>
#include <vector>

namespace mx::solar
{

// The report's path: the CSV's path with the extension ".html".
std::string reportPath(const std::string& csvFilePath);

// The page's text from the summary CSV's lines; pictureBase64 "" for the placeholder;
// documentationLink the documentation page's path, "" when it was not written.
std::string htmlReportText(const std::string& csvFilePath, const std::vector<std::string>& lines,
                           const ReportContext& context, const std::string& pictureBase64,
                           const std::string& documentationLink);

// Writes the documentation page and the report for the CSV; the picture is the CSV's path
// with ".jpg" (any letter case). The report's path, or "" with error set when the CSV cannot be
// read or the page cannot be written. log (may be null) gets the picture and page lines.
std::string writeHtmlReport(const std::string& csvFilePath, const ReportContext& context, std::FILE* log,
                            std::string& error);

// The site texts of the context from its coordinates: the degree texts, and with askAddress the
// address and country from the address service (a failed lookup leaves "Unknown location" and
// no country).
void lookUpSite(ReportContext& context, bool askAddress = true);

// The report context of the current model and settings (globals, Korvel.ini), its site looked up
// (the address only with askAddress).
ReportContext currentReportContext(bool askAddress = true);

} // namespace mx::solar

// The report for the summary CSV with the current model's site and settings. Its path, or ""
// after showing "Failed to create HTML" when the CSV cannot be read.
std::string CreateQuickHTML(const std::string& csvFilePath);
