// The 3D view answering the mouse and keys on the real main window: the left drag turns the
// orbit camera (tilt held in 0..90), the wheel and the two-button drag zoom, the keys pan, turn
// and tilt (past the limits indoors), and the view's picture changes with the camera.
#include "ScriptedViewUi.h"

#include "ViewSession.h"

#include "shell/ShellHooks.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"
#include "support/ViewInput.h"
#include "view/FlyThroughCommands.h"
#include "view/NavigationState.h"
#include "view/ViewInput.h"
#include "view/forms/FormOv3Navigate.h"

#include <QApplication>
#include <QImage>
#include <QOpenGLWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace
{

class Navigation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mx::view::resetNavigationState();
        const std::string folder = view.home() + "model/";
        std::filesystem::create_directories(folder);
        GlobalModelFileName = test::writeHouseObj(folder);
        ASSERT_NE(Ov3d_Read(8, GlobalModelFileName.c_str(), 1.0), 0);
        Ov3d_RotateObjectX_90Minus();
        Ov3d_SetObject_XYZCenter();
        view.form().FullViewBtnClick(nullptr);
        gl = view.form().ViewPanel->findChild<QOpenGLWidget*>();
        ASSERT_NE(gl, nullptr);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        mx::shell::hooks().appMessage = nullptr;
        INDOOR = false;
    }
    QImage picture(const char* name)
    {
        const std::string file = view.home() + name;
        Ov3d_Save_Thumbnail_Image(file.c_str(), 240, 180);
        QImage image(QString::fromStdString(file));
        if (std::getenv("MX_KEEP_PICTURES"))
            image.save(QString("/tmp/interaction/") + name);
        return image;
    }
    static int differingPixels(const QImage& a, const QImage& b)
    {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    }
    QPoint centre() const { return {gl->width() / 2, gl->height() / 2 + 15}; }

    test::ViewSession view;
    QOpenGLWidget* gl = nullptr;
};

} // namespace

TEST_F(Navigation, LeftDragTurnsTheOrbitCameraAndTheTiltStaysWithin0To90)
{
    const QImage before = picture("before_drag.png");
    const double azimuth = test::engineCamera().angles[2];
    // Sideways: one step per move to the right.
    test::mouseDrag(gl, centre(), centre() + QPoint(60, 0), Qt::LeftButton, Qt::NoModifier, 4);
    EXPECT_NEAR(test::engineCamera().angles[2], azimuth + 4 * 5.0, 1e-9);
    EXPECT_EQ(test::engineCamera().angles[0], 45);
    const QImage after = picture("after_drag.png");
    EXPECT_GT(differingPixels(before, after), 240 * 180 / 50); // the house is seen from elsewhere

    // Up: the tilt falls by 5 a move and stops at 0.
    test::mouseDrag(gl, centre(), centre() - QPoint(0, 200), Qt::LeftButton, Qt::NoModifier, 20);
    EXPECT_EQ(test::engineCamera().angles[0], 0);
    test::mouseDrag(gl, centre() - QPoint(0, 100), centre() + QPoint(0, 150), Qt::LeftButton, Qt::NoModifier,
                    25);
    EXPECT_EQ(test::engineCamera().angles[0], 90);
    EXPECT_GT(DezeLMouseMove, 40);
}

TEST_F(Navigation, WheelAndTwoButtonDragZoom)
{
    const double start = test::engineCamera().distance;
    test::wheel(gl, centre(), 1);
    const double in = test::engineCamera().distance;
    EXPECT_LT(in, start);
    test::wheel(gl, centre(), -1);
    EXPECT_GT(test::engineCamera().distance, in);

    const double before = test::engineCamera().distance;
    test::mouseMove(gl, centre());
    test::mouseMove(gl, centre() - QPoint(0, 10), Qt::LeftButton | Qt::RightButton);
    EXPECT_LT(test::engineCamera().distance, before); // up with both buttons zooms in
    const double angles = test::engineCamera().angles[0];
    EXPECT_EQ(angles, 45); // and does not turn
}

TEST_F(Navigation, KeysTurnTiltPanAndZoomTheOrbitCamera)
{
    const auto cam0 = test::engineCamera();
    test::keyClick(gl, Qt::Key_Right);
    EXPECT_NEAR(test::engineCamera().angles[2], cam0.angles[2] + 5, 1e-9);
    test::keyClick(gl, Qt::Key_Left);
    test::keyClick(gl, Qt::Key_Left);
    EXPECT_NEAR(test::engineCamera().angles[2], cam0.angles[2] - 5, 1e-9);
    test::keyClick(gl, Qt::Key_Up);
    EXPECT_NEAR(test::engineCamera().angles[0], 40, 1e-9);

    test::keyClick(gl, Qt::Key_PageUp);
    const auto panned = test::engineCamera();
    EXPECT_NE(panned.viewPoint[2], cam0.viewPoint[2]);
    test::keyClick(gl, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_LT(test::engineCamera().distance, panned.distance);

    // Outdoors the Up key stops short of level; indoors it goes past.
    Ov3d_RotateCamera(0, 2, 0, 0);
    test::keyClick(gl, Qt::Key_Up);
    EXPECT_NEAR(test::engineCamera().angles[0], 2, 1e-9);
    INDOOR = true;
    test::keyClick(gl, Qt::Key_Up);
    EXPECT_NEAR(test::engineCamera().angles[0], -3, 1e-9);
}

TEST_F(Navigation, KeysAreIgnoredWhileATextInputIsOpen)
{
    const auto cam0 = test::engineCamera();
    STOPKEYACTIVITY = true;
    test::keyClick(gl, Qt::Key_Right);
    STOPKEYACTIVITY = false;
    EXPECT_EQ(test::engineCamera().angles[2], cam0.angles[2]);
}

TEST(KeyGate, TextInputVideoCaptureAndToolsDialogHoldKeysOff)
{
    using mx::view::KeyGate;
    struct Case
    {
        int key;
        bool input, video, tools;
        KeyGate gate;
    };
    const Case cases[] = {
        {39, false, false, false, KeyGate::Act},
        {27, true, true, false, KeyGate::Ignore},     // the open input gets Esc itself
        {27, false, true, false, KeyGate::StopVideo}, // Esc ends the capture
        {27, false, false, false, KeyGate::StopVideo},
        {38, false, true, false, KeyGate::Ignore}, // no camera moves while frames render
        {87, false, true, false, KeyGate::Ignore}, // nor along a fly-through path
        {37, false, false, true, KeyGate::Ignore}, // Left and Right are the dialog's
        {39, false, false, true, KeyGate::Ignore},
        {38, false, false, true, KeyGate::Act},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(mx::view::keyGate(c.key, c.input, c.video, c.tools), c.gate);
    }
}

TEST_F(Navigation, VideoCaptureAndToolsDialogHoldTheKeysAndEscStopsTheCapture)
{
    const auto cam0 = test::engineCamera();
    keep_goingAVI = true;
    test::keyClick(gl, Qt::Key_Right);
    test::keyClick(gl, Qt::Key_Up);
    EXPECT_EQ(test::engineCamera().angles[2], cam0.angles[2]);
    EXPECT_EQ(test::engineCamera().angles[0], cam0.angles[0]);
    test::keyClick(gl, Qt::Key_Escape);
    EXPECT_FALSE(keep_goingAVI);

    viewtest::ScriptedViewUi ui;
    ui.toolsDialog = true;
    test::keyClick(gl, Qt::Key_Right);
    EXPECT_EQ(test::engineCamera().angles[2], cam0.angles[2]);
    test::keyClick(gl, Qt::Key_Up); // the other keys still act
    EXPECT_NEAR(test::engineCamera().angles[0], cam0.angles[0] - 5, 1e-9);
}

TEST_F(Navigation, DragWhileDigitizingLeavesTheCameraStill)
{
    const auto cam0 = test::engineCamera();
    navigationLeftPress(view.form());
    DigiArmed = true;
    test::mouseMove(gl, centre());
    for (int i = 1; i <= 4; ++i)
        test::mouseMove(gl, centre() + QPoint(15 * i, 0), Qt::LeftButton);
    DigiArmed = false;
    EXPECT_EQ(test::engineCamera().angles[2], cam0.angles[2]);
    test::mouseMove(gl, centre() + QPoint(80, 0), Qt::LeftButton);
    EXPECT_NE(test::engineCamera().angles[2], cam0.angles[2]); // the same drag turns once digitizing ends
}

TEST_F(Navigation, DragReadoutPicksBelowTheStatusStrip)
{
    LastClickedProject[0] = LastClickedProject[1] = LastClickedProject[2] = 0;
    // Straight down on the house: the pixel under the cursor is the roof.
    Ov3d_RotateCamera(0, 90, 0, 0);
    Ov3d_RenderOpenGLScene();
    test::mouseDrag(gl, centre(), centre() + QPoint(1, 0), Qt::LeftButton, Qt::NoModifier, 1);
    const std::string text = view.panel(0);
    EXPECT_EQ(text.find("No XYZ"), std::string::npos) << text;
}

TEST_F(Navigation, FlyThroughStepsWithKeysAndSavesTheOpenedLayerCompleted)
{
    std::vector<FLYTROUGHWAYPOINT> path(3);
    for (int i = 0; i < 3; ++i)
    {
        path[static_cast<size_t>(i)].P = {0, -40.0 + 10 * i, -2, 0};
        path[static_cast<size_t>(i)].Sta = 10.0f * static_cast<float>(i);
        path[static_cast<size_t>(i)].FOV = 80;
        path[static_cast<size_t>(i)].DeltaH = 1.5f;
    }
    // The path file has a field of its own besides the waypoints' settings.
    mx::gis::VectorLayer opened = mx::view::flyThroughLayer(path);
    opened.fields.push_back({"Camera", mx::gis::FieldType::String, 20, 0});
    for (size_t i = 0; i < opened.shapes.size(); ++i)
        opened.shapes[i].values.push_back(mx::gis::FieldValue::of(std::string(1, char('a' + i))));
    std::string error;
    const std::string file = view.home() + "path.shp";
    ASSERT_TRUE(mx::gis::writeVectorLayer(file, opened, {}, error)) << error;
    EXPECT_FALSE(mx::view::startFlyThrough(file, 0, error)); // a duration of 0 is refused
    EXPECT_EQ(DezeFTWP, 0);
    ASSERT_TRUE(mx::view::startFlyThrough(file, 4, error)) << error;
    EXPECT_EQ(DezeFTWP, 3);
    EXPECT_EQ(activeCameraID, 1);
    EXPECT_NEAR(DeltaFlytroughSta, 20.0 / 100, 1e-6);
    const QImage start = picture("fly_start.png");

    test::keyClick(gl, Qt::Key_W);
    EXPECT_EQ(FlytroughSta, 10.0f);
    EXPECT_EQ(FTWP[1].Traversed, 1);
    test::keyClick(gl, Qt::Key_Right);
    EXPECT_EQ(FTWP[1].SKEW, 5.0f);
    test::keyClick(gl, Qt::Key_Up);
    EXPECT_EQ(FTWP[1].Pitch, 5.0f);
    const QImage turned = picture("fly_turned.png");
    EXPECT_GT(differingPixels(start, turned), 240 * 180 / 50);
    test::keyClick(gl, Qt::Key_S);
    EXPECT_EQ(FlytroughSta, 0.0f);

    // A cancelled dialog saves under the proposed "V.shp" beside the path: the opened layer with
    // its shapes' settings set and its other fields as they were.
    viewtest::ScriptedViewUi ui; // the writer of vector files
    const std::string saved = view.home() + "V.shp";
    test::expectCancel(mx::platform::DialogKind::SaveFile, "Specify the updated flytrough file");
    EXPECT_EQ(mx::view::CompleteFTWP(), 1); // waypoint 2 takes waypoint 1's settings
    std::vector<FLYTROUGHWAYPOINT> kept;
    ASSERT_TRUE(mx::view::readFlyThroughPath(saved, kept, error)) << error;
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[2].SKEW, 5.0f);
    EXPECT_EQ(kept[2].Pitch, 5.0f);
    EXPECT_EQ(kept[2].Traversed, 1);
    EXPECT_EQ(kept[0].Traversed, 0);
    mx::gis::VectorLayer layer;
    ASSERT_TRUE(mx::gis::readVectorLayer(saved, layer, nullptr, error)) << error;
    const int camera = layer.fieldIndex("Camera");
    ASSERT_GE(camera, 0);
    EXPECT_EQ(layer.shapes[2].values[static_cast<size_t>(camera)].text, "c");
    EXPECT_EQ(layer.fields.size(), opened.fields.size()); // no field twice

    // Every waypoint flown already: nothing to complete, and the path is still saved.
    std::filesystem::remove(saved);
    test::expectCancel(mx::platform::DialogKind::SaveFile, "flytrough");
    EXPECT_EQ(mx::view::CompleteFTWP(), 0);
    EXPECT_TRUE(std::filesystem::exists(saved));

    // The path file that was opened is never written over.
    const std::string before = test::readFile(view.home() + "path.dbf");
    test::expectSaveFile("flytrough", file);
    test::expectMessageBox("not written over", test::kIdOk);
    EXPECT_EQ(mx::view::CompleteFTWP(), 0);
    EXPECT_EQ(test::readFile(view.home() + "path.dbf"), before);
    mx::view::stopFlyThrough();
}
