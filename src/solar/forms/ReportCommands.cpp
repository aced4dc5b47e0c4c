// The report commands over the current model, the panel store and the settings: they gather
// the inputs, call the report run and show its outcome.
#include "solar/ReportRun.h"

#include "collada/PanelColladaFile.h"
#include "core/PanelStore.h"
#include "engine/ov3dx.h"
#include "panels/PanelNames.h"
#include "platform/IniFile.h"
#include "platform/Process.h"
#include "shell/Geodesy.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "shell/forms/Unit1.h"
#include "solar/ClimateDownload.h"
#include "solar/HtmlReport.h"
#include "solar/SolarState.h"

#include <QCoreApplication>

#include <filesystem>

namespace
{

std::string summaryCsvPathOfRun()
{
    if (!SunGlobalLogfileName.empty())
        return std::filesystem::path(SunGlobalLogfileName).replace_extension(".csv").string();
    const mx::shell::ModelFolders folders = mx::shell::modelFoldersOf(GlobalModelFileName);
    std::error_code ec;
    std::filesystem::create_directories(folders.reports, ec);
    return folders.reports + std::filesystem::path(GlobalModelFileName).stem().string() + "_Report.csv";
}

} // namespace

std::string GenerateMultipleComprehensiveReportCSV()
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
    q.setup.rays = mx::solar::engineRayCaster();
    q.setup.identity = {mx::solar::climateFileIdentity(q.climateFile), mx::solar::sceneFingerprint()};
    q.setup.options.writeRayFile = GlobalAnalyzingLevel >= 2;
    q.savePicture = [](const std::string& path)
    {
        const QWidget* view = FormOv3 ? FormOv3->ViewPanel : nullptr;
        return view && Ov3d_Save_Thumbnail_Image(path.c_str(), view->width(), view->height()) != 0;
    };
    q.savePanel = [](const PANEL& panel) { return SaveThePanel(panel); };
    q.context = mx::solar::currentReportContext();
    q.log = SunGlobalLogfile;
    q.progress = [](int percent)
    {
        SSetTextOv3W("Processing panels " + std::to_string(percent) + "%");
        QCoreApplication::processEvents();
        return true;
    };
    SSetTextOv3W("Starting multiple panel comprehensive analysis...");
    const mx::solar::ReportRunOutcome outcome = mx::solar::runReport(q);
    g_combinedResults = outcome.results;
    if (outcome.reportPath.empty() && !outcome.message.empty())
        MyMessageBox(outcome.message, "Detailed report", 0);
    return outcome.reportPath;
}

void DoReport()
{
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
    GlobalhourlyPVGISfile = DownloadPVGISTdata();
    if (GlobalhourlyPVGISfile.empty())
    {
        ShowMessage("Could not download PVGIST data");
        return;
    }
    SSetTextOv3W("Start comprehensive panels analysys");
    GlobalAnalyzingLevel = 2;
    const std::string html = GenerateMultipleComprehensiveReportCSV();
    if (!html.empty())
        mx::platform::openDocument(html);
}

bool DefineCustomer()
{
    // Keys typed into the dialog must not reach the 3D view.
    Ov3d_WriteFlag(OV3D_FLAG_INPUT_BLOCKED, 1);
    STOPKEYACTIVITY = true;
    std::string answer = Customer;
    const bool confirmed = MyInputQuery("Customer definition", "Please define the customer", answer);
    STOPKEYACTIVITY = false;
    Ov3d_WriteFlag(OV3D_FLAG_INPUT_BLOCKED, 0);
    if (!confirmed)
        return false;
    Customer = answer;
    const std::string folder = std::filesystem::path(GlobalModelFileName).parent_path().string();
    return StringToFile(Customer, (folder.empty() ? std::string(".") : folder) + "/Customer.TXT");
}
