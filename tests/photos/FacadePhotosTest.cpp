/*
 * Steps through facade photos, finds the one nearest to a point and marks its line in the engine's
 * measure list. The fixture fills the records, the drawn lines and facadeLineState side by side,
 * with one unrelated measurement in front, so record i has its line at index i + 1. The tested
 * functions work through globals: THE_JPG names the current photo, Facade1 and Facade2 hold the
 * ends of its sight line, and LastSelectedLine is the marked index. Each call therefore builds on
 * what the one before it left.
 */
#include "photos/FacadePhotos.h"

#include "engine/ov3dx.h"
#include "photos/FacadeContainers.h"
#include "photos/PhotosState.h"
#include "platform/TextUtil.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace
{

// The values that tell a marked line (width 12, red) from an ordinary facade line (width 2, blue).
struct LineLook
{
    float width = 0;
    float red = 0, blue = 0;
};

LineLook lineLook(int index)
{
    char id[80];
    int a, b, c;
    LineLook look;
    float rgb[3];
    double p[4][3];
    Ov3d_MeasureList_Get_Item(index, id, &a, &b, &c, &look.width, rgb, p[0], p[1], p[2], p[3]);
    look.red = rgb[0];
    look.blue = rgb[2];
    return look;
}

// Records A, B, C (camera at x = 0, 10, 20; hit points 5 m north), drawn as facade lines after
// one unrelated measurement whose id holds A's path.
class FacadePhotos : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ov3d_Clear();
        mx::photos::resetPhotosState();
        float green[3] = {0, 1, 0};
        double p[3] = {0, 0, 0};
        // "/old/m/F/A.jpg" ends in "/m/F/A.jpg" and stands first, so a search for part of an id
        // would stop at this measurement.
        Ov3d_MeasureList_Add_Item("/old/m/F/A.jpg", 1, 0, 1, 3, green, p, p, p, p);
        for (int i = 0; i < 3; ++i)
        {
            const std::string photo = std::string("/m/F/") + char('A' + i) + ".jpg";
            TSFACADES.push_back(
                mx::photos::facadeRecordLine({photo, 10.0 * i, 0, 30, 10.0 * i, 5, 12, 0, 5, 0}));
            float blue[3] = {0, 0, 1};
            double camera[3] = {10.0 * i, 0, 30}, hit[3] = {10.0 * i, 5, 12};
            Ov3d_MeasureList_Add_Item(photo.c_str(), 1, 0, 1, 2, blue, camera, hit, p, camera);
            // Id and path are the same here, as these paths are short enough to serve as ids
            // whole.
            mx::photos::facadeLineState.lines.push_back({photo, photo});
        }
    }
    void TearDown() override
    {
        mx::photos::resetPhotosState();
        Ov3d_Clear();
    }
};

TEST_F(FacadePhotos, BrowsingWrapsAroundAndTakesTheRecordedSightLine)
{
    int idx = -1;
    THE_JPG = "/m/F/B.jpg";
    EXPECT_EQ(FindNextFacade(+1, idx), "/m/F/C.jpg");
    EXPECT_EQ(idx, 2);
    EXPECT_EQ(Facade1X, 20.0);
    EXPECT_EQ(Facade1Z, 30.0); // the camera's own height
    EXPECT_EQ(Facade2Z, 12.0);
    THE_JPG = "/m/f/c.JPG"; // compared without case
    // C is the last record, so one step on leads back to index 0. The step back from A below goes
    // the other way round, to C.
    EXPECT_EQ(FindNextFacade(+1, idx), "/m/F/A.jpg");
    THE_JPG = "/m/F/A.jpg";
    EXPECT_EQ(FindNextFacade(-1, idx), "/m/F/C.jpg");
    THE_JPG = "/other/model.jpg";
    EXPECT_EQ(FindNextFacade(+1, idx), "/other/model.jpg"); // not among the records: stays
    TSFACADES.clear();
    EXPECT_EQ(FindNextFacade(+1, idx), "");
}

TEST_F(FacadePhotos, SelectingASecondPhotoReturnsTheFirstLineToBlue)
{
    SelectLine("/m/F/A.jpg");
    EXPECT_EQ(LastSelectedLine, 1); // the whole id, not the measurement that holds the path
    EXPECT_EQ(lineLook(1).width, 12.0f);
    EXPECT_EQ(lineLook(1).red, 1.0f);
    EXPECT_EQ(lineLook(0).width, 3.0f);
    SelectLine("/m/F/C.jpg");
    EXPECT_EQ(lineLook(1).width, 2.0f);
    EXPECT_EQ(lineLook(1).blue, 1.0f);
    EXPECT_EQ(lineLook(3).width, 12.0f);
    SelectLine("/m/F/C.jpg"); // again: stays red
    EXPECT_EQ(lineLook(3).width, 12.0f);
    // A photo without a line changes nothing: C keeps its mark.
    SelectLine("/m/F/none.jpg");
    EXPECT_EQ(lineLook(3).width, 12.0f);
}

TEST_F(FacadePhotos, HighlightIsForgottenWhenTheMeasureListChanges)
{
    SelectLine("/m/F/B.jpg");
    ASSERT_EQ(LastSelectedLine, 2);
    // Another model: the list is filled anew and index 2 is an unrelated measurement.
    Ov3d_MeasureList_Clear();
    float green[3] = {0, 1, 0};
    double p[3] = {0, 0, 0};
    for (const char* id : {"Distance 1", "Distance 2", "Distance 3", "/m/F/A.jpg"})
        Ov3d_MeasureList_Add_Item(id, 1, 0, 1, 3, green, p, p, p, p);
    SelectLine("/m/F/A.jpg");
    // Index 2 is now "Distance 3". Turning the remembered index back to blue and width 2 would
    // have changed a measurement that was never marked.
    EXPECT_EQ(lineLook(2).width, 3.0f);
    EXPECT_EQ(lineLook(2).red, 0.0f);
    EXPECT_EQ(lineLook(3).width, 12.0f);
}

TEST_F(FacadePhotos, NearestHitPointWinsTheLaterOfEquals)
{
    float dxy = -1, dz = -1;
    // The hit points lie at x = 0, 10 and 20. From x = 14 they are 14, 4 and 6 m away, so B wins;
    // from x = 15 both B and C are 5 m away and the later record is taken.
    EXPECT_EQ(FindRelevantFacade({14, 5, 12, 0}, dxy, dz), "/m/F/B.jpg");
    EXPECT_EQ(FindRelevantFacade({15, 5, 12, 0}, dxy, dz), "/m/F/C.jpg"); // B and C equally near
    EXPECT_EQ(Facade1X, 20.0);
    EXPECT_EQ(Facade1Z, 12.0); // a search keeps the sight line level at the hit's height
    EXPECT_FLOAT_EQ(dxy, 5.0f);
    EXPECT_FLOAT_EQ(dz, 12.0f);
    TSFACADES.clear();
    EXPECT_EQ(FindRelevantFacade({15, 5, 12, 0}, dxy, dz), "");
}

TEST_F(FacadePhotos, ViewpointStandsBehindTheCameraLookingAtTheFacade)
{
    Facade1X = 100, Facade1Y = 200, Facade1Z = 40; // camera
    Facade2X = 100, Facade2Y = 210, Facade2Z = 40; // hit 10 m north
    // The hit lies north of the camera, so the viewpoint goes 30 m south, y = 200 - 30 = 170, and
    // 3 m up, z = 40 + 3. North is angle 0, and the 123 passed in is not used.
    EXPECT_EQ(mx::photos::facadeViewportLines(30, 123),
              (std::vector<std::string>{"7.000000 30.000000", "100.000000 170.000000 43.000000",
                                        "0.000000 0.000000 0.000000"}));
    // Camera and hit share x and y, so there is no way to step back: the viewpoint stays above the
    // camera and takes the 123 as its angle.
    Facade2X = 100, Facade2Y = 200; // no direction: the view keeps its own
    EXPECT_EQ(mx::photos::facadeViewportLines(30, 123)[1], "100.000000 200.000000 43.000000");
    EXPECT_EQ(mx::photos::facadeViewportLines(30, 123)[2], "0.000000 0.000000 123.000000");
}

TEST_F(FacadePhotos, BrowsingStepsOverMissingPhotosAndNamesThem)
{
    test::TempHome home;
    // The fixture's photos exist only as names, so they give way to files that can be looked up on
    // disk.
    TSFACADES.clear();
    const std::string a = home.writeFile("A.jpg", "a"), c = home.writeFile("C.jpg", "c");
    for (const std::string& photo : {a, home.file("B.jpg"), c})
        TSFACADES.push_back(mx::photos::facadeRecordLine({photo, 1, 2, 3, 4, 5, 6, 0, 5, 0}));
    THE_JPG = a;
    int idx = -1;
    std::vector<std::string> missing;
    EXPECT_EQ(mx::photos::nextExistingFacade(+1, idx, missing), c);
    EXPECT_EQ(idx, 2);
    EXPECT_EQ(missing, std::vector<std::string>{home.file("B.jpg")});
    EXPECT_EQ(THE_JPG, a); // the window sets it when it shows the photo
    missing.clear();
    // One step back from A wraps straight to C. B is not passed on the way, so nothing is reported
    // missing.
    EXPECT_EQ(mx::photos::nextExistingFacade(-1, idx, missing), c);
    EXPECT_TRUE(missing.empty());
}

TEST_F(FacadePhotos, ShowLocationHidesOnlyTheFacadeLines)
{
    const auto visible = [](int index)
    {
        char id[80];
        int v = -1, b, c;
        float w, rgb[3];
        double p[4][3];
        Ov3d_MeasureList_Get_Item(index, id, &v, &b, &c, &w, rgb, p[0], p[1], p[2], p[3]);
        return v;
    };
    // The measurement at index 0 must stay visible although its id looks like a photo path, so the
    // lines have to be picked by their whole ids.
    mx::photos::setFacadeLinesVisible(false);
    EXPECT_EQ(visible(0), 1); // the measurement
    EXPECT_EQ(visible(1), 0);
    EXPECT_EQ(visible(3), 0);
    mx::photos::setFacadeLinesVisible(true);
    EXPECT_EQ(visible(2), 1);
}

} // namespace
