// Measure list, billboards and sphere markers: their order, their copies, and the message a
// pick of each posts.
#include "ViewTestSession.h"

#include "support/ViewInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A w x h BGRA picture whose every pixel carries its index in blue and green.
std::vector<unsigned char> picture(int w, int h, unsigned char alpha = 255)
{
    // Widening w before the multiplication makes the whole byte count a size_t product instead of
    // an int one.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(w) * h * 4);
    for (int i = 0; i < w * h; ++i)
    {
        // The index is split into a low byte in blue and a high byte in green: pixel 300 would
        // store 44 and 1. A 4 x 2 picture simply has blue 0 to 7, so a swapped row or a shifted
        // copy changes the bytes.
        bytes[4 * i] = static_cast<unsigned char>(i);
        bytes[4 * i + 1] = static_cast<unsigned char>(i >> 8);
        bytes[4 * i + 2] = 200;
        bytes[4 * i + 3] = alpha;
    }
    return bytes;
}

// Adds a billboard with fixed looks and returns the engine's answer: the new item count, or 0 when
// the item is refused. The pivot lies one unit above the position, so x comes back in both pos[0]
// and pivot[0].
int addBillboard(const char* id, const std::vector<unsigned char>& image, int w, int h, double x, double y,
                 double height = 2.0, int isStatic = 0)
{
    float rgb[3] = {1, 1, 0};
    double pos[3] = {x, y, 0}, pivot[3] = {x, y, 1}, rot[3] = {0, 0, 0};
    return Ov3d_Measure_Billboard_Add_Item(id, image.data(), w, h, 1, 2, isStatic, 1, 1, 0, rgb, 4.0f, height,
                                           pos, pivot, rot);
}

std::string billboardId(int index)
{
    // The call is given no buffer length, so the array itself must be large enough for the id and
    // its terminator.
    char id[80] = "";
    return Ov3d_Measure_Billboard_Get_ID(index, id) ? id : "<none>";
}

// The engine is one shared instance, so items left by one test would shift the counts and indexes
// the next one expects. TearDown also runs after a failed ASSERT, which ends the test body early.
class OverlayItems : public ::testing::Test
{
protected:
    void TearDown() override
    {
        Ov3d_MeasureList_Clear();
        Ov3d_Measure_Billboard_Delete_All();
        Ov3d_Sphere_Marker_Delete_All();
        // Takes away any error text that the deliberately refused calls left behind, so a later
        // test does not report it as its own.
        mx::engine::instance().takeError();
    }
};

} // namespace

TEST_F(OverlayItems, BillboardsKeepIndexOrderThroughReplaceAndDelete)
{
    // The three pictures differ in size, and c also in alpha, so data taken from the wrong item
    // shows up.
    const auto a = picture(4, 2), b = picture(3, 5), c = picture(2, 2, 0x80);
    EXPECT_EQ(addBillboard("A", a, 4, 2, 0, 0), 1);
    EXPECT_EQ(addBillboard("B", b, 3, 5, 1, 0), 2);
    EXPECT_EQ(addBillboard("C", c, 2, 2, 2, 0), 3);
    EXPECT_EQ(addBillboard("bad", a, 0, 2, 0, 0), 0); // no picture: refused
    EXPECT_EQ(Ov3d_Measure_Billboard_Get_Count(), 3);

    // Get_Item with no buffer is safe and still reports the size; with one it copies exactly.
    int w = 0, h = 0, alpha = 0, pivotType = 0, isStatic = 0, visible = 0, ogl = 0, type = 0;
    float rgb[3], lineWidth = 0;
    double height = 0, pos[3], pivot[3], rot[3];
    char id[80];
    // The first call fetches only the size, which then sets the buffer for the second: 3 * 5 * 4 =
    // 60 bytes.
    ASSERT_NE(Ov3d_Measure_Billboard_Get_Item(1, id, nullptr, 0, &w, &h, &alpha, &pivotType, &isStatic,
                                              &visible, &ogl, &type, rgb, &lineWidth, &height, pos, pivot,
                                              rot),
              0);
    EXPECT_STREQ(id, "B");
    // Checks both sides at once: 3 x 5 gives 35, while swapped sides would give 53.
    EXPECT_EQ(w * 10 + h, 35);
    std::vector<unsigned char> copy(static_cast<std::size_t>(w * h * 4));
    ASSERT_NE(Ov3d_Measure_Billboard_Get_Item(1, id, copy.data(), int(copy.size()), &w, &h, &alpha,
                                              &pivotType, &isStatic, &visible, &ogl, &type, rgb, &lineWidth,
                                              &height, pos, pivot, rot),
              0);
    EXPECT_EQ(copy, b);
    EXPECT_EQ(pivot[0], 1.0);
    EXPECT_FLOAT_EQ(lineWidth, 4.0f);
    // With three items the last index is 2, so index 3 is the first one that must fail.
    EXPECT_EQ(Ov3d_Measure_Billboard_Get_Item(3, id, nullptr, 0, &w, &h, &alpha, &pivotType, &isStatic,
                                              &visible, &ogl, &type, rgb, &lineWidth, &height, pos, pivot,
                                              rot),
              0);

    // Replace keeps the place in the list.
    char scratch[80];
    float green[3] = {0, 1, 0};
    double p[3] = {9, 9, 0}, q[3] = {9, 9, 3}, r[3] = {0, 0, -45};
    ASSERT_NE(Ov3d_Measure_Billboard_Replace_Item(1, scratch, "B2", a.data(), 4, 2, 1, 2, 1, 1, 1, 3, green,
                                                  2.0f, 5.0, p, q, r),
              0);
    // One joined string checks ids and order together: the new id must stand between A and C, not
    // at the end.
    EXPECT_EQ(billboardId(0) + billboardId(1) + billboardId(2), "AB2C");
    int iw = 0, ih = 0, ia = 0;
    EXPECT_GT(Ov3d_Measure_Billboard_Get_Image_Size(1, id, &iw, &ih, &ia), 0);
    // Width 4 comes from the new picture; the replaced one was 3 wide.
    EXPECT_EQ(iw, 4);

    // Deleting moves later items down.
    EXPECT_NE(Ov3d_Measure_Billboard_Delete_Item(0, 0), 0);
    EXPECT_EQ(billboardId(0) + billboardId(1), "B2C");
    EXPECT_EQ(billboardId(2), "<none>");
    EXPECT_EQ(Ov3d_Measure_Billboard_Delete_Item(5, 0), 0);
    Ov3d_Measure_Billboard_Delete_All();
    EXPECT_EQ(Ov3d_Measure_Billboard_Get_Count(), 0);
}

TEST_F(OverlayItems, SphereMarkersByNameAndMeasureItemsByIndex)
{
    double c[3] = {1, 2, 3};
    float red[3] = {1, 0, 0}, blue[3] = {0, 0, 1};
    for (const char* name : {"S1", "S2", "S3"})
        Ov3d_Sphere_Marker_Add(name, 0.5, c, red, red, 0, 0, 0, 1);
    // A new z lets the second S2 be told from the first, which was stored with z = 3.
    c[2] = 7;
    EXPECT_EQ(Ov3d_Sphere_Marker_Add("S2", 1.5, c, blue, red, 1, 2, 3, 0), 3); // same name: replaced in place
    char name[256];
    double d = 0, at[3];
    float rgb[3], rgb2[3];
    // visible starts at 1 so that the 0 expected below can only come from the call.
    int color2 = 0, interval = 0, strobe = 0, visible = 1;
    ASSERT_NE(Ov3d_Sphere_Marker_Get_Name(1, name), 0);
    EXPECT_STREQ(name, "S2");
    ASSERT_NE(Ov3d_Sphere_Marker_Get_Data("S2", &d, at, rgb, rgb2, &color2, &interval, &strobe, &visible), 0);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(at[2], 7.0);
    EXPECT_EQ(rgb[2], 1.0f);
    // The second S2 was added with interval 2 and strobe 3, hence 2 * 10 + 3 = 23; exchanged
    // values would give 32.
    EXPECT_EQ(interval * 10 + strobe, 23);
    EXPECT_EQ(visible, 0);
    EXPECT_NE(Ov3d_Sphere_Marker_Delete_One("S1"), 0);
    // The name is already gone, so a second delete reports 0 and S2 has moved down to index 0.
    EXPECT_EQ(Ov3d_Sphere_Marker_Delete_One("S1"), 0);
    ASSERT_NE(Ov3d_Sphere_Marker_Get_Name(0, name), 0);
    EXPECT_STREQ(name, "S2");
    EXPECT_EQ(Ov3d_Sphere_Marker_Get_Data("nope", &d, at, rgb, rgb2, &color2, &interval, &strobe, &visible),
              0);

    // Measure items: values copied exactly, a long id kept whole but handed out in 79 characters,
    // replace keeps id and index, delete shifts down, a bad index fails.
    const std::string longId(120, 'x');
    // The large y needs a double: floats near 5.8 million are 0.5 apart, so a detour through float
    // would return 5800000.0 and fail the exact comparison below.
    double v1[3] = {0.1, 5800000.123456789, -3}, v2[3] = {1, 2, 3}, o[3] = {0, 0, 0};
    Ov3d_MeasureList_Add_Item("POL_1-1", 1, 0, 0, 2.0f, red, v1, v2, o, o);
    Ov3d_MeasureList_Add_Item(longId.c_str(), 1, 0, 1, 3.0f, red, v2, v1, o, o);
    Ov3d_MeasureList_Add_Item("AREA_2", 1, 0, 0, 1.0f, red, v1, v1, o, o);
    char id[80];
    double g1[3], g2[3];
    float width = 0;
    // Success here is a positive result and a bad index a negative one, unlike the billboard
    // calls, which return 0 on failure. Outputs the caller does not want may be null.
    ASSERT_GT(
        Ov3d_MeasureList_Get_Item(0, id, nullptr, nullptr, nullptr, &width, rgb, g1, g2, nullptr, nullptr),
        0);
    EXPECT_EQ(g1[1], v1[1]);
    ASSERT_GT(
        Ov3d_MeasureList_Get_Item(1, id, nullptr, nullptr, nullptr, &width, rgb, g1, g2, nullptr, nullptr),
        0);
    // 79 characters and the terminator fill the 80-byte buffer exactly.
    EXPECT_EQ(std::string(id), longId.substr(0, 79));
    // Reads the engine's own list, because the exported call can show only the shortened id.
    EXPECT_EQ(mx::engine::instance().overlay().measures[1].id, longId);
    char scratch[80];
    // The id "other" is not taken over; the width and colour passed with it are.
    ASSERT_NE(Ov3d_MeasureList_Replace_Item(1, scratch, "other", 1, 0, 1, 9.0f, blue, v2, v1, o, o), 0);
    ASSERT_GT(
        Ov3d_MeasureList_Get_Item(1, id, nullptr, nullptr, nullptr, &width, rgb, g1, g2, nullptr, nullptr),
        0);
    EXPECT_EQ(std::string(id), longId.substr(0, 79));
    EXPECT_EQ(width, 9.0f);
    EXPECT_EQ(rgb[2], 1.0f);
    Ov3d_MeasureList_Delete_Item(0, 0);
    ASSERT_GT(Ov3d_MeasureList_Get_Item(1, id, nullptr, nullptr, nullptr, nullptr, nullptr, g1, g2, nullptr,
                                        nullptr),
              0);
    EXPECT_STREQ(id, "AREA_2");
    // A value no item has, to show that the failing call leaves its outputs untouched.
    width = -1;
    EXPECT_LT(
        Ov3d_MeasureList_Get_Item(2, id, nullptr, nullptr, nullptr, &width, rgb, g1, g2, nullptr, nullptr),
        0);
    EXPECT_EQ(width, -1);
}

// Places two items of each kind, then clicks at computed pixels and reads what the session's
// recorder received. Messages must be cleared between clicks, and events processed before each
// check.
TEST_F(OverlayItems, RightClickOnEachKindPostsItsCode)
{
    test::ViewTestSession session;
    session.addTexturedSquare();
    // Measure line 0 runs along the west edge, sphere 1 sits north-east, billboard 1 stands
    // south-east; a first item of each kind lies off screen so the index shows in the code.
    float red[3] = {1, 0, 0}, blue[3] = {0, 0, 1};
    double far[3] = {500, 500, 0}, a[3] = {-4, -3, 0.1}, b[3] = {-4, 3, 0.1}, o[3] = {0, 0, 0};
    Ov3d_MeasureList_Add_Item("off", 1, 0, 0, 2.0f, red, far, far, o, o);
    Ov3d_MeasureList_Add_Item("west", 1, 0, 0, 2.0f, red, a, b, o, o);
    double ne[3] = {3, 3, 0.5};
    Ov3d_Sphere_Marker_Add("off", 1.0, far, blue, blue, 0, 0, 0, 1);
    Ov3d_Sphere_Marker_Add("ne", 2.0, ne, blue, blue, 0, 0, 0, 1);
    const auto image = picture(8, 8);
    addBillboard("off", image, 8, 8, 500, 500);
    addBillboard("se", image, 8, 8, 3, -3, 3.0);
    Ov3d_RenderOpenGLScene();

    // Pixels of the 3D area for local x, y at z ~ 0 (see ViewPickTest): 10.4 pixels a metre.
    auto pixel = [](double x, double y)
    {
        // 240 / 23.094 gives about 10.39 pixels a metre.
        const double perMetre = 240 / (2 * 20 * 0.57735026919);
        // Pixel rows grow downwards while y grows north, hence the minus. pixel(-4, 0) is x =
        // int(160 - 41.57) = 118 and y = 30 + 120 = 150.
        return QPoint(int(160 + x * perMetre), 30 + int(120 - y * perMetre));
    };
    struct Case
    {
        QPoint at;
        long long code;
    };
    // The code is 1000 times the kind plus the index: 1 for measure items, 2 for billboards, 3 for
    // spheres. Each target has index 1 because the off-screen item was added first.
    const Case cases[] = {{pixel(-4, 0), 1001}, {pixel(3, 3), 3001}, {pixel(3, -2.5), 2001}};

    test::mouseClick(session.view(), cases[0].at, Qt::RightButton); // selection mode off
    test::processEvents();
    EXPECT_TRUE(session.recorder.messages.empty());

    Ov3d_WriteFlag(290, 1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        session.recorder.messages.clear();
        test::mouseClick(session.view(), c.at, Qt::RightButton);
        test::processEvents();
        // An ASSERT, since the lines after it read messages[0].
        ASSERT_EQ(session.recorder.messages.size(), 1u);
        EXPECT_EQ(session.recorder.messages[0].message, 1031);
        EXPECT_EQ(session.recorder.messages[0].wParam, c.code);
        EXPECT_EQ(session.recorder.messages[0].lParam, 1);
    }
    session.recorder.messages.clear();
    test::mouseClick(session.view(), pixel(0, 0), Qt::RightButton); // only the square there
    test::processEvents();
    EXPECT_TRUE(session.recorder.messages.empty());

    // Hidden kinds are not picked.
    Ov3d_WriteFlag(303, 0);
    test::mouseClick(session.view(), cases[1].at, Qt::RightButton);
    test::processEvents();
    EXPECT_TRUE(session.recorder.messages.empty());
    Ov3d_WriteFlag(303, 1);

    // With Shift the same empty spot does post a message, and it carries the screen position
    // instead of an item code.
    test::mouseClick(session.view(), pixel(0, 0), Qt::RightButton, Qt::ShiftModifier);
    test::processEvents();
    ASSERT_EQ(session.recorder.messages.size(), 1u);
    EXPECT_EQ(session.recorder.messages[0].message, 1033);
    // The click is given in view coordinates but the message holds global ones, so the expected
    // point has to be mapped first.
    const QPoint screen = session.view()->mapToGlobal(pixel(0, 0));
    EXPECT_EQ(session.recorder.messages[0].wParam, screen.x());
    EXPECT_EQ(session.recorder.messages[0].lParam, screen.y());
    Ov3d_WriteFlag(290, 0);
}

TEST_F(OverlayItems, MeasureItemPastIndex999KeepsItsKindInTheCode)
{
    test::ViewTestSession session;
    session.addTexturedSquare();
    float red[3] = {1, 0, 0};
    double far[3] = {500, 500, 0}, a[3] = {-4, -3, 0.1}, b[3] = {-4, 3, 0.1}, o[3] = {0, 0, 0};
    // These fillers take indexes 0 to 999, which gives the visible line below index 1000.
    for (int i = 0; i < 1000; ++i)
        Ov3d_MeasureList_Add_Item("off", 1, 0, 0, 1.0f, red, far, far, o, o);
    Ov3d_MeasureList_Add_Item("facade photo 1000", 1, 0, 0, 2.0f, red, a, b, o, o);
    Ov3d_WriteFlag(290, 1);
    const double perMetre = 240 / (2 * 20 * 0.57735026919);
    // The middle of the line at x = -4, y = 0, worked out as in the test above: pixel (118, 150).
    test::mouseClick(session.view(), QPoint(int(160 - 4 * perMetre), 30 + 120), Qt::RightButton);
    test::processEvents();
    ASSERT_EQ(session.recorder.messages.size(), 1u);
    // The short form would be 1000 + 1000 = 2000, the code of billboard 0. The expected code is
    // 1000000 + 1000 instead.
    EXPECT_EQ(session.recorder.messages[0].wParam, 1001000); // not 2000, which would read as a billboard
    // The engine keeps the plain index, without the kind that the message code adds.
    EXPECT_EQ(mx::engine::instance().overlay().selectedMeasure, 1000);
    Ov3d_WriteFlag(290, 0);
}
