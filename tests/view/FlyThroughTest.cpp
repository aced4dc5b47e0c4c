// The fly-through path: read from and written to a point shapefile, settings interpolated along
// it, the waypoint keys, completion and the listing.
#include "ViewSession.h"
#include "support/TempHome.h"
#include "view/FlyThroughCommands.h"
#include "view/NavigationState.h"
#include "view/FlyThrough.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Checks fly-through paths at three levels: a path written to a shapefile and read back, the plain
// functions that step, interpolate and complete waypoints, and the running command in a
// ViewSession. The waypoint builder gives each test a path with height 10 and field of view 60, so
// a test sets just the settings it is about. The last test joins the levels: it writes a path,
// starts it from the file, then calls DoOneStepFlyTrough until that returns false. That run works
// on shared globals such as FlytroughSta and AviDuration, so the order of its steps matters.
FLYTROUGHWAYPOINT waypoint(double x, double y, float sta)
{
    // Pitch, DeltaH, SKEW and Traversed are not set here, so the zeros the tests expect rest on
    // the type's own defaults.
    FLYTROUGHWAYPOINT w;
    w.P = {x, y, 10, 0};
    w.Sta = sta;
    w.FOV = 60;
    return w;
}

TEST(FlyThrough, PathWrittenAndReadBackWithItsSettings)
{
    test::TempHome home;
    std::vector<FLYTROUGHWAYPOINT> path = {waypoint(700000, 3550000, 0), waypoint(700000, 3550600, 600),
                                           waypoint(700800, 3550600, 1400)};
    path[1].Pitch = -15;
    path[1].DeltaH = 4;
    path[2].Traversed = 1;
    std::string error;
    const std::string file = home.path() + "V.shp";
    ASSERT_TRUE(mx::gis::writeVectorLayer(file, mx::view::flyThroughLayer(path), {}, error)) << error;
    std::vector<FLYTROUGHWAYPOINT> read;
    ASSERT_TRUE(mx::view::readFlyThroughPath(file, read, error)) << error;
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[1].P.Y, 3550600);
    EXPECT_EQ(read[1].Sta, 600); // "STA" is read as "Sta"
    EXPECT_EQ(read[1].Pitch, -15);
    EXPECT_EQ(read[1].DeltaH, 4);
    EXPECT_EQ(read[2].Traversed, 1);
    // The headings were never set in the path written; they follow from the points: north from the
    // first to the second, then 800 m due east.
    EXPECT_EQ(read[0].Azim, 0);  // north
    EXPECT_EQ(read[2].Azim, 90); // the last takes the last segment's heading
    EXPECT_EQ(mx::view::flyThroughLength(read), 1400.0f);
    // 55 characters are the 36 of the heading, its line end and the first 17 of the first row,
    // which stops just before that row's Traversed value.
    EXPECT_EQ(mx::view::waypointListing(read).substr(0, 55),
              "Sta,DH,Pitch,FOV,Azim,Skew,Traversed\r\n0.00,0,0,60,0.0,0");
}

TEST(FlyThrough, DurationZeroOrNoNumberIsRefused)
{
    // At 25 frames per second 40 s make 1000 frames, so 1000 m of path give 1 m per frame.
    EXPECT_EQ(*mx::view::stationStep(1000, 40), 1.0f);
    EXPECT_FALSE(mx::view::stationStep(1000, 0));
    EXPECT_FALSE(mx::view::parseDuration("0"));
    EXPECT_FALSE(mx::view::parseDuration("abc"));
    EXPECT_EQ(*mx::view::parseDuration(" 40"), 40.0f);
}

TEST(FlyThrough, InterpolatedHeadingTurnsTheShortWayAndTakesEachSkewOnce)
{
    std::vector<FLYTROUGHWAYPOINT> path = {waypoint(0, 0, 0), waypoint(0, 100, 100), waypoint(0, 200, 200)};
    path[0].Azim = 350;
    path[1].Azim = 10;
    path[0].Pitch = -10;
    path[1].Pitch = -30;
    // Station 49.95 plus the look-ahead of 0.05 m is 50, halfway along the first segment. Halfway
    // from 350 to 10 by the short way is 350 + 10 = 360; a plain average would give 180, looking
    // backwards.
    auto r = mx::view::pointOnFlyThrough(path, 200, 49.95f);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->Azim + r->SKEW, 360.0f, 1e-3);
    EXPECT_NEAR(r->Pitch, -20.0f, 1e-3);
    EXPECT_NEAR(r->P.Y, 50.0, 1e-3);

    path[0].SKEW = 20;
    path[1].SKEW = 20;
    r = mx::view::pointOnFlyThrough(path, 200, 49.95f);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->Azim + r->SKEW, 380.0f, 1e-3); // the skew once, not twice

    // Stations may fall along the path; a station outside every segment is not found.
    std::vector<FLYTROUGHWAYPOINT> down = {waypoint(0, 0, 100), waypoint(0, 100, 0)};
    EXPECT_TRUE(mx::view::pointOnFlyThrough(down, 100, 30));
    std::vector<FLYTROUGHWAYPOINT> one = {waypoint(0, 0, 0)};
    EXPECT_FALSE(mx::view::pointOnFlyThrough(one, 0, 0.1f));
}

TEST(FlyThrough, WaypointKeysAndCompletion)
{
    std::vector<FLYTROUGHWAYPOINT> path = {waypoint(0, 0, 0), waypoint(0, 10, 10), waypoint(0, 20, 20),
                                           waypoint(0, 30, 30)};
    path[0].Pitch = -5;
    // Moving on to a waypoint with Traversed 0 hands it the settings of the one being left and
    // counts the visit. The count is what later protects the settings it already has.
    auto next = mx::view::nextWaypoint(path, 0);
    ASSERT_TRUE(next);
    EXPECT_EQ(path[1].Pitch, -5);
    EXPECT_EQ(path[1].Traversed, 1);
    path[0].Pitch = -45;
    mx::view::nextWaypoint(path, 0);
    EXPECT_EQ(path[1].Pitch, -5); // a second visit copies nothing
    EXPECT_EQ(path[1].Traversed, 2);
    // There is no wrapping round: the last waypoint has no next and the first no previous.
    EXPECT_FALSE(mx::view::nextWaypoint(path, 3));
    EXPECT_FALSE(mx::view::previousWaypoint(path, 0));

    std::vector<FLYTROUGHWAYPOINT> four = {waypoint(0, 0, 0), waypoint(0, 10, 10), waypoint(0, 20, 20),
                                           waypoint(0, 30, 30)};
    EXPECT_EQ(mx::view::completeWaypoints(four), 0); // nothing flown
    four[0].DeltaH = 3;
    four[2].Traversed = 1;
    four[2].DeltaH = 7;
    // Untraversed waypoints take the settings of the one before: 1 takes the 3 of waypoint 0, and
    // 3 takes the 7 of waypoint 2. The result counts those two.
    EXPECT_EQ(mx::view::completeWaypoints(four), 2);
    EXPECT_EQ(four[1].DeltaH, 3);
    EXPECT_EQ(four[3].DeltaH, 7);
    EXPECT_EQ(four[0].Traversed, 0); // the first keeps the file's settings
}

TEST(FlyThrough, VideoStepsFollowThePathUntilItsDurationOrEnd)
{
    test::ViewSession view;
    std::vector<FLYTROUGHWAYPOINT> path = {waypoint(0, 0, 0), waypoint(0, 100, 100)};
    std::string error;
    const std::string file = view.home() + "path.shp";
    ASSERT_TRUE(mx::gis::writeVectorLayer(file, mx::view::flyThroughLayer(path), {}, error)) << error;
    ASSERT_TRUE(mx::view::startFlyThrough(file, 2.0f, error)) << error; // 50 frames, 2 m each
    EXPECT_TRUE(view.form().LookAtBtn->isChecked());                    // the roaming view is the look-at's
    EXPECT_EQ(TSCSV.front(), "Sta,st1,st2,Az1,Az2,DeltaAzim,Skew");

    // The menu entry's visibility is brought up to date when the menu is about to open, so the
    // signal is sent by hand before looking at it.
    Q_EMIT view.form().Viewport1->aboutToShow();
    EXPECT_TRUE(view.form().ShowFlytroughwaypints1->isVisible());

    int frames = 0;
    // The limit of 1000 ends the loop should the step never report the end of the path.
    while (DoOneStepFlyTrough(frames) && frames < 1000)
        ++frames;
    // Stations run from 0.1 m in steps of 2 m, so 49 steps reach 98.1 m and the next would be at
    // 100.1 m, beyond the 100 m path. The title's 1.96 s is 49 / 25.
    EXPECT_EQ(frames, 49); // the 50th step reaches the path's end
    EXPECT_TRUE(view.form().windowTitle().startsWith("Frame 49 duration 1.96"));
    double eye[3], target[3], up = 0, fov = 0;
    ASSERT_NE(Ov3d_Get_Roaming_Data(activeCameraName, eye, target, &up, &fov, 1), 0);
    EXPECT_NEAR(eye[1], 98.15, 1e-3); // the last station, 98.1 m, plus the look-ahead of 0.05 m

    AviDuration = 1.0f; // the duration ends the frames before the path does
    // Back to the starting station, since the first run left it near the end of the path. One
    // second then allows 25 frames.
    FlytroughSta = 0.1f;
    frames = 0;
    while (DoOneStepFlyTrough(frames))
        ++frames;
    EXPECT_EQ(frames, 25);

    mx::view::stopFlyThrough();
    Q_EMIT view.form().Viewport1->aboutToShow();
    EXPECT_FALSE(view.form().ShowFlytroughwaypints1->isVisible());
}

} // namespace
