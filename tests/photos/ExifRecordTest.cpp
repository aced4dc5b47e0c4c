/*
 * Checks how "Tag : value" lines become an EXIF record, including the values derived from several
 * tags at once. The ExifRecord tests pass the drone table and geoid rasters in and read side
 * results from findings, which describes the latest record() call only. The last test goes through
 * GetExifFromTS instead, which works on the program's globals and may show a message box, so it
 * sets those globals up and puts them back itself.
 */
#include "photos/Exif.h"

#include "photos/Geoid.h"
#include "photos/PhotosState.h"
#include "shell/ShellState.h"
#include "shell/Startup.h"
#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"

#include "PhotoFixtures.h"

#include <gtest/gtest.h>

namespace
{

// Records built with the drone table and geoid rasters of a folder of the test's own; without
// rasters every separation is 0.
class ExifRecord : public ::testing::Test
{
protected:
    // Clears findings before each call, so a model, drone or geoid problem from an earlier listing
    // can't leak into the next check. Read findings before calling record() again.
    EXIF record(const std::vector<std::string>& listing)
    {
        findings = {};
        return mx::photos::exifFromListing(listing, mx::shell::droneCameraTable(), geoid, findings);
    }
    // Must stay declared before geoid: members are built in this order, and geoid is given the
    // path of this folder.
    test::TempHome home;
    mx::photos::GeoidRasters geoid{home.path()};
    mx::photos::ExifFindings findings;
};

TEST_F(ExifRecord, EmptyListingGivesStartValuesAndNoGeoidLookup)
{
    const EXIF e = record({});
    EXPECT_EQ(e.Make, "");
    EXPECT_EQ(e.Model, "");
    EXPECT_EQ(e.DroneName, "UNKNOWN");
    EXPECT_EQ(e.AbsoluteAltitude, 0.0f);
    EXPECT_EQ(e.OriginalAbs, 0.0f);
    // -9999 marks a height or angle as not given, since 0 is a real value for each of them. The
    // absolute altitude starts at 0 instead.
    for (float angle : {e.RelativeAltitude, e.GimbalRoll, e.GimbalYaw, e.GimbalPitch, e.FlightRoll,
                        e.FlightYaw, e.FlightPitch})
        EXPECT_EQ(angle, -9999.0f);
    EXPECT_EQ(e.RtkFlag, -999);
    EXPECT_EQ(e.GPSLat, 0.0);
    EXPECT_EQ(e.Orientation, 0);
    EXPECT_FALSE(findings.hasModel);
    EXPECT_TRUE(findings.geoidProblem.empty()); // no position, no raster needed
}

TEST_F(ExifRecord, FocalLengthsFallBackByCamera)
{
    // The factor to 35 mm depends on the camera: 9.071428 x 3.97 gives 36 for the Z30, 7.6 x 4.74
    // gives 36 for the XT2.
    EXPECT_NEAR(record({"Camera Model Name : Z30", "Focal Length : 9.071428"}).FocalLengthIn35mm, 36.0f,
                1e-4f);
    EXPECT_NEAR(record({"Camera Model Name : XT2", "Focal Length : 7.6"}).FocalLengthIn35mm, 36.0f, 1e-4f);
    EXPECT_FLOAT_EQ(record({"Focal Length : 4.5", "Focal Length : 4.50"}).FocalLength, 4.5f);
    EXPECT_FLOAT_EQ(record({"Focal Length : 8.8"}).FocalLengthIn35mm,
                    8.8f); // no 35 mm value: the focal length
    const EXIF m3e = record({"Camera Model Name : M3E", "Focal Length In 35mm Format : 24"});
    EXPECT_EQ(m3e.FocalLengthString, "24");
    EXPECT_EQ(m3e.DroneName, "Mavic 3E");
    EXPECT_TRUE(findings.hasModel);
    EXPECT_EQ(findings.drone.Width, 5280);
}

// original is the altitude as read from the listing; absolute is what remains after the
// corrections.
struct AltitudeCase
{
    const char* what;
    std::vector<std::string> listing;
    float absolute, original, relative;
};

// The absolute altitude moves by as much as the relative one: 5 m becomes 50 m, 45 m more, so 100
// becomes 145 while OriginalAbs stays 100. The limit itself is left out, so 12 m is kept as it is.
TEST_F(ExifRecord, XT2HeightBelow12IsTakenTenTimesWhateverTheGpsAltitudeSays)
{
    const AltitudeCase cases[] = {
        {"XT2 at 5 m",
         {"Camera Model Name : XT2", "Absolute Altitude : 100", "Relative Altitude : 5"},
         145,
         100,
         50},
        {"XT2 at 5 m with a GPS altitude tens of metres off (geoid)",
         {"Camera Model Name : XT2", "Absolute Altitude : 100", "GPS Altitude : 152.7",
          "Relative Altitude : 5"},
         145,
         100,
         50},
        {"model compared without case",
         {"Camera Model Name : xt2", "Absolute Altitude : 100", "Relative Altitude : 5"},
         145,
         100,
         50},
        {"XT2 at 12 m",
         {"Camera Model Name : XT2", "Absolute Altitude : 100", "Relative Altitude : 12"},
         100,
         100,
         12},
        {"another camera at 5 m",
         {"Camera Model Name : XT705", "Absolute Altitude : 100", "Relative Altitude : 5"},
         100,
         100,
         5},
        {"GPS altitude when there is no absolute one", {"GPS Altitude : 321.5"}, 321.5f, 321.5f, -9999},
        {"above-ground height wins", {"Relative Altitude : 40", "Above Ground Altitude : 38"}, 0, 0, 38},
        {"NV keeps its altitude", {"Make : NV", "Absolute Altitude : 80"}, 80, 80, -9999},
    };
    for (const AltitudeCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const EXIF e = record(c.listing);
        EXPECT_FLOAT_EQ(e.AbsoluteAltitude, c.absolute);
        EXPECT_FLOAT_EQ(e.OriginalAbs, c.original);
        EXPECT_FLOAT_EQ(e.RelativeAltitude, c.relative);
    }
}

TEST_F(ExifRecord, AnglesHeadingAndRtk)
{
    // This tag is in radians, a quarter turn here, while the record holds degrees.
    EXPECT_NEAR(record({"Sensor Azimuth : 1.5707963"}).GimbalYaw, 90.0f, 1e-4f);
    EXPECT_EQ(record({"Flight Yaw Degree : -90"}).Heading, 270);
    // Just left of north must give 0; Heading must not come out as 360.
    EXPECT_EQ(record({"Flight Yaw Degree : -0.5"}).Heading, 0);
    EXPECT_FLOAT_EQ(record({"Gimbal Yaw Degree : -45.0", "Camera Yaw : 12"}).GimbalYaw,
                    12.0f); // later tag wins
    // For this camera a plain Roll fills both the gimbal and the flight roll, but a Camera Roll
    // after it replaces the gimbal value.
    const EXIF evo = record({"Camera Model Name : XT705", "Roll : 3.5"});
    EXPECT_FLOAT_EQ(evo.GimbalRoll, 3.5f);
    EXPECT_FLOAT_EQ(evo.FlightRoll, 3.5f);
    EXPECT_FLOAT_EQ(record({"Camera Model Name : XT705", "Roll : 3.5", "Camera Roll : 1"}).GimbalRoll, 1.0f);
    // Flag 16 becomes 50 with an accuracy of 0.5 and stays 16 with 1.0, so the limit lies above
    // 0.5 and no higher than 1.0.
    EXPECT_EQ(record({"Rtk Flag : 16", "GPSZ Accuracy : 0.5"}).RtkFlag, 50);
    EXPECT_EQ(record({"Rtk Flag : 16", "GPSZ Accuracy : 1.0"}).RtkFlag, 16);
}

TEST_F(ExifRecord, PositionFileAndTime)
{
    // S and W turn the sign; without a letter the number is taken as it stands.
    const EXIF south = record({"GPS Latitude : 33.5 S", "GPS Longitude : 151.25 W"});
    EXPECT_DOUBLE_EQ(south.GPSLat, -33.5);
    EXPECT_DOUBLE_EQ(south.GPSLon, -151.25);
    EXPECT_DOUBLE_EQ(record({"GPS Longitude : 8.5"}).GPSLon, 0.0); // no latitude: no longitude either
    const EXIF e =
        record({"Directory : D:/Flight", "File Name : a.jpg", "Date/Time Original : 2023:05:12 10:22:33",
                "Model Tie Point : 0 0 0 500000 4100000", "Pixel Scale : 0.5 0.25 0"});
    EXPECT_EQ(e.FilePath, "D:/Flight/a.jpg");
    EXPECT_EQ(e.Date, "2023:05:12");
    EXPECT_EQ(e.Time, "10:22:33");
    // Seconds since midnight: 10 x 3600 + 22 x 60 + 33 = 37353.
    EXPECT_FLOAT_EQ(e.exiftime, 37353.0f);
    // The fourth tie point number is the X on the map; the first three are 0 here. Yres is the
    // second number of Pixel Scale.
    EXPECT_FLOAT_EQ(e.TiePointX, 500000.0f);
    EXPECT_FLOAT_EQ(e.Yres, 0.25f);
}

TEST_F(ExifRecord, AbsoluteAltitudeLosesTheSeparationWhereThePhotoWasTaken)
{
    // The raster covers longitude 0 to 20 and latitude 40 to 50 in cells of 5 degrees, its first
    // row being the northern one. It is written after geoid was built, so it has to exist before
    // the first record() call that carries a position.
    test::writeGeoTiff(home.file("GeoidSeparation.tif"), 0, 40, 5, {{41, 42, 43, 44}, {45, 46, 47, 48}});
    // Falls in the first cell of the northern row: 500 - 41 = 459.
    const EXIF north = record({"GPS Latitude : 47.5", "GPS Longitude : 2.5", "Absolute Altitude : 500"});
    EXPECT_FLOAT_EQ(north.AbsoluteAltitude, 459.0f);
    EXPECT_FLOAT_EQ(north.OriginalAbs, 500.0f);
    // Falls in the last cell of the southern row: 500 - 48 = 452. Mixing up the row order would
    // give 44 instead.
    const EXIF south = record({"GPS Latitude : 42.5", "GPS Longitude : 17.5", "Absolute Altitude : 500"});
    EXPECT_FLOAT_EQ(south.AbsoluteAltitude, 452.0f);
    EXPECT_FLOAT_EQ(findings.separation_m, 48.0f);
}

TEST(GetExifFromTS, SetsTheDroneAndTellsAMissingGeoidOnce)
{
    test::TempHome home;
    const std::string oldRoz = ROZ_Path;
    // The new, empty folder holds no geoid raster, so the first listing with a position has to run
    // into the missing file.
    ROZ_Path = home.makeFolder("bin");
    TScam = mx::shell::droneCameraTable();
    mx::photos::resetPhotosState();
    {
        test::DialogScriptGuard dialogs;
        // One answer is scripted for two calls with the same position: the second call must stay
        // silent.
        test::expectMessageBox("Is Missing", test::kIdOk);
        const std::vector<std::string> listing = {
            "Camera Model Name : M3T", "Image Height : 6000", "Directory : /f",   "File Name : x.JPG",
            "Image Width : 8000",      "GPS Latitude : 47",   "GPS Longitude : 8"};
        GetExifFromTS(listing);
        GetExifFromTS(listing);
        EXPECT_EQ(GlobalDRONE.Name, "Mavic 3T");
        EXPECT_EQ(GlobalDRONE.Width, 8000);
        // Without a position this listing needs no geoid either, so it brings up no further
        // message.
        GetExifFromTS({"Image Height : 10", "Image Width : 20", "File Name : y.png"});
        EXPECT_EQ(GlobalDRONE.Name, "Mavic 3T"); // no model: the drone stays
        EXPECT_EQ(GlobalDRONE.Height, 10);
        EXPECT_EQ(GlobalDRONE.Width, 8000); // not a ".jpg"
    }
    // Runs even when a check above failed, because EXPECT, unlike ASSERT, does not leave the test;
    // later tests would otherwise see this folder and table.
    ROZ_Path = oldRoz;
    TScam.clear();
    mx::photos::resetPhotosState();
}

} // namespace
