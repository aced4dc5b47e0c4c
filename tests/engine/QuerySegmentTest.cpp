// Segment queries through Ov3d_Get_Line_Mesh_Intersection_Point on small walls whose hits are
// worked out by hand.
#include "engine/Engine.h"
#include "engine/ov3dx.h"
#include "engine/query/RayQueries.h"
#include "engine/scene/Scene.h"

#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

// Rays run in float relative to the scene's middle: on these walls a few micrometres.
constexpr double kTolerance_m = 1e-5;

class QuerySegment : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ov3d_Clear();
        // Two walls facing the origin: x = -4 (layer "W1_wall") and x = -8 ("W2_wall"),
        // both y -5..5, z 0..12.
        addWall("W1", {.x_m = -4.0});
        addWall("W2", {.x_m = -8.0});
    }
    void TearDown() override
    {
        Ov3d_Clear();
        mx::engine::instance().takeError();
    }
    void addWall(const char* prefix, const test::WallSpec& spec)
    {
        const std::string path = test::writeWallObj(home.path(), spec, prefix);
        ASSERT_NE(Ov3d_Mesh_Static_Read_And_Add(8, path.c_str(), 1.0, 1, nullptr, prefix), 0);
    }
    // From (0, 0, 1) towards (-20, 0, 11): the wall at x = -4 is met at z = 3, the one at x = -8
    // at z = 5.
    int cast(double skip, double hit[3])
    {
        double from[3] = {0, 0, 1}, to[3] = {-20, 0, 11};
        return Ov3d_Get_Line_Mesh_Intersection_Point(from, to, skip, hit, 0);
    }
    test::TempHome home;
};

const double kDistanceToFirst_m = std::sqrt(4.0 * 4.0 + 2.0 * 2.0); // (0,0,1) to (-4,0,3)

TEST_F(QuerySegment, NearestHitBeyondSkip)
{
    double hit[3];
    ASSERT_GT(cast(0.0, hit), 0);
    EXPECT_NEAR(hit[0], -4.0, kTolerance_m);
    EXPECT_NEAR(hit[1], 0.0, kTolerance_m);
    EXPECT_NEAR(hit[2], 3.0, kTolerance_m);

    ASSERT_GT(cast(5.0, hit), 0); // skips the first wall
    EXPECT_NEAR(hit[0], -8.0, kTolerance_m);
    EXPECT_NEAR(hit[2], 5.0, kTolerance_m);
}

TEST_F(QuerySegment, SkipAtTheBoundary)
{
    double hit[3];
    ASSERT_GT(cast(kDistanceToFirst_m - 1e-3, hit), 0);
    EXPECT_NEAR(hit[0], -4.0, kTolerance_m);
    ASSERT_GT(cast(kDistanceToFirst_m + 1e-3, hit), 0);
    EXPECT_NEAR(hit[0], -8.0, kTolerance_m);
}

TEST_F(QuerySegment, MissLeavesHitAtSegmentEnd)
{
    double from[3] = {0, 0, 1}, away[3] = {20, 0, 11}, hit[3] = {7, 7, 7};
    EXPECT_EQ(Ov3d_Get_Line_Mesh_Intersection_Point(from, away, 0.0, hit, 0), 0);
    EXPECT_EQ(hit[0], 20.0);
    EXPECT_EQ(hit[1], 0.0);
    EXPECT_EQ(hit[2], 11.0);

    // A segment that stops short of the wall does not reach it.
    double shortTo[3] = {-3.9, 0, 1};
    EXPECT_EQ(Ov3d_Get_Line_Mesh_Intersection_Point(from, shortTo, 0.0, hit, 0), 0);
    EXPECT_EQ(hit[0], -3.9);
}

TEST_F(QuerySegment, NonFiniteInputMissesWithHitAtEnd)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    double from[3] = {0, 0, 1}, hit[3];
    double bad[3] = {nan, 0, 11};
    EXPECT_EQ(Ov3d_Get_Line_Mesh_Intersection_Point(from, bad, 0.0, hit, 0), 0);
    double huge[3] = {-inf, 0, 11};
    EXPECT_EQ(Ov3d_Get_Line_Mesh_Intersection_Point(from, huge, 0.0, hit, 0), 0);
    EXPECT_EQ(hit[0], -inf);
    EXPECT_EQ(Ov3d_Get_Line_Mesh_Intersection_Point(from, from, 0.0, hit, 0), 0); // zero length
}

TEST_F(QuerySegment, HiddenLayerIsNotHitUntilShownAgain)
{
    double hit[3];
    Ov3d_SetLayerOutputFlag("W1_wall", 0);
    ASSERT_GT(cast(0.0, hit), 0);
    EXPECT_NEAR(hit[0], -8.0, kTolerance_m);
    Ov3d_SetLayerOutputFlag("W1_wall", 1);
    ASSERT_GT(cast(0.0, hit), 0);
    EXPECT_NEAR(hit[0], -4.0, kTolerance_m);
}

TEST_F(QuerySegment, BackSideCountsToo)
{
    double from[3] = {-6, 0, 1}, to[3] = {0, 0, 1}, hit[3];
    ASSERT_GT(Ov3d_Get_Line_Mesh_Intersection_Point(from, to, 0.0, hit, 0), 0);
    EXPECT_NEAR(hit[0], -4.0, kTolerance_m);
}

TEST_F(QuerySegment, ZeroAreaTrianglesNeverHit)
{
    // A panel box's flattened sides: collinear corners and a repeated corner, both lying across
    // the segment at x = -2 (where it passes z = 2).
    auto& layer = mx::engine::instance().scene().addLayer("P9_1_1_geometry");
    layer.positions = {-2, -5, 2, -2, 5, 2, -2, 0, 2,  // collinear along y through the crossing
                       -2, -1, 1, -2, 1, 3, -2, 1, 3}; // a repeated corner
    layer.triangles = {0, 1, 2, 3, 4, 5};
    layer.touch();
    double hit[3];
    ASSERT_GT(cast(0.0, hit), 0);
    EXPECT_NEAR(hit[0], -4.0, kTolerance_m);
}

TEST_F(QuerySegment, HitFollowsTranslateAndVertexEdits)
{
    double hit[3];
    double offset[3] = {2, 0, 0};
    EXPECT_EQ(Ov3d_Mesh_Static_Translate("W1", 1, offset), 1); // wall now at x = -2
    ASSERT_GT(cast(0.0, hit), 0);
    EXPECT_NEAR(hit[0], -2.0, kTolerance_m);
    EXPECT_NEAR(hit[2], 2.0, kTolerance_m);

    const int n = Ov3d_VertexCount("W1_wall");
    ASSERT_GT(n, 0);
    for (int i = 0; i < n; ++i)
    {
        double xyz[3];
        ASSERT_NE(Ov3d_GetVertex(i, "W1_wall", xyz), 0);
        xyz[0] = -6.0;
        ASSERT_NE(Ov3d_SetVertex(i, "W1_wall", xyz), 0);
    }
    Ov3d_Set_Layer_GPU_Update("W1_wall", 1);
    ASSERT_GT(cast(0.0, hit), 0);
    EXPECT_NEAR(hit[0], -6.0, kTolerance_m);
    EXPECT_NEAR(hit[2], 4.0, kTolerance_m);

    Ov3d_DeleteLayer("W1_wall");
    ASSERT_GT(cast(0.0, hit), 0);
    EXPECT_NEAR(hit[0], -8.0, kTolerance_m);
}

TEST_F(QuerySegment, ProjectSizedCoordinatesKeepMillimetres)
{
    Ov3d_Clear();
    // A wall at UTM-sized coordinates, never centred.
    addWall("U1", {.x_m = 512340.0, .y_m = 5812345.0, .width_m = 10.0, .height_m = 12.0, .base_m = 100.0});
    double from[3] = {512345.0, 5812345.123, 101.0}, to[3] = {512325.0, 5812345.123, 111.0}, hit[3];
    ASSERT_GT(Ov3d_Get_Line_Mesh_Intersection_Point(from, to, 0.0, hit, 0), 0);
    EXPECT_NEAR(hit[0], 512340.0, 1e-3);
    EXPECT_NEAR(hit[1], 5812345.123, 1e-3);
    EXPECT_NEAR(hit[2], 103.5, 1e-3);
}

TEST_F(QuerySegment, ObstructionIgnoresBothEnds)
{
    auto& rays = mx::engine::instance().rays();
    // Both ends lie on the walls; nothing in between.
    const double a[3] = {-4, 0, 6}, b[3] = {-8, 0, 6};
    EXPECT_FALSE(rays.obstruction(a, b, 0.01).has_value());
    // A wall between them is found.
    addWall("W3", {.x_m = -6.0});
    const auto found = rays.obstruction(a, b, 0.01);
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(found->point[0], -6.0, kTolerance_m);
}

TEST_F(QuerySegment, PickRayReportsLayerOfNearestHit)
{
    auto& rays = mx::engine::instance().rays();
    const double origin[3] = {0, 1, 4}, direction[3] = {-1, 0, 0};
    const auto found = rays.nearestHitAlongRay(origin, direction);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(mx::engine::instance().scene().layer(found->layerIndex).name, "W1_wall");
    EXPECT_NEAR(found->distance_m, 4.0, kTolerance_m);
}

} // namespace
