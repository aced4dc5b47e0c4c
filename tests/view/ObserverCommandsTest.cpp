// The roaming observer on the real main window over the sample house: its elevation and the swap,
// "Set observer", "View Top", the look-at from the band, going to a place, the field-of-view
// spin, and the cameras' centre and marker import.
#include "measure/MeasureSession.h"

#include "view/forms/FormOv3Observer.h"
#include "view/forms/FormOv3Place.h"
#include "shell/ControlPointGrabber.h"
#include "platform/TextUtil.h"
#include "shell/KorvelFiles.h"
#include "view/Billboards.h"
#include "view/GoToPlace.h"
#include "view/NavigationState.h"
#include "view/SphereMarkers.h"
#include "view/ViewState.h"
#include "view/forms/FormOv3Navigate.h"

#include "gis/CoordinateSystem.h"
#include "gis/VectorLayer.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QToolButton>

#include <cstdio>
#include <filesystem>

namespace
{

using measuretest::project;

QToolButton* arrow(QWidget* spin, const char* part)
{
    return spin->findChild<QToolButton*>(spin->objectName() + part);
}

struct Roaming
{
    double eye[3] = {}, target[3] = {}, up = 0, fov = 0;
};

Roaming roaming()
{
    Roaming r;
    EXPECT_NE(Ov3d_Get_Roaming_Data(activeCameraName, r.eye, r.target, &r.up, &r.fov, 1), 0);
    return r;
}

class ObserverCommands : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (ObserverElevation > 0)
            SetObserverElevation(-ObserverElevation);
    }
    // Starts the look-at view from the band between two file points of the house.
    void lookFromBand(const TGIS_Point3D& from, const TGIS_Point3D& to)
    {
        hitFlag1 = hitFlag2 = 2;
        measuretest::toLocal(from, xyzArray1);
        measuretest::toLocal(to, xyzArray2);
        SelectedIDX = -1;
        s.form().LookAtBtn->click();
        ASSERT_TRUE(s.form().LookAtBtn->isChecked());
    }

    // The camera straight down on the roof.
    static void lookStraightDown()
    {
        Ov3d_RotateCamera(0, 90, 0, 0);
        Ov3d_RenderOpenGLScene();
    }
    // The middle pixel of the view panel.
    QPoint centre() { return {s.form().ViewPanel->width() / 2, s.form().ViewPanel->height() / 2}; }
    // The project point the engine finds under a panel pixel.
    static bool pickProject(QPoint p, double project[3])
    {
        int hit = 0;
        char layer[256], item[256];
        float rgb[3];
        double local[3];
        if (!Ov3d_Get_Mesh_Location_At_Point(p.x(), p.y() - 30, &hit, local, layer, item, rgb))
            return false;
        for (int i = 0; i < 3; ++i)
            project[i] = local[i] + OC(i);
        return true;
    }

    measuretest::Session s;
};

TEST_F(ObserverCommands, ElevationStepsMoveTheShownObserverAndSwapResetsIt)
{
    QToolButton* down = arrow(s.form().ObsElevSpinButton, "Down");
    QToolButton* up = arrow(s.form().ObsElevSpinButton, "Up");
    down->click(); // below 0 stays 0
    EXPECT_EQ(ObserverElevation, 0.0f);
    EXPECT_EQ(haveObserverFlag, 0);
    up->click();
    EXPECT_EQ(ObserverElevation, 0.5f);
    EXPECT_EQ(xyzDeltaArrayObserver[2], 0.5);
    EXPECT_EQ(haveObserverFlag, 1);
    EXPECT_EQ(s.form().ObserverElevationlabel->text(), "0.5");

    const TGIS_Point3D a = project(-15, -15, 0), b = project(15, -15, 0);
    lookFromBand(a, b);
    EXPECT_NEAR(roaming().eye[2], a.Z - OC(2) + 0.5, 1e-9);
    up->click();
    EXPECT_NEAR(roaming().eye[2], a.Z - OC(2) + 1.0, 1e-9); // the shown observer follows

    // A large elevation is reset whole by the swap, which now looks from b to a.
    test::expectInput("Set observer elevation", "1200");
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(s.form().ObserverElevationlabel, &press);
    EXPECT_EQ(ObserverElevation, 1200.0f);
    s.form().InvertObserverTarget->click();
    EXPECT_EQ(ObserverElevation, 0.0f);
    EXPECT_EQ(haveObserverFlag, 0);
    const Roaming swapped = roaming();
    EXPECT_NEAR(swapped.eye[0], b.X - OC(0), 1e-9);
    EXPECT_NEAR(swapped.eye[2], b.Z - OC(2), 1e-9);
    EXPECT_NEAR(swapped.target[0], a.X - OC(0) + 0.1, 1e-9);
}

TEST_F(ObserverCommands, ElevationOfALookAtFromAMeasureItemStaysOnTheItem)
{
    const TGIS_Point3D band = project(15, 15, 0), from = project(-15, -15, 0), to = project(15, -15, 0);
    hitFlag1 = hitFlag2 = 2;
    measuretest::toLocal(band, xyzArray1);
    measuretest::toLocal(band, xyzArray2);
    double s1[3], s2[3];
    measuretest::toLocal(from, s1);
    measuretest::toLocal(to, s2);
    SelectedIDX = 0;
    SelectedX1 = s1[0], SelectedY1 = s1[1], SelectedZ1 = s1[2];
    SelectedX2 = s2[0], SelectedY2 = s2[1], SelectedZ2 = s2[2];
    s.form().LookAtBtn->click();
    arrow(s.form().ObsElevSpinButton, "Up")->click();
    const Roaming r = roaming();
    EXPECT_NEAR(r.eye[0], s1[0], 1e-9); // not the band's point
    EXPECT_NEAR(r.eye[2], s1[2] + 0.5, 1e-9);
    EXPECT_NEAR(r.target[0], s2[0] + 0.1, 1e-9);
}

TEST_F(ObserverCommands, LookAtShowsItsToolsAndARefusedOneLeavesThePickButtonsUsable)
{
    lookFromBand(project(-15, -15, 0), project(15, -15, 0));
    EXPECT_FALSE(s.form().MeasureButton->isEnabled());
    EXPECT_FALSE(s.form().MeasuringsMenu->menuAction()->isVisible());
    EXPECT_NE(s.form().ObserverElevationlabel->palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Button)); // marked while roaming
    s.form().LookAtBtn->click();
    EXPECT_TRUE(s.form().MeasureButton->isEnabled());
    EXPECT_TRUE(s.form().MeasuringsMenu->menuAction()->isVisible());
    EXPECT_EQ(s.form().ObserverElevationlabel->palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Button));

    hitFlag1 = hitFlag2 = 0;
    SelectedIDX = -1;
    s.form().LookAtBtn->click(); // no two points: refused
    EXPECT_FALSE(s.form().LookAtBtn->isChecked());
    EXPECT_TRUE(s.form().MeasureButton->isEnabled());
    EXPECT_TRUE(s.form().SelectObservertargetBtn->isEnabled());
}

TEST_F(ObserverCommands, SetObserverByDegreesOrMetresLooksFromAboveTheSurface)
{
    const TGIS_Point3D ground = project(-15, -15, 0);
    double lat = 0, lon = 0;
    GPSEastNorth2LatLon(ground.X, ground.Y, lat, lon);
    // Latitude first, as typed by hand; the model's system tells which order lies near it.
    test::expectInput("Set observer", mx::platform::format("%.9f, %.9f, 1.7, 90", lat, lon));
    s.form().Setobserver1->trigger();
    ASSERT_TRUE(s.form().LookAtBtn->isChecked());
    EXPECT_EQ(activeCameraID, 1);
    Roaming r = roaming();
    EXPECT_NEAR(r.eye[0] + OC(0), ground.X, 1e-3);
    EXPECT_NEAR(r.eye[1] + OC(1), ground.Y, 1e-3);
    EXPECT_NEAR(r.eye[2] + OC(2), GetZFromXY(ground.X, ground.Y) + 1.7, 1e-4);
    EXPECT_NEAR(r.target[0] - r.eye[0], 100.1, 1e-3); // east, plus the look-at's 0.1 m
    EXPECT_NEAR(r.target[2], r.eye[2], 1e-6);
    EXPECT_FALSE(STOPKEYACTIVITY);
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_INPUT_BLOCKED), 1); // the look-at view holds it

    test::expectInput("Set observer", mx::platform::format("%.2f %.2f", ground.X, ground.Y));
    s.form().Setobserver1->trigger();
    r = roaming();
    EXPECT_NEAR(r.eye[2] + OC(2), GetZFromXY(ground.X, ground.Y) + 2.0, 1e-4);
    EXPECT_NEAR(r.target[1] - r.eye[1], 100, 1e-3); // north

    // Cancel, one number, and a place off the model change nothing.
    test::expectInput("Set observer", "", false);
    s.form().Setobserver1->trigger();
    test::expectInput("Set observer", "100");
    test::expectMessageBox("X and Y", test::kIdOk);
    s.form().Setobserver1->trigger();
    test::expectInput("Set observer", "690000 3540000");
    test::expectMessageBox("Out of model", test::kIdOk);
    s.form().Setobserver1->trigger();
    EXPECT_NEAR(roaming().eye[1], r.eye[1], 1e-9);
}

TEST_F(ObserverCommands, DegreesNeedACoordinateSystem)
{
    const TGIS_Point3D ground = project(-15, -15, 0);
    double lat = 0, lon = 0;
    GPSEastNorth2LatLon(ground.X, ground.Y, lat, lon);
    const mx::gis::CoordinateSystem kept = GlobalCS;
    GlobalCS = {};
    // Without a system the two numbers stand as metres, which lie off the model.
    test::expectInput("Set observer", mx::platform::format("%.9f %.9f", lat, lon));
    test::expectMessageBox("Out of model", test::kIdOk);
    s.form().Setobserver1->trigger();
    EXPECT_FALSE(s.form().LookAtBtn->isChecked());

    // A typed place in degrees is refused rather than marked at the project origin.
    s.form().GotoLatLon1->setVisible(true);
    const int before = Ov3d_Measure_Billboard_Get_Count();
    test::expectInput("latitude", mx::platform::format("%.9f %.9f", lat, lon));
    test::expectMessageBox("no coordinate system", test::kIdOk);
    s.form().GotoLatLon1->trigger();
    EXPECT_EQ(Ov3d_Measure_Billboard_Get_Count(), before);
    GlobalCS = kept;
}

TEST_F(ObserverCommands, ViewTopLeavesTheLookAtAndLooksStraightDown)
{
    lookFromBand(project(-15, -15, 0), project(15, -15, 0));
    Ov3d_RotateCamera(0, 30, 0, 120);
    s.form().MyViewTop->trigger();
    EXPECT_FALSE(s.form().LookAtBtn->isChecked());
    EXPECT_EQ(activeCameraID, 0);
    EXPECT_TRUE(s.form().MeasuringsMenu->menuAction()->isVisible());
    EXPECT_NEAR(cameraXAngle, 90.0, 1e-6);
    double angles[3];
    Ov3d_GetCameraAngles(&angles[0], &angles[1], &angles[2]);
    EXPECT_NEAR(angles[0], 90.0, 1e-6);
}

TEST_F(ObserverCommands, LookAtFollowsTheBandAndRestartsWithoutAddingOffsets)
{
    hitFlag1 = hitFlag2 = 2;
    const double p1[3] = {-4, -30, 0}, p2[3] = {0, 0, 2};
    std::copy_n(p1, 3, xyzArray1);
    std::copy_n(p2, 3, xyzArray2);
    xyzDeltaArrayObserver[2] = 1.5;
    for (int round = 0; round < 2; ++round)
    {
        s.form().LookAtBtn->click(); // down: look from point 1 to point 2
        ASSERT_TRUE(s.form().LookAtBtn->isChecked());
        EXPECT_EQ(activeCameraID, 1);
        double eye[3], centre[3], up = 0, fov = 0;
        ASSERT_NE(Ov3d_Get_Roaming_Data(activeCameraName, eye, centre, &up, &fov, 1), 0);
        EXPECT_NEAR(eye[2], 1.5, 1e-9); // raised by the observer elevation once, every time
        EXPECT_NEAR(centre[0], 0.1, 1e-9);
        EXPECT_EQ(xyzArray1[2], 0.0);
        EXPECT_TRUE(std::filesystem::exists(s.modelFolder() + "Measurements/Snap.VPT"));
        s.form().LookAtBtn->click(); // up: back to the orbit camera
        EXPECT_EQ(activeCameraID, 0);
    }
    xyzDeltaArrayObserver[2] = 0;
}

TEST_F(ObserverCommands, GoToPlaceMarksOnTheModelAndCentresTheView)
{
    Ov3d_Measure_Billboard_Delete_All();
    lookStraightDown();
    double point[3];
    ASSERT_TRUE(pickProject(centre() + QPoint(15, 10), point));
    s.form().GotoLatLon1->setVisible(true); // the solar configuration hides the item
    test::expectInput("latitude", mx::platform::format("%.3lf %.3lf", point[0], point[1]));
    s.form().GotoLatLon1->trigger();
    ASSERT_EQ(Ov3d_Measure_Billboard_Get_Count(), 1);
    BILLBOARD_DATA b;
    Get_Billboard_Data(0, b);
    EXPECT_NEAR(b.position[0] + OC(0), point[0], 1e-3);
    EXPECT_NEAR(b.pivot[2] - b.position[2], 1.0, 1e-9);
    delete[] b.imagePtr;

    // A place off the model is not marked at the no-surface height.
    test::expectInput("latitude", "690000 3540000");
    test::expectMessageBox("Out of model", test::kIdOk);
    s.form().GotoLatLon1->trigger();
    EXPECT_EQ(Ov3d_Measure_Billboard_Get_Count(), 1);

    // The point comes to the centre with the camera's distance and angles kept.
    double before = 0;
    Ov3d_GetCameraDistance(&before);
    Markez(point[0], point[1], point[2]);
    double centre[3];
    ASSERT_TRUE(pickProject(
        QPoint(s.form().ViewPanel->width() / 2, (s.form().ViewPanel->height() - 30) / 2 + 30), centre));
    EXPECT_NEAR(centre[0], point[0], 0.1);
    EXPECT_NEAR(centre[1], point[1], 0.1);
    double after = 0;
    Ov3d_GetCameraDistance(&after);
    EXPECT_NEAR(after, before, 1e-6);
    // "MM.vpt" is "M.vpt" with the moved view point at two decimals; the other lines as saved.
    const std::vector<std::string> saved = mx::platform::readTextLines(KORVEL_T + "M.vpt");
    const std::vector<std::string> moved = mx::platform::readTextLines(KORVEL_T + "MM.vpt");
    ASSERT_EQ(saved.size(), 3u);
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved[0], saved[0]);
    EXPECT_EQ(moved[2], saved[2]);
    double x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(moved[1].c_str(), "%lf %lf %lf", &x, &y, &z), 3);
    EXPECT_EQ(moved[1], mx::platform::format("%.2lf %.2lf %.2lf", x, y, z));
}

TEST_F(ObserverCommands, MarkPointDuringTheLookAtCentresTheOrbitView)
{
    // An earlier centring leaves a work view behind; the look-at must not bring it back.
    const TGIS_Point3D first = project(-3, -2, 0), second = project(-15, -15, 0);
    Markez(first.X, first.Y, GetZFromXY(first.X, first.Y));
    lookFromBand(project(-15, -15, 0), project(15, -15, 0));
    test::expectInput("Mark a location", mx::platform::format("%.3f %.3f", second.X, second.Y));
    s.form().Markpoint1->trigger();
    EXPECT_FALSE(s.form().LookAtBtn->isChecked());
    EXPECT_EQ(activeCameraID, 0);
    const QWidget* panel = s.form().ViewPanel;
    int hit = 0;
    double local[3];
    char layer[256], item[256];
    float rgb[3];
    ASSERT_NE(Ov3d_Get_Mesh_Location_At_Point(panel->width() / 2, (panel->height() - 30) / 2, &hit, local,
                                              layer, item, rgb),
              0);
    EXPECT_NEAR(local[0] + OC(0), second.X, 0.1); // a pixel's width
    EXPECT_NEAR(local[1] + OC(1), second.Y, 0.1);
}

TEST_F(ObserverCommands, ModelShiftFromATypedPlaceInMetresOrDegreesMinutesSeconds)
{
    s.form().Findmodelshift1->setVisible(true); // the solar configuration hides the item
    FromModel_X = 699985.0;
    FromModel_Y = 3549985.0;
    FromModel_Z = GetZFromXY(FromModel_X, FromModel_Y);
    test::expectInput("latitude", "699985 3549985");
    test::expectMessageBox("0.00 0.00 0.00", test::kIdOk);
    s.form().Findmodelshift1->trigger();
    EXPECT_EQ(ModelSHIFTX, 0.0);
    EXPECT_EQ(ModelSHIFTZ, 0.0);

    // A latitude in degrees/minutes/seconds asks for the longitude next.
    double east = 0, north = 0;
    GPSLatLon2EastNorth(32.0 + 15.0 / 60 + 48.92274 / 3600, 34.0 + 57.0 / 60 + 2.5804 / 3600, east, north);
    test::expectInput("latitude", "32/15/48.92274");
    test::expectInput("longitude", "34/57/2.5804");
    test::expectMessageBox("", test::kIdOk);
    s.form().Findmodelshift1->trigger();
    EXPECT_NEAR(ModelSHIFTX, east - FromModel_X, 1e-3);
    EXPECT_NEAR(ModelSHIFTY, north - FromModel_Y, 1e-3);
}

TEST_F(ObserverCommands, FieldOfViewSpinStepsBothCameras)
{
    double orbit = 0;
    Ov3d_GetCameraFieldOfView(&orbit);
    arrow(s.form().FOVSpinButton, "Up")->click();
    EXPECT_NEAR(cameraFieldOfView, orbit + 1.0, 1e-9);
    EXPECT_EQ(s.panel(0), mx::platform::format("FOV: %.1f", orbit + 1.0));

    lookFromBand(project(-15, -15, 0), project(15, -15, 0));
    const double roamingBefore = roaming().fov;
    arrow(s.form().FOVSpinButton, "Down")->click();
    EXPECT_NEAR(roaming().fov, roamingBefore - 1.0, 1e-9);
    EXPECT_NEAR(roaming_FieldOfView, roamingBefore - 1.0, 1e-9);
    EXPECT_NEAR(cameraFieldOfView, orbit, 1e-9); // the orbit camera steps in both modes
}

TEST_F(ObserverCommands, BackFacesHiddenWhileTheButtonIsDown)
{
    s.form().BackfaceCullingBtn->setChecked(false);
    s.form().BackfaceCullingBtn->click();
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_BACK_FACES_HIDDEN), 1);
    s.form().BackfaceCullingBtn->click();
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_BACK_FACES_HIDDEN), 0);
}

TEST_F(ObserverCommands, ImportedMarkersStayAndTheHideRemovesEveryMarker)
{
    const TGIS_Point3D p = project(1.5, 2.5, 3.5);
    StringToFile(mx::platform::format("A|1,2.0,%.3f,%.3f,%.3f,1.0,0.0,0.0,0,0,0,1\r\n", p.X, p.Y, p.Z),
                 MEASUREMENTSFOLDER + "SpheresAndCranes.csv");
    AddSphere(p.X + 5, p.Y, p.Z, 1.0f, 255u);
    s.form().Importspheresandcranes->trigger();
    EXPECT_EQ(Ov3d_Sphere_Marker_Get_Count(), 2); // the marker already there stays
    EXPECT_TRUE(s.form().windowTitle().endsWith("! 1 Spheres and Cranes"));
    double diameter = 0, centre[3];
    float rgb[3], rgb2[3];
    int c2, interval, strobe, visible;
    ASSERT_NE(
        Ov3d_Sphere_Marker_Get_Data("A|1", &diameter, centre, rgb, rgb2, &c2, &interval, &strobe, &visible),
        0);
    EXPECT_EQ(diameter, 2.0);
    EXPECT_NEAR(centre[0] + OC(0), p.X, 1e-3);
    EXPECT_EQ(rgb[0], 1.0f);

    // A marker placed from code since the last hide makes the next toggle a hide of all markers.
    ConvexHullCenterPoint = project(-15, -15, 0);
    s.form().Showcamerascenter1->trigger();
    EXPECT_EQ(Ov3d_Sphere_Marker_Get_Count(), 0);
    EXPECT_FALSE(CENTERSPHEREVISIBLE);
    s.form().Showcamerascenter1->trigger(); // show: a red ball on the ground at the centre
    ASSERT_EQ(Ov3d_Sphere_Marker_Get_Count(), 1);
    char name[256] = "";
    Ov3d_Sphere_Marker_Get_Name(0, name);
    ASSERT_NE(
        Ov3d_Sphere_Marker_Get_Data(name, &diameter, centre, rgb, rgb2, &c2, &interval, &strobe, &visible),
        0);
    EXPECT_EQ(diameter, 0.5);
    EXPECT_NEAR(centre[2] + OC(2), GetZFromXY(ConvexHullCenterPoint->X, ConvexHullCenterPoint->Y), 1e-6);

    // A missing file is reported and adds nothing.
    std::filesystem::remove(MEASUREMENTSFOLDER + "SpheresAndCranes.csv");
    test::expectMessageBox("SpheresAndCranes.csv", test::kIdOk);
    s.form().Importspheresandcranes->trigger();
    EXPECT_EQ(Ov3d_Sphere_Marker_Get_Count(), 1);
}

// Other programs write the marker file in the engine's coordinates, this one in project
// coordinates: each line is taken in the frame that puts its marker at the model.
TEST_F(ObserverCommands, MarkersOfEitherFrameLandAtTheModel)
{
    const TGIS_Point3D p = project(1.5, 2.5, 3.5), q = project(-2, 1, 4);
    const double local[3] = {q.X - OC(0), q.Y - OC(1), q.Z - OC(2)};
    StringToFile(mx::platform::format("A|1,2.0,%.3f,%.3f,%.3f,1.0,0.0,0.0,0,0,0,1\r\n"
                                      "B|2,1.0,%.3f,%.3f,%.3f,0.0,1.0,0.0,0,0,0,1\r\n",
                                      p.X, p.Y, p.Z, local[0], local[1], local[2]),
                 MEASUREMENTSFOLDER + "SpheresAndCranes.csv");
    s.form().Importspheresandcranes->trigger();
    const auto centreOf = [](const char* name, double centre[3])
    {
        double diameter = 0;
        float rgb[3], rgb2[3];
        int c2, interval, strobe, visible;
        return Ov3d_Sphere_Marker_Get_Data(name, &diameter, centre, rgb, rgb2, &c2, &interval, &strobe,
                                           &visible) != 0;
    };
    double centre[3];
    ASSERT_TRUE(centreOf("A|1", centre));
    EXPECT_NEAR(centre[0] + OC(0), p.X, 1e-3);
    EXPECT_NEAR(centre[1] + OC(1), p.Y, 1e-3);
    ASSERT_TRUE(centreOf("B|2", centre));
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(centre[a], local[a], 1e-3);
}

TEST(CameraCentre, OpenFindsTheFootprintAndShowsTheItem)
{
    test::TempHome files;
    const std::string model = test::copySampleHouse(files.path() + "house/");
    mx::gis::VectorLayer hull;
    mx::gis::VectorShape ring;
    ring.parts = {{{699990, 3549990, 0, 0}, {700010, 3549990, 0, 0}, {700010, 3550010, 0, 0}}};
    hull.shapes.push_back(ring);
    std::string error;
    ASSERT_TRUE(mx::gis::writeVectorLayer(files.path() + "house/cams_convexhull.shp", hull,
                                          mx::gis::CoordinateSystem{}, error))
        << error;
    measuretest::Session s(model);
    EXPECT_TRUE(s.form().Showcamerascenter1->isVisible());
    ASSERT_TRUE(ConvexHullCenterPoint);
    EXPECT_DOUBLE_EQ(ConvexHullCenterPoint->X, 700000);
    EXPECT_DOUBLE_EQ(ConvexHullCenterPoint->Y, 3550000);
}

} // namespace
