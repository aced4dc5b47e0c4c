// File > "Misc" > "Show on GoggleMap" and "Download Orthophoto" as users reach them, with the
// services of the settings on a local server and the browser replaced by a recorder.
#include "engine/ov3dx.h"
#include "platform/IniFile.h"
#include "platform/Process.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/forms/Unit1.h"
#include "solar/SiteAddress.h"

#include "support/FailingAllocations.h"
#include "support/LocalHttpServer.h"
#include "support/MainFormSession.h"
#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"
#include "support/EngineReadings.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{

// Runs the two map commands and the address lookup against scripted web answers, then checks the
// status line, the log, the files and the addresses passed to the opener. The fixture builds a
// main window that is not shown and a local server, and SetUp points three service settings at
// that server before a test triggers a menu action. A test sets the server's answers and queues
// the expected dialogs first, since triggering a command consumes both. The opener writes into the
// fixture's own list, so TearDown removes it before the fixture goes.
class WebMapCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ok());
        ASSERT_NE(KORVELINI, nullptr);
        // The address lookup has its own key, which is not set here; the test that needs it writes
        // it.
        for (const char* key : {"WebMapHost", "TerrainElevationHost", "OrthophotoWmsHost"})
            KORVELINI->WriteString("Services", key, server.baseUrl());
        // These coordinates come back in the expected map address as q=60.000000,10.000000.
        OCENTERLat = 60;
        OCENTERLon = 10;
        mx::platform::setDocumentOpener(
            [this](const std::string& target)
            {
                opened.push_back(target);
                return true;
            });
    }
    void TearDown() override { mx::platform::setDocumentOpener({}); }

    static test::MainFormOptions hidden()
    {
        test::MainFormOptions o;
        o.show = false;
        return o;
    }

    // Declared before the session, so it is destroyed after it and can still answer dialogs while
    // the window closes.
    test::DialogScriptGuard dialogs;
    test::MainFormSession session{hidden()};
    test::LocalHttpServer server;
    std::vector<std::string> opened;
};

TEST_F(WebMapCommands, ShowOnMapShowsTheTruncatedHeightAndOpensTheMapEvenWithoutOne)
{
    const QList<QAction*> misc = session.form().Misc1->actions();
    ASSERT_GE(misc.size(), 2);
    EXPECT_EQ(misc[misc.size() - 2], session.form().ShowonGoggleMap1);
    EXPECT_EQ(misc.last(), session.form().DownloadOrthophoto1);

    const std::string map = server.baseUrl() + "/?q=60.000000,10.000000&z=17&t=k";
    // 35.7 tells truncation from rounding: the status line must say 35, where rounding would give
    // 36.
    server.serve("/v1/aster30m", test::HttpResponse{200, {}, R"({"results": [{"elevation": 35.7}]})"});
    session.form().ShowonGoggleMap1->trigger();
    EXPECT_EQ(test::statusStripText(), "Terrain is  35m above sea level");
    EXPECT_EQ(opened, std::vector<std::string>{map});

    // The temporary server lives only until the end of this statement, so the stored address has
    // no listener when the command runs. The height falls back to 0 and the map, whose host is
    // unchanged, opens a second time.
    KORVELINI->WriteString("Services", "TerrainElevationHost", test::LocalHttpServer().baseUrl());
    session.form().ShowonGoggleMap1->trigger();
    EXPECT_EQ(test::statusStripText(), "Terrain is  0m above sea level");
    EXPECT_EQ(opened, (std::vector<std::string>{map, map}));
}

TEST_F(WebMapCommands, DownloadOrthophotoOpensOnlyAPictureThatArrived)
{
    const std::string picture = KORVEL_T + "a.tif";
    // The explicit length 8 keeps the zero bytes; without it the string would end after "MM". With
    // 64 more bytes the body has the 72 that the log line reports.
    const std::string tiff = std::string("MM\0*\0\0\0\x08", 8) + std::string(64, 'p');
    server.serve("/arcgis/", test::HttpResponse{200, {}, tiff});
    session.form().DownloadOrthophoto1->trigger();
    EXPECT_EQ(test::readFile(picture), tiff);
    EXPECT_EQ(opened, std::vector<std::string>{picture});
    EXPECT_NE(test::readFile(KORVEL_T + "a.log").find("Downloaded 72 bytes to " + picture),
              std::string::npos);

    // An error answer leaves the earlier picture, which is not shown as if it were new.
    server.serve("/arcgis/", test::HttpResponse{503, {}, "Service Unavailable"});
    test::expectMessageBox("The orthophoto could not be downloaded", test::kIdOk);
    session.form().DownloadOrthophoto1->trigger();
    // Still the one entry from the first download.
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(test::readFile(picture), tiff);
    EXPECT_EQ(dialogs.pending(), 0u);
}

// A web request whose job failed in the program itself (memory running out on its worker) used
// to pass for an answer: an elevation of 0, no address, no log line. Each now says why.
TEST_F(WebMapCommands, RequestsThatFailInTheProgramSayWhy)
{
    if (!test::FailingAllocations::available())
        GTEST_SKIP() << "operator new cannot be replaced in this build";
    const std::string picture = KORVEL_T + "a.tif";
    std::ofstream(picture) << "the earlier picture";
    // All three services have good answers ready, so a failure below can only come from the
    // program itself.
    server.serve("/v1/aster30m", test::HttpResponse{200, {}, R"({"results": [{"elevation": 35.7}]})"});
    server.serve("/arcgis/", test::HttpResponse{200, {}, std::string("MM\0*\0\0\0\x08", 8)});
    server.serve("/data/", test::HttpResponse{200, {}, R"({"countryName": "Norway"})"});
    KORVELINI->WriteString("Services", "Address lookup", server.baseUrl());
    // Refuses memory until the test ends, so it is made after the files, answers and settings are
    // prepared.
    test::FailingAllocations outOfMemory("mx-job");

    test::expectMessageBox("The terrain elevation could not be asked for:\nnot enough memory", test::kIdOk);
    session.form().ShowonGoggleMap1->trigger();
    EXPECT_EQ(test::statusStripText(), "Terrain is  0m above sea level");
    EXPECT_EQ(opened.size(), 1u); // the map opens all the same

    test::expectMessageBox("The orthophoto could not be downloaded", test::kIdOk);
    session.form().DownloadOrthophoto1->trigger();
    EXPECT_EQ(test::readFile(picture), "the earlier picture");
    EXPECT_NE(test::readFile(KORVEL_T + "a.log").find("ERROR: not enough memory\n"), std::string::npos);

    std::string country = "unchanged";
    test::expectMessageBox("The site's address could not be looked up:\nnot enough memory", test::kIdOk);
    EXPECT_EQ(GetLocationAddress(60, 10, country), "Unknown location");
    // A failed lookup must leave the caller's country as it was.
    EXPECT_EQ(country, "unchanged");
    // Proves that allocations really were refused; the zero request count then shows that each job
    // failed before reaching the server.
    EXPECT_GT(outOfMemory.refused(), 0);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(dialogs.pending(), 0u);
}

} // namespace
