// The full view after a model read: the whole model from above, or the model's home view, and
// the no-draw bracket of the model open closed with one render.
#include "ViewSession.h"

#include "engine/ov3dx.h"
#include "platform/AtomicWrite.h"
#include "platform/Paths.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"
#include "view/Viewports.h"

#include <QImage>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

// Checks what the full view button leaves behind after a model is read: the engine's flags and
// camera, the form's buttons and panel, and the rendered picture. Each test first calls readHouse,
// which leaves drawing switched off, and then the full view command, which must switch it on
// again. With no Home.vpt beside the model the view is from above at 45 degrees; a readable one is
// applied, and a broken one is reported before falling back. The coverage function judges the
// picture by counting pixels unlike the sky.
class FullView : public ::testing::Test
{
protected:
    // The house read and centred as the model open does it, inside its no-draw bracket.
    void readHouse()
    {
        // The ASSERT macros leave only this function, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        const std::string folder = view.home() + "model/";
        std::string error;
        ASSERT_TRUE(mx::platform::createFolders(folder, error)) << error;
        GlobalModelFileName = test::writeHouseObj(folder);
        ASSERT_FALSE(GlobalModelFileName.empty());
        Ov3d_WriteFlag_LIBFLAG_NO_DRAW(1);
        ASSERT_NE(Ov3d_Read(OV3D_READ_OBJ, GlobalModelFileName.c_str(), 1.0), 0);
        Ov3d_RotateObjectX_90Minus();
        // Centring comes after the rotation, so the middle of the turned model lies at the origin,
        // where the tests expect the view point.
        Ov3d_SetObject_XYZCenter();
    }
    // Depends on GlobalModelFileName, so it is of use only after readHouse.
    std::string homeViewport() const { return mx::platform::folderOf(GlobalModelFileName) + "Home.vpt"; }

    test::ViewSession view;
};

// Pixels that differ from the sky colour of the picture's corner.
struct Coverage
{
    int model = 0;
    int modelOnBorder = 0;
    int red = 0; // lit roof
};

Coverage coverage(const QImage& picture)
{
    // The corner must show sky. Were the model to cover it, the sky would be counted as model
    // instead.
    const QRgb sky = picture.pixel(0, 0);
    auto differs = [sky](QRgb p)
    {
        // The three channel differences are added up: 8 in each makes 24 and still counts as sky,
        // 25 in all counts as model.
        return std::abs(qRed(p) - qRed(sky)) + std::abs(qGreen(p) - qGreen(sky)) +
                   std::abs(qBlue(p) - qBlue(sky)) >
               24;
    };
    Coverage c;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
        {
            const QRgb p = picture.pixel(x, y);
            if (!differs(p))
                continue;
            ++c.model;
            if (x == 0 || y == 0 || x == picture.width() - 1 || y == picture.height() - 1)
                ++c.modelOnBorder;
            // Red must be more than twice each other channel: (150, 70, 60) counts, (150, 80, 60)
            // does not.
            if (qRed(p) > 2 * qGreen(p) && qRed(p) > 2 * qBlue(p))
                ++c.red;
        }
    return c;
}

} // namespace

TEST_F(FullView, AfterAModelReadShowsTheWholeModelFromAbove)
{
    ASSERT_NO_FATAL_FAILURE(readHouse());
    // The buttons and flags start in the state opposite to the one expected, so the checks below
    // pass only if the command really changes them.
    view.form().SelectObservertargetBtn->setChecked(true);
    view.form().LookAtBtn->setChecked(true);
    Ov3d_WriteFlag(OV3D_FLAG_MESH_LOCATION_MODE, 1);
    Ov3d_WriteFlag(OV3D_FLAG_LOOK_AT_289, 0);

    view.form().FullViewBtnClick(nullptr);
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_NO_DRAW), 0);
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_MESH_LOCATION_MODE), 0);
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_LOOK_AT_289), 1);
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_INPUT_BLOCKED), 0);
    EXPECT_FALSE(view.form().SelectObservertargetBtn->isChecked());
    EXPECT_FALSE(view.form().LookAtBtn->isChecked());
    const test::EngineCamera camera = test::engineCamera();
    EXPECT_EQ(camera.angles[0], 45);
    EXPECT_EQ(camera.angles[2], 0);
    for (double v : camera.viewPoint)
        EXPECT_NEAR(v, 0, 1e-9); // the middle of the centred model
    EXPECT_EQ(cameraXAngle, 45);
    EXPECT_EQ(view.panel(2), "Camera angles: 45  0 0");

    const std::string picture = view.home() + "full.png";
    ASSERT_NE(Ov3d_Save_Thumbnail_Image(picture.c_str(), 200, 200), 0);
    const QImage image(QString::fromStdString(picture));
    if (const char* keep = std::getenv("MX_KEEP_PICTURES"))
        image.save(QString(keep) + "/view_full.png");
    const Coverage c = coverage(image);
    EXPECT_EQ(c.modelOnBorder, 0); // nothing of the model is cut off
    // At least a twentieth of the picture, more than 2000 of 40000 pixels, so a model shrunk to a
    // speck fails although it touches no border.
    EXPECT_GT(c.model, 200 * 200 / 20);
    EXPECT_GT(c.red, 0); // the south roof faces the camera
}

TEST_F(FullView, AppliesTheHomeViewWrittenAfterTheOpen)
{
    ASSERT_NO_FATAL_FAILURE(readHouse());
    // Without a home view the first click takes the view from above, which is then saved as the
    // home view.
    std::remove(homeViewport().c_str());
    view.form().FullViewBtnClick(nullptr);
    view.form().GetCameraData();
    ASSERT_TRUE(SaveViewport(homeViewport()));
    const test::EngineCamera home = test::engineCamera();

    // Moves the camera well away, so that matching the saved camera has to come from the second
    // click.
    test::setEngineCamera({5, 60, {3, 3, 1}, {10, 0, 200}});
    view.form().FullViewBtn->click();
    const test::EngineCamera now = test::engineCamera();
    EXPECT_NEAR(now.distance, home.distance, 1e-6);
    EXPECT_EQ(now.angles[0], 45);
    EXPECT_EQ(now.fov, home.fov);
    for (double v : now.viewPoint)
        EXPECT_NEAR(v, 0, 1e-6);
}

TEST_F(FullView, BrokenHomeViewIsReportedAndTheViewFromAboveTaken)
{
    ASSERT_NO_FATAL_FAILURE(readHouse());
    std::string error;
    ASSERT_TRUE(mx::platform::writeAtomically(homeViewport(), "garbage\r\n", error));
    test::setEngineCamera({5, 30, {3, 3, 1}, {10, 0, 200}});
    // The expected answer is queued before the click, because the message box comes up during it.
    test::expectMessageBox("Home.vpt", test::kIdOk);
    view.form().FullViewBtnClick(nullptr);
    // The failed read must not leave drawing switched off.
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_NO_DRAW), 0);
    const test::EngineCamera now = test::engineCamera();
    EXPECT_EQ(now.angles[0], 45);
    EXPECT_EQ(now.angles[2], 0);
    // The broken file is left for the user as it was.
    EXPECT_EQ(test::readFile(homeViewport()), "garbage\r\n");
}
