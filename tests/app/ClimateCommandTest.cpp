// File > "Misc" > "Download PVGIST csv" as users reach it, on the sample house with the climate
// services of the settings on a local server: the site's climate file beside the model, or one
// message that names each service with its error and the way out.
#include "engine/ov3dx.h"
#include "platform/IniFile.h"
#include "shell/LongJob.h"
#include "shell/ModelState.h"
#include "shell/ShellEvents.h"
#include "shell/ShellState.h"
#include "shell/forms/Unit1.h"

#include "solar/ClimateFixtures.h"
#include "support/Fixtures.h"
#include "support/LocalHttpServer.h"
#include "support/MainFormSession.h"
#include "support/ScriptedDialogs.h"
#include "support/EngineReadings.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

class ClimateCommand : public ::testing::Test
{
protected:
    ClimateCommand() : session(options()) {}

    static test::MainFormOptions options()
    {
        test::MainFormOptions o;
        o.beforeStart = [](const std::string& home)
        { GlobalARGVforDebug = test::copySampleHouse(home + "site/"); };
        o.startupOpen = [](TFormOv3& form) { form.ReadModelBtnClick(nullptr); };
        return o;
    }
    void pointServicesAt(const std::string& pvgisBase, const std::string& nasaBase)
    {
        ASSERT_NE(KORVELINI, nullptr);
        KORVELINI->WriteString("Services", "PVGIS", pvgisBase);
        KORVELINI->WriteString("Services", "NASA POWER", nasaBase);
    }
    std::string climateFile() const { return session.home() + "site/PVGIST_H.csv"; }

    test::DialogScriptGuard dialogs;
    test::MainFormSession session;
    test::LocalHttpServer pvgis;
};

TEST_F(ClimateCommand, DownloadsTheSiteClimateBesideTheModelOrSaysWhyNot)
{
    TFormOv3& form = session.form();
    ASSERT_NE(form.DownloadPVGISTcsv1, nullptr);
    EXPECT_EQ(form.DownloadPVGISTcsv1->text().toStdString(), "Download PVGIST csv");
    const QList<QAction*> misc = form.Misc1->actions();
    EXPECT_EQ(misc.indexOf(form.DownloadPVGISTcsv1), misc.indexOf(form.CreateManualMnu) + 1);

    // No network: one message, naming each service with its error and the file to put beside
    // the model instead.
    std::string nowhere;
    {
        test::LocalHttpServer gone;
        nowhere = gone.baseUrl();
    }
    pointServicesAt(nowhere, nowhere);
    test::expectMessageBox("Could not download PVGIST data.\nPVGIS (" + nowhere + "): ", test::kIdOk);
    form.DownloadPVGISTcsv1->trigger();
    ASSERT_EQ(dialogs.log().size(), 1u);
    const std::string message = dialogs.log()[0].text;
    EXPECT_NE(message.find("NASA POWER (" + nowhere + "): "), std::string::npos) << message;
    EXPECT_NE(message.find("Couldn't connect to server"), std::string::npos) << message;
    EXPECT_NE(message.find("PVGIST_H.csv"), std::string::npos) << message;
    EXPECT_NE(message.find(session.home() + "site/"), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(climateFile()));

    // The service answers with the site's year.
    pointServicesAt(pvgis.baseUrl(), nowhere);
    pvgis.serve("/api/v5_3/seriescalc",
                test::HttpResponse{200, {}, solartest::pvgisYear(OCENTERLat, OCENTERLon)});
    form.DownloadPVGISTcsv1->trigger();
    EXPECT_TRUE(std::filesystem::exists(climateFile()));
    EXPECT_TRUE(test::statusStripShows("Hourly climate file: " + climateFile()));
    EXPECT_EQ(pvgis.requestCount(), 1u);
    EXPECT_EQ(dialogs.pending(), 0u);
}

// A download that hangs is stopped by Cancel; nothing is written and nothing is shown.
TEST_F(ClimateCommand, CancelStopsAHangingDownload)
{
    pointServicesAt(pvgis.baseUrl(), pvgis.baseUrl());
    pvgis.serve("/", test::HttpResponse{200, {}, "late", 60000});
    bool cancelled = false;
    mx::shell::shellEvents().jobProgress.join("test",
                                              [&](const std::string& title, int)
                                              {
                                                  EXPECT_EQ(title, "Climate data");
                                                  // Once the request hangs: on a busy machine the
                                                  // first report may come before it is sent.
                                                  if (pvgis.requestCount() == 0)
                                                      return;
                                                  cancelled = true;
                                                  mx::shell::cancelLongJob();
                                              });
    session.form().DownloadPVGISTcsv1->trigger();
    mx::shell::shellEvents().jobProgress.leave("test");
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(std::filesystem::exists(climateFile()));
    EXPECT_EQ(pvgis.requestCount(), 1u) << "NASA POWER is not asked after a cancel";
    EXPECT_EQ(dialogs.log().size(), 0u);
}

} // namespace
