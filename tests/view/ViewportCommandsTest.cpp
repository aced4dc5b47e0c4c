// SaveViewport, RestoreViewport and the Viewport menu on the real engine and real files.
#include "ViewSession.h"

#include "platform/AtomicWrite.h"
#include "platform/Paths.h"
#include "shell/Geodesy.h"
#include "support/TempHome.h"
#include "view/Viewports.h"

#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace
{

// Files keep six decimals.
constexpr double kFileTolerance = 1e-6;

// Gives each test a model far from the origin, so that project and local coordinates cannot be
// mistaken for each other, and an engine camera standing at kSaved. The tests then move the camera
// to kMoved, restore a file and compare what the engine holds. The view member is built before
// SetUp runs, so its reset of the globals comes first and does not wipe the values set here.
class ViewportCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A model in UTM coordinates with an offset: OC = (700010, 3550020, 105).
        OriginalobjectCenter[0] = 700000;
        OriginalobjectCenter[1] = 3550000;
        OriginalobjectCenter[2] = 100;
        Offset[0] = 10;
        Offset[1] = 20;
        Offset[2] = 5;
        // The folder lies in the temporary home of the session, and it has to exist before a
        // viewport can be saved into it.
        MEASUREMENTSFOLDER = view.home() + "model/Measurements/";
        std::string error;
        ASSERT_TRUE(mx::platform::createFolders(MEASUREMENTSFOLDER, error)) << error;
        test::setEngineCamera(kSaved);
    }

    // A tolerance of 0 asks for exactly the same camera, which is how the tests show that nothing
    // was touched. After a trip through a file the rounding to six decimals has to be allowed for.
    void expectEngineCamera(const test::EngineCamera& want, double tolerance)
    {
        const test::EngineCamera now = test::engineCamera();
        EXPECT_NEAR(now.distance, want.distance, tolerance);
        EXPECT_NEAR(now.fov, want.fov, tolerance);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(now.viewPoint[i], want.viewPoint[i], tolerance) << "view point " << i;
            EXPECT_NEAR(now.angles[i], want.angles[i], tolerance) << "angle " << i;
        }
    }

    static constexpr test::EngineCamera kSaved{42.125, 35, {1.5, -2.25, 3}, {60, 0, -30}};
    // Differs from kSaved in every value but the middle angle, which is 0 in both, so a restore
    // that leaves out one of the others is noticed.
    static constexpr test::EngineCamera kMoved{7, 50, {-20, 11, 0}, {10, 0, 120}};
    test::ViewSession view;
};

} // namespace

TEST_F(ViewportCommands, SaveMoveRestoreGivesTheSavedView)
{
    const std::string file = MEASUREMENTSFOLDER + "A.vpt";
    ASSERT_TRUE(SaveViewport(file));
    // The view point is stored in project coordinates.
    EXPECT_EQ(test::readFile(file), "42.125000 35.000000\r\n"
                                    "700011.500000 3550017.750000 108.000000\r\n"
                                    "60.000000 0.000000 -30.000000\r\n");

    test::setEngineCamera(kMoved);
    // Clears the flag first, so that the 0 read after the restore does not depend on what an
    // earlier step left.
    Ov3d_WriteFlag_LIBFLAG_NO_DRAW(0);
    ASSERT_TRUE(RestoreViewport(file));
    expectEngineCamera(kSaved, kFileTolerance);
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_NO_DRAW), 0); // the no-draw bracket is closed again
    // The program's own copies follow the engine and are local again, 1.5 rather than 700011.5.
    EXPECT_NEAR(cameraXViewpoint, 1.5, kFileTolerance);
    EXPECT_NEAR(cameraDistance, 42.125, kFileTolerance);
    // The heading is stored as -30 but shown within 0 to 360, as 330.
    EXPECT_EQ(view.panel(2), "Camera angles: 60  0 330");
}

TEST_F(ViewportCommands, UnreadableOrMalformedFileChangesNothing)
{
    struct Case
    {
        const char* name;
        const char* content; // nullptr: no file
    };
    // The cases fail at different stages: no file, no content, the third line absent, a view point
    // with two numbers, a word among the angles, and bytes that are no text.
    const Case cases[] = {
        {"missing.vpt", nullptr},
        {"empty.vpt", ""},
        {"two.vpt", "42 35\r\n700011.5 3550017.75 108\r\n"},
        {"point.vpt", "42 35\r\n700011.5 3550017.75\r\n60 0 -30\r\n"},
        {"angles.vpt", "42 35\r\n700011.5 3550017.75 108\r\n60 0 x\r\n"},
        {"binary.vpt", "\x01\x02\xff\r\n\r\n\r\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string file = MEASUREMENTSFOLDER + c.name;
        if (c.content)
        {
            std::string error;
            ASSERT_TRUE(mx::platform::writeAtomically(file, c.content, error)) << error;
        }
        test::setEngineCamera(kMoved);
        // These values match neither the file nor the engine, so even a refresh of the copies from
        // the unchanged camera would show.
        cameraDistance = 1234;
        cameraXViewpoint = 5678;
        // The answer is set before the call because the restore shows its message before it
        // returns. The message has to name the file.
        test::expectMessageBox(c.name, test::kIdOk);
        EXPECT_FALSE(RestoreViewport(file));
        expectEngineCamera(kMoved, 0);
        EXPECT_EQ(cameraDistance, 1234);
        EXPECT_EQ(cameraXViewpoint, 5678);
        if (c.content)
        {
            EXPECT_EQ(test::readFile(file), c.content); // the input is never changed
        }
    }
}

TEST_F(ViewportCommands, FieldOfViewBeyondTheEngineLimitsIsClamped)
{
    struct Case
    {
        const char* fov;
        double engineFov;
    };
    // The engine takes 1 to 170 degrees. Values outside go to the nearer limit, and the limits
    // themselves pass unchanged.
    const Case cases[] = {{"200", 170}, {"0", 1}, {"-5", 1}, {"170", 170}, {"1", 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fov);
        const std::string file = view.home() + "fov.vpt";
        std::string error;
        ASSERT_TRUE(mx::platform::writeAtomically(
            file, std::string("42 ") + c.fov + "\r\n700011.5 3550017.75 108\r\n60 0 -30\r\n", error));
        ASSERT_TRUE(RestoreViewport(file));
        const test::EngineCamera now = test::engineCamera();
        EXPECT_EQ(now.fov, c.engineFov);
        EXPECT_EQ(cameraFieldOfView, c.engineFov); // the copy shows what the engine took
        // An out-of-range field of view does not reject the file; the rest of it is still applied.
        EXPECT_NEAR(now.distance, 42, kFileTolerance);
    }
}

TEST_F(ViewportCommands, SaveMenuWritesTheChosenFileAndItsWorkCopy)
{
    // The dialog opens while the menu action runs, so its answer has to be waiting before the
    // trigger.
    test::expectSaveFile("viewport", MEASUREMENTSFOLDER + "A.vpt");
    view.form().Save1->trigger();
    EXPECT_TRUE(test::fileExists(MEASUREMENTSFOLDER + "A.vpt"));
    EXPECT_EQ(test::readFile(KORVEL_T + "A.vpt"), test::readFile(MEASUREMENTSFOLDER + "A.vpt"));

    // With the roaming camera 50 m straight above its target, the roaming variant is written
    // in both folders, looking straight down.
    ASSERT_NE(Ov3d_Add_Roaming_Camera("R1"), 0);
    double eye[3] = {2, 3, 60}, target[3] = {2, 3, 10}, up = 0, fov = 45;
    ASSERT_NE(Ov3d_Set_Roaming_Data("R1", eye, target, &up, &fov), 0);
    // The save decides by these globals which camera to write, so they are set along with the
    // camera in the engine.
    activeCameraID = 1;
    std::strcpy(activeCameraName, "R1");
    test::expectSaveFile("viewport", MEASUREMENTSFOLDER + "B.vpt");
    view.form().Save1->trigger();
    // The roaming variant takes the place of the plain file: choosing B.vpt writes B_Roaming.VPT
    // and leaves B.vpt absent.
    EXPECT_FALSE(test::fileExists(MEASUREMENTSFOLDER + "B.vpt"));
    for (const std::string& folder : {MEASUREMENTSFOLDER, KORVEL_T})
    {
        SCOPED_TRACE(folder);
        std::string error;
        const auto saved = mx::view::readViewportFile(folder + "B_Roaming.VPT", error);
        ASSERT_TRUE(saved.has_value()) << error;
        EXPECT_EQ(saved->distance_m, 0.0);
        // Straight down is stored as the arctangent of 500, about 89.885 degrees, and not as 90.
        EXPECT_NEAR(saved->angles_deg[0], std::atan(500.0) * 180 / std::numbers::pi, 1e-5);
        // The stored point is the target and not the eye: the height is 10 + 105 = 115, where the
        // eye would give 165.
        EXPECT_NEAR(saved->viewPoint[0], 2 + OC(0), kFileTolerance);
        EXPECT_NEAR(saved->viewPoint[2], 10 + OC(2), kFileTolerance);
        // The roaming camera's own 45 degrees are not stored.
        EXPECT_EQ(saved->fieldOfView_deg, 35); // the orbit camera's
    }
}

TEST_F(ViewportCommands, RestoreShiftedMovesThePlanViewPointThroughAWorkFile)
{
    const std::string chosen = MEASUREMENTSFOLDER + "A.vpt";
    ASSERT_TRUE(SaveViewport(chosen));
    const std::string before = test::readFile(chosen);
    test::setEngineCamera(kMoved);

    test::expectOpenFile("viewport", chosen);
    // The shift is typed as X and Y in project units: 700011.5 + 10 = 700021.5 and 3550017.75 - 5
    // = 3550012.75. The height stays as it was.
    test::expectInput("Set the shift", "10 -5");
    view.form().Restoreshifted1->trigger();
    // Only the view point line is written anew, with two decimals; the lines before and after it
    // keep their six.
    EXPECT_EQ(test::readFile(KORVEL_T + "S.vpt"),
              "42.125000 35.000000\r\n700021.50 3550012.75 108.00\r\n60.000000 0.000000 -30.000000\r\n");
    EXPECT_EQ(test::readFile(chosen), before);
    test::EngineCamera want = kSaved;
    want.viewPoint[0] += 10;
    want.viewPoint[1] -= 5;
    expectEngineCamera(want, kFileTolerance);

    // Cancel applies the chosen view unshifted.
    test::setEngineCamera(kMoved);
    test::expectOpenFile("viewport", chosen);
    // The last argument makes the input dialog end as cancelled.
    test::expectInput("Set the shift", "", false);
    view.form().Restoreshifted1->trigger();
    expectEngineCamera(kSaved, kFileTolerance);
}

TEST_F(ViewportCommands, RestoringARoamingFileLeavesTheLookAtMode)
{
    // The camera has to be added before the engine can switch to it, and the globals are then set
    // to agree with the engine.
    ASSERT_NE(Ov3d_Add_Roaming_Camera("R1"), 0);
    ASSERT_NE(Ov3d_Switch_OGL_Camera("R1"), 0);
    activeCameraID = 1;
    std::strcpy(activeCameraName, "R1");
    view.form().LookAtBtn->setChecked(true);
    // Together with the pressed button this sets up the look-at mode that the restore has to
    // leave.
    Ov3d_WriteFlag(OV3D_FLAG_INPUT_BLOCKED, 1);
    const std::string file = MEASUREMENTSFOLDER + "Snap_Roaming.VPT";
    // The plain name is passed, and the active roaming camera makes the save add _Roaming, which
    // the next line confirms.
    ASSERT_TRUE(SaveViewport(MEASUREMENTSFOLDER + "Snap.VPT"));
    ASSERT_TRUE(test::fileExists(file));

    test::expectOpenFile("viewport", file);
    view.form().Import1->trigger();
    EXPECT_FALSE(view.form().LookAtBtn->isChecked());
    // Button, camera number, camera name and input flag have to change together; one left behind
    // would keep the program half in roaming mode.
    EXPECT_EQ(activeCameraID, 0);
    EXPECT_STREQ(activeCameraName, "Default Camera");
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_INPUT_BLOCKED), 0);
    EXPECT_NE(view.panel(2), ""); // the orbit camera's texts are shown again
}
