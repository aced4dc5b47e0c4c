/*
 * Checks the arithmetic that links map coordinates, screen pixels and the scale text. A table of
 * views with hand-worked offsets pins down mapToScreen, and a round trip through it then pins down
 * screenToMap. The same views are zoomed and turned about an anchor, which has to stay where it
 * was. Fitting is judged by where the corners of an extent land on screen, for several turns.
 */
#include "gis/MapView.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using mx::gis::MapView;

struct ViewCase
{
    const char* name;
    QPointF center;
    double zoom;
    double rotation_deg;
    // Where a map point at this offset from the centre is drawn, relative to the drawing area's
    // centre: map y is up, screen y down, and a positive turn is counter-clockwise.
    QPointF mapOffset;
    QPointF screenOffset;
};

// Each screen offset is the map offset times the zoom, turned, with y flipped. For the view turned
// -90, (20, 0) at zoom 0.5 is 10 px to the right, and the clockwise turn brings it to 10 px down,
// (0, 10).
const ViewCase kViews[] = {
    {"unturned, 1:1", {500, -400}, 1.0, 0, {10, 20}, {10, -20}},
    {"zoomed in, panned off the pixel grid", {123.25, -987.5}, 4.0, 0, {1, -1}, {4, 4}},
    {"zoomed out", {6000, -4200}, 0.125, 0, {80, 0}, {10, 0}},
    {"turned -90 (clockwise)", {2000, -1500}, 0.5, -90, {20, 0}, {0, 10}},
    {"turned 90 (counter-clockwise)", {2000, -1500}, 2.0, 90, {5, 0}, {0, -10}},
    {"turned 180", {10.3, -20.7}, 12.5, 180, {0, 2}, {0, 25}},
    {"projected coordinates", {700123.4, 6543210.9}, 250, 0, {0.01, 0.02}, {2.5, -5}},
};

MapView viewOf(const ViewCase& c)
{
    MapView view;
    view.center = c.center;
    view.zoom = c.zoom;
    view.rotation_deg = c.rotation_deg;
    view.viewport = {640, 480};
    return view;
}

TEST(MapView, ScreenAndMapPointsConvertBothWays)
{
    // Half of the 640 x 480 viewport set in viewOf. The view's centre is drawn here, so both must
    // change together.
    const QPointF middle(320, 240);
    for (const ViewCase& c : kViews)
    {
        SCOPED_TRACE(c.name);
        const MapView view = viewOf(c);
        // 1e-6 px: doubles throughout, even with UTM-sized coordinates at a high zoom.
        const QPointF drawn = view.mapToScreen(c.center + c.mapOffset);
        EXPECT_NEAR(drawn.x(), middle.x() + c.screenOffset.x(), 1e-6);
        EXPECT_NEAR(drawn.y(), middle.y() + c.screenOffset.y(), 1e-6);
        // A corner, a point half a pixel inside the opposite corner and one off the pixel grid, so
        // that a conversion rounding to whole pixels would fail.
        for (const QPointF screen : {QPointF(0, 0), QPointF(639.5, 479.5), QPointF(17.25, 300)})
        {
            const QPointF back = view.mapToScreen(view.screenToMap(screen));
            EXPECT_NEAR(back.x(), screen.x(), 1e-6);
            EXPECT_NEAR(back.y(), screen.y(), 1e-6);
        }
    }
}

TEST(MapView, ZoomAndTurnKeepTheirAnchorPoint)
{
    for (const ViewCase& c : kViews)
    {
        SCOPED_TRACE(c.name);
        const MapView view = viewOf(c);
        const QPointF cursor(101, 77);
        const QPointF underCursor = view.screenToMap(cursor);
        const MapView zoomed = mx::gis::zoomedAbout(view, 1.1, cursor);
        EXPECT_DOUBLE_EQ(zoomed.zoom, c.zoom * 1.1);
        const QPointF stillThere = zoomed.screenToMap(cursor);
        // At zoom 0.125 the first term is 8e-9 map units. At zoom 250 it is only 4e-12, finer than
        // a double can hold near 6543210.9, where neighbouring values are about 9e-10 apart, so
        // the second term sets a floor.
        const double tolerance = 1e-9 / c.zoom + 1e-9; // map units of a nano-pixel
        EXPECT_NEAR(stillThere.x(), underCursor.x(), tolerance);
        EXPECT_NEAR(stillThere.y(), underCursor.y(), tolerance);

        const QPointF pivot = c.center + QPointF(30, -12);
        const QPointF pivotOnScreen = view.mapToScreen(pivot);
        // The anchor here is a map point, whereas zoomedAbout takes a screen point. The check is
        // therefore made in pixels, by drawing the pivot before and after the turn.
        const MapView turned = mx::gis::rotatedAbout(view, c.rotation_deg + 33, pivot);
        EXPECT_NEAR(turned.mapToScreen(pivot).x(), pivotOnScreen.x(), 1e-6);
        EXPECT_NEAR(turned.mapToScreen(pivot).y(), pivotOnScreen.y(), 1e-6);
    }
}

TEST(MapView, FitShowsTheWholeExtentFillingOneSide)
{
    // The extent of a 4000 x 3000 picture whose top edge is at y = 0: map y points up, so its rows
    // run down to -3000.
    const mx::gis::MapExtent photo{0, -3000, 4000, 0};
    for (const double turn : {0.0, -90.0, 30.0, 180.0})
    {
        SCOPED_TRACE(turn);
        MapView view;
        view.viewport = {640, 480};
        view.rotation_deg = turn;
        // Rotation and viewport are set first because the fit depends on both. Unturned, 640 /
        // 4000 and 480 / 3000 both give zoom 0.16. Turned by -90 the extent is 3000 wide and 4000
        // high, so the height decides: 480 / 4000 = 0.12, which leaves 360 of the 640 px filled
        // across.
        view = mx::gis::fittedTo(view, photo);
        // The bounds start inside out, so the first corner replaces all four.
        double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
        for (const QPointF corner :
             {QPointF(0, 0), QPointF(4000, 0), QPointF(4000, -3000), QPointF(0, -3000)})
        {
            const QPointF p = view.mapToScreen(corner);
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        EXPECT_GE(left, -1e-6);
        EXPECT_LE(right, 640 + 1e-6);
        EXPECT_GE(top, -1e-6);
        EXPECT_LE(bottom, 480 + 1e-6);
        // Fitted, not merely inside: one pair of sides touches the drawing area's edges.
        EXPECT_TRUE(std::abs(right - left - 640) < 1e-6 || std::abs(bottom - top - 480) < 1e-6);
    }
}

TEST(MapView, ScaleTextNamesScreenPixelsToMapUnits)
{
    // Below 1 the text holds the reciprocal: 1 / 0.0008 = 1250. 1.1 * 1.1 is not exactly 1.21 in
    // doubles, and neither is 1.0 / 3.0 a third, so these two cases need the number rounded before
    // it is printed.
    const std::pair<double, const char*> cases[] = {{0.25, "1:4"},         {1.0, "1:1"},
                                                    {2.0, "2:1"},          {1.0 / 3.0, "1:3"},
                                                    {1.1 * 1.1, "1.21:1"}, {0.0008, "1:1250"}};
    for (const auto& [zoom, text] : cases)
        EXPECT_EQ(mx::gis::scaleText(zoom), text) << zoom;
}

} // namespace
