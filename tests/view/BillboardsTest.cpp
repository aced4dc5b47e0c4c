// Billboard pictures, the sphere-marker file and MakeBillboard on the real engine.
#include "ScriptedViewUi.h"
#include "ViewSession.h"

#include "platform/AtomicWrite.h"
#include "shell/KorvelFiles.h"
#include "support/QtApp.h"
#include "view/Billboards.h"
#include "view/SphereMarkers.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace
{

TEST(BillboardPicture, WhiteIsTransparentAndTheTextOpaque)
{
    test::qtApp();
    const float red[3] = {1, 0, 0}, white[3] = {1, 1, 1};
    const auto label = mx::view::rasteriseBillboard("Ridge", red, nullptr);
    ASSERT_GT(label.width, 60);
    ASSERT_GE(label.height, 64);
    int transparent = 0, opaqueRed = 0;
    // Each pixel is four bytes in the order blue, green, red, alpha, so the index moves on by
    // four.
    for (size_t i = 0; i < label.bgra.size(); i += 4)
    {
        const unsigned char b = label.bgra[i], g = label.bgra[i + 1], r = label.bgra[i + 2],
                            a = label.bgra[i + 3];
        // Comparisons count as 0 or 1, so these sums count pixels. The bounds on red leave out the
        // blended pixels at the edges of the letters.
        transparent += a == 0;
        opaqueRed += a == 255 && r > 200 && g < 60 && b < 60;
        if (r > 240 && g > 240 && b > 240)
        {
            EXPECT_EQ(a, 0);
        }
    }
    // More than a third of the picture must be background, so a label drawn on a filled box would
    // fail.
    EXPECT_GT(transparent, label.width * label.height / 3);
    EXPECT_GT(opaqueRed, 100);

    const auto whiteLabel = mx::view::rasteriseBillboard("Ridge", white, nullptr);
    // Starting at 3 and moving by 4 visits the alpha bytes alone.
    for (size_t i = 3; i < whiteLabel.bgra.size(); i += 4)
        ASSERT_EQ(whiteLabel.bgra[i], 0); // a white label comes out fully transparent

    QImage sign(40, 30, QImage::Format_RGB32);
    sign.fill(Qt::blue);
    const auto withSign = mx::view::rasteriseBillboard("S", red, &sign);
    EXPECT_GE(withSign.width, 40);
    // Byte index of the first pixel in the bottom row: a picture 40 wide and 94 high would give 4
    // * 40 * 93 = 14880. Its first byte is blue and the one three further on is alpha.
    const size_t lastRow = static_cast<size_t>(4 * withSign.width * (withSign.height - 1));
    EXPECT_EQ(withSign.bgra[lastRow], 255); // the sign below the text: blue, opaque
    EXPECT_EQ(withSign.bgra[lastRow + 3], 255);
}

// The comma separates the fields, so a name must not hold one. The comma and the blank after
// "crane" each become an underscore, which gives two in a row, and reading the line back does not
// restore the original characters.
TEST(SphereMarkerFile, NamesWithCommasOrBlanksKeepTheLineReadable)
{
    mx::view::SphereMarkerLine m;
    m.name = "Big crane, north|12";
    m.diameter_m = 2;
    m.centre[0] = 700001.5;
    m.centre[1] = 3550002.5;
    m.centre[2] = 3.5;
    m.rgb[0] = 1;
    const std::string line = mx::view::formatSphereMarkerLine(m);
    EXPECT_EQ(line, "Big_crane__north|12,2.000000,700001.500000,3550002.500000,3.500000,1.000000,0.000000,"
                    "0.000000,0,0,0,1");
    const auto back = mx::view::parseSphereMarkerLine(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "Big_crane__north|12");
    EXPECT_EQ(back->centre[1], 3550002.5);
    EXPECT_EQ(back->visibleFlag, 1);
    // The first line stops after four fields, without a third coordinate; the second has all
    // twelve fields but a coordinate that is no number. Both must be refused as a whole.
    EXPECT_FALSE(mx::view::parseSphereMarkerLine("A|1,2,1.5,2.5"));
    EXPECT_FALSE(mx::view::parseSphereMarkerLine("A|1,2,x,2.5,3.5,1,0,0,0,0,0,1"));
}

// The billboard state lives outside the fixture, so it is cleared before and after each test. The
// measurements folder lies inside the session's home, which keeps the marker file of one test away
// from the next.
class MakeBillboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mx::view::resetBillboardState();
        MEASUREMENTSFOLDER = view.home() + "Measurements/";
        std::filesystem::create_directories(MEASUREMENTSFOLDER);
    }
    // TearDown runs before the members are destroyed, so the state is cleared while the view
    // session still exists.
    void TearDown() override { mx::view::resetBillboardState(); }
    test::ViewSession view;
};

// The coordinates 1, -1 and 0 add up to zero, so a sum of zero must not be taken for a missing
// point. Only the null position is refused, with a result of 0 and the count still at 1.
TEST_F(MakeBillboardTest, PointSummingToZeroIsPlacedOnlyAMissingPointRefused)
{
    const double position[3] = {1, -1, 0}, pivot[3] = {1, -1, 1};
    const float red[3] = {1, 0, 0};
    EXPECT_NE(MakeBillboard(position, pivot, "Gate", red, false, false), 0);
    EXPECT_EQ(Ov3d_Measure_Billboard_Get_Count(), 1);
    EXPECT_EQ(MakeBillboard(nullptr, pivot, "Gate2", red, false, false), 0);
    EXPECT_EQ(Ov3d_Measure_Billboard_Get_Count(), 1);

    // The record read back and written again is unchanged.
    BILLBOARD_DATA b;
    ASSERT_NE(Get_Billboard_Data(0, b), 0);
    // rfind with start position 0 can match only at the beginning, so this tests the prefix; the
    // id goes on after the bar.
    EXPECT_EQ(std::string(b.id).rfind("Gate|", 0), 0u);
    EXPECT_EQ(b.imageSize, 4 * b.imageWidth * b.imageHeight);
    EXPECT_EQ(b.pivot[2], 1.0);
    // Only the position is changed, so the comparison of the image bytes below shows that
    // replacing a record keeps its picture.
    b.position[0] = 5;
    ASSERT_NE(Replace_Billboard_Data(0, b), 0);
    BILLBOARD_DATA again;
    ASSERT_NE(Get_Billboard_Data(0, again), 0);
    EXPECT_EQ(again.position[0], 5);
    EXPECT_EQ(0, std::memcmp(again.imagePtr, b.imagePtr, static_cast<size_t>(b.imageSize)));
    // Each read handed out a picture buffer of its own, which the caller has to free with
    // delete[].
    delete[] b.imagePtr;
    delete[] again.imagePtr;
}

// With the last argument true and a sign chosen in the scripted dialogue, the call makes a sphere
// marker instead of a billboard. The sign's caption becomes the start of the marker's name and its
// height the diameter.
TEST_F(MakeBillboardTest, CraneSignBecomesARedMarkerRecordedInProjectCoordinates)
{
    Offset[0] = 700000;
    Offset[1] = 3550000;
    viewtest::ScriptedViewUi ui;
    ui.sign = mx::view::ChosenSign{.caption = "TOWER CRANE", .height_m = 3.0};
    const double position[3] = {1.5, 2.5, 3.5};
    const float blue[3] = {0, 0, 1};
    MakeBillboard(position, position, "c1", blue, false, true);
    MakeBillboard(position, position, "c2", blue, false, true);
    EXPECT_EQ(Ov3d_Sphere_Marker_Get_Count(), 2);
    EXPECT_EQ(Ov3d_Measure_Billboard_Get_Count(), 0);
    EXPECT_EQ(ui.markerCount, 2);
    EXPECT_EQ(DezeSpheresandCranes, 2);
    const std::string text = StringFromFile(MEASUREMENTSFOLDER + "SpheresAndCranes.csv");
    const auto first = mx::view::parseSphereMarkerLine(text.substr(0, text.find('\n')));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name.rfind("TOWER_CRANE|", 0), 0u);
    EXPECT_EQ(first->diameter_m, 3.0);
    // The file holds the engine position plus Offset: 1.5 + 700000 in x and 2.5 + 3550000 in y.
    EXPECT_NEAR(first->centre[0], 700001.5, 1e-6);
    EXPECT_NEAR(first->centre[1], 3550002.5, 1e-6);
    EXPECT_EQ(first->rgb[0], 1.0f); // a crane is red whatever the sphere colour
}

} // namespace

namespace
{

// The full shift in x is 700000 + 100, so project x 700101 becomes 1 in the engine. The listing
// adds back only the 100 and shows 101.00.
TEST_F(MakeBillboardTest, MarkersImportedInProjectCoordinatesAndListedWithTheCentringShiftAlone)
{
    OriginalobjectCenter[0] = 100;
    Offset[0] = 700000;
    Offset[1] = 3550000;
    // Starting from a cleared state makes the first automatic name S0.
    mx::view::resetSphereMarkerState();
    AddSphere(700101, 3550002, 3, 0.5f, 255);
    char name[256] = "";
    Ov3d_Sphere_Marker_Get_Name(0, name);
    EXPECT_STREQ(name, "S0");
    const std::string file = MEASUREMENTSFOLDER + "SpheresAndCranes.csv";
    std::string error;
    ASSERT_TRUE(mx::platform::writeAtomically(
        file, "A|1,2.0,700101.5,3550002.5,3.5,1.0,0.0,0.0,0,0,0,1\r\nbroken line\r\n", error));
    EXPECT_EQ(mx::view::importSphereMarkers(file, error), 2);
    // These are S0 and the imported A|1; the broken line adds no marker and does not stop the
    // import.
    EXPECT_EQ(Ov3d_Sphere_Marker_Get_Count(), 2);
    double diameter = 0, centre[3];
    float rgb[3], rgb2[3];
    int a, b, c, d;
    ASSERT_NE(Ov3d_Sphere_Marker_Get_Data("A|1", &diameter, centre, rgb, rgb2, &a, &b, &c, &d), 0);
    EXPECT_EQ(diameter, 2.0);
    EXPECT_NEAR(centre[0], 1.5, 1e-9); // project minus the full shift
    // The listing adds the centring shift alone, not the offset: each engine centre plus (100, 0, 0).
    EXPECT_EQ(mx::view::sphereMarkerListing(),
              "Name,X,Y,Z\r\nS0,101.00,2.00,3.00\r\nA|1,101.50,2.50,3.50\r\n");
    // A file that does not exist gives -1, which cannot be mistaken for a count.
    EXPECT_EQ(mx::view::importSphereMarkers(MEASUREMENTSFOLDER + "none.csv", error), -1);
}

} // namespace
