/*
 * Carries a report run from the request to the finished files. The picture is taken first,
 * analyseReport then checks the request and analyses the panels, and finishReport looks up the
 * address, rates the panels and writes the CSV and the HTML report. A ReportAnalysis passes
 * between the two halves; its message or cancelled flag makes the finish return before it writes
 * anything. Progress callbacks run through both halves, and an answer of false stops the work.
 */
#include "solar/ReportRun.h"

#include "platform/AtomicWrite.h"
#include "platform/FolderTree.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/ModelState.h"
#include "solar/ClimateFileCheck.h"
#include "solar/HtmlReport.h"
#include "solar/Irradiance.h"
#include "solar/PanelScore.h"
#include "solar/SunPath.h"
#include "solar/TechnicalDocumentation.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>

namespace mx::solar
{

std::optional<int> parseEnergyLoss(std::string_view text)
{
    const std::string t = platform::trim(text);
    int value = -1;
    // from_chars takes no leading blanks or plus sign, hence the trim before it; "+5" is refused.
    // It stops at the first character that is not a digit, which leaves the remainder to be
    // checked below.
    const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
    if (r.ec != std::errc() || r.ptr == t.data())
        return std::nullopt;
    // Only a decimal part may follow the whole number.
    std::string_view rest(r.ptr, static_cast<size_t>(t.data() + t.size() - r.ptr));
    if (!rest.empty())
    {
        // "12.5" and "12." both pass and give 12, while "12,5", "12%" and "1.2.3" are refused.
        if (rest.front() != '.' || rest.find_first_not_of("0123456789", 1) != std::string_view::npos)
            return std::nullopt;
    }
    if (value < 0 || value > 99)
        return std::nullopt;
    return value;
}

float realFactorOf(int energyLossPercent)
{
    // A loss of 14 gives 0.86, the factor handed to the CSV and the report.
    return static_cast<float>(100 - energyLossPercent) / 100.0f;
}

std::string sunPathFileName(const PANEL& panel)
{
    // The name sits in a fixed array, so the length is bounded by its size in case no terminating
    // zero is found.
    std::string name(panel.Name, strnlen(panel.Name, sizeof panel.Name));
    // A slash left in the name would be taken as a folder separator in the path.
    std::replace(name.begin(), name.end(), '/', '_');
    return "Panel_" + name + "_Sun.csv";
}

std::string summaryCsvPathFor(const std::string& modelFile, const std::string& comprehensiveLog)
{
    // The folder text is used as a prefix below, so it has to end with a separator, and folderOf
    // must give the same form for the comparison to match.
    const std::string reports = shell::modelFoldersOf(modelFile).reports;
    // A log named for another model (one opened earlier in the session) does not name this run.
    if (!comprehensiveLog.empty() && platform::folderOf(comprehensiveLog) == reports)
        return platform::changeExtension(comprehensiveLog, ".csv");
    return reports + std::filesystem::path(modelFile).stem().string() + "_Report.csv";
}

namespace
{

bool unknownType(const PANEL& p)
{
    return platform::equalsNoCase(std::string(p.ModuleType, strnlen(p.ModuleType, sizeof p.ModuleType)),
                                  "UnknownType");
}

// The outcome's result as the report keeps it: the shading fields copied into its panel.
CombinedPanelResults reportResult(const PanelOutcome& o, bool modelLoaded)
{
    CombinedPanelResults r = o.result;
    if (!modelLoaded)
    {
        // Without a model no shading was computed, so the panel's own earlier values are cleared
        // rather than reported as results of this run.
        r.panel.Shaded_Hours = r.panel.DirectSun_Hours = 0;
        r.panel.Shading_Percent = 0;
    }
    else
    {
        r.panel.Shaded_Hours = r.shading.Shaded_Hours;
        r.panel.DirectSun_Hours = r.shading.DirectSun_Hours;
        r.panel.Shading_Percent = r.shading.Shading_Percent;
        r.panel.Annual_kWh = r.annualEnergyMonofacial;
    }
    // Copied back so that the panel and the shading record agree in both cases; this changes
    // something only when no model is loaded.
    r.shading.Shaded_Hours = r.panel.Shaded_Hours;
    r.shading.DirectSun_Hours = r.panel.DirectSun_Hours;
    r.shading.Shading_Percent = r.panel.Shading_Percent;
    const double power = panelPowerKw(r.panel);
    r.energyPerKwp = power > 0 ? r.annualEnergyBifacial / power : 0;
    return r;
}

} // namespace

ReportAnalysis analyseReport(const ReportRunRequest& q, const std::function<bool(int percent)>& progress)
{
    ReportAnalysis a;
    // The checks run in order and the first to fail sets the message, leaving the run empty.
    // finishReport takes a non-empty message as the sign that there is nothing to report.
    if (!q.hasCoordinateSystem)
    {
        a.message =
            "The model has no coordinate system, so the site of the panels is unknown.\n"
            "Define the model's coordinate system (a .prj file or an EPSG code) and run the report again.";
        return a;
    }
    if (q.panels.empty())
    {
        a.message = "No panels created. Cannot generate multiple panel report.";
        return a;
    }
    if (q.climateFile.empty())
    {
        a.message = "Could not download PVGIST data";
        return a;
    }
    const SiteSunTable site(q.latitude, q.longitude, 2025);
    std::string error;
    const std::optional<ClimateTable> climate = loadHourlyClimateFile(q.climateFile, site, error);
    if (!climate)
    {
        a.message = error;
        return a;
    }
    RunSetup setup = q.setup;
    setup.options.onlyCenter = q.onlyCenter;
    setup.options.optimizerType = q.optimizerType;
    // Points into the local climate table, so setup must not be used after this function returns.
    // Without a model it is null, although the file still had to load.
    setup.climate = q.modelLoaded ? &*climate : nullptr;
    for (const PANEL& p : q.panels)
        if (!unknownType(p))
            a.analysed.push_back(p);
    a.skippedPanels = static_cast<int>(q.panels.size() - a.analysed.size());
    a.run = analyzePanels(a.analysed, site, setup, progress, q.log);
    // A cancel alone leaves the message empty, which is why the finish tests the flag as well.
    a.cancelled = a.run.cancelled;
    if (!a.run.failure.empty())
        a.message = "The analysis of the panels failed: " + a.run.failure;
    return a;
}

std::string unwrittenFilesText(const RunOutcome& run)
{
    constexpr std::size_t kReasonsShown = 3;
    int panelsHit = 0;
    std::vector<std::string> reasons;
    for (const PanelOutcome& o : run.panels)
    {
        // Counts panels, not problems: three panels that fail for the same reason give a count of
        // 3 and one line of text. Only the first three different reasons are kept.
        panelsHit += o.problems.empty() ? 0 : 1;
        for (const std::string& problem : o.problems)
            if (reasons.size() < kReasonsShown &&
                std::find(reasons.begin(), reasons.end(), problem) == reasons.end())
                reasons.push_back(problem);
    }
    if (panelsHit == 0)
        return {};
    std::string text =
        platform::format("Files of %d of the %zu panels could not be written:", panelsHit, run.panels.size());
    for (const std::string& reason : reasons)
        text += "\n" + reason;
    return text + "\n\nThe report holds this run's results, but without their shading files the next run "
                  "computes them again. Make sure the folders named above exist and can be written.";
}

ReportPicture::ReportPicture(const ReportRunRequest& q)
{
    if (!q.savePicture || q.panels.empty() || !q.hasCoordinateSystem || m_staging.path().empty())
        return; // the report then shows its placeholder
    // Takes the CSV's file name with the picture's extension, but inside the staging folder, so
    // nothing appears beside the summary yet.
    const std::string path =
        m_staging.path() + platform::fileNameOf(platform::changeExtension(q.summaryCsvPath, ".JPG"));
    // The callback must report success and the file must exist; otherwise the path stays empty,
    // which means no picture.
    if (q.savePicture(path) && platform::isExistingFile(path))
        m_path = path;
}

namespace
{

// The finish's steps with their share of its progress bar.
constexpr int kAddressDone_percent = 5;
constexpr int kPanelFilesDone_percent = 90;

bool askProgress(const FinishProgress& progress, int percent, const std::string& step)
{
    return !progress || progress(percent, step);
}

// Rates each panel's result into results and system and rewrites its Collada file, asking
// progress before each; false when it said stop.
bool rateAndSavePanels(const ReportRunRequest& q, const RunOutcome& run, const FinishProgress& progress,
                       std::vector<CombinedPanelResults>& results, SystemRating& system)
{
    const size_t count = run.panels.size();
    for (size_t i = 0; i < count; ++i)
    {
        // The panels fill the bar from 5 to 90 percent: with four panels, the third (i = 2) shows
        // 5 + 42 = 47, the fraction being cut.
        const int percent =
            kAddressDone_percent + static_cast<int>(static_cast<double>(i) / static_cast<double>(count) *
                                                    (kPanelFilesDone_percent - kAddressDone_percent));
        // Asked before the panel is touched, so a stop leaves this panel's file and all later ones
        // as they were.
        if (!askProgress(progress, percent,
                         platform::format("Writing the panel files: %zu of %zu done", i, count)))
            return false;
        // The shading fields must be in the panel before it is rated and handed to savePanel,
        // since the saved file is to hold this run's results.
        CombinedPanelResults r = reportResult(run.panels[i], q.modelLoaded);
        ratePanel(r, system);
        if (q.savePanel)
            q.savePanel(r.panel);
        results.push_back(std::move(r));
    }
    return true;
}

// The summary CSV, the picture beside it for the report's while, and the HTML report into out
// (its path, or a message why there is none).
void writeReportFiles(const ReportRunRequest& q, const ReportAnalysis& a, const std::string& picturePath,
                      const std::optional<SiteAddress>& site, ReportRunOutcome& out)
{
    const float realFactor = realFactorOf(q.energyLossPercent);
    std::string error;
    // The CSV comes first because the HTML report is built from its path; if it cannot be written,
    // no report is attempted.
    if (!writeSummaryCsv(q.summaryCsvPath, out.results, realFactor, error))
    {
        out.message = error;
        return;
    }
    const std::string picture = platform::changeExtension(q.summaryCsvPath, ".JPG");
    bool pictureInPlace = false;
    if (!picturePath.empty())
    {
        std::string ignored; // without it the report shows its placeholder
        // A failed move does not stop the report. The flag also ensures that only a picture this
        // run put in place is removed afterwards.
        pictureInPlace = platform::moveIntoPlace(picturePath, picture, ignored);
    }
    ReportContext context = q.context;
    if (site)
    {
        // A lookup result replaces the caller's address even when it is empty, but its country is
        // kept only if the service answered. Without a lookup the context's own texts stand.
        context.address = site->address.empty() ? "Unknown location" : site->address;
        context.country = site->answered ? site->country : std::string();
    }
    context.realFactor = realFactor;
    context.onlyCenter = q.onlyCenter;
    context.optimizerType = q.optimizerType;
    if (context.modules.empty())
        context.modules = moduleFacts(a.analysed);
    context.minimumAltitude_deg = kMinimumAltitude_deg;
    context.maximumIncidence_deg = kMaximumIncidence_deg;
    out.reportPath = writeHtmlReport(q.summaryCsvPath, context, q.log, error);
    if (pictureInPlace)
        platform::removeFile(picture);
    if (out.reportPath.empty())
        out.message = "Could not create\n" + error;
}

} // namespace

ReportRunOutcome finishReport(const ReportRunRequest& q, ReportAnalysis&& a, const std::string& picturePath,
                              const FinishProgress& progress)
{
    ReportRunOutcome out;
    out.skippedPanels = a.skippedPanels;
    out.unwrittenFiles = unwrittenFilesText(a.run);
    out.message = a.message;
    out.cancelled = a.cancelled;
    if (!a.message.empty() || a.cancelled)
        return out;
    // Clears the results so that a caller never receives a partly rated set from a cancelled
    // finish.
    const auto stop = [&out]
    {
        out.cancelled = true;
        out.results.clear();
        return out;
    };
    std::optional<SiteAddress> site;
    if (q.addressService)
    {
        const std::string step = "Looking up the address of the site";
        if (!askProgress(progress, 0, step))
            return stop();
        // The lookup's own percentage is ignored and the bar stays at 0; the callback serves to
        // let the user cancel during the wait.
        site = lookupSiteAddress(*q.addressService, q.context.latitude, q.context.longitude,
                                 [&](int) { return askProgress(progress, 0, step); });
    }
    SystemRating system;
    // The last point at which a cancel counts, just before the summary is written.
    if (!rateAndSavePanels(q, a.run, progress, out.results, system) ||
        !askProgress(progress, kPanelFilesDone_percent, "Writing the summary and the report"))
        return stop();
    // Needs the sums of all panels, so it follows the loop that rates them one by one.
    rateSystem(system);
    writeReportFiles(q, a, picturePath, site, out);
    // The answer is ignored, as the files have been dealt with by now.
    askProgress(progress, 100, "Writing the summary and the report");
    return out;
}

ReportRunOutcome runReport(const ReportRunRequest& q)
{
    // Must outlive finishReport, because the staging folder with the picture goes when this object
    // is destroyed.
    const ReportPicture picture(q);
    // Both halves report to the same callback, so the percentage starts again from 0 when the
    // finish begins.
    return finishReport(q, analyseReport(q, q.progress), picture.path(),
                        [&q](int percent, const std::string&) { return !q.progress || q.progress(percent); });
}

} // namespace mx::solar
