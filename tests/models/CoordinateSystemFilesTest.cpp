// Where a model's coordinate system comes from: its ".prj", another ".prj" in its folder, the
// user's choice, or the EPSG tag of a Collada model; and the two File menu commands.
#include "models/CoordinateSystemFiles.h"

#include "collada/EpsgTag.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/forms/Unit1.h"

#include "support/MainFormSession.h"
#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"

#include <QAction>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{

using mx::models::CsSource;

// The WKT is in ESRI style and has no AUTHORITY entry, so the code 32636 that the tests expect has
// to be found from the definition itself, not read out of the text.
const std::string kUtm36nEsriWkt =
    R"(PROJCS["WGS_1984_UTM_Zone_36N",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",500000.0],PARAMETER["False_Northing",0.0],PARAMETER["Central_Meridian",33.0],PARAMETER["Scale_Factor",0.9996],PARAMETER["Latitude_Of_Origin",0.0],UNIT["Meter",1.0]])";
// Also without a code of its own. The tests expect 2039 for it, so a result of 32636 or 2039 tells
// which of the two definitions was taken.
const std::string kIsraelTmEsriWkt =
    R"(PROJCS["Israel_TM_Grid",GEOGCS["GCS_Israel",DATUM["D_Israel",SPHEROID["GRS_1980",6378137.0,298.257222101]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",219529.584],PARAMETER["False_Northing",626907.39],PARAMETER["Central_Meridian",35.2045169444444],PARAMETER["Scale_Factor",1.0000067],PARAMETER["Latitude_Of_Origin",31.7343936111111],UNIT["Meter",1.0]])";

// The tag names the same system as kUtm36nEsriWkt, which lets a test put the Israel definition
// beside it and see from the code which source won.
const std::string kColladaWithTag = "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\">\n  <asset>\n"
                                    "    <extra id=\"epsg_data\">\n      <technique profile=\"GIS\">\n"
                                    "        <epsg_code>32636</epsg_code>\n      </technique>\n    </extra>\n"
                                    "  </asset>\n  <scene/>\n</COLLADA>\n";

// The first and second stage as the model reading runs them; addPrj counts its calls.
struct Opened
{
    CsSource source = CsSource::None;
    // Starts at 0, so a 0 after opening may simply mean that no stage set a code.
    int epsg = 0;
    mx::gis::CoordinateSystem cs;
    int addPrjCalls = 0;
};
// Runs the two stages in their required order: the source and system found by the first are handed
// to the second, which may still fill in the system. Without addPrj the request for a ".prj" is
// counted but changes nothing, as when a user cancels.
Opened openModel(const std::string& model, const std::function<void()>& addPrj = {})
{
    Opened opened;
    std::string problem;
    opened.source = mx::models::readCoordinateSystemFirstStage(
        model,
        [&]
        {
            // Counted before the check below, so a request shows up even when the test supplies no
            // action.
            ++opened.addPrjCalls;
            // Calling an empty std::function would throw std::bad_function_call.
            if (addPrj)
                addPrj();
        },
        opened.epsg, opened.cs, problem);
    mx::models::readCoordinateSystemSecondStage(model, opened.source, opened.cs, problem);
    return opened;
}

// What the "Add PRJ" command does without asking: the ".prj" the folder holds for the model.
void addPrjFromFolder(const std::string& model)
{
    // An empty path means the folder has no ".prj" this model may use; nothing is copied then and
    // the model stays without one.
    const std::string source = mx::models::folderPrjFor(model);
    std::string error;
    if (!source.empty())
        mx::models::copyPrjBesideModel(source, model, error);
}

} // namespace

TEST(CoordinateSystemFiles, OwnPrjOfAnySpellingGivesCodeAndSystemWithoutAsking)
{
    test::TempHome home;
    // Each spelling gets a folder of its own, so one file cannot stand in for another.
    for (const char* prjName : {"a/house.prj", "b/house.PRJ", "c/house.Prj"})
    {
        SCOPED_TRACE(prjName);
        // The added line end checks that text after the closing bracket does not spoil the
        // reading.
        const std::string prj = home.writeFile(prjName, kUtm36nEsriWkt + "\r\n");
        const std::string model = home.writeFile(mx::platform::folderOf(prjName) + "house.obj", "v 0 0 0\n");
        const Opened opened = openModel(model);
        EXPECT_EQ(opened.source, CsSource::PrjFile);
        EXPECT_EQ(opened.epsg, 32636);
        EXPECT_EQ(opened.cs.epsg(), 32636);
        EXPECT_EQ(opened.addPrjCalls, 0);
        // The path comes back in the spelling on disk, for example "b/house.PRJ", not one built
        // from the model's name.
        EXPECT_EQ(mx::models::modelPrjFile(model), prj);
    }
}

TEST(CoordinateSystemFiles, AnotherPrjInTheFolderIsCopiedToTheModelsName)
{
    test::TempHome home;
    home.writeFile("site/zone.prj", kIsraelTmEsriWkt);
    const std::string model = home.writeFile("site/house.obj", "v 0 0 0\n");
    // The copy is made inside the callback, in the middle of the first stage. The source can only
    // be PrjFile if that stage looks for the model's ".prj" again once the callback returns.
    const Opened opened = openModel(model, [&] { addPrjFromFolder(model); });
    EXPECT_EQ(opened.addPrjCalls, 1);
    EXPECT_EQ(opened.source, CsSource::PrjFile);
    EXPECT_EQ(opened.epsg, 2039);
    EXPECT_EQ(opened.cs.epsg(), 2039);
    // The copy takes the model's base name with an upper-case ".PRJ" and keeps the content byte
    // for byte.
    EXPECT_EQ(test::readFile(home.file("site/house.PRJ")), kIsraelTmEsriWkt);
}

// Another model's ".prj" used to be copied to a model without one, unasked: only a ".prj" that
// belongs to no other model of the folder serves it now.
TEST(CoordinateSystemFiles, AnotherModelsPrjIsNotTakenUnasked)
{
    test::TempHome home;
    // Both ".prj" files here belong to a model whose name or extension differs in case or type:
    // house.prj to House.OBJ, roof.PRJ to roof.dae. Ownership must therefore ignore case and count
    // Collada models too.
    home.writeFile("site/house.prj", kUtm36nEsriWkt);
    home.writeFile("site/House.OBJ", "v 0 0 0\n");
    home.writeFile("site/roof.PRJ", kUtm36nEsriWkt);
    home.writeFile("site/roof.dae", kColladaWithTag);
    const std::string shed = home.writeFile("site/shed.obj", "v 0 0 0\n");
    EXPECT_EQ(mx::models::folderPrjFor(shed), "");
    const Opened opened = openModel(shed, [&] { addPrjFromFolder(shed); });
    // The request is made once but finds nothing to copy, so the source stays None and no shed.PRJ
    // appears.
    EXPECT_EQ(opened.addPrjCalls, 1);
    EXPECT_EQ(opened.source, CsSource::None);
    EXPECT_FALSE(opened.cs);
    EXPECT_FALSE(test::fileExists(home.file("site/shed.PRJ")));
    // A ".prj" of no model serves it, and a model's own one serves that model.
    const std::string zone = home.writeFile("site/zone.prj", kIsraelTmEsriWkt);
    EXPECT_EQ(mx::models::folderPrjFor(shed), zone);
    // With zone.prj now in the folder as well, the model's own file still goes first, matched
    // although "House" and "house" differ in case.
    EXPECT_EQ(mx::models::folderPrjFor(home.file("site/House.OBJ")), home.file("site/house.prj"));
}

TEST(CoordinateSystemFiles, ColladaTagIsNotReplacedByAnotherModelsPrj)
{
    test::TempHome home;
    // A decoy with another code: had it been taken, the result would be 2039 instead of 32636.
    home.writeFile("site/other.prj", kIsraelTmEsriWkt);
    const std::string model = home.writeFile("site/roof.DAE", kColladaWithTag);
    const Opened opened = openModel(model);
    EXPECT_EQ(opened.source, CsSource::ColladaTag);
    EXPECT_EQ(opened.addPrjCalls, 0);
    EXPECT_EQ(opened.epsg, 32636);
    EXPECT_EQ(opened.cs.epsg(), 32636); // not Israel TM from other.prj
    EXPECT_FALSE(test::fileExists(home.file("site/roof.PRJ")));
}

TEST(CoordinateSystemFiles, ColladaWithoutTagAsksForAPrj)
{
    test::TempHome home;
    const std::string model = home.writeFile("site/roof.dae", "<COLLADA>\n  <scene/>\n</COLLADA>\n");
    const Opened opened = openModel(model);
    EXPECT_EQ(opened.addPrjCalls, 1);
    EXPECT_EQ(opened.source, CsSource::None);
    EXPECT_EQ(opened.epsg, -1); // until a ".prj" gives another
    EXPECT_FALSE(opened.cs);
}

TEST(CoordinateSystemFiles, NoSourceOrNoWktLeavesNoSystem)
{
    test::TempHome home;
    const std::string model = home.writeFile("bare/house.obj", "v 0 0 0\n");
    // 77 is an arbitrary mark: finding it unchanged shows that the first stage leaves the caller's
    // code alone when a model that is not Collada has no source.
    int epsg = 77;
    mx::gis::CoordinateSystem cs;
    std::string problem;
    // The empty callback must be accepted here, not called.
    EXPECT_EQ(mx::models::readCoordinateSystemFirstStage(model, {}, epsg, cs, problem), CsSource::None);
    EXPECT_EQ(epsg, 77);
    EXPECT_FALSE(mx::models::readCoordinateSystemSecondStage(model, CsSource::None, cs, problem));

    const std::string badModel = home.writeFile("bad/house.obj", "v 0 0 0\n");
    const std::string badPrj = home.writeFile("bad/house.prj", "this is not WKT\n");
    const Opened opened = openModel(badModel);
    EXPECT_EQ(opened.epsg, 0);
    EXPECT_FALSE(opened.cs);
    // A ".prj" that cannot be understood is left as it was, neither rewritten nor removed.
    EXPECT_EQ(test::readFile(badPrj), "this is not WKT\n");
}

// Reference: echo "700000 3550000" | cs2cs -f "%.9f" EPSG:32636 EPSG:4326
//            -> 32.068568931 35.118768869
TEST(CoordinateSystemFiles, SitePositionIsTheCentrePlusOffset)
{
    // The position is worked out from globals shared by the whole test program, so they are reset
    // before and after.
    mx::shell::resetModelState();
    std::string error;
    GlobalCS = mx::gis::CoordinateSystem::fromWkt(kUtm36nEsriWkt, error);
    // Centre and offset add up to the reference point: 699000 + 1000 = 700000 east and 3549900 +
    // 100 = 3550000 north. Leaving out the offset would miss by a kilometre, far beyond the
    // tolerance.
    OCENTER[0] = 699000;
    OCENTER[1] = 3549900;
    Offset[0] = 1000;
    Offset[1] = 100;
    std::string problem;
    EXPECT_TRUE(mx::models::takeSitePosition(problem)) << problem;
    EXPECT_NEAR(OCENTERLat, 32.068568931, 1e-8); // nine decimals printed by cs2cs (~1 mm)
    EXPECT_NEAR(OCENTERLon, 35.118768869, 1e-8);
    // In CenterPwgs y is the latitude and x the longitude.
    EXPECT_NEAR(CenterPwgs.y, 32.068568931, 1e-8); // the model's datum is WGS84 itself
    EXPECT_NEAR(CenterPwgs.x, 35.118768869, 1e-8);

    // Having no system is not an error: the call succeeds and sets the position to zero, so
    // nothing of the previous site remains.
    GlobalCS = {};
    EXPECT_TRUE(mx::models::takeSitePosition(problem));
    EXPECT_EQ(OCENTERLat, 0.0);
    EXPECT_EQ(CenterPwgs.x, 0.0);
    mx::shell::resetModelState();
}

TEST(CoordinateSystemFiles, AddAndShowPrjCommands)
{
    test::MainFormSession session;
    TFormOv3& form = session.form();
    const auto write = [](const std::string& path, const std::string& content)
    {
        // An output stream does not create missing folders, so they are made first.
        std::filesystem::create_directories(mx::platform::folderOf(path));
        std::ofstream(path, std::ios::binary) << content;
    };
    const std::string chosen = session.home() + "elsewhere/zone.prj";
    write(chosen, kUtm36nEsriWkt);
    mx::shell::resetModelState();
    GlobalModelFileName = session.home() + "site/house.obj";
    write(GlobalModelFileName, "v 0 0 0\n");
    std::vector<std::string> shown;
    // Records the paths instead of starting an outside program; returning true reports the
    // document as opened.
    mx::platform::setDocumentOpener(
        [&](const std::string& path)
        {
            shown.push_back(path);
            return true;
        });
    {
        // The answers are queued before the trigger that uses them, in the order in which the
        // dialogs appear.
        test::DialogScriptGuard script;
        // No PRJ: Show PRJ says so and runs Add PRJ, which asks (cancelled: nothing changes).
        test::expectMessageBox("No PRJ exists for this model", test::kIdOk);
        test::expectCancel(mx::platform::DialogKind::OpenFile,
                           "Open a similar (in same coordinate system) PRJ file");
        form.ShowPRJ1->trigger();
        EXPECT_FALSE(test::fileExists(session.home() + "site/house.PRJ"));

        test::expectOpenFile("Open a similar (in same coordinate system) PRJ file (input)", chosen);
        form.AddPRJ1->trigger();
        EXPECT_EQ(test::readFile(session.home() + "site/house.PRJ"), kUtm36nEsriWkt);
        EXPECT_FALSE(GlobalCS); // counts from the next open

        // The model has its ".prj" now, so no dialog is scripted and the command goes straight to
        // the opener.
        form.ShowPRJ1->trigger();
    }
    // The opener holds a reference to the local list shown, so it must be removed before this test
    // returns.
    mx::platform::setDocumentOpener({});
    // One path only: the first Show PRJ had nothing to open.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], KORVEL_T + "house.txt"); // a copy, never the model's own file
    EXPECT_EQ(test::readFile(shown[0]), kUtm36nEsriWkt);
    mx::shell::resetModelState();
}
