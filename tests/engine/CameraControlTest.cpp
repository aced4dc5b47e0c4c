// The orbit camera and the roaming cameras through the interface.
#include "engine/Engine.h"
#include "engine/ov3dx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

class CameraControl : public ::testing::Test
{
protected:
    void SetUp() override { mx::engine::instance().cameras().reset(); }
    void TearDown() override
    {
        mx::engine::instance().cameras().reset();
        mx::engine::instance().takeError();
    }
};

} // namespace

TEST_F(CameraControl, ZoomStepsAndAnglesReadBackAtOnce)
{
    Ov3d_SetCameraDistance(100.0);
    Ov3d_SetCameraZoomSpeed(5);
    Ov3d_ZoomIn();
    double d = 0;
    ASSERT_NE(Ov3d_GetCameraDistance(&d), 0);
    EXPECT_NEAR(d, 90.0, 1e-9);
    Ov3d_ZoomOut();
    Ov3d_GetCameraDistance(&d);
    EXPECT_NEAR(d, 100.0, 1e-9);
    Ov3d_SetCameraZoomSpeed(3); // slower
    Ov3d_ZoomIn();
    Ov3d_GetCameraDistance(&d);
    EXPECT_GT(d, 90.0);
    EXPECT_LT(d, 100.0);

    Ov3d_RotateCamera(0, 30, 0, 350);
    Ov3d_RotateCamera(1, 5, 0, 20);
    double tilt, roll, azimuth;
    Ov3d_GetCameraAngles(&tilt, &roll, &azimuth);
    EXPECT_DOUBLE_EQ(tilt, 35);
    EXPECT_DOUBLE_EQ(azimuth, 370); // not normalised; the program does that

    // Azimuth 90 looks east: the eye stands west of the view point.
    Ov3d_SetCameraViewPoint(1, 2, 3);
    Ov3d_RotateCamera(0, 0, 0, 90);
    const auto pose = mx::engine::instance().cameras().activePose();
    EXPECT_NEAR(pose.eye[0], 1 - d, 1e-9);
    EXPECT_NEAR(pose.eye[1], 2, 1e-9);

    // The full view: zoom reset, top, then tilt 45.
    Ov3d_ZoomReset();
    Ov3d_ViewTop();
    Ov3d_RotateCamera(0, 45, 0, 0);
    Ov3d_GetCameraAngles(&tilt, &roll, &azimuth);
    EXPECT_EQ(tilt, 45);
    EXPECT_EQ(azimuth, 0);
    double fov = 0;
    Ov3d_SetCameraFieldOfView(0, 40);
    Ov3d_SetCameraFieldOfView(1, -5);
    ASSERT_NE(Ov3d_GetCameraFieldOfView(&fov), 0);
    EXPECT_EQ(fov, 35);
}

TEST_F(CameraControl, RoamingCamerasByNameWithTheOrbitCameraFirst)
{
    EXPECT_EQ(Ov3d_Roaming_Camera_Count(), 1);
    char name[80];
    ASSERT_GT(Ov3d_Roaming_Camera_Get_Name(0, name), 0);
    const std::string orbitName = name;
    Ov3d_Add_Roaming_Camera("R1");
    Ov3d_Add_Roaming_Camera("R1"); // again: harmless
    EXPECT_EQ(Ov3d_Roaming_Camera_Count(), 2);
    ASSERT_GT(Ov3d_Roaming_Camera_Get_Name(1, name), 0);
    EXPECT_STREQ(name, "R1");
    EXPECT_EQ(Ov3d_Roaming_Camera_Get_Name(2, name), 0);

    double eye[3] = {0, 0, 2}, centre[3] = {0, 10, 2}, up = 0, fov = 50;
    ASSERT_NE(Ov3d_Set_Roaming_Data("R1", eye, centre, &up, &fov), 0);
    ASSERT_NE(Ov3d_Switch_OGL_Camera("R1"), 0);
    EXPECT_EQ(Ov3d_Switch_OGL_Camera("nope"), 0);

    // Twelve turns of 30 degrees come round; the first looks north-east.
    Ov3d_Move_Roaming_Turn(30);
    double e[3], c[3], u = 0, f = 0;
    ASSERT_NE(Ov3d_Get_Roaming_Data("R1", e, c, &u, &f, 1), 0);
    EXPECT_NEAR(c[0], 10 * std::sin(M_PI / 6), 1e-9); // clockwise: towards east
    for (int i = 1; i < 12; ++i)
        Ov3d_Move_Roaming_Turn(30);
    Ov3d_Get_Roaming_Data("R1", e, c, &u, &f, 1);
    EXPECT_NEAR(c[0], 0, 1e-9);
    EXPECT_NEAR(c[1], 10, 1e-9);
    EXPECT_EQ(f, 50);

    Ov3d_Move_Roaming_RightLeft(2.0); // looking north, right is east
    Ov3d_Get_Roaming_Data("R1", e, c, &u, &f, 1);
    EXPECT_NEAR(e[0], 2, 1e-9);
    EXPECT_NEAR(c[0], 2, 1e-9);

    // Back to the orbit camera by its name; roaming moves then do nothing.
    ASSERT_NE(Ov3d_Switch_OGL_Camera(orbitName.c_str()), 0);
    EXPECT_EQ(Ov3d_Move_Roaming_Turn(30), 0);
    EXPECT_TRUE(mx::engine::instance().cameras().orbitActive());
}
