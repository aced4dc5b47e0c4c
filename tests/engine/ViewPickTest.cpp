// Picks under a pixel of the 3D area and the rubber band of the mesh-location mode, on a
// textured square seen from straight above.
#include "ViewTestSession.h"

#include "support/ViewInput.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace
{

// The view is 320 x 270 with the 30-pixel strip, so the 3D area is 320 x 240 and its middle
// pixel (160, 120) looks at the origin; at 20 m with a 60 degree field of view one pixel spans
// 2 * 20 * tan(30 deg) / 240 = 0.096 m.
constexpr double kPixel_m = 2 * 20 * 0.57735026919 / 240;

} // namespace

TEST(ViewPick, PixelGivesTheMeshPointLayerAndTexel)
{
    test::ViewTestSession session;
    session.addTexturedSquare();
    struct Case
    {
        int x, y;
        QColor texel;
    };
    // The square spans 10 m / kPixel_m = 104 pixels; 26 pixels off the middle is the middle of
    // a quadrant.
    const Case cases[] = {{186, 94, test::kNorthEast},
                          {134, 94, test::kNorthWest},
                          {134, 146, test::kSouthWest},
                          {186, 146, test::kSouthEast}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        int hit = 0;
        double xyz[3] = {0, 0, 0};
        char layer[256] = "", item[256] = "x";
        float rgb[3] = {0, 0, 0};
        ASSERT_NE(Ov3d_Get_Mesh_Location_At_Point(c.x, c.y, &hit, xyz, layer, item, rgb), 0);
        EXPECT_EQ(hit, 2);
        // Pixel centres: x east of the middle, y north of it, both in pixels of kPixel_m.
        EXPECT_NEAR(xyz[0], (c.x + 0.5 - 160) * kPixel_m, 1e-3);
        EXPECT_NEAR(xyz[1], (120 - c.y - 0.5) * kPixel_m, 1e-3);
        EXPECT_NEAR(xyz[2], 0.0, 1e-6);
        EXPECT_STREQ(layer, "Square_geometry");
        EXPECT_STREQ(item, "");
        EXPECT_TRUE(test::near(QColor::fromRgbF(rgb[0], rgb[1], rgb[2]), c.texel, 2));
    }
}

TEST(ViewPick, MissLeavesTheOutputsAlone)
{
    test::ViewTestSession session;
    session.addTexturedSquare();
    test::ViewTestSession::lookDown(200.0); // the square now covers only the middle
    int hit = 7;
    double xyz[3] = {1, 2, 3};
    char layer[256] = "before", item[256] = "before";
    float rgb[3] = {0.5f, 0.5f, 0.5f};
    const int outside[][2] = {{2, 2}, {318, 238}, {-1, 100}, {100, 240}, {320, 10}};
    for (const auto& p : outside)
    {
        SCOPED_TRACE(std::to_string(p[0]) + "," + std::to_string(p[1]));
        EXPECT_EQ(Ov3d_Get_Mesh_Location_At_Point(p[0], p[1], &hit, xyz, layer, item, rgb), 0);
        EXPECT_EQ(hit, 7);
        EXPECT_EQ(xyz[2], 3.0);
        EXPECT_STREQ(layer, "before");
        EXPECT_EQ(rgb[1], 0.5f);
    }
    // A hidden layer is not picked.
    mx::engine::instance().scene().find("Square_geometry")->shown = false;
    mx::engine::instance().scene().touch();
    EXPECT_EQ(Ov3d_Get_Mesh_Location_At_Point(160, 120, &hit, xyz, layer, item, rgb), 0);
}

TEST(ViewPick, TwoClicksFinishTheRubberBandAndPost1031)
{
    test::ViewTestSession session;
    session.addTexturedSquare();
    Ov3d_RenderOpenGLScene();
    auto* view = session.view();

    test::mouseClick(view, QPoint(100, 150)); // mode off: nothing happens
    test::processEvents();
    EXPECT_TRUE(session.recorder.messages.empty());
    EXPECT_EQ(Ov3d_Get_Mesh_Location(1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);

    Ov3d_WriteFlag(282, 1);
    Ov3d_WriteFlag(295, 1); // a modal input is open: clicks are ignored
    test::mouseClick(view, QPoint(130, 30 + 120));
    EXPECT_EQ(Ov3d_Get_Mesh_Location(1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    Ov3d_WriteFlag(295, 0);
    // Widget pixels: the 3D area starts 30 pixels down.
    test::mouseClick(view, QPoint(130, 30 + 120));
    test::processEvents();
    EXPECT_TRUE(session.recorder.messages.empty());
    test::mouseClick(view, QPoint(190, 30 + 120));
    test::processEvents();
    ASSERT_EQ(session.recorder.messages.size(), 1u);
    EXPECT_EQ(session.recorder.messages[0].message, 1031);
    EXPECT_EQ(session.recorder.messages[0].wParam, 3);
    EXPECT_EQ(session.recorder.messages[0].lParam, 1);

    int hit = 0, sx = 0, sy = 0;
    double p1[3], p2[3];
    float rgb[3];
    ASSERT_NE(Ov3d_Get_Mesh_Location(1, &hit, p1, &sx, &sy, rgb), 0);
    EXPECT_EQ(hit, 2);
    EXPECT_EQ(sx, 130);
    EXPECT_EQ(sy, 120);
    ASSERT_NE(Ov3d_Get_Mesh_Location(2, &hit, p2, &sx, &sy, rgb), 0);
    EXPECT_NEAR(p2[0] - p1[0], 60 * kPixel_m, 1e-3);
    EXPECT_EQ(Ov3d_Get_Mesh_Location(4, &hit, p1, &sx, &sy, rgb), 0); // no observer yet

    // The line of sight along the flat square touches it only at its ends: free. A small wall
    // across it at x = 0 obstructs it there, also seen from an observer 0.5 m up.
    double xyz[3];
    EXPECT_EQ(Ov3d_Get_Mesh_Obstruction_Point(xyz, &sx, &sy, rgb), 0);
    auto& wall = mx::engine::instance().scene().addLayer("Wall_geometry");
    wall.positions = {0, -1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1};
    wall.triangles = {0, 1, 2, 0, 2, 3};
    wall.touch();
    ASSERT_GT(Ov3d_Get_Mesh_Obstruction_Point(xyz, &sx, &sy, rgb), 0);
    EXPECT_NEAR(xyz[0], 0.0, 1e-6);
    EXPECT_NEAR(xyz[2], 0.0, 1e-6);
    EXPECT_NEAR(sx, 160, 1);
    double up[3] = {0, 0, 0.5};
    Ov3d_Add_Mesh_Location_Observer(up);
    ASSERT_GT(Ov3d_Get_Mesh_Obstruction_Point(xyz, &sx, &sy, rgb), 0);
    // The sight line drops from 0.5 m above point 1 to point 2; the wall stands at x = 0.
    EXPECT_NEAR(xyz[2], 0.5 * p2[0] / (p2[0] - p1[0]), 1e-6);
    ASSERT_NE(Ov3d_Get_Mesh_Location(4, &hit, p1, &sx, &sy, rgb), 0);
    EXPECT_EQ(hit, 2);
    Ov3d_Cancel_Mesh_Location_Observer();

    float red[3] = {1, 0, 0};
    const int count = Ov3d_MeasureList_Add_Current("VL1", 2.0f, red);
    EXPECT_EQ(count, Ov3d_MeasureList_Get_Count());
    char id[80];
    double v1[3], v2[3];
    ASSERT_GT(Ov3d_MeasureList_Get_Item(Ov3d_MeasureList_Get_Count() - 1, id, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, v1, v2, nullptr, nullptr),
              0);
    EXPECT_STREQ(id, "VL1");
    EXPECT_NEAR(v2[0] - v1[0], 60 * kPixel_m, 1e-3);
    // Leaving the mode drops an unfinished band.
    test::mouseClick(view, QPoint(130, 30 + 120));
    ASSERT_NE(Ov3d_Get_Mesh_Location(1, &hit, p1, &sx, &sy, rgb), 0);
    Ov3d_WriteFlag(282, 0);
    EXPECT_EQ(Ov3d_Get_Mesh_Location(1, &hit, p1, &sx, &sy, rgb), 0);
    Ov3d_MeasureList_Clear();
}

// The help line promised "RMouse to pan" and a right-button drag did nothing. The orbit camera
// pans so that the scene follows the pointer; a right click (a move within the click slop) and a
// Shift+right drag (the vertex menu's click) leave the view alone.
TEST(ViewPick, RightButtonDragPansTheSceneWithThePointer)
{
    test::ViewTestSession session;
    session.addTexturedSquare();
    Ov3d_RenderOpenGLScene();
    auto* view = session.view();
    const auto pointUnder = [](int x, int y)
    {
        int hit = 0;
        double xyz[3] = {0, 0, 0};
        char layer[256] = "", item[256] = "";
        float rgb[3] = {0, 0, 0};
        EXPECT_NE(Ov3d_Get_Mesh_Location_At_Point(x, y, &hit, xyz, layer, item, rgb), 0);
        return std::array<double, 3>{xyz[0], xyz[1], xyz[2]};
    };
    double before[3];
    Ov3d_GetCameraViewPoint(&before[0], &before[1], &before[2]);
    const auto centre = pointUnder(160, 120);

    test::mouseDrag(view, QPoint(160, 30 + 120), QPoint(162, 30 + 121), Qt::RightButton);
    test::mouseDrag(view, QPoint(160, 30 + 120), QPoint(200, 30 + 90), Qt::RightButton, Qt::ShiftModifier);
    double after[3];
    Ov3d_GetCameraViewPoint(&after[0], &after[1], &after[2]);
    EXPECT_EQ(std::vector<double>(after, after + 3), std::vector<double>(before, before + 3));

    test::mouseDrag(view, QPoint(160, 30 + 120), QPoint(200, 30 + 90), Qt::RightButton);
    // What lay under the middle pixel now lies 40 pixels right and 30 up of it.
    const auto moved = pointUnder(200, 90);
    EXPECT_NEAR(moved[0], centre[0], kPixel_m);
    EXPECT_NEAR(moved[1], centre[1], kPixel_m);
}
