// The azimuth on the engine's status strip and the north arrow turned to it.
#include "ViewSession.h"

#include "engine/Engine.h"
#include "shell/KorvelFiles.h"
#include "shell/StatusTexts.h"
#include "view/Roaming.h"
#include "support/EngineReadings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

TEST(AzimuthDisplay, OrbitShowsWholeDegreeChangesOnlyAndRoamingEveryTime)
{
    test::ViewSession view;
    NORTHARROW = view.home() + "north.png";
    ASSERT_TRUE(StringToFile("not read here", NORTHARROW));

    cameraZAngle = -30;
    DisplayAzimuth();
    EXPECT_EQ(test::statusStripText(), "Azimuth 330");
    EXPECT_FLOAT_EQ(test::northArrowRotation(), -330.0f);

    SSetTextOv3W("other");
    cameraZAngle = -29.6; // 330.4: the same whole degree
    DisplayAzimuth();
    EXPECT_EQ(test::statusStripText(), "other");

    // The roaming camera's azimuth is that from its eye to its target, shown every time.
    std::strcpy(roamingCameraName, "R1");
    Ov3d_Add_Roaming_Camera(roamingCameraName);
    double eye[3] = {0, 0, 2}, target[3] = {-10, 0, 2};
    Ov3d_Set_Roaming_Data(roamingCameraName, eye, target, &roaming_Up_Rotation, &roaming_FieldOfView);
    std::strcpy(activeCameraName, roamingCameraName);
    activeCameraID = 1;
    DisplayAzimuth();
    EXPECT_EQ(test::statusStripText(), "Azimuth 270");
    SSetTextOv3W("other");
    DisplayAzimuth();
    EXPECT_EQ(test::statusStripText(), "Azimuth 270");
    EXPECT_FLOAT_EQ(test::northArrowRotation(), -270.0f);
    NORTHARROW.clear();
}

} // namespace
