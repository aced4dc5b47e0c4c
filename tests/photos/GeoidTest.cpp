#include "photos/Geoid.h"

#include "photos/PhotosState.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "support/FifoWatch.h"
#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"

#include "PhotoFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace
{

// Geoid rasters in their own executable folder: the general one covers 0..20 E, 40..50 N in
// 5-degree cells, the regional one 10..12 E, 45..46 N in 1-degree cells with one empty cell.
class Geoid : public ::testing::Test
{
protected:
    void SetUp() override
    {
        oldRoz = ROZ_Path;
        ROZ_Path = home.makeFolder("bin");
        mx::photos::resetPhotosState();
    }
    void TearDown() override
    {
        ROZ_Path = oldRoz;
        CenterPwgs = {};
        mx::photos::resetPhotosState();
    }
    void writeGeneral()
    {
        test::writeGeoTiff(ROZ_Path + "GeoidSeparation.tif", 0, 40, 5, {{41, 42, 43, 44}, {45, 46, 47, 48}});
    }
    void writeRegional()
    {
        test::writeGeoTiff(ROZ_Path + "GeoidSeparation-ilum2.tif", 10, 45, 1, {{17.5, -9999}});
    }
    test::TempHome home;
    std::string oldRoz;
};

TEST_F(Geoid, EachPositionReadsItsOwnRasterCell)
{
    writeGeneral();
    writeRegional();
    test::DialogScriptGuard noDialogs;
    struct Case
    {
        double lat, lon;
        float separation;
    };
    const Case cases[] = {
        {47.5, 2.5, 41},     // general, north-west cell
        {42.5, 17.5, 48},    // general, south-east cell: looked up anew, not the first value kept
        {45.5, 10.5, 17.5f}, // regional wins where it covers the point
        {45.5, 11.5, 0},     // its empty cell has no value, even though the general raster covers it
        {60.0, 2.5, 0},      // outside both rasters
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.lat) + " " + std::to_string(c.lon));
        EXPECT_FLOAT_EQ(GetGMGeoidalSeparation(c.lat, c.lon), c.separation);
        EXPECT_FLOAT_EQ(GlobalGeoidalSeparation, c.separation);
    }
}

TEST_F(Geoid, OriginStandsForTheModelCentreAndIsNeverLookedUpItself)
{
    writeGeneral();
    test::DialogScriptGuard noDialogs;
    EXPECT_FLOAT_EQ(GetGMGeoidalSeparation(0, 0), 0); // no centre either: nothing to look up
    CenterPwgs = {17.5, 42.5};
    EXPECT_FLOAT_EQ(GetGMGeoidalSeparation(0, 0), 48);
}

TEST_F(Geoid, MissingRasterIsToldOncePerRun)
{
    test::DialogScriptGuard dialogs;
    test::expectMessageBox("GeoidSeparation.tif\nIs Missing", test::kIdOk);
    EXPECT_FLOAT_EQ(GetGMGeoidalSeparation(47.5, 2.5), 0);
    EXPECT_FLOAT_EQ(GetGMGeoidalSeparation(42.5, 17.5), 0); // no second notice
    EXPECT_EQ(dialogs.log().size(), 1u);
}

TEST_F(Geoid, RegionalRasterAloneServesItsAreaAndTellsTheGeneralOneMissing)
{
    writeRegional();
    test::DialogScriptGuard dialogs;
    EXPECT_FLOAT_EQ(GetGMGeoidalSeparation(45.5, 10.5), 17.5f);
    test::expectMessageBox("GeoidSeparation.tif\nIs Missing", test::kIdOk);
    EXPECT_FLOAT_EQ(GetGMGeoidalSeparation(47.5, 2.5), 0);
}

// A geoid raster that is there but refused (not a GeoTIFF, or a pipe beside it that the driver
// would read) used to be reported as missing. The message now names the reason, and a refused
// regional raster is told as well, since the general one then serves its area.
TEST_F(Geoid, RefusedRasterIsToldWithItsReasonNotAsMissing)
{
    struct Case
    {
        const char* name;
        std::function<void(const std::string& raster)> spoil;
        const char* reason;
    };
    const Case cases[] = {
        {"no GeoTIFF", [](const std::string& raster) { std::ofstream(raster) << "not a picture"; },
         "no readable GeoTIFF"},
        {"pipe beside it", [](const std::string& raster) { test::makeFifo(raster + ".aux.xml"); },
         "pipe or a device"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mx::photos::resetPhotosState();
        std::filesystem::remove_all(ROZ_Path);
        std::filesystem::create_directories(ROZ_Path);
        writeGeneral();
        c.spoil(ROZ_Path + "GeoidSeparation.tif");
        test::FifoWatch watch({ROZ_Path + "GeoidSeparation.tif.aux.xml"});
        test::DialogScriptGuard dialogs;
        test::expectMessageBox(c.reason, test::kIdOk);
        EXPECT_FLOAT_EQ(GetGMGeoidalSeparation(47.5, 2.5), 0);
        ASSERT_EQ(dialogs.log().size(), 1u);
        EXPECT_EQ(dialogs.log()[0].text.find("Is Missing"), std::string::npos) << dialogs.log()[0].text;
        EXPECT_NE(dialogs.log()[0].text.find(ROZ_Path + "GeoidSeparation.tif"), std::string::npos);
        EXPECT_TRUE(watch.opened().empty());
    }

    mx::photos::resetPhotosState();
    std::filesystem::remove_all(ROZ_Path);
    std::filesystem::create_directories(ROZ_Path);
    writeGeneral();
    std::ofstream(ROZ_Path + "GeoidSeparation-ilum2.tif") << "not a picture";
    test::DialogScriptGuard dialogs;
    test::expectMessageBox("GeoidSeparation-ilum2.tif", test::kIdOk);
    EXPECT_FLOAT_EQ(GetGMGeoidalSeparation(47.5, 2.5), 41); // the general raster serves
}

} // namespace
