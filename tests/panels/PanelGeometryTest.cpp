// Panel geometry helpers, the corner snap and the neighbour centres of a row.
#include "panels/NeighbourCentres.h"
#include "panels/PanelGeometry.h"

#include "engine/ov3dx.h"
#include "panels/PanelOverlays.h"
#include "panels/PanelsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

using paneltest::rectangle;
using paneltest::store;

constexpr double kW = 1.134, kH = 2.465;
constexpr double kX = 700000, kY = 6000000;

class PanelGeometry : public ::testing::Test
{
protected:
    void SetUp() override { paneltest::resetAll(); }
    void TearDown() override
    {
        paneltest::resetAll();
        Ov3d_Sphere_Marker_Delete_All();
    }
};

TEST_F(PanelGeometry, PointInPanelAllowsTwoCentimetresOutsideAnEdge)
{
    store(rectangle(kX, kY, kW, kH));
    PANEL off = rectangle(kX + 5, kY, kW, kH);
    off.Active = false;
    store(off);
    struct Case
    {
        double x, y;
        int index;
    };
    const Case cases[] = {{kX - 0.019, kY + 1, 0},
                          {kX - 0.021, kY + 1, -1},
                          {kX + 0.5, kY + kH + 0.019, 0},
                          {kX + 0.5, kY + kH + 0.021, -1},
                          {kX + 5.5, kY + 1, -1}}; // an inactive panel is never found
    for (const Case& c : cases)
        EXPECT_EQ(GetPanelIndexFromCoordinates(c.x, c.y, 0), c.index) << c.x - kX << " " << c.y - kY;
}

TEST_F(PanelGeometry, ClosestCornerPrefersTheLaterOfEqualCorners)
{
    const PANEL p = rectangle(0, 0, 2, 2);
    const TGIS_Point3D between = FindClosestCorner(p, {1, 0, 0, 0}); // LL and LR equally near
    EXPECT_EQ(between.X, 2);
    EXPECT_EQ(between.Y, 0);
}

TEST_F(PanelGeometry, PolygonLiftIsUpwardWhicheverWayItWasDigitized)
{
    // A roof plane rising 3 m over 4 m to the north, digitized both ways, closed and open.
    const TGIS_Point3D ccw[5] = {{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 4, 3, 0}, {0, 4, 3, 0}, {0, 0, 0, 0}};
    const TGIS_Point3D cw[4] = {{0, 0, 0, 0}, {0, 4, 3, 0}, {10, 4, 3, 0}, {10, 0, 0, 0}};
    EXPECT_EQ(EffectiveCountXY(ccw, 5), 4);
    EXPECT_EQ(EffectiveCountXY(ccw, 3), 3);
    for (const TGIS_Point3D& d :
         {LiftPointAlongPolygonNormal(ccw, 5, 2.0), LiftPointAlongPolygonNormal(cw, 4, 2.0)})
    {
        EXPECT_NEAR(d.X, 0, 1e-12);
        EXPECT_NEAR(d.Y, -1.2, 1e-12);
        EXPECT_NEAR(d.Z, 1.6, 1e-12);
    }
    const TGIS_Point3D line[3] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}};
    const TGIS_Point3D zero = LiftPointAlongPolygonNormal(line, 3, 2.0);
    EXPECT_EQ(zero.X + zero.Y + zero.Z, 0);
}

TEST_F(PanelGeometry, RoofPlaneProjectionAndDistance)
{
    PANEL p = rectangle(kX, kY, kW, kH);
    p.PP[0] = {kX, kY, 10, 0};
    p.PP[1] = {kX + 10, kY, 10, 0};
    p.PP[2] = {kX, kY + 4, 13, 0}; // rises 3 m over 4 m
    EXPECT_NEAR(ProjectPointToRoof({kX + 3, kY + 2, 99, 0}, p).Z, 11.5, 1e-9);
    EXPECT_NEAR(DistancePanelPointFromRoof(p, {kX + 3, kY + 2, 11.5 + 0.25 / 0.8, 0}), 0.25, 1e-9);
    // A point above the plane drops onto it along the normal (0, -0.6, 0.8), then rises 0.5 m.
    const TGIS_Point3D lifted = LiftPointAlongPanelNormal(p, {kX + 3, kY + 2 - 0.6, 11.5 + 0.8, 0}, 0.5);
    EXPECT_NEAR(lifted.Z, 11.5 + 0.4, 1e-9);
    EXPECT_NEAR(lifted.Y, kY + 2 - 0.3, 1e-9);
    p.PP[2] = {kX, kY, 14, 0}; // a vertical plane keeps PP0's height
    EXPECT_EQ(ProjectPointToRoof({kX + 3, kY + 2, 0, 0}, p).Z, 10);
}

TEST_F(PanelGeometry, SnapBringsCornerOntoCornerOrOntoTheRoof)
{
    PANEL a = rectangle(kX, kY, kW, kH, 10.2), b = rectangle(kX + 3, kY, kW, kH, 10.7);
    for (PANEL* p : {&a, &b})
    {
        p->PP[0] = {kX, kY, 10.0, 0};
        p->PP[1] = {kX + 10, kY, 10.0, 0};
        p->PP[2] = {kX, kY + 5, 10.04, 0}; // a flat roof: 4 cm of variation
    }
    store(a);
    store(b);
    // Panel to panel: the full difference, height included, also on a flat roof.
    TGIS_Point3D v = SnapTile({kX + kW - 0.1, kY + 0.1, 10.2, 0}, {kX + 3.1, kY + 0.1, 10.7, 0});
    EXPECT_NEAR(v.X, 3 - kW, 1e-9);
    EXPECT_NEAR(v.Y, 0, 1e-9);
    EXPECT_NEAR(v.Z, 0.5, 1e-9);
    EXPECT_EQ(GlobalSnapped[0], 1);
    EXPECT_EQ(GlobalSnapped[1], 1);
    EXPECT_EQ(Ov3d_Sphere_Marker_Get_Count(), 2);
    // Panel to bare roof on a flat roof: horizontal.
    v = SnapTile({kX + 0.1, kY + 0.1, 10.2, 0}, {kX + 6, kY + 1, 10.0, 0});
    EXPECT_NEAR(v.X, 6, 1e-9);
    EXPECT_NEAR(v.Y, 1, 1e-9);
    EXPECT_EQ(v.Z, 0);
    EXPECT_EQ(GlobalSnapped[1], 0);
    // From no panel: zero, nothing snapped, no marker.
    const int markers = Ov3d_Sphere_Marker_Get_Count();
    v = SnapTile({kX - 5, kY, 0, 0}, {kX + 3.1, kY + 0.1, 0, 0});
    EXPECT_EQ(v.X + v.Y + v.Z, 0);
    EXPECT_EQ(GlobalSnapped[0] + GlobalSnapped[1], 0);
    EXPECT_EQ(Ov3d_Sphere_Marker_Get_Count(), markers);
    EXPECT_EQ(mx::panels::removeSnapMarkers(), markers);
}

TEST_F(PanelGeometry, SnapToBareTiltedRoofKeepsTheCornersDistanceFromIt)
{
    // A roof rising 3 m over 4 m to the north (normal (0, -0.6, 0.8)); the panel's corners lie
    // 0.2 m from it along the normal, that is 0.25 m above it.
    PANEL p = rectangle(kX, kY, kW, kH);
    p.PP[0] = {kX, kY, 10.0, 0};
    p.PP[1] = {kX + 10, kY, 10.0, 0};
    p.PP[2] = {kX, kY + 4, 13.0, 0};
    for (TGIS_Point3D& c : p.Corners)
        c.Z = 10.0 + 0.75 * (c.Y - kY) + 0.2 / 0.8;
    store(p);
    const TGIS_Point3D ll = p.Corners[0];
    // East along the eaves: no change of height; 1 m up the slope: 0.75 m higher.
    TGIS_Point3D v = SnapTile({ll.X + 0.05, ll.Y + 0.05, ll.Z, 0}, {ll.X + 3, ll.Y, 0, 0});
    EXPECT_NEAR(v.X, 3, 1e-9);
    EXPECT_NEAR(v.Z, 0, 1e-9);
    v = SnapTile({ll.X + 0.05, ll.Y + 0.05, ll.Z, 0}, {ll.X - 2, ll.Y + 1, 0, 0});
    EXPECT_NEAR(v.Z, 0.75, 1e-9);
    EXPECT_NEAR(DistancePanelPointFromRoof(p, {ll.X + v.X, ll.Y + v.Y, ll.Z + v.Z, 0}), 0.2, 1e-9);
}

// A row of portrait panels 1.134 m wide, 20 mm apart, the middle one centred on the origin's
// project position.
class NeighbourCentres : public PanelGeometry
{
protected:
    TGIS_Point3D at(double dx, double dy = 0) const { return {kX + dx, kY + dy, 5.0, 0}; }
    int panelAt(double dx, const std::string& name)
    {
        return store(rectangle(kX + dx - kW / 2, kY - kH / 2, kW, kH, 5.0, name));
    }
};

TEST_F(NeighbourCentres, AcrossTheFacingEdgeUpToThePickedPoint)
{
    const int p = panelAt(0, "1/1");
    const auto centres = mx::panels::neighbourCentres(panels[p], at(0), at(5));
    ASSERT_EQ(centres.size(), 4u);
    for (size_t i = 0; i < centres.size(); ++i)
    {
        EXPECT_NEAR(centres[i].X - kX, kW * static_cast<double>(i + 1), 1e-9);
        EXPECT_NEAR(centres[i].Y - kY, 0, 1e-9);
    }
    EXPECT_NEAR(GetNeighbourCenter(panels[p], at(5)).X - kX, kW, 1e-9);
}

TEST_F(NeighbourCentres, AwayFromANeighbourAtItsPitch)
{
    const double pitch = kW + 0.02;
    const int p = panelAt(0, "1/1");
    panelAt(-pitch, "2/1");    // left neighbour
    panelAt(2 * pitch, "3/1"); // the picked panel two places to the right
    const auto centres = mx::panels::neighbourCentres(panels[p], at(0), at(2 * pitch));
    ASSERT_EQ(centres.size(), 2u);
    EXPECT_NEAR(centres[0].X - kX, pitch, 1e-9);
    EXPECT_NEAR(centres[1].X - kX, 2 * pitch, 1e-9);
}

TEST_F(NeighbourCentres, NoCentresWithoutAFreeEdgeOrWithCoincidentPoints)
{
    const double pitch = kW + 0.02;
    const int p = panelAt(0, "1/1");
    panelAt(-pitch, "2/1");
    panelAt(pitch, "3/1");
    panelAt(0, "4/1"); // a copy on top of it is no neighbour
    EXPECT_TRUE(mx::panels::neighbourCentres(panels[p], at(0), at(pitch)).empty());
    EXPECT_EQ(GetNeighbourCenter(panels[p], at(pitch)).X, 0);
    EXPECT_TRUE(mx::panels::neighbourCentres(panels[p], at(3), at(3)).empty());
}

TEST_F(NeighbourCentres, AtMostFiftyCentres)
{
    const int p = panelAt(0, "1/1");
    GetNeighbourCenters(panels[p], at(0), at(200));
    EXPECT_EQ(HowmanyNeighbours, 50);
    EXPECT_NEAR(GlobalNeighbourPanelCenters[49].X - kX, 50 * kW,
                1e-7); // 50 steps of project-coordinate rounding
}

} // namespace
