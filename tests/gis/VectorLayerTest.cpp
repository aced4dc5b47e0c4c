#include "gis/VectorLayer.h"
#include "platform/FileSystemCalls.h"
#include "platform/FolderTree.h"

#include "support/TempHome.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

using mx::gis::FieldType;
using mx::gis::FieldValue;
using mx::gis::GisPoint3;
using mx::gis::ShapeType;
using mx::gis::VectorLayer;

mx::gis::CoordinateSystem utm36n()
{
    std::string error;
    return mx::gis::CoordinateSystem::fromEpsg(32636, error);
}

VectorLayer squareLayer()
{
    VectorLayer layer;
    layer.type = ShapeType::Polygon;
    layer.hasM = true;
    layer.fields = {{"Color", FieldType::Integer, 20, 0},
                    {"MaxAllowedZ", FieldType::Real, 20, 0},
                    {"Polygon", FieldType::String, 40, 0}};
    layer.shapes.push_back(
        {{{{700000, 3550000, 12.5, 0},
           {700010, 3550000, 12.5, 0},
           {700010, 3550010, 13.5, 0},
           {700000, 3550010, 13.5, 0}}},
         {FieldValue::of(255), FieldValue::of(99999.0), FieldValue::of(std::string("POL_7"))}});
    return layer;
}

double ringArea(const std::vector<GisPoint3>& ring)
{
    double twice = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        twice += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    return std::fabs(twice) / 2;
}

} // namespace

TEST(VectorLayer, ShapefileWithZMAndFieldsReadsBackAndOpensInOgrinfo)
{
    test::TempHome home;
    const std::string path = home.file("20240101_120000.POL.SHP");
    std::string error;
    ASSERT_TRUE(mx::gis::writeVectorLayer(path, squareLayer(), utm36n(), error)) << error;

    VectorLayer back;
    mx::gis::CoordinateSystem cs;
    ASSERT_TRUE(mx::gis::readVectorLayer(path, back, &cs, error)) << error;
    EXPECT_EQ(back.type, ShapeType::Polygon);
    EXPECT_TRUE(back.hasM);
    EXPECT_EQ(cs.epsg(), 32636);
    ASSERT_EQ(back.shapes.size(), 1u);
    ASSERT_EQ(back.shapes[0].parts.size(), 1u);
    const auto& ring = back.shapes[0].parts[0];
    ASSERT_EQ(ring.size(), 5u); // closed on writing
    EXPECT_DOUBLE_EQ(ring[0].x, ring[4].x);
    double highest = 0;
    for (const auto& p : ring)
        highest = std::max(highest, p.z);
    EXPECT_DOUBLE_EQ(highest, 13.5);
    // A shapefile's field names hold 10 characters.
    ASSERT_GE(back.fieldIndex("MaxAllowed"), 0);
    EXPECT_DOUBLE_EQ(back.shapes[0].values[back.fieldIndex("maxallowed")].number, 99999.0);
    EXPECT_EQ(back.shapes[0].values[back.fieldIndex("Polygon")].text, "POL_7");
    EXPECT_EQ(back.shapes[0].values[back.fieldIndex("COLOR")].number, 255);

    const std::string listing = test::ogrinfo(path);
    EXPECT_NE(listing.find("Geometry: 3D Measured Polygon"), std::string::npos) << listing;
    // A number field 20 wide with no decimals is wider than any integer the format reader keeps.
    EXPECT_NE(listing.find("Color: Real (20.0)"), std::string::npos) << listing;
    EXPECT_NE(listing.find("UTM zone 36N"), std::string::npos) << listing;
    EXPECT_NE(listing.find("POLYGON ZM ((700000 3550000 12.5 0,700000 3550010 13.5 0"), std::string::npos)
        << listing;
}

TEST(VectorLayer, FailedWriteLeavesTheOldFileSet)
{
    test::TempHome home;
    const std::string path = home.file("shape.shp");
    std::string error;
    ASSERT_TRUE(mx::gis::writeVectorLayer(path, squareLayer(), utm36n(), error)) << error;
    const auto before = std::filesystem::file_size(path);

    VectorLayer points;
    points.type = ShapeType::Unknown;
    EXPECT_FALSE(mx::gis::writeVectorLayer(path, points, {}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(mx::gis::writeVectorLayer(home.file("shape.xyz"), squareLayer(), {}, error));
    EXPECT_FALSE(mx::gis::writeVectorLayer(home.file("missing/folder/shape.shp"), squareLayer(), {}, error));
    EXPECT_EQ(std::filesystem::file_size(path), before);
    for (const auto& entry : std::filesystem::directory_iterator(home.path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".~", 0), std::string::npos)
            << "staging folder left";
}

// A link planted at one name of a shapefile's set (here its ".dbf", in either spelling) refuses
// the whole write: neither the file it points to nor the set's other files change.
TEST(VectorLayer, LinkAtANameOfTheSetRefusesTheWrite)
{
    test::TempHome home;
    const std::string outside = home.writeFile("outside.dbf", "precious");
    std::string error;
    for (const char* linked : {"roof.dbf", "roof.DBF"})
    {
        SCOPED_TRACE(linked);
        home.makeFolder(linked);
        const std::string folder = home.file(std::string(linked) + "/");
        ASSERT_TRUE(mx::gis::writeVectorLayer(folder + "roof.shp", squareLayer(), {}, error)) << error;
        const std::string shp = test::readFile(folder + "roof.shp");
        std::filesystem::remove(folder + "roof.dbf");
        std::filesystem::create_symlink(outside, folder + linked);

        VectorLayer two = squareLayer();
        two.shapes.push_back(two.shapes[0]);
        EXPECT_FALSE(mx::gis::writeVectorLayer(folder + "roof.shp", two, {}, error));
        EXPECT_NE(error.find("link"), std::string::npos) << error;
        EXPECT_EQ(test::readFile(outside), "precious");
        EXPECT_EQ(test::readFile(folder + "roof.shp"), shp);
    }
}

// GDAL writes by name. While the set was moved in, a folder swapped for a link to the user's
// folder once had the user's files of the same names taken (their staging folder lay in the
// target's folder). The set is made in the program's own staging folder and moved in through the
// checked folder: a folder made in the target's folder, or the target's folder itself, swapped
// for a link as the first file is moved, takes nothing from the user's folder nor puts anything
// there.
TEST(VectorLayer, FolderSwappedForALinkWhileTheSetMovesInLeavesTheUsersFilesAlone)
{
    namespace fs = std::filesystem;
    const struct
    {
        const char* what;
        bool targetFolder; // the target's folder swapped, else every folder made in it
    } cases[] = {{"a folder made in the target's folder", false}, {"the target's folder", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        test::TempHome home;
        const std::string model = home.makeFolder("model");
        const std::string target = home.makeFolder("model/Measurements");
        const std::string users = home.makeFolder("users");
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
            home.writeFile(std::string("users/roof") + ext, "the user's own");
        mx::platform::guardFolderTree(model);
        const auto swap = [&](const std::string& folder)
        {
            fs::rename(folder, folder + ".real");
            fs::create_directory_symlink(users, folder);
        };
        bool swapped = false;
        mx::platform::fileSystemCalls().fsync = [&](int fd)
        {
            if (!swapped)
            {
                swapped = true;
                if (c.targetFolder)
                    swap(target.substr(0, target.size() - 1));
                else
                    for (const auto& entry : fs::directory_iterator(target))
                        if (entry.is_directory() && !entry.is_symlink())
                            swap(entry.path().string());
            }
            return ::fsync(fd);
        };
        std::string error;
        const bool written = mx::gis::writeVectorLayer(target + "roof.shp", squareLayer(), {}, error);
        mx::platform::resetFileSystemCalls();
        mx::platform::guardFolderTree("");
        EXPECT_TRUE(swapped);
        if (c.targetFolder)
            EXPECT_NE(error.find("link"), std::string::npos) << error;
        else
            EXPECT_TRUE(written) << error;
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
            EXPECT_EQ(test::readFile(users + "roof" + ext), "the user's own") << ext;
        EXPECT_EQ(std::distance(fs::directory_iterator(users), fs::directory_iterator()), 4);
    }
}

TEST(VectorLayer, ReadRefusesWhatIsNoVectorFile)
{
    test::TempHome home;
    VectorLayer layer;
    std::string error;
    EXPECT_FALSE(mx::gis::readVectorLayer(home.file("none.shp"), layer, nullptr, error));
    EXPECT_FALSE(error.empty());
    const std::string junk = home.writeFile("junk.shp", "this is not a shapefile");
    EXPECT_FALSE(mx::gis::readVectorLayer(junk, layer, nullptr, error));
}

TEST(VectorLayer, BufferGrowsAndSimplifyThinsARing)
{
    const std::vector<GisPoint3> square = {{0, 0, 5}, {10, 0, 5}, {10, 10, 5}, {0, 10, 5}};
    std::string error;
    const auto grown = mx::gis::bufferRing(square, 2.0, error);
    ASSERT_FALSE(grown.empty()) << error;
    // A 14 m square less the four rounded corners: 196 - (16 - 4 pi); the arcs are polygons of
    // 30 segments a quarter, which lose under 0.1 m2.
    EXPECT_NEAR(ringArea(grown), 196 - (16 - 4 * M_PI), 0.1);
    EXPECT_GT(grown.size(), 100u);

    const auto simple = mx::gis::simplifyRing(grown, 1.0, error);
    ASSERT_FALSE(simple.empty()) << error;
    EXPECT_LT(simple.size(), 20u);
    // Every cut lies within the tolerance of the outline: at most tolerance x perimeter (56 m).
    EXPECT_NEAR(ringArea(simple), ringArea(grown), 56.0);

    EXPECT_TRUE(mx::gis::bufferRing({{0, 0}, {1, 1}}, 1.0, error).empty());
    EXPECT_FALSE(error.empty());
}
