// The detailed report as users run it on the sample house: panels laid by digitizing a roof, the
// report item of the menu, the run as a long job. Another model asked for while it runs never
// comes in and nothing of the run reaches its folder; the run hides the roof planes before its
// rays and labels the panels by their construction groups, which its panel ids carry.
#include "core/FixedText.h"
#include "core/PanelStore.h"
#include "engine/Engine.h"
#include "engine/ov3dx.h"
#include "engine/scene/Scene.h"
#include "panels/forms/UnitPanels.h"
#include "platform/IniFile.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "shell/LongJob.h"
#include "shell/ModelState.h"
#include "shell/ShellEvents.h"
#include "shell/ShellState.h"
#include "shell/forms/Unit1.h"
#include "solar/ShadingFiles.h"
#include "solar/SolarState.h"

#include "support/ClimateText.h"
#include "support/FailingAllocations.h"
#include "support/Fixtures.h"
#include "support/HouseRoad.h"
#include "support/LocalHttpServer.h"
#include "support/MainFormSession.h"
#include "support/ScriptedDialogs.h"
#include "support/ViewInput.h"
#include "support/EngineReadings.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QOpenGLWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include <sys/stat.h>

namespace
{

namespace fs = std::filesystem;

// Every hour of a leap year: beam 200, diffuse 100, 25 deg C.
std::string climateText()
{
    return mx::test::leapYearClimateText("\r\n");
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file())
            found.push_back(fs::relative(entry.path(), folder).string());
    std::sort(found.begin(), found.end());
    return found;
}

class ReportJob : public ::testing::Test
{
protected:
    explicit ReportJob(test::MainFormOptions o = options()) : session(std::move(o)) {}
    ~ReportJob() override
    {
        mx::shell::shellEvents().jobProgress.leave("test");
        mx::platform::setDocumentOpener({});
        Ov3d_Clear();
    }

    static test::MainFormOptions options()
    {
        test::MainFormOptions o;
        o.beforeStart = [](const std::string& home)
        {
            fs::create_directories(home + "Korvel_");
            std::ofstream(home + "Korvel_/Panels.csv")
                << "Type,L,W,T,kg,W,%,NOCT W,TC,NOCT,Bif,Deg\n"
                   "Alpha-590,2465,1134,35,34.6,590,21,444,-0.3,45,80,0.4\n";
            // No service is reachable: the site's climate file lies beside the model, and the
            // address lookup fails at once.
            std::string nowhere;
            {
                test::LocalHttpServer gone;
                nowhere = gone.baseUrl();
            }
            std::ofstream(home + "Korvel_/Korvel.ini")
                << "[Services]\nAddress lookup=" << nowhere << "\nPVGIS=" << nowhere
                << "\nNASA POWER=" << nowhere << "\n";
            GlobalARGVforDebug = test::copySampleHouse(home + "site/");
            std::ofstream(home + "site/PVGIST_H.csv", std::ios::binary) << climateText();
        };
        o.startupOpen = [](TFormOv3& form) { form.ReadModelBtnClick(nullptr); };
        return o;
    }
    TFormOv3& form() { return session.form(); }

    // Digitizes a three-point roof on the house's south roof, which lays rows of panels.
    void layPanels()
    {
        ASSERT_GT(dllOpen, 0);
        Q_EMIT form().SolarpanelMnu->aboutToShow(); // the module table, as opening the menu reads it
        form().Roofs1->trigger();
        test::expectFormActions("FormPanels", [](QWidget& w) { static_cast<TFormPanels&>(w).OK->click(); });
        Ov3d_RotateCamera(0, 90, 0, 0);
        Ov3d_RenderOpenGLScene();
        auto* gl = form().ViewPanel->findChild<QOpenGLWidget*>();
        ASSERT_NE(gl, nullptr);
        const TGIS_Point3D roof[3] = {houseroad::roofPoint(-5.6, -3.8), houseroad::roofPoint(5.6, -3.8),
                                      houseroad::roofPoint(-5.6, -0.3)};
        const Qt::MouseButton buttons[3] = {Qt::LeftButton, Qt::LeftButton, Qt::RightButton};
        for (int k = 0; k < 3; ++k)
        {
            const QPoint pixel = houseroad::pixelNearest(gl, roof[k]);
            ASSERT_GE(pixel.x(), 0) << "corner " << k << " is not in view";
            test::mouseClick(gl, pixel, buttons[k]);
        }
        ASSERT_GT(NumPanelsCreated, 3);
    }

    // Runs "Center + Optimizer" with a 10 % loss; the report opened is recorded. The run's
    // messages, when it is to show any, are answered with OK.
    void runReport(const std::vector<std::string>& messages = {})
    {
        mx::platform::setDocumentOpener(
            [this](const std::string& target)
            {
                opened.push_back(target);
                return true;
            });
        test::expectInput("Please define the general energy loss", "10");
        for (const std::string& message : messages)
            test::expectMessageBox(message, test::kIdOk);
        form().CenterOptimizer1->trigger();
    }

    test::DialogScriptGuard dialogs; // made before the window, so it outlives it
    test::MainFormSession session;
    std::vector<std::string> opened;
};

// The program started as the README starts it: from the folder above the model, given the
// model's relative path; its module names a degradation of its own.
class ReportJobFromTheStartFolder : public ReportJob
{
protected:
    ReportJobFromTheStartFolder() : ReportJob(relativeOptions()) {}
    ~ReportJobFromTheStartFolder() override
    {
        std::error_code ec;
        fs::current_path(startFolder(), ec);
    }

    static std::string& startFolder()
    {
        static std::string folder;
        return folder;
    }
    static test::MainFormOptions relativeOptions()
    {
        startFolder() = fs::current_path().string();
        test::MainFormOptions o = options();
        o.beforeStart = [base = o.beforeStart](const std::string& home)
        {
            base(home);
            std::ofstream(home + "Korvel_/Panels.csv")
                << "Type,L,W,T,kg,W,%,NOCT W,TC,NOCT,Bif,Deg\n"
                   "GEN-MONO-400-DATASHEET,2465,1134,35,34.6,590,21,444,-0.35,45,80,0.55\n";
            std::error_code ec;
            fs::current_path(home, ec);
            GlobalARGVforDebug = "site/house.obj";
        };
        return o;
    }
};

// Opening another model while the report ran used to cast the remaining rays at the new scene
// and save the old panels into the new model's "PANELS/". The open is refused while the run
// goes on (from the menu silently, from code with a message), and the other model's folder
// stays as it was, also once it is opened afterwards.
TEST_F(ReportJob, ModelOpenedDuringTheRunGetsNothingOfIt)
{
    layPanels();
    const std::string home = session.home();
    const std::string model = GlobalModelFileName;
    const std::string other = test::copySampleHouse(home + "other/");
    const std::string ownPanel =
        home + "other/PANELS/" + fs::path(mx::core::fieldText(panels[0].Filename)).filename().string();
    fs::create_directories(home + "other/PANELS");
    std::ofstream(ownPanel) << "the other model's own panel";
    const std::vector<std::string> otherBefore = filesIn(home + "other/");

    int reports = 0;
    mx::shell::shellEvents().jobProgress.join("test",
                                              [&](const std::string& title, int)
                                              {
                                                  if (title != "Detailed report" || reports++ > 0)
                                                      return;
                                                  form().OpenFrommenu->trigger();
                                                  test::expectMessageBox("is still running", test::kIdOk);
                                                  GlobalARGVforDebug = other;
                                                  form().ReadModelBtnClick(nullptr);
                                              });
    runReport();
    EXPECT_GT(reports, 0);
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(GlobalModelFileName, model);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind(home + "site/Reports/", 0), 0u) << opened[0];
    EXPECT_EQ(static_cast<int>(g_combinedResults.size()), NumPanelsCreated);
    size_t shadingFiles = 0;
    for (const std::string& f : filesIn(home + "site/PANELS/SHADING/"))
        shadingFiles += f.find("_Shading.CSV") != std::string::npos;
    EXPECT_EQ(static_cast<int>(shadingFiles), NumPanelsCreated);
    EXPECT_EQ(filesIn(home + "other/"), otherBefore);
    EXPECT_EQ(readFile(ownPanel), "the other model's own panel");

    // Afterwards the other model opens as usual, and its folder still holds only its own files.
    mx::shell::shellEvents().jobProgress.leave("test");
    GlobalARGVforDebug = other;
    test::expectMessageBox("Save the panels first?", test::kIdNo); // the panels laid are not saved
    form().ReadModelBtnClick(nullptr);
    EXPECT_EQ(GlobalModelFileName, other);
    EXPECT_EQ(readFile(ownPanel), "the other model's own panel");
    for (const std::string& f : filesIn(home + "other/"))
        EXPECT_EQ(f.find("_Shading."), std::string::npos) << f;
}

// A roof plane digitized over the panels used to shade them all; the run hides it before its rays
// (and unticks "Show roof planes"), and it labels the panels by construction group, the letter the
// summary's panel ids then carry.
TEST_F(ReportJob, RunHidesTheRoofPlanesAndLabelsTheGroups)
{
    layPanels();
    for (int i = 0; i < NumPanelsCreated; ++i)
        panels[i].GroupingName = 0; // as laid: no construction group yet
    // A flat roof plane 2 m above the highest panel, over the whole house.
    double top = -1e9;
    for (int i = 0; i < NumPanelsCreated; ++i)
        top = std::max(top, panels[i].CenterPoint.Z - OC(2));
    auto& plane = mx::engine::instance().scene().addLayer("R1_roof_polygon_geometry");
    plane.positions = {-30, -30, top + 2, 30, -30, top + 2, 30, 30, top + 2, -30, 30, top + 2};
    plane.triangles = {0, 1, 2, 0, 2, 3};
    plane.touch(); // added after the open, as a roof digitized since
    form().Showroofplanes1->setChecked(true);

    runReport();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(Ov3d_GetLayerOutputFlag("R1_roof_polygon_geometry"), 0);
    EXPECT_FALSE(form().Showroofplanes1->isChecked());
    ASSERT_EQ(static_cast<int>(g_combinedResults.size()), NumPanelsCreated);
    for (const CombinedPanelResults& r : g_combinedResults)
    {
        SCOPED_TRACE(mx::core::fieldText(r.panel.Name));
        // Under the plane every hour would be shaded.
        EXPECT_LT(r.shading.Shading_Percent, 50.0);
        EXPECT_GT(r.shading.DirectSun_Hours, 1000);
    }
    // One label per panel, and the summary's ids carry the group letter of the grouping.
    EXPECT_EQ(Ov3d_Measure_Billboard_Get_Count(), NumPanelsCreated);
    std::string summary;
    for (const std::string& f : filesIn(session.home() + "site/Reports/"))
        if (fs::path(f).extension() == ".csv")
            summary += readFile(session.home() + "site/Reports/" + f);
    for (int i = 0; i < NumPanelsCreated; ++i)
    {
        ASSERT_NE(panels[i].GroupingName, 0);
        const std::string id = mx::core::fieldText(panels[i].Name) + panels[i].GroupingName;
        EXPECT_NE(summary.find("\n" + id + ","), std::string::npos) << id;
    }
}

// A link planted as the model's "Reports" or "PANELS/SHADING" folder made the report write and
// replace files in the folders they point to. The run writes nothing through either link and
// says why no report was made.
TEST_F(ReportJob, LinkedReportsAndShadingFoldersGetNothingOfTheRun)
{
    layPanels();
    const std::string site = session.home() + "site/";
    const std::string outside = session.home() + "outside/";
    fs::create_directories(outside);
    std::ofstream(outside + "house_Report.csv") << "precious";
    std::ofstream(outside + "Panel-1_1_Shading.CSV") << "precious";
    // The reuse key of the first panel's shading, which a run removes before it writes anew.
    std::ofstream(mx::solar::shadingKeyPath(mx::solar::shadingCsvPath(outside, panels[0]))) << "precious";
    const std::vector<std::string> before = filesIn(outside);
    for (const char* linked : {"Reports", "PANELS/SHADING"})
    {
        fs::remove_all(site + linked);
        fs::create_directory_symlink(outside, site + linked);
    }
    test::expectInput("Please define the general energy loss", "10");
    test::expectMessageBox("is a link to another folder", test::kIdOk);
    form().CenterOptimizer1->trigger();
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(filesIn(outside), before);
    for (const std::string& f : before)
        EXPECT_EQ(readFile(outside + f), "precious") << f;
}

// After the rays, the panels' files, the summary, the picture and the report were made on the
// window's thread once the job had ended, with the box at 100 % and Cancel and Esc doing nothing.
// That phase runs in the job: a Cancel given there, once every panel's rays are cast (here while
// the site's address is asked), stops the run; no summary or report is written, no panel file
// changes, nothing is applied and nothing opens.
TEST_F(ReportJob, CancelAfterTheRaysStopsTheReport)
{
    layPanels();
    const std::string site = session.home() + "site/";
    std::map<std::string, std::string> panelFiles;
    for (const std::string& f : filesIn(site + "PANELS/"))
        if (fs::path(f).extension() == ".dae" && f.find('/') == std::string::npos)
            panelFiles[f] = readFile(site + "PANELS/" + f);
    ASSERT_EQ(static_cast<int>(panelFiles.size()), NumPanelsCreated);
    test::LocalHttpServer address;
    address.serve("/", test::HttpResponse{200, {}, "{}", 60000}); // answers after a minute
    KORVELINI->WriteString("Services", "Address lookup", address.baseUrl());

    int cancels = 0;
    bool raysCast = false;
    mx::shell::shellEvents().jobProgress.join(
        "test",
        [&](const std::string& title, int)
        {
            if (title != "Detailed report" || cancels > 0 || address.requestCount() == 0)
                return;
            int shadingFiles = 0;
            for (const std::string& f : filesIn(site + "PANELS/SHADING/"))
                shadingFiles += f.find("_Shading.CSV") != std::string::npos;
            raysCast = shadingFiles == NumPanelsCreated;
            ++cancels;
            mx::shell::cancelLongJob();
        });
    runReport();
    mx::shell::shellEvents().jobProgress.leave("test");
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(raysCast) << "the Cancel came before the rays were cast";
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_TRUE(g_combinedResults.empty());
    EXPECT_EQ(filesIn(site + "Reports/"), std::vector<std::string>());
    for (const auto& [file, text] : panelFiles)
        EXPECT_EQ(readFile(site + "PANELS/" + file), text) << file;
    EXPECT_EQ(test::statusStripText(), "Detailed report cancelled");
}

// Identity of each sun-path file of the work folder (its inode): a file written again has a new one.
std::map<std::string, ino_t> sunPathFiles()
{
    std::map<std::string, ino_t> files;
    for (const std::string& f : filesIn(KORVEL_T))
    {
        struct stat info
        {
        };
        if (f.find("_Sun.csv") != std::string::npos && ::stat((KORVEL_T + f).c_str(), &info) == 0)
            files[f] = info.st_ino;
    }
    return files;
}

// The report was "house_Report.html" also where the comprehensive log names the run. The summary
// CSV is the log's path with ".csv" ("<pid>_house_ComprehensiveLog.csv") and the report that path
// with ".html", the same in a second run of the program's session. A second run whose results all came from
// the shading files wrote the sun paths again (100 MB for 500 panels), and the run's last count ("n of n
// done") stayed in the status strip; the unchanged sun paths are left as they are.
TEST_F(ReportJob, ReportTakesTheLogsNameAndARerunWritesNoSunPathAgain)
{
    KORVELINI->WriteString("Oskel3D", "ModuleType", "Alpha-590");
    GlobalARGVforDebug = GlobalModelFileName;
    form().ReadModelBtnClick(nullptr); // opened again with a module type: the log is opened
    const std::string reports = session.home() + "site/Reports/";
    const std::string stem = fs::path(GlobalModelFileName).stem().string();
    ASSERT_FALSE(SunGlobalLogfileName.empty());
    EXPECT_EQ(fs::path(SunGlobalLogfileName).parent_path(), fs::path(reports).parent_path());
    layPanels();

    runReport();
    ASSERT_EQ(opened.size(), 1u);
    const std::string log = reports + std::to_string(PROCESSPID) + "_" + stem + "_ComprehensiveLog";
    EXPECT_EQ(SunGlobalLogfileName, log + ".LOG");
    EXPECT_EQ(opened[0], log + ".html");
    EXPECT_TRUE(fs::exists(log + ".csv"));
    EXPECT_NE(readFile(opened[0]).find("src='data:image/jpeg;base64,/9j/"), std::string::npos);
    for (const std::string& f : filesIn(reports))
        EXPECT_EQ(f.find(".JPG"), std::string::npos) << f; // the view's picture went with the report
    EXPECT_TRUE(test::statusStripShows("Report: " + opened[0]));
    const std::map<std::string, ino_t> sunPaths = sunPathFiles();
    EXPECT_EQ(static_cast<int>(sunPaths.size()), NumPanelsCreated);

    runReport();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], opened[0]);
    EXPECT_EQ(sunPathFiles(), sunPaths);
    EXPECT_EQ(dialogs.pending(), 0u);
}

// With the "PANELS/SHADING" folder gone and a file of that name in its place, every run saved no
// shading files and said nothing but trace lines. The run still reports, and says once which
// files could not be written.
TEST_F(ReportJob, UnwritableShadingFilesAreToldOnce)
{
    layPanels();
    const std::string shading = mx::platform::withoutFinalSlash(SHADINGFOLDER);
    fs::remove_all(shading);
    std::ofstream(shading) << "not a folder";

    runReport({"could not be written"});
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(dialogs.pending(), 0u);
    const auto unwritten =
        std::find_if(dialogs.log().begin(), dialogs.log().end(),
                     [](const mx::platform::DialogCall& call)
                     { return call.text.find("could not be written") != std::string::npos; });
    ASSERT_NE(unwritten, dialogs.log().end());
    EXPECT_NE(unwritten->text.find(shading), std::string::npos) << unwritten->text;
}

// Memory running out on the analysis' workers ended the program (a throw on a thread without a
// catch), and a job that failed said nothing. The run stops with every worker joined, the user is
// told why, no report opens and no results are taken; the next run makes its report.
TEST_F(ReportJob, WorkersOutOfMemoryEndTheRunWithAMessage)
{
    if (!test::FailingAllocations::available())
        GTEST_SKIP() << "operator new cannot be replaced in this build";
    layPanels();
    const PANEL before = panels[0];
    {
        test::FailingAllocations outOfMemory("mx-panels");
        runReport({"The detailed report failed:\nnot enough memory"});
        EXPECT_GT(outOfMemory.refused(), 0);
    }
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(g_combinedResults.empty());
    EXPECT_EQ(panels[0].Shaded_Hours, before.Shaded_Hours);
    EXPECT_EQ(panels[0].Annual_kWh, before.Annual_kWh);

    runReport();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(static_cast<int>(g_combinedResults.size()), NumPanelsCreated);
}

} // namespace

// Started with a relative model path, the finished report was handed to the desktop as
// "file:site/Reports/..." (which opens nothing) and nothing said where it was; its texts stated
// what the run did not use: "about 0.4 %" a year for a module of 0.55 %, and "measured weather
// data from the PVGIS database" for the climate file found beside the model. The opener and the
// status line get the report's full name, and the texts the values the analysis used.
TEST_F(ReportJobFromTheStartFolder, ReportOpensByItsFullNameAndStatesWhatTheRunUsed)
{
    layPanels();
    runReport();
    ASSERT_EQ(opened.size(), 1u);
    const std::string here = fs::current_path().string() + "/";
    // No module type remembered, so no comprehensive log names the run.
    EXPECT_EQ(opened[0], here + "site/Reports/house_Report.html");
    EXPECT_TRUE(test::statusStripShows("Report: " + opened[0]));

    const std::string report = readFile(opened[0]);
    EXPECT_NE(report.find("GEN-MONO-400-DATASHEET 0.55 % a year, about 86 % of the output"),
              std::string::npos);
    EXPECT_EQ(report.find("0.4 % of their efficiency"), std::string::npos);
    // The table cuts the name, and its cell's title holds it whole.
    EXPECT_NE(report.find("<td title='GEN-MONO-400-DATASHEET'>GEN-MONO-4...</td>"), std::string::npos);
    const std::string documentation =
        readFile(opened[0].substr(0, opened[0].size() - 5) + "_TechnicalDocumentation.html");
    EXPECT_NE(documentation.find("Hourly climate data from the file PVGIST_H.csv found beside the model"),
              std::string::npos);
    EXPECT_EQ(documentation.find("PVGIS database"), std::string::npos);
}
