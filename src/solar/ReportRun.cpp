#include "solar/ReportRun.h"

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
    const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
    if (r.ec != std::errc() || r.ptr == t.data())
        return std::nullopt;
    // Only a decimal part may follow the whole number.
    std::string_view rest(r.ptr, static_cast<size_t>(t.data() + t.size() - r.ptr));
    if (!rest.empty())
    {
        if (rest.front() != '.' || rest.find_first_not_of("0123456789", 1) != std::string_view::npos)
            return std::nullopt;
    }
    if (value < 0 || value > 99)
        return std::nullopt;
    return value;
}

float realFactorOf(int energyLossPercent)
{
    return static_cast<float>(100 - energyLossPercent) / 100.0f;
}

std::string sunPathFileName(const PANEL& panel)
{
    std::string name(panel.Name, strnlen(panel.Name, sizeof panel.Name));
    std::replace(name.begin(), name.end(), '/', '_');
    return "Panel_" + name + "_Sun.csv";
}

std::string summaryCsvPathFor(const std::string& modelFile, const std::string& comprehensiveLog)
{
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
    if (q.addressService)
    {
        a.site = lookupSiteAddress(*q.addressService, q.context.latitude, q.context.longitude,
                                   [&progress](int) { return !progress || progress(0); });
        if (progress && !progress(0))
        {
            a.cancelled = true;
            return a;
        }
    }
    RunSetup setup = q.setup;
    setup.options.onlyCenter = q.onlyCenter;
    setup.options.optimizerType = q.optimizerType;
    setup.climate = q.modelLoaded ? &*climate : nullptr;
    for (const PANEL& p : q.panels)
        if (!unknownType(p))
            a.analysed.push_back(p);
    a.skippedPanels = static_cast<int>(q.panels.size() - a.analysed.size());
    a.run = analyzePanels(a.analysed, site, setup, progress, q.log);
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

ReportRunOutcome finishReport(const ReportRunRequest& q, ReportAnalysis&& a)
{
    ReportRunOutcome out;
    out.skippedPanels = a.skippedPanels;
    out.unwrittenFiles = unwrittenFilesText(a.run);
    out.message = a.message;
    out.cancelled = a.cancelled;
    if (!a.message.empty() || a.cancelled)
        return out;
    SystemRating system;
    for (const PanelOutcome& o : a.run.panels)
    {
        CombinedPanelResults r = reportResult(o, q.modelLoaded);
        ratePanel(r, system);
        if (q.savePanel)
            q.savePanel(r.panel);
        out.results.push_back(std::move(r));
    }
    rateSystem(system);
    const float realFactor = realFactorOf(q.energyLossPercent);
    std::string error;
    if (!writeSummaryCsv(q.summaryCsvPath, out.results, realFactor, error))
    {
        out.message = error;
        return out;
    }
    const std::string picture = std::filesystem::path(q.summaryCsvPath).replace_extension(".JPG").string();
    const bool pictureSaved = q.savePicture && q.savePicture(picture);
    ReportContext context = q.context;
    if (a.site)
    {
        context.address = a.site->address.empty() ? "Unknown location" : a.site->address;
        context.country = a.site->answered ? a.site->country : std::string();
    }
    context.realFactor = realFactor;
    context.onlyCenter = q.onlyCenter;
    context.optimizerType = q.optimizerType;
    if (context.modules.empty())
        context.modules = moduleFacts(a.analysed);
    context.minimumAltitude_deg = kMinimumAltitude_deg;
    context.maximumIncidence_deg = kMaximumIncidence_deg;
    out.reportPath = writeHtmlReport(q.summaryCsvPath, context, q.log, error);
    if (pictureSaved)
    {
        std::error_code ec;
        std::filesystem::remove(picture, ec);
    }
    if (out.reportPath.empty())
        out.message = "Could not create\n" + error;
    return out;
}

ReportRunOutcome runReport(const ReportRunRequest& q)
{
    return finishReport(q, analyseReport(q, q.progress));
}

} // namespace mx::solar
