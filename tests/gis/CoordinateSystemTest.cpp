/*
 * Checks conversions between projected and geographic coordinates, and the reading and writing of
 * latitudes and longitudes as text. A CoordinateSystem is made from WKT, from a ".prj" file or
 * from an EPSG number; a failed one tests false, so the tests look at the object before they use
 * it. Its conversions return optionals, empty on failure, and geographic points hold degrees with
 * the longitude in x. The degree text functions take and give radians instead, so the two units
 * must not be mixed.
 */
#include "gis/CoordinateSystem.h"
#include "gis/DegreeText.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

namespace
{

using mx::gis::CoordinateSystem;
using mx::gis::GisPoint;

// Carries an AUTHORITY entry at several levels; the system's own code is the last, directly inside
// PROJCS, while those further in belong to parts such as the spheroid and the datum.
const char* kUtm36nOgcWkt =
    R"(PROJCS["WGS 84 / UTM zone 36N",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",33],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Easting",EAST],AXIS["Northing",NORTH],AUTHORITY["EPSG","32636"]])";

// The same projection in numbers as the text above (meridian 33, scale 0.9996, false easting
// 500000), but with other names and another order of parameters.
const char* kUtm36nEsriWkt =
    R"(PROJCS["WGS_1984_UTM_Zone_36N",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",500000.0],PARAMETER["False_Northing",0.0],PARAMETER["Central_Meridian",33.0],PARAMETER["Scale_Factor",0.9996],PARAMETER["Latitude_Of_Origin",0.0],UNIT["Meter",1.0]])";

// The origin is given in decimal degrees: 35.2045169444444 is 35 deg 12' 16.261" and
// 31.7343936111111 is 31 deg 44' 3.817". Its spheroid differs from the WGS84 one only in the later
// decimals of the flattening.
const char* kIsraelTmEsriWkt =
    R"(PROJCS["Israel_TM_Grid",GEOGCS["GCS_Israel",DATUM["D_Israel",SPHEROID["GRS_1980",6378137.0,298.257222101]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",219529.584],PARAMETER["False_Northing",626907.39],PARAMETER["Central_Meridian",35.2045169444444],PARAMETER["Scale_Factor",1.0000067],PARAMETER["Latitude_Of_Origin",31.7343936111111],UNIT["Meter",1.0]])";

} // namespace

// Reference values from PROJ's own command-line tool, computed once:
//   echo "700000 3550000" | cs2cs -f "%.9f" EPSG:32636 EPSG:4326  ->  32.068568931 35.118768869
TEST(CoordinateSystem, UtmPrjFileConvertsLikeCs2cs)
{
    test::TempHome folder;
    const std::string prj =
        folder.writeFile("house.prj", std::string(kUtm36nOgcWkt) + "\r\nsecond line is not read\r\n");
    std::string error;
    const CoordinateSystem cs = CoordinateSystem::fromWktFile(prj, error);
    ASSERT_TRUE(cs) << error;
    EXPECT_EQ(cs.epsg(), 32636);
    EXPECT_TRUE(cs.isProjected());

    // cs2cs printed nine decimals; 1e-8 deg is about 1 mm on the ground.
    const double tolerance_deg = 1e-8;
    const GisPoint project{700000.0, 3550000.0};
    // The datum is WGS84 itself, so the system's own geographic system and WGS84 must give the
    // same point. The easting lies 200 km east of the central meridian at 500000, hence a
    // longitude above 33.
    for (const auto& geographic : {cs.ToGeocs(project), cs.toWgs84(project)})
    {
        ASSERT_TRUE(geographic);
        EXPECT_NEAR(geographic->x, 35.118768869, tolerance_deg); // x is the longitude
        EXPECT_NEAR(geographic->y, 32.068568931, tolerance_deg);
    }
    // The same system written over several lines, as some programs write ".prj" files.
    std::string pretty = kUtm36nOgcWkt;
    // Breaks the line after the comma before PROJECTION and before each of the five PARAMETER
    // entries, six breaks in all. The first line then ends with the PROJCS bracket still open, so
    // a reader that takes just one line would fail here, although the file above needs its second
    // line left out.
    for (size_t pos = pretty.find(",PROJECTION"); pos != std::string::npos;
         pos = pretty.find(",PARAMETER", pos + 3))
        pretty.insert(pos + 1, "\n    ");
    EXPECT_EQ(CoordinateSystem::fromWktFile(folder.writeFile("pretty.prj", pretty), error).epsg(), 32636)
        << error;

    // The inner result can be dereferenced unchecked because the loop above has already asserted
    // that this same conversion succeeds.
    const auto back = cs.FromGeocs(*cs.ToGeocs(project));
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->x, project.x, 1e-6); // a transverse Mercator round trip is exact to µm
    EXPECT_NEAR(back->y, project.y, 1e-6);
}

TEST(CoordinateSystem, EpsgCodeOfWktWithAndWithoutAuthority)
{
    struct Case
    {
        const char* wkt;
        // 0 means that no code was found, which is not a failure: the system must still load and
        // know whether it is projected.
        int epsg;
        bool projected;
    };
    const Case cases[] = {
        {kUtm36nOgcWkt, 32636, true},
        {kUtm36nEsriWkt, 32636, true}, // ESRI WKT names no authority: found by identification
        {kIsraelTmEsriWkt, 2039, true},
        {R"(GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]])",
         4326, false},
        // A made-up projection matches nothing in the EPSG database.
        {R"(PROJCS["Site_Grid",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",1234.5],PARAMETER["False_Northing",77.0],PARAMETER["Central_Meridian",34.123],PARAMETER["Scale_Factor",1.0],PARAMETER["Latitude_Of_Origin",31.5],UNIT["Meter",1.0]])",
         0, true},
    };
    for (const auto& c : cases)
    {
        // The first 40 characters include the system's name, enough to tell the cases apart.
        SCOPED_TRACE(std::string(c.wkt).substr(0, 40));
        std::string error;
        const CoordinateSystem cs = CoordinateSystem::fromWkt(c.wkt, error);
        ASSERT_TRUE(cs) << error;
        EXPECT_EQ(cs.epsg(), c.epsg);
        EXPECT_EQ(cs.isProjected(), c.projected);
        EXPECT_EQ(cs.isGeographic(), !c.projected);
    }
}

TEST(CoordinateSystem, OwnGeographicSystemDiffersFromWgs84ForAnotherDatum)
{
    std::string error;
    const CoordinateSystem israel = CoordinateSystem::fromEpsg(2039, error);
    ASSERT_TRUE(israel) << error;
    // About 39.5 km west and 33.1 km north of the grid's origin (219529.584, 626907.39), so well
    // inside its area.
    const GisPoint project{180000.0, 660000.0};
    const auto own = israel.ToGeocs(project);
    const auto wgs84 = israel.toWgs84(project);
    ASSERT_TRUE(own && wgs84);
    // Israel 1993 lies within a few hundred metres of WGS84 (about 1e-3 deg), never the same.
    EXPECT_NEAR(own->x, wgs84->x, 1e-2);
    EXPECT_NEAR(own->y, wgs84->y, 1e-2);
    const auto back = israel.fromWgs84(*wgs84);
    ASSERT_TRUE(back);
    // A millimetre is allowed, against a micrometre in the UTM round trip, because this way also
    // passes through a change of datum and back.
    EXPECT_NEAR(back->x, project.x, 1e-3);
    EXPECT_NEAR(back->y, project.y, 1e-3);
}

TEST(CoordinateSystem, GeographicSystemIsItsOwnGeographicSystem)
{
    std::string error;
    const CoordinateSystem wgs84 = CoordinateSystem::fromEpsg(4326, error);
    ASSERT_TRUE(wgs84) << error;
    // Traditional GIS order: x stays the longitude even though EPSG:4326 lists latitude first.
    const auto p = wgs84.toWgs84({35.1, 32.2});
    ASSERT_TRUE(p);
    // Swapped axes would give 32.2 here.
    EXPECT_DOUBLE_EQ(p->x, 35.1);
    EXPECT_DOUBLE_EQ(p->y, 32.2);
    EXPECT_FALSE(wgs84.wkt().empty());
    // The exported text must be readable again; the systems are compared, not their texts, which
    // may be worded differently.
    EXPECT_TRUE(CoordinateSystem::fromWkt(wgs84.wkt(), error).isSame(wgs84));
}

TEST(CoordinateSystem, BadInputFailsCleanly)
{
    test::TempHome folder;
    // "EPSG:32636" is refused although the number is known, as this factory takes WKT only. The
    // last text is a UTF-8 byte order mark with nothing after it.
    const std::string texts[] = {
        "", "   ", "not a coordinate system", "PROJCS[\"broken\",GEOGCS[", "EPSG:32636", "\xEF\xBB\xBF"};
    for (const auto& text : texts)
    {
        SCOPED_TRACE(text);
        std::string error;
        const CoordinateSystem cs = CoordinateSystem::fromWkt(text, error);
        EXPECT_FALSE(cs);
        EXPECT_FALSE(error.empty());
        // The error text still holds the message of the call before, so only the object is checked
        // here.
        const CoordinateSystem fromFile =
            CoordinateSystem::fromWktFile(folder.writeFile("bad.prj", text), error);
        EXPECT_FALSE(fromFile);
    }
    std::string error;
    EXPECT_FALSE(CoordinateSystem::fromWktFile(folder.file("missing.prj"), error));
    // A ".prj" that reads on without end (a link into /proc) ended the program with a stream
    // error; it is refused with its cause.
    std::filesystem::create_symlink("/proc/self/pagemap", folder.file("endless.prj"));
    EXPECT_FALSE(CoordinateSystem::fromWktFile(folder.file("endless.prj"), error));
    // rfind from position 0 tests the beginning of the text: the message must start with the path
    // as it was given, not with the link's target.
    EXPECT_EQ(error.rfind(folder.file("endless.prj") + ": ", 0), 0u) << error;
    EXPECT_FALSE(CoordinateSystem::fromEpsg(0, error));
    EXPECT_FALSE(CoordinateSystem::fromEpsg(-1, error));
    EXPECT_FALSE(CoordinateSystem::fromEpsg(999999, error));

    // A default-made object stands for no system: it can be asked anything below and answers with
    // 0 or empty results.
    const CoordinateSystem none;
    EXPECT_EQ(none.epsg(), 0);
    EXPECT_FALSE(none.ToGeocs({1, 2}));
    EXPECT_FALSE(none.FromGeocs({1, 2}));
    EXPECT_FALSE(none.toWgs84({1, 2}));
    EXPECT_TRUE(none.wkt().empty());
}

TEST(CoordinateSystem, ConversionOutsideTheSystemFails)
{
    std::string error;
    const CoordinateSystem utm = CoordinateSystem::fromEpsg(32636, error);
    ASSERT_TRUE(utm) << error;
    // The system is valid and the longitude lies in its zone, so only the latitude can cause the
    // empty result.
    EXPECT_FALSE(utm.fromWgs84({35.0, 95.0})); // latitude beyond the pole
}

namespace
{
// Gives radians. For a negative angle negate the result, not the degrees: deg(-33, 59) would be
// -33 + 59/60, about -32.02 degrees, as the minutes are added unsigned.
double deg(double d, double m = 0, double s = 0)
{
    return (d + m / 60.0 + s / 3600.0) * std::numbers::pi / 180.0;
}
} // namespace

TEST(DegreeText, ParsesTypedLatitudesAndLongitudes)
{
    struct Case
    {
        const char* text;
        // Chooses the parser, and with it the limit (90 or 180, both still accepted) and the
        // letters allowed.
        bool latitude;
        // Empty where the text must be refused.
        std::optional<double> expected_rad;
    };
    // Literals are split after the degree sign because a hex escape takes in all hex digits that
    // follow, so the minutes would become part of it.
    const Case cases[] = {
        {"32/15/48.92274", true, deg(32, 15, 48.92274)},
        {"34/57/2.5804", false, deg(34, 57, 2.5804)},
        {" 32.1234567 ", true, deg(32.1234567)},
        {"-34.5", false, -deg(34.5)},
        {"32\xC2\xB0"
         "15'48.92\"S",
         true, -deg(32, 15, 48.92)},
        {"W 122 25 9.9", false, -deg(122, 25, 9.9)},
        {"12:30", true, deg(12, 30)},
        {"12\xB0"
         "30'",
         true, deg(12, 30)}, // degree sign as the 8-bit byte
        {"90", true, deg(90)},
        {"180/0/0", false, deg(180)},
        {"", true, std::nullopt},
        {"abc", true, std::nullopt},
        {"91", true, std::nullopt},
        {"181", false, std::nullopt},
        {"32/60/0", true, std::nullopt},  // minutes must stay below 60
        {"32/15/60", true, std::nullopt}, // seconds too
        {"32.5/15", true, std::nullopt},  // decimals only in the last part
        {"32 E", true, std::nullopt},     // a longitude letter on a latitude
        {"34 N", false, std::nullopt},
        {"-32 S", true, std::nullopt}, // sign and letter contradict or repeat
        {"1/2/3/4", true, std::nullopt},
        {"32 N 15", true, std::nullopt}, // nothing after a trailing letter
        {"32,5", true, std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto value =
            c.latitude ? mx::gis::GisStrToLatitude(c.text) : mx::gis::GisStrToLongitude(c.text);
        // Compared before the values are read; when both are empty, the refusal was expected and
        // nothing is left to check.
        ASSERT_EQ(value.has_value(), c.expected_rad.has_value());
        if (value)
        {
            // About 6 micrometres on the ground, so the typed decimals of a second must survive.
            EXPECT_NEAR(*value, *c.expected_rad, 1e-12);
        }
    }
}

TEST(DegreeText, FormatsDegreesMinutesSecondsAndReadsThemBack)
{
    // Minutes and seconds are padded to two digits, degrees are not, and the sign becomes the
    // letter, with zero counted as north.
    EXPECT_EQ(mx::gis::GisLatitudeToStr(deg(32, 4, 6.85)), "32\xC2\xB0"
                                                           "04'06.85\"N");
    EXPECT_EQ(mx::gis::GisLongitudeToStr(-deg(122, 25, 9.9)), "122\xC2\xB0"
                                                              "25'09.90\"W");
    EXPECT_EQ(mx::gis::GisLatitudeToStr(0.0), "0\xC2\xB0"
                                              "00'00.00\"N");
    // 59.996" rounds up into the next minute rather than printing 60.00".
    EXPECT_EQ(mx::gis::GisLatitudeToStr(deg(10, 59, 59.996)), "11\xC2\xB0"
                                                              "00'00.00\"N");

    // None has more than two decimals in its seconds, so the text loses nothing; the negative one
    // must come back through its S.
    for (const double value : {deg(32, 4, 6.85), -deg(33, 59, 1.5), deg(89, 59, 59.99)})
    {
        const auto back = mx::gis::GisStrToLatitude(mx::gis::GisLatitudeToStr(value));
        ASSERT_TRUE(back);
        EXPECT_NEAR(*back, value, 1e-9); // the text keeps hundredths of a second (5e-9 rad)
    }
}
