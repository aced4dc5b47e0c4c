// The report commands over the current model, the panel store and the settings: they gather
// the inputs, call the report run and show its outcome.
#include "solar/ReportRun.h"

#include "collada/PanelColladaFile.h"
#include "core/PanelStore.h"
#include "engine/ov3dx.h"
#include "panels/PanelLabels.h"
#include "panels/PanelNames.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"
#include "shell/ClickRouter.h"
#include "shell/Geodesy.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/LongJob.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "shell/forms/Unit1.h"
#include "solar/ClimateDownload.h"
#include "solar/HtmlReport.h"
#include "solar/SolarState.h"

#include <QAction>

#include <filesystem>

namespace
{

// The summary CSV, and with it the report named after it: the comprehensive log's name with
// ".csv" in the model's "Reports/" folder.
std::string summaryCsvPathOfRun()
{
    std::string ignored; // a folder that cannot be made is told by the writers of the run
    mx::platform::createFolders(mx::shell::modelFoldersOf(GlobalModelFileName).reports, ignored);
    return mx::solar::summaryCsvPathFor(GlobalModelFileName, SunGlobalLogfileName);
}

// The run's request from the current model, the sorted panel store and the settings; the
// workers will cast through a snapshot of the scene as it is now.
mx::solar::ReportRunRequest requestOfCurrentModel()
{
    mx::solar::ReportRunRequest q;
    SortPanels();
    q.panels.assign(panels, panels + std::clamp(NumPanelsCreated, 0, MAX_PANELS));
    q.onlyCenter = OnlyCenter;
    q.optimizerType = OptimizerType;
    q.energyLossPercent = ENERGYLOSSPERCENT;
    q.hasCoordinateSystem = !GlobalCS.isEmpty();
    if (!q.panels.empty())
        GPSEastNorth2LatLon(q.panels[0].CenterPoint.X, q.panels[0].CenterPoint.Y, q.latitude, q.longitude);
    q.climateFile = GlobalhourlyPVGISfile;
    q.summaryCsvPath = summaryCsvPathOfRun();
    q.modelLoaded = !GlobalModelFileName.empty();
    for (int a = 0; a < 3; ++a)
        q.setup.shift[a] = OC(a);
    q.setup.sunPathFolder = KORVEL_T;
    q.setup.shadingFolder = SHADINGFOLDER;
    // Made again when it went since the model was opened; one that cannot be made is told once
    // the run is over, with the files it could not take.
    std::string why;
    if (!SHADINGFOLDER.empty())
        mx::platform::createFolders(SHADINGFOLDER, why);
    q.setup.rays = mx::solar::engineSnapshotRayCaster();
    q.setup.identity = {mx::solar::climateFileIdentity(q.climateFile)};
    q.setup.options.writeRayFile = GlobalAnalyzingLevel >= 2;
    q.savePicture = [](const std::string& path)
    {
        const QWidget* view = FormOv3 ? FormOv3->ViewPanel : nullptr;
        return view && Ov3d_Save_Thumbnail_Image(path.c_str(), view->width(), view->height()) != 0;
    };
    q.savePanel = [](const PANEL& panel) { return SaveThePanel(panel); };
    q.context = mx::solar::currentReportContext(false);
    q.addressService = mx::solar::addressServiceFromSettings(KORVELINI);
    q.log = SunGlobalLogfile;
    return q;
}

} // namespace

std::string GenerateMultipleComprehensiveReportCSV()
{
    const mx::solar::ReportRunRequest q = requestOfCurrentModel();
    if (!q.setup.rays.threadSafe)
    {
        MyMessageBox("The scene could not be prepared for the analysis (the 3D engine gives no snapshot).",
                     "Detailed report", 0);
        return {};
    }
    SSetTextOv3W("Starting multiple panel comprehensive analysis...");
    const std::string model = GlobalModelFileName;
    const int count = static_cast<int>(q.panels.size());
    // The engine draws the view's picture here, on the window's thread; the job's finish puts it
    // into the report.
    const mx::solar::ReportPicture picture(q);
    // The rays take the bar to this point, the report's files the rest.
    constexpr int kAnalysis_percent = 80;
    mx::solar::ReportRunOutcome outcome;
    std::string error;
    const auto end = mx::shell::runLongJob(
        {.title = "Detailed report"},
        [&](mx::shell::JobControl& job)
        {
            mx::solar::ReportAnalysis analysis = mx::solar::analyseReport(
                q,
                [&job, count](int percent)
                {
                    job.status(mx::platform::format("Processing panels: %d of %d done", percent * count / 100,
                                                    count));
                    return job.progress(percent * kAnalysis_percent / 100);
                });
            error = analysis.run.failure;
            if (analysis.cancelled || !error.empty())
                return false;
            outcome = mx::solar::finishReport(
                q, std::move(analysis), picture.path(),
                [&job](int percent, const std::string& step)
                {
                    job.status(step);
                    return job.progress(kAnalysis_percent + percent * (100 - kAnalysis_percent) / 100);
                });
            return !outcome.cancelled;
        },
        [&]
        {
            // The results belong to the model the run started on; no other comes in while the
            // job runs, and this holds should one ever try.
            if (GlobalModelFileName == model)
                g_combinedResults = outcome.results;
        },
        error);
    if (end == mx::shell::JobEnd::Cancelled)
    {
        SSetTextOv3W("Detailed report cancelled");
        return {};
    }
    if (end == mx::shell::JobEnd::Failed)
    {
        SSetTextOv3W("Detailed report failed");
        MyMessageBox("The detailed report failed:\n" + error, "Detailed report", 0);
        return {};
    }
    SSetTextOv3W(""); // the job's last step is over
    // Why no report was made and which files could not be written, in one message.
    std::string text = outcome.reportPath.empty() ? outcome.message : std::string();
    if (!outcome.unwrittenFiles.empty())
        text += (text.empty() ? "" : "\n\n") + outcome.unwrittenFiles;
    if (!text.empty())
        MyMessageBox(text, "Detailed report", outcome.reportPath.empty() ? 0 : MB_ICONWARNING);
    return outcome.reportPath;
}

void DoReport()
{
    // The roof planes are drawn polygons, not roofs: they must not shade the panels under them.
    ShowHideroofplanes(0);
    if (FormOv3 && FormOv3->Showroofplanes1)
        FormOv3->Showroofplanes1->setChecked(false);
    std::string answer = std::to_string(ENERGYLOSSPERCENT);
    std::optional<int> loss;
    // The loss is asked again until it is a whole percentage below 100.
    while (!loss)
    {
        if (!MyInputQuery("Energy loss", "Please define the general energy loss (%)", answer))
            return;
        loss = mx::solar::parseEnergyLoss(answer);
        if (!loss)
            MyMessageBox("The energy loss is a whole percentage from 0 to 99.", "Energy loss", 0);
    }
    ENERGYLOSSPERCENT = *loss;
    REALFACTOR = mx::solar::realFactorOf(ENERGYLOSSPERCENT);
    if (KORVELINI)
        KORVELINI->WriteInteger("Modelux3D", "EnergyLoss", ENERGYLOSSPERCENT);
    if (GlobalCS.isEmpty())
    {
        MyMessageBox(
            "The model has no coordinate system, so the site of the panels is unknown.\n"
            "Define the model's coordinate system (a .prj file or an EPSG code) and run the report again.",
            "Detailed report", 0);
        return;
    }
    const mx::solar::ClimateOutcome climate =
        mx::solar::obtainClimateFileAsJob(mx::solar::currentClimateRequest());
    GlobalhourlyPVGISfile = climate.path;
    mx::solar::climateFileOrigin() = {climate.path, climate.downloaded ? climate.source : std::string()};
    if (climate.path.empty())
    {
        if (!climate.cancelled)
            ShowMessage(climate.message.empty() ? std::string("Could not download PVGIST data")
                                                : climate.message);
        return;
    }
    SSetTextOv3W("Start comprehensive panels analysys");
    // The labels show the construction groups the report's panel ids carry.
    AddNamesToPanels(1);
    GlobalAnalyzingLevel = 2;
    const std::string html = GenerateMultipleComprehensiveReportCSV();
    if (!html.empty())
        mx::shell::showResultFile("Report", html);
}

bool DefineCustomer()
{
    std::string answer = Customer;
    bool confirmed = false;
    {
        // Keys typed into the dialog must not reach the 3D view.
        const mx::shell::InputBlockedWhileDialog blocked(true);
        confirmed = MyInputQuery("Customer definition", "Please define the customer", answer);
    }
    if (!confirmed)
        return false;
    Customer = answer;
    const std::string folder = std::filesystem::path(GlobalModelFileName).parent_path().string();
    return StringToFile(Customer, (folder.empty() ? std::string(".") : folder) + "/Customer.TXT");
}
