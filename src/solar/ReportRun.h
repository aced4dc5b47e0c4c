#pragma once
// The detailed report run: the general energy loss, the analysis of every panel of the store
// against the site's hourly climate file, the panel and system rating, the summary CSV, the
// picture of the view, the HTML report with its documentation page, and the customer's name.

#include "core/PanelStruct.h"
#include "platform/Staging.h"
#include "solar/PanelAnalysis.h"
#include "solar/ReportFigures.h"
#include "solar/SiteAddress.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mx::solar
{

// The general energy loss typed by the user: a whole percentage from 0 to 99 (a decimal part
// is cut: "12.5" gives 12); std::nullopt for anything else (letters, 100 or more, negative).
std::optional<int> parseEnergyLoss(std::string_view text);

// (100 - loss) / 100.
float realFactorOf(int energyLossPercent);

// The sun-path file of a panel in the work folder: "Panel_" + name with "/" as "_" + "_Sun.csv".
std::string sunPathFileName(const PANEL& panel);

// The summary CSV of a run on the model: the comprehensive log's path with the extension ".csv"
// ("<pid>_<model>_ComprehensiveLog.csv" in the model's "Reports/" folder) when log is the model's
// own; without one, "<model>_Report.csv" there. The picture of the view and the report take the
// CSV's path with ".JPG" and ".html".
std::string summaryCsvPathFor(const std::string& modelFile, const std::string& comprehensiveLog);

struct ReportRunRequest
{
    std::vector<PANEL> panels; // the store, sorted
    bool onlyCenter = false;
    int optimizerType = 1;
    int energyLossPercent = 0;
    bool hasCoordinateSystem = false;
    double latitude = 0, longitude = 0; // of the first panel [deg]
    std::string climateFile;            // the hourly climate file
    std::string summaryCsvPath;
    bool modelLoaded = true; // without a model no shading or energy is computed
    RunSetup setup;          // shift, folders, rays, identity (options are set here)
    // Saves the view as a picture at the path (a name ending in ".JPG"); ReportPicture calls it
    // before the run, on the window's thread where the engine draws. May be empty (no picture).
    std::function<bool(const std::string& path)> savePicture;
    // Rewrites a panel's Collada file with its results; finishReport calls it on its own thread
    // (the job's worker in the program). May be empty.
    std::function<bool(const PANEL& panel)> savePanel;
    ReportContext context; // site texts looked up; the analysis settings are set here
    // When set, the finish asks it for the site's address (at context's latitude and longitude),
    // which then replaces the context's address and country.
    std::optional<AddressService> addressService;
    std::FILE* log = nullptr;
    std::function<bool(int percent)> progress; // runReport's; may be empty
};

struct ReportRunOutcome
{
    std::string reportPath; // "" when no report was made
    std::string message;    // what to tell the user when reportPath is empty
    std::vector<CombinedPanelResults> results;
    int skippedPanels = 0; // "UnknownType" panels
    bool cancelled = false;
    // The files of the run that could not be written (shading, ray and sun-path files), in one
    // text for the user; empty when every file was written.
    std::string unwrittenFiles;
};

// One text about the files a run could not write: how many panels lost files, the first reasons
// and what it means for the next run. Empty when every file was written.
std::string unwrittenFilesText(const RunOutcome& run);

// What the analysis of a run leaves for its finish.
struct ReportAnalysis
{
    std::vector<PANEL> analysed; // the panels but "UnknownType" ones, in store order
    RunOutcome run;
    int skippedPanels = 0;
    bool cancelled = false;
    std::string message; // why there are no results to report; empty when run holds them
};

// The analysis of a run: checks the site, the store and the climate file (read and checked for
// the site, solar/ClimateFileCheck.h), then analyses every panel through request.setup.rays,
// with workers when that query is thread-safe (a run stopped by a failure sets message). Touches
// no window and calls no Ov3d_ function unless the query does, so a thread-safe query lets it run
// on a worker thread; progress (may be empty) gets the percentage of finished panels, false
// cancels.
ReportAnalysis analyseReport(const ReportRunRequest& request,
                             const std::function<bool(int percent)>& progress);

// The picture of the view for a run's report. The engine draws it, so it is taken on the window's
// thread before the run (request.savePicture), into a staging folder of its own (platform/Staging);
// finishReport moves it beside the summary while it builds the report. The folder goes with the
// object, and a killed run's with the next start's sweep of temporaries. Nothing is taken for a
// run that will be refused for want of panels or a coordinate system.
class ReportPicture
{
public:
    explicit ReportPicture(const ReportRunRequest& request);

    // The picture taken; "" when none was.
    const std::string& path() const { return m_path; }

private:
    platform::StagingFolder m_staging;
    std::string m_path;
};

// What the finish of a run tells while it works: the percentage of its work done and a line for
// the user naming the step; false cancels.
using FinishProgress = std::function<bool(int percent, const std::string& step)>;

// The finish of a run after the rays: the site's address (request.addressService), each panel's
// results and Collada file, the system rating, the summary CSV, the picture (picturePath, "" for
// none) beside it and the HTML report. It calls no Ov3d_ function, so it runs on the job's worker.
// progress (may be empty) is asked while the address is looked up and before each panel's file
// and the summary; false there stops the finish with nothing further written (cancelled; the
// panel files already written keep this run's results).
ReportRunOutcome finishReport(const ReportRunRequest& request, ReportAnalysis&& analysis,
                              const std::string& picturePath, const FinishProgress& progress);

// The run after the energy loss was asked, all on the calling thread: the picture, the analysis
// and the finish. Refuses a site without a coordinate system, a missing or unusable climate file
// and an empty store with a message (nothing analysed).
ReportRunOutcome runReport(const ReportRunRequest& request);

} // namespace mx::solar

// Hides the roof planes, asks the energy loss, gets the climate file, labels the panels by their
// construction groups and runs the report for the current model with the variant set in
// OnlyCenter and OptimizerType, then opens the report.
void DoReport();
// The run for the current model and the panel store as a long job: the picture of the view on
// the window's thread first, then the analysis on workers over a query snapshot of the scene and
// the finish (the site's address and every file of the report) on the job's worker, with
// progress and Cancel throughout; the results are taken on the window's thread at the end. The
// report's path, or "" after a message or a cancel.
std::string GenerateMultipleComprehensiveReportCSV();
// Asks the customer's name and writes it to "Customer.TXT" beside the model. False when
// cancelled or not written.
bool DefineCustomer();
