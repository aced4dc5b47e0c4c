// Zoom steps, the learnt first step, the slow zoom near the view point and the camera texts, on
// the real engine's orbit camera (one step is a tenth of the distance at speed 5, 6 % at 3).
#include "ViewSession.h"

#include "view/OrbitCamera.h"

#include <QToolButton>

#include <gtest/gtest.h>

namespace
{

// Steps are kept in single precision.
constexpr double kStepTolerance_m = 1e-4;

class OrbitZoom : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ov3d_SetCameraZoomSpeed(5);
        Ov3d_SetCameraDistance(100);
    }
    double engineDistance()
    {
        double d = 0;
        Ov3d_GetCameraDistance(&d);
        return d;
    }
    test::ViewSession view;
};

} // namespace

TEST_F(OrbitZoom, FirstZoomInLearnsTheMaximumStepOnce)
{
    MyZoomIn(-1.0); // zooming out learns nothing
    EXPECT_EQ(MaxStep, -9.0f);
    EXPECT_NEAR(step, 100 / 0.9 - 100, kStepTolerance_m);

    Ov3d_SetCameraDistance(100);
    view.form().ZoomInBtn->click();
    EXPECT_NEAR(engineDistance(), 90, 1e-9);
    EXPECT_NEAR(MaxStep, 10, kStepTolerance_m);
    EXPECT_NEAR(step, 10, kStepTolerance_m);
    EXPECT_EQ(cameraStepPan, 10);
    EXPECT_EQ(LastCameraDist, 100);
    EXPECT_EQ(cameraDistance, 90);
    EXPECT_EQ(view.panel(0), "0 0 0 Camera Distance: 90, step 10");

    MyZoomIn(0.5); // the wheel's half notch counts as one step
    EXPECT_NEAR(engineDistance(), 81, 1e-9);
    EXPECT_NEAR(step, 9, kStepTolerance_m);
    EXPECT_NEAR(MaxStep, 10, kStepTolerance_m);
    view.form().ZoomOutBtn->click();
    EXPECT_NEAR(engineDistance(), 90, 1e-9);
    EXPECT_NEAR(MaxStep, 10, kStepTolerance_m);
}

TEST_F(OrbitZoom, SlowsDownWithinFiveFirstStepsOfTheViewPoint)
{
    MyZoomIn(1.0); // learns 10 m
    Ov3d_SetCameraDistance(60);
    MyZoomIn(1.0); // 60 -> 54: still farther than 50, so the next step is a tenth again
    MyZoomIn(1.0);
    EXPECT_NEAR(engineDistance(), 48.6, 1e-9);
    MyZoomIn(1.0); // now within 50: 6 %
    EXPECT_NEAR(engineDistance(), 48.6 * 0.94, 1e-9);
    MyZoomIn(-1.0); // zooming out still uses the slow speed while within 50
    EXPECT_NEAR(engineDistance(), 48.6, 1e-9);
}

TEST_F(OrbitZoom, NeverZoomsThroughTheViewPoint)
{
    // A zoom-in 0.15 from the view point with the last step 0.2 only refreshes the texts.
    Ov3d_SetCameraDistance(0.15);
    step = 0.2f;
    view.form().StatusPanels[0]->setText("old");
    MyZoomIn(1.0);
    EXPECT_EQ(engineDistance(), 0.15);
    EXPECT_EQ(step, 0.2f);
    EXPECT_EQ(cameraStepPan, 0);
    EXPECT_EQ(MaxStep, -9.0f);
    EXPECT_EQ(view.panel(0), "0 0 0 Camera Distance: 0, step 0");

    // A step of 0.05 is recorded as 0.2.
    Ov3d_SetCameraDistance(0.5);
    step = 0;
    MyZoomIn(1.0);
    EXPECT_NEAR(engineDistance(), 0.45, 1e-9);
    EXPECT_EQ(step, 0.2f);
    EXPECT_EQ(cameraStepPan, 0);
}

TEST_F(OrbitZoom, RoamingCameraKeepsTheOrbitTexts)
{
    activeCameraID = 1;
    view.form().StatusPanels[0]->setText("observer");
    view.form().StatusPanels[2]->setText("inclination");
    MyZoomIn(1.0);
    EXPECT_EQ(view.panel(0), "observer");
    EXPECT_EQ(view.panel(2), "inclination");
    EXPECT_NEAR(engineDistance(), 90, 1e-9); // the orbit camera still zooms
}

TEST_F(OrbitZoom, CameraDataAfterAnOpenAndTheShownAzimuth)
{
    Ov3d_SetCameraViewPoint(1, 2, 3);
    Ov3d_SetCameraFieldOfView(0, 40);
    Ov3d_RotateCamera(0, 45, 0, -30);
    view.form().GetCameraData();
    EXPECT_EQ(cameraXViewpoint, 1);
    EXPECT_EQ(cameraZViewpoint, 3);
    EXPECT_EQ(cameraFieldOfView, 40);
    EXPECT_EQ(cameraZAngle, -30);
    EXPECT_EQ(cameraDistance, 100);
    EXPECT_EQ(view.panel(2), "Camera angles: 45  0 330");
    // The distance shown is the one last read, before GetCameraData read it again.
    EXPECT_EQ(view.panel(0), "1 2 3 Camera Distance: 0, step 0");
    EXPECT_EQ(view.form().GetCameraStepAngle(), 5.0);
    EXPECT_EQ(view.form().GetCameraStepFOV(), 1.0);
}
