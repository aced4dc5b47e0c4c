/*
 * Follows facade photos from tagged JPEG files into a container file, and from container files
 * into the running program. FacadeBuild puts two walls into the engine's scene, writes photos with
 * a position and gimbal angles, and checks which of them get a sight line to a wall. FacadeLoad
 * writes containers as text and loads them into TSFACADES and the engine's measure list. The two
 * halves meet in the text form of a record, one comma-separated line per photo. The engine's
 * scene, the measure list and the photo state are shared by the whole process, so the fixtures
 * clear what they use before and after each test.
 */
#include "photos/FacadeContainers.h"

#include "core/Geodesy.h"
#include "photos/ExifReader.h"
#include "photos/Geoid.h"
#include "photos/PhotosState.h"
#include "platform/FileLookup.h"
#include "platform/TextUtil.h"
#include "shell/ModelState.h"
#include "shell/Startup.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"

#include "PhotoFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace
{

// Measure-list ids in order.
std::vector<std::string> measureIds()
{
    std::vector<std::string> ids;
    for (int i = 0; i < Ov3d_MeasureList_Get_Count(); ++i)
    {
        // Get_Item fills all of its arguments, so values that are not wanted here need room too.
        // An id has at most 79 characters and a closing zero, which the test of long paths relies
        // on.
        char id[80] = "";
        int a, b, c;
        float w, rgb[3];
        double p[4][3];
        Ov3d_MeasureList_Get_Item(i, id, &a, &b, &c, &w, rgb, p[0], p[1], p[2], p[3]);
        ids.emplace_back(id);
    }
    return ids;
}

// Paths relative to folder, with subfolders listed as entries of their own. They are sorted
// because a directory iterator promises no order, and two lists taken at different times are
// compared as a whole.
std::vector<std::string> filesUnder(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// Photos beside two walls of the engine's scene, in UTM zone 36N with the local origin at a
// camera position: wall 1 at local x = -4 (y -5..5, z 0..12) and wall 2 at x = -26
// (y 15..25, z -40..0).
class FacadeBuild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ov3d_Clear();
        std::string error;
        input.cs = mx::gis::CoordinateSystem::fromWktFile(test::sampleHouseFolder() + "house.prj", error);
        ASSERT_TRUE(input.cs) << error;
        // Latitude 32, longitude 35 becomes the local origin. Project coordinates are local ones
        // plus this shift, so a hit on wall 1 at local x = -4 is expected at east - 4.
        mx::core::latLonToProject(input.cs, 32.0, 35.0, east, north);
        input.shift[0] = east;
        input.shift[1] = north;
        const std::string wall1 = test::writeWallObj(home.path(), {.x_m = -4.0}, "W1");
        const std::string wall2 =
            test::writeWallObj(home.path(), {.x_m = -26.0, .y_m = 20, .height_m = 40, .base_m = -40}, "W2");
        ASSERT_NE(Ov3d_Mesh_Static_Read_And_Add(8, wall1.c_str(), 1.0, 1, nullptr, "W1"), 0);
        ASSERT_NE(Ov3d_Mesh_Static_Read_And_Add(8, wall2.c_str(), 1.0, 1, nullptr, "W2"), 0);
        // The snapshot is made after both walls are in the scene, as the sight lines are looked up
        // in it.
        snapshot = Ov3d_Query_Snapshot_Create();
        input.scene = snapshot;
        input.reader = mx::photos::exifReaderPath("");
        input.droneTable = mx::shell::droneCameraTable();
        input.geoid = &geoid;
        input.folder = home.makeFolder("model/FACADES");
    }
    void TearDown() override
    {
        // Taken down in the reverse order of the set-up: first the snapshot, then the scene it was
        // made from.
        Ov3d_Query_Snapshot_Release(snapshot);
        Ov3d_Clear();
    }
    // A photo taken at local (x, y) and height z [m], looking along yaw and pitch [deg].
    std::string photo(const std::string& name, double x, double y, double z, double yaw, double pitch)
    {
        // The tags hold latitude and longitude, so the local metres are shifted to project
        // coordinates and converted back. The build has to undo both steps, which is why positions
        // are compared within a millimetre.
        double lat = 0, lon = 0;
        mx::core::projectToLatLon(input.cs, east + x, north + y, lat, lon);
        const std::string path =
            test::writeTaggedPhoto(input.folder + name, test::droneTags(lat, lon, z, yaw, pitch));
        // Photos are handed to the build in the order of these calls, and the expected list of
        // skipped photos relies on that order.
        input.photos.push_back(path);
        return path;
    }
    // Must stay declared before geoid: members are initialised in the order of declaration, and
    // geoid's initialiser calls home.path().
    test::TempHome home;
    mx::photos::GeoidRasters geoid{home.path()}; // no rasters: separation 0
    mx::photos::FacadeBuildInput input;
    Ov3dQuerySnapshot* snapshot = nullptr;
    double east = 0, north = 0;
};

TEST_F(FacadeBuild, OneReaderRunGivesEachPhotoItsSightLineOrListsItAsSkipped)
{
    const std::string wall = photo("A.jpg", 0, 0, 5, -90, 0);       // west, 4 m to wall 1
    const std::string away = photo("B.jpg", 0, 0, 5, 90, 0);        // east: nothing there
    const std::string close = photo("C.JPG", -3.2, 0, 5, -90, 0);   // 0.8 m: too close
    // The horizontal way is 26 m, so at 30 degrees down the line is 26 / cos 30 = 30.02 m long and
    // drops 15.01 m. It does meet wall 2, which reaches from z = -40 to 0, and passes wall 1,
    // which ends at y = 5. The photo is skipped for the length of its line, not for want of a
    // wall.
    const std::string far = photo("sub/D.jpg", 0, 20, 0, -90, -30); // wall 2 at 30.02 m, downwards
    // Taken before the build and compared at the end, so a file left behind by the reader or a
    // renamed photo would show.
    const std::vector<std::string> before = filesUnder(input.folder);

    mx::photos::FacadeBuildResult result;
    std::string error;
    std::vector<int> progress;
    ASSERT_TRUE(mx::photos::buildFacadeRecords(
        input,
        [&](int percent)
        {
            progress.push_back(percent);
            return true;
        },
        result, error))
        << error;

    ASSERT_EQ(result.records.size(), 1u);
    const mx::photos::FacadeRecord& r = result.records[0];
    EXPECT_EQ(r.image, wall);
    // Lat/lon written to 1e-9 deg: well below a millimetre.
    EXPECT_NEAR(r.X, east, 1e-3);
    EXPECT_NEAR(r.Y, north, 1e-3);
    EXPECT_NEAR(r.Z, 5.0, 1e-6);
    // The camera looks level to the west, so the hit differs from the camera in x alone: 0 - 4 =
    // -4, with y and height unchanged.
    EXPECT_NEAR(r.OX, east - 4.0, 1e-3);
    EXPECT_NEAR(r.OY, north, 1e-3);
    EXPECT_NEAR(r.OZ, 5.0, 1e-3);
    EXPECT_FLOAT_EQ(static_cast<float>(r.Azim), 270.0f); // -90 + 360
    EXPECT_NEAR(r.Distance, 4.0, 1e-3);
    EXPECT_EQ(r.Pitch, 0.0);
    // One list for different reasons: nothing in sight, too near and too far. None of them counts
    // as unread, because their tags could be read.
    EXPECT_EQ(result.skipped, (std::vector<std::string>{away, close, far}));
    EXPECT_TRUE(result.unread.empty());
    EXPECT_FALSE(progress.empty());

    // The container holds the header and the record, CR LF; the photos are as they were.
    const std::string container = mx::photos::facadeContainerPath(input.folder);
    EXPECT_EQ(container, input.folder + "FACADES.FAC");
    ASSERT_TRUE(mx::photos::writeFacadeContainer(container, result.records, error)) << error;
    const std::string text = test::readFile(container);
    EXPECT_EQ(text.substr(0, text.find("\r\n")), mx::photos::kFacadeHeader);
    // The first field of a record is a single blank, and the path stands without quotes as it
    // holds no comma. Coordinates have two decimals; azimuth, distance and pitch have one.
    EXPECT_EQ(
        text.substr(text.find("\r\n") + 2),
        " ," + wall +
            mx::platform::format(",%.2f,%.2f,5.00,%.2f,%.2f,5.00,270.0,4.0,0.0\r\n", r.X, r.Y, r.OX, r.OY));
    // The status gives the skipped photos by file name alone, also for the one in the subfolder
    // sub.
    EXPECT_EQ(mx::photos::facadeBuildStatus(result, container),
              "1 Images saved 3 skept to " + container + ". No sight line: B.jpg, C.JPG, D.jpg");
    std::vector<std::string> after = before;
    after.push_back("FACADES.FAC");
    std::sort(after.begin(), after.end());
    EXPECT_EQ(filesUnder(input.folder), after);
}

// One link to "/" in the facade folder used to make the reader's recursive run read the whole
// disk. Linked folders are not entered now, and a linked photo outside the model is not taken.
TEST_F(FacadeBuild, LinksOutOfTheModelAreNeverFollowed)
{
    photo("A.jpg", 0, 0, 5, -90, 0);
    // The helper has added A.jpg to the list of photos. This test looks for the photos in the
    // folder itself, so the list is emptied.
    input.photos.clear();
    const std::string outside =
        test::writeTaggedPhoto(home.file("elsewhere/X.jpg"), test::droneTags(32, 35, 5, 0, 0));
    fs::create_directory_symlink(home.file("elsewhere"), input.folder + "linked");
    // Y.jpg has a photo's extension and stands right in the facade folder, so its name alone gives
    // no reason to leave it out. Only following the link shows that it leads out of model/.
    fs::create_symlink(outside, input.folder + "Y.jpg");
    std::vector<mx::photos::PhotoListing> listings;
    std::string error;
    ASSERT_TRUE(mx::photos::readFolderListings(input.reader, input.folder, 1, listings, error)) << error;
    // Without this check an empty result would pass, since the loop below would have nothing to
    // compare.
    EXPECT_FALSE(listings.empty());
    for (const auto& listing : listings)
        EXPECT_EQ(listing.path.find("linked"), std::string::npos) << listing.path;
    EXPECT_EQ(mx::photos::facadePhotosOf(input.folder, home.file("model/")),
              std::vector<std::string>{input.folder + "A.jpg"});
}

TEST_F(FacadeBuild, PhotoWithoutGimbalAnglesOrPositionHasNoSightLine)
{
    // A good photo goes in with the untagged one, to show that a photo without angles or position
    // does not stop the others.
    photo("A.jpg", 0, 0, 5, -90, 0);
    test::writeTaggedPhoto(input.folder + "plain.jpg");
    input.photos.push_back(input.folder + "plain.jpg");
    mx::photos::FacadeBuildResult result;
    std::string error;
    // No progress callback is given here, and the build has to run without one.
    ASSERT_TRUE(mx::photos::buildFacadeRecords(input, nullptr, result, error)) << error;
    EXPECT_EQ(result.records.size(), 1u);
    EXPECT_EQ(result.skipped, std::vector<std::string>{input.folder + "plain.jpg"});
}

TEST(FacadeRecordLine, QuotesWhatHoldsACommaAndReadsBack)
{
    // The path holds a comma and quotes, so it must be put in quotes with its own quotes doubled.
    // The double nearest to 1.005 lies just below it and prints as 1.00; 4.25 is exact in binary
    // and as a tie goes to the even digit, 4.2.
    mx::photos::FacadeRecord r{"/m/FACADES/a,\"b\".jpg", 1.005, 2, 3, 4, 5, 6, 315.04, 4.25, -12.5};
    const std::string line = mx::photos::facadeRecordLine(r);
    EXPECT_EQ(line, " ,\"/m/FACADES/a,\"\"b\"\".jpg\",1.00,2.00,3.00,4.00,5.00,6.00,315.0,4.2,-12.5");
    mx::photos::FacadeRecord back;
    ASSERT_TRUE(mx::photos::parseFacadeRecord(line, back));
    EXPECT_EQ(back.image, r.image);
    // -12.5 needs one decimal only, so it comes back exactly, while 1.005 or 315.04 could not.
    EXPECT_DOUBLE_EQ(back.Pitch, -12.5);
    // Four fields where a record has eleven: the blank, the path and nine numbers.
    EXPECT_FALSE(mx::photos::parseFacadeRecord(" ,a.jpg,1,2", back));
}

// Containers of a model folder, loaded into TSFACADES and the measure list.
class FacadeLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ov3d_Clear();
        mx::photos::resetPhotosState();
        model = home.makeFolder("site");
        // LoadFacades takes no arguments and finds the model's folder through this name. house.obj
        // itself is not written, as only its folder counts here.
        GlobalModelFileName = model + "house.obj";
    }
    void TearDown() override
    {
        GlobalModelFileName.clear();
        mx::photos::resetPhotosState();
        Ov3d_Clear();
    }
    // A container at relative path with one record per written photo path.
    void container(const std::string& relative, const std::vector<std::string>& photos)
    {
        std::string text = std::string(mx::photos::kFacadeHeader) + "\r\n";
        // Record i has its camera at 10, 20, 30 and its hit point at x = 11 + i, so records of one
        // container can be told apart.
        for (size_t i = 0; i < photos.size(); ++i)
            text += " ," + photos[i] + mx::platform::format(",10,20,30,%zu,21,30,90.0,5.0,0.0\r\n", 11 + i);
        home.writeFile("site/" + relative, text);
    }
    std::string photoFile(const std::string& relative) { return home.writeFile("site/" + relative, "jpeg"); }
    std::string imageOf(size_t entry)
    {
        // TSFACADES holds lines of text, so the path is read back through the parser. at() throws
        // for a missing entry instead of reading past the end.
        mx::photos::FacadeRecord r;
        EXPECT_TRUE(mx::photos::parseFacadeRecord(TSFACADES.at(entry), r));
        return r.image;
    }
    test::TempHome home;
    std::string model;
};

TEST_F(FacadeLoad, PhotosAreFoundBesideTheirContainerWhereverItWasWritten)
{
    const std::string moved = photoFile("FACADES/north/DJI_1.JPG");
    const std::string daytwo = photoFile("FACADES/north/day2/DJI_2.jpg");
    // The stored folders do not exist here, so a photo is looked for by the end of its stored
    // path. "/old/site/FACADES/day2/DJI_2.jpg" is found as day2/DJI_2.jpg below the container's
    // folder; a Windows path works the same way.
    container(
        "FACADES/north/FACADES.fac",
        {"D:\\Flight\\FACADES\\DJI_1.JPG", "/old/site/FACADES/day2/DJI_2.jpg", "/old/site/FACADES/gone.jpg"});
    const std::string other = photoFile("walls/W_1.jpg");
    // Found although the case differs, and entered with the spelling on disk, W_1.jpg.
    container("walls/walls.FAC", {"/somewhere/else/w_1.JPG"});

    // The missing gone.jpg is counted as well: three records of the first container and one of the
    // second.
    EXPECT_EQ(LoadFacades(), 4);
    EXPECT_EQ(DezeFacades, 4);
    ASSERT_EQ(TSFACADES.size(), 4u);
    EXPECT_EQ(imageOf(0), moved);
    EXPECT_EQ(imageOf(1), daytwo);
    EXPECT_EQ(imageOf(2), model + "FACADES/north/gone.jpg"); // missing: where it would lie
    EXPECT_EQ(imageOf(3), other);                            // a container built in another folder
    EXPECT_EQ(measureIds(),
              (std::vector<std::string>{moved, daytwo, model + "FACADES/north/gone.jpg", other}));
}

TEST_F(FacadeLoad, LoadingAgainReplacesTheLinesAndKeepsOtherMeasurements)
{
    const std::string a = photoFile("FACADES/a.jpg");
    container("FACADES/FACADES.FAC", {a, a}); // listed twice: taken once
    float red[3] = {1, 0, 0};
    double p[3] = {0, 0, 0}, q[3] = {1, 1, 1};
    // A measurement that is no facade line. It has to keep its place at index 0 through both
    // loads.
    Ov3d_MeasureList_Add_Item("Distance 1", 1, 0, 1, 2, red, p, q, p, p);

    EXPECT_EQ(LoadFacades(), 1);
    // The second load must take its earlier line out before adding it again, else the id would
    // stand twice in the list.
    EXPECT_EQ(LoadFacades(), 1);
    EXPECT_EQ(measureIds(), (std::vector<std::string>{"Distance 1", a}));
    char id[80];
    int visible, observer, obstruction;
    float width, rgb[3];
    double v1[3], v2[3], o1[3], o2[3];
    Ov3d_MeasureList_Get_Item(1, id, &visible, &observer, &obstruction, &width, rgb, v1, v2, o1, o2);
    EXPECT_EQ(width, 2.0f);
    EXPECT_EQ(rgb[2], 1.0f); // blue
    EXPECT_EQ(v1[0], 10.0);  // camera point, shift 0
    EXPECT_EQ(v2[0], 11.0);  // hit point
}

TEST_F(FacadeLoad, LongPathsGetDistinctKeysThatLeadToTheWholePath)
{
    // The 70 letters push the differing folders "one" and "two" past character 79, and both photos
    // have the same file name. Ids made by cutting the path short or from the file name would be
    // the same for both.
    const std::string deep = "FACADES/" + std::string(70, 'x') + "/";
    const std::string first = photoFile(deep + "one/DJI_0001.jpg");
    const std::string second = photoFile(deep + "two/DJI_0001.jpg");
    container(deep + "one/one.fac", {first});
    container(deep + "two/two.fac", {second});
    ASSERT_EQ(LoadFacades(), 2);
    const std::vector<std::string> ids = measureIds();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_LE(ids[0].size(), 79u);
    EXPECT_EQ(mx::photos::photoOfLine(ids[0]), first);
    EXPECT_EQ(mx::photos::photoOfLine(ids[1]), second);
    // An id that belongs to no facade line leads to an empty path, so measurements can be asked
    // about too.
    EXPECT_EQ(mx::photos::photoOfLine("Distance 1"), "");
}

// Damaged lines used to load silently, a 1e308 entry reached "Show on model" as a NaN, and ".."
// parts of an entry were followed out of the model (as far as /etc/passwd). Now such lines are
// left out and said, and no entry leads out of the model's tree.
TEST_F(FacadeLoad, DamagedLinesAndPhotosOutsideTheModelAreLeftOutAndSaid)
{
    const std::string good = photoFile("FACADES/good.jpg");
    home.writeFile("secret.jpg", "jpeg");      // beside the model folder
    home.writeFile("elsewhere/l.jpg", "jpeg"); // reached through a linked folder
    home.writeFile("elsewhere/m.jpg", "jpeg"); // reached through a linked file
    fs::create_directory_symlink(home.file("elsewhere"), model + "FACADES/linked");
    fs::create_symlink(home.file("elsewhere/m.jpg"), model + "FACADES/m.jpg");
    // Nine good numbers, shared by the lines in which only the path is to decide.
    const std::string numbers = ",10,20,30,11,21,30,90.0,5.0,0.0";
    home.writeFile("site/FACADES/FACADES.FAC",
                   std::string(mx::photos::kFacadeHeader) + "\r\n" + " ," + good + numbers + "\r\n" +
                       " ,short.jpg,1,2\r\n" + " ,huge.jpg,1e308,20,30,11,21,30,90.0,5.0,0.0\r\n" +
                       " ,word.jpg,ten,20,30,11,21,30,90.0,5.0,0.0\r\n" + " ,../../secret.jpg" + numbers +
                       "\r\n" + " ,/old/linked/l.jpg" + numbers + "\r\n" + " ,m.jpg" + numbers + "\r\n");
    std::vector<std::string> problems;
    EXPECT_EQ(mx::photos::loadFacadeContainers(mx::photos::facadeContainersOf(model), problems), 3);
    ASSERT_EQ(TSFACADES.size(), 3u);
    EXPECT_EQ(imageOf(0), good);
    EXPECT_EQ(imageOf(1), model + "FACADES/secret.jpg"); // missing where it would lie, not outside
    // l.jpg could be reached as linked/l.jpg, but that leads out of the model. The record stays,
    // with the path where the photo would lie beside its container.
    EXPECT_EQ(imageOf(2), model + "FACADES/l.jpg");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("3 damaged lines left out, 1 photos outside the model's folder left out"),
              std::string::npos)
        << problems[0];
    // Fields are counted from 1 with the leading blank included, so field 3 is the camera's X.
    EXPECT_NE(problems[0].find("line 4: field 3 \"1e308\" is no usable number"), std::string::npos)
        << problems[0];
}

TEST_F(FacadeLoad, RecordsBeyondTheLimitAreNotRead)
{
    container("FACADES/a/a.FAC", {"1.jpg", "2.jpg", "3.jpg"});
    container("FACADES/b/b.FAC", {"4.jpg"});
    const auto read = mx::photos::readFacadeEntries(mx::photos::facadeContainersOf(model), model, 2);
    EXPECT_EQ(read.entries.size(), 2u);
    ASSERT_EQ(read.problems.size(), 2u);
    EXPECT_NE(read.problems[0].find("only the first 2 facade photos are loaded; the lines from 4 on"),
              std::string::npos)
        << read.problems[0];
    EXPECT_NE(read.problems[1].find("b.FAC: not read"), std::string::npos) << read.problems[1];
}

TEST_F(FacadeLoad, NoContainerLeavesEverythingAsItWas)
{
    // Set by hand to tell what is kept from what is reset: without a container the lines stay, but
    // the count goes to 0.
    TSFACADES = {"kept"};
    DezeFacades = 5;
    EXPECT_EQ(LoadFacades(), 0);
    EXPECT_EQ(DezeFacades, 0);
    EXPECT_EQ(TSFACADES, std::vector<std::string>{"kept"});
    EXPECT_FALSE(mx::photos::facadeLineState.containersFound);

    // A container without records still counts as found, so this time the old lines are emptied.
    container("FACADES/FACADES.FAC", {}); // the header alone
    EXPECT_EQ(LoadFacades(), 0);
    EXPECT_TRUE(TSFACADES.empty());
    EXPECT_TRUE(mx::photos::facadeLineState.containersFound);
}

} // namespace
