// The program as a new user meets it: started in the folder above the sample house and given the
// model by a relative path, as the README's first command starts it; then its pictures, listings
// and panorama, the north arrow, the right-button pan, the dialogs and the signs.
#include "engine/Engine.h"
#include "engine/ov3dx.h"
#include "gis/VectorLayer.h"
#include "measure/MeasureState.h"
#include "measure/forms/UnitObjects.h"
#include "panels/forms/Unit_M.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/Startup.h"
#include "shell/forms/MainWindowControls.h"
#include "shell/forms/Unit1.h"
#include "view/NavigationState.h"
#include "view/ViewState.h"

#include "support/Fixtures.h"
#include "support/HouseRoad.h"
#include "support/MainFormSession.h"
#include "support/ScriptedDialogs.h"
#include "support/ViewInput.h"
#include "support/EngineReadings.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QOpenGLWidget>
#include <QScreen>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace
{

namespace fs = std::filesystem;

class UserRoad : public ::testing::Test
{
protected:
    UserRoad() : session(options())
    {
        mx::platform::setDocumentOpener(
            [this](const std::string& target)
            {
                opened.push_back(target);
                return true;
            });
    }
    ~UserRoad() override
    {
        mx::platform::setDocumentOpener({});
        Ov3d_Clear();
        std::error_code ec;
        fs::current_path(startFolder, ec);
    }

    static test::MainFormOptions options()
    {
        test::MainFormOptions o;
        o.beforeStart = [](const std::string& home)
        {
            fs::create_directories(home + "Korvel_");
            test::copySampleHouse(home + "site/");
            std::error_code ec;
            fs::current_path(home, ec); // the user starts the program here
            GlobalARGVforDebug = "site/house.obj";
        };
        o.startupOpen = [](TFormOv3& form) { form.ReadModelBtnClick(nullptr); };
        return o;
    }
    TFormOv3& form() { return session.form(); }
    QOpenGLWidget* view() { return form().ViewPanel->findChild<QOpenGLWidget*>(); }
    // A small window: pictures at several times the view's size stay quick to render.
    void smallWindow()
    {
        form().showNormal();
        form().resize(480, 400);
        QApplication::processEvents();
    }
    // "Set observer" at a point of the house's ground, looking along the azimuth.
    void lookFrom(double east, double north, double azimuth_deg)
    {
        test::expectInput("Set observer", mx::platform::format("%.2f %.2f 1.7 %.0f", houseroad::kEast + east,
                                                               houseroad::kNorth + north, azimuth_deg));
        form().Setobserver1->trigger();
        ASSERT_NE(activeCameraID, 0);
    }

    const std::string startFolder = fs::current_path().string();
    test::DialogScriptGuard dialogs; // made before the window, so it outlives it
    test::MainFormSession session;
    std::vector<std::string> opened;
};

} // namespace

// Started with a relative model path, the program handed the desktop "file:site/..." addresses
// that open nothing, said nowhere where its results were, and refused to make the panorama's
// folder ("Can not create folder"). Every path made from the model's is now a full name: the
// opener gets it and the status line names it.
TEST_F(UserRoad, RelativeStartGivesFullNamesToTheOpenerAndTheStatusLine)
{
    ASSERT_GT(dllOpen, 0);
    const std::string here = fs::current_path().string() + "/";
    EXPECT_EQ(GlobalModelFileName, here + "site/house.obj");
    EXPECT_EQ(SCREENSHOTSFOLDER, here + "site/Screenshots/");
    smallWindow();

    const std::string picture = SCREENSHOTSFOLDER + "view.jpg";
    test::expectSaveFile("Define the output file", picture);
    form().SaveSceneBtn->click();
    ASSERT_EQ(opened, std::vector<std::string>{picture});
    EXPECT_TRUE(test::statusStripShows("Picture: " + picture));

    // A listing that goes only to the opener ("List shape file", "Analyze EXIF") is named too.
    mx::gis::VectorLayer gate;
    gate.type = mx::gis::ShapeType::Point;
    gate.shapes.push_back({{{{houseroad::kEast + 1, houseroad::kNorth + 2, 3, 0}}}, {}});
    std::string error;
    ASSERT_TRUE(mx::gis::writeVectorLayer("site/gate.shp", gate, GlobalCS, error)) << error;
    test::expectOpenFile("Open the vector file(input)", here + "site/gate.shp");
    form().Realshapefile1->trigger();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened.back().rfind("/", 0), 0u) << opened.back();
    EXPECT_TRUE(test::statusStripShows("Text file: " + opened.back()));

    lookFrom(0, -10, 0);
    form().Createpanorama1->trigger();
    ASSERT_EQ(opened.size(), 3u) << "no panorama";
    EXPECT_EQ(opened.back().rfind(SCREENSHOTSFOLDER, 0), 0u) << opened.back();
    EXPECT_TRUE(test::statusStripShows("Panorama: " + opened.back()));
}

// The north arrow kept the azimuth it showed last: after "Full", after the look-at ended and in
// the picture of "Save Scene" it pointed wherever the view had looked before (and it turned the
// wrong way, pointing east when the view looked east).
TEST_F(UserRoad, NorthArrowFollowsFullLookAtAndTheSavedPicture)
{
    ASSERT_GT(dllOpen, 0);
    smallWindow();
    test::mouseDrag(view(), QPoint(100, 200), QPoint(140, 200)); // turns the orbit camera
    const float turned = test::northArrowRotation();
    ASSERT_NE(turned, 0.0f);
    form().FullViewBtn->click(); // the home view, azimuth 0
    EXPECT_FLOAT_EQ(test::northArrowRotation(), 0.0f);

    lookFrom(0, -10, 90);
    EXPECT_FLOAT_EQ(test::northArrowRotation(), -90.0f);
    const std::string picture = SCREENSHOTSFOLDER + "east.png";
    test::expectSaveFile("Define the output file", picture);
    form().SaveSceneBtn->click();
    // Its tip is left of the middle it turns about: looking east, north lies to the left.
    const QImage saved(QString::fromStdString(picture));
    ASSERT_FALSE(saved.isNull());
    // The decal is 8 % of the picture wide, its margin 8 pixels of the view scaled to the picture.
    const double scale = double(saved.height()) / (form().ViewPanel->height() - 30);
    const int width = static_cast<int>(0.08 * saved.width());
    const int middle = saved.width() - static_cast<int>(8 * scale) - width / 2;
    int leftmost = saved.width(), rightmost = 0;
    for (int y = 0; y < saved.height() / 3; ++y)
        for (int x = middle - width; x < saved.width(); ++x)
        {
            const QColor c = saved.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90)
            {
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
            }
        }
    ASSERT_LT(leftmost, rightmost) << "no red arrow in the picture";
    EXPECT_GT(middle - leftmost, rightmost - middle) << leftmost << " .. " << middle << " .. " << rightmost;

    form().LookAtBtn->click(); // back to the orbit camera
    EXPECT_FLOAT_EQ(test::northArrowRotation(), 0.0f);
}

// The help line says "RMouse to pan": a drag with the right button moves the view with the
// pointer; a right click keeps it where it is.
TEST_F(UserRoad, RightButtonDragPansTheView)
{
    ASSERT_GT(dllOpen, 0);
    double before[3], after[3];
    Ov3d_GetCameraViewPoint(&before[0], &before[1], &before[2]);
    test::mouseClick(view(), QPoint(200, 200), Qt::RightButton);
    Ov3d_GetCameraViewPoint(&after[0], &after[1], &after[2]);
    EXPECT_EQ(after[0], before[0]);
    test::mouseDrag(view(), QPoint(200, 200), QPoint(260, 200), Qt::RightButton);
    Ov3d_GetCameraViewPoint(&after[0], &after[1], &after[2]);
    EXPECT_LT(after[0], before[0] - 1.0) << "dragged right, the view point moves west";
    EXPECT_NEAR(after[1], before[1], 1e-6);
}

// The measure dialog opened centred on the screen, half outside a main window placed elsewhere
// and partly off the screen's edge. It opens over the main window, wholly on its screen.
TEST_F(UserRoad, MeasureDialogOpensOverTheMainWindowWhollyOnItsScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    form().showNormal();
    form().setGeometry(area.right() - 700, area.top() + 300, 600, 400);
    QApplication::processEvents();
    delete Form_M; // shown for the first time in this run
    Form_M = nullptr;
    TForm_M& dialog = ensureForm_M();
    dialog.show();
    QApplication::processEvents();
    const QRect placed = dialog.geometry();
    dialog.hide();
    EXPECT_TRUE(area.contains(placed)) << placed.x() << "," << placed.y();
    EXPECT_EQ(placed.right(), area.right()); // moved in from the edge it would have hung over
    EXPECT_NEAR(placed.center().y(), form().frameGeometry().center().y(), 2);
}

// Without sign pictures the Signs button is hidden, and the blue flag the palette then writes to
// the user's data folder was never found again. Once written, the button shows, and the next
// start offers it.
TEST_F(UserRoad, BlueFlagWrittenForWantOfSignsBringsTheSignsButton)
{
    SatamsList.clear();
    DezeSatams = 0;
    mx::shell::setControlVisible(form().SimanTactiModeBtn, false);
    ensureFormObjects().SignsTabSheetShow(nullptr);
    const std::string flag = KORVEL_ + "CustomIcons/BlueFlag.bmp";
    EXPECT_EQ(SatamsList, std::vector<std::string>{flag});
    EXPECT_TRUE(test::shownOnToolBar(form().SimanTactiModeBtn));

    const std::string program = session.home() + "program/"; // without a "CustomIcons" folder
    fs::create_directories(program);
    EXPECT_EQ(mx::shell::startupSignFiles(program, KORVEL_), std::vector<std::string>{flag});
}
