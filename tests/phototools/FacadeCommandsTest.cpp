// File > "Facade photos" and "Analyze EXIF" as users reach them in the assembled program, and the
// photo window a picked facade line opens: a wall model in UTM zone 36N with drone photos tagged
// by exiftool in its "FACADES" folder.
#include "core/Geodesy.h"
#include "engine/ov3dx.h"
#include "gis/forms/ViewerWnd.h"
#include "photos/FacadeContainers.h"
#include "photos/FacadePhotos.h"
#include "photos/PhotosState.h"
#include "phototools/forms/UnitPhoto.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"
#include "shell/ClickRouter.h"
#include "shell/Geodesy.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/forms/Unit1.h"
#include "view/ViewState.h"

#include "support/EngineReadings.h"
#include "support/Fixtures.h"
#include "support/MainFormSession.h"
#include "support/QtApp.h"
#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"
#include "support/ViewInput.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/inotify.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

constexpr double kEast = 700000.0, kNorth = 3550000.0;

std::string utmPrj()
{
    return test::readFile(test::sampleHouseFolder() + "house.prj");
}

// A 16 x 8 JPEG at path tagged by exiftool as a drone photo taken at project (east, north) and
// altitude z, looking along yaw and pitch.
void dronePhoto(const std::string& path, double east, double north, double z, double yaw, double pitch)
{
    std::string error;
    const auto cs = mx::gis::CoordinateSystem::fromWkt(utmPrj(), error);
    double lat = 0, lon = 0;
    mx::core::projectToLatLon(cs, east, north, lat, lon);
    test::qtApp();
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "JPG"));
    using mx::platform::format;
    const auto run = mx::platform::runProgram(
        "exiftool",
        {format("-GPSLatitude=%.9f", lat), "-GPSLatitudeRef=N", format("-GPSLongitude=%.9f", lon),
         "-GPSLongitudeRef=E", format("-XMP-drone-dji:AbsoluteAltitude=%.2f", z),
         format("-XMP-drone-dji:GimbalYawDegree=%.2f", yaw),
         format("-XMP-drone-dji:GimbalPitchDegree=%.2f", pitch), "-Model=M3E", "-overwrite_original", path},
        60000);
    ASSERT_TRUE(run.finished && run.exitCode == 0) << run.output;
}

// The wall x = kEast - 4 (y kNorth +-5, z 0..12, project coordinates) with photos A, B and C
// taken 4 m east of it at 5 m, looking west; A and C at y -2 and +2, B looking east (no line).
class FacadeCommands : public ::testing::Test
{
protected:
    FacadeCommands() : session(options()) {}
    ~FacadeCommands() override
    {
        if (FormPhoto)
            FormPhoto->hide();
        Ov3d_Clear();
    }
    static test::MainFormOptions options()
    {
        test::MainFormOptions o;
        o.beforeStart = [](const std::string& home)
        {
            const std::string site = home + "site/";
            fs::create_directories(site + "FACADES");
            std::ofstream(site + "wall.prj") << utmPrj();
            GlobalARGVforDebug = test::writeWallObj(site, {.x_m = kEast - 4, .y_m = kNorth}, "wall");
            dronePhoto(site + "FACADES/A.jpg", kEast, kNorth - 2, 5, -90, 0);
            dronePhoto(site + "FACADES/B.jpg", kEast, kNorth, 5, 90, 0);
            dronePhoto(site + "FACADES/C.jpg", kEast, kNorth + 2, 5, -90, 0);
        };
        o.startupOpen = [](TFormOv3& form) { form.ReadModelBtnClick(nullptr); };
        return o;
    }
    TFormOv3& form() { return session.form(); }
    std::string site() const { return session.home() + "site/"; }
    // The index of the measure-list line whose id is id; -1 when there is none.
    static int lineOf(const std::string& id)
    {
        for (int i = 0; i < Ov3d_MeasureList_Get_Count(); ++i)
        {
            char item[80] = "";
            int a, b, c;
            float w, rgb[3];
            double p[4][3];
            Ov3d_MeasureList_Get_Item(i, item, &a, &b, &c, &w, rgb, p[0], p[1], p[2], p[3]);
            if (id == item)
                return i;
        }
        return -1;
    }
    static float lineWidth(int index)
    {
        char item[80];
        int a, b, c;
        float w = 0, rgb[3];
        double p[4][3];
        Ov3d_MeasureList_Get_Item(index, item, &a, &b, &c, &w, rgb, p[0], p[1], p[2], p[3]);
        return w;
    }

    test::DialogScriptGuard dialogs;
    test::MainFormSession session;
};

TEST_F(FacadeCommands, ContainerFromTheFacadesFolderThenPickBrowseAndShowOnModel)
{
    ASSERT_TRUE(GlobalCS);
    // The menu as users see it.
    ASSERT_NE(form().AddFacacephotos1->menu(), nullptr);
    EXPECT_TRUE(form().ShowHideFacadeImageLocation->isChecked());
    test::expectMessageBox("Is Missing", test::kIdOk); // no geoid raster beside the program

    form().CreateFacadeContainer->trigger();

    const std::string container = site() + "FACADES/FACADES.FAC";
    ASSERT_TRUE(fs::exists(container));
    EXPECT_EQ(DezeFacades, 2);
    const std::string a = site() + "FACADES/A.jpg", c = site() + "FACADES/C.jpg";
    ASSERT_GE(lineOf(a), 0);
    ASSERT_GE(lineOf(c), 0);
    EXPECT_EQ(lineOf(site() + "FACADES/B.jpg"), -1);
    EXPECT_TRUE(fs::exists(site() + "FACADES/B.jpg")); // not renamed
    char strip[512] = "";
    Ov3d_StatusBar_Get_Text(strip, sizeof strip);
    EXPECT_NE(std::string(strip).find("2 Images saved 1 skept to " + container + ". No sight line: B.jpg"),
              std::string::npos)
        << strip;

    // A pick of A's line opens its photo.
    ASSERT_TRUE(mx::shell::clickRouter().engineMessage(1031, 1000 + lineOf(a), 1));
    ASSERT_NE(FormPhoto, nullptr);
    EXPECT_TRUE(FormPhoto->isVisible());
    EXPECT_EQ(FormPhoto->windowTitle().toStdString(), "A.jpg DXY: 0.0 DZ: 0.0");
    EXPECT_EQ(THE_JPG, a);
    const QRect placed = FormPhoto->geometry();
    test::processEvents(100);
    // The whole 16 x 8 photo fills the viewer as it was laid out in the window.
    const QSize area = FormPhoto->GIS->viewport()->size();
    EXPECT_DOUBLE_EQ(FormPhoto->GIS->zoom(), std::min(area.width() / 16.0, area.height() / 8.0));

    // Next: C, its line highlighted; the window keeps its place.
    FormPhoto->BrowswPhotoClick(+1);
    EXPECT_EQ(THE_JPG, c);
    EXPECT_EQ(lineWidth(lineOf(c)), 12.0f);
    EXPECT_EQ(FormPhoto->geometry(), placed);
    // Next again wraps to A; C's line turns back.
    FormPhoto->BrowswPhotoClick(+1);
    EXPECT_EQ(THE_JPG, a);
    EXPECT_EQ(lineWidth(lineOf(c)), 2.0f);
    EXPECT_EQ(lineWidth(lineOf(a)), 12.0f);

    // A missing photo is stepped over and named.
    fs::remove(c);
    FormPhoto->BrowswPhotoClick(+1);
    EXPECT_EQ(THE_JPG, a);
    EXPECT_NE(FormPhoto->StatusBar2->currentMessage().toStdString().find("C.jpg"), std::string::npos);

    // "Show on model": 30 m behind the camera (east of it), 3 m above, looking west.
    FormPhoto->ShowOnModel->trigger();
    double x = 0, y = 0, z = 0;
    Ov3d_GetCameraViewPoint(&x, &y, &z);
    EXPECT_NEAR(x + OC(0), kEast + 30, 0.01);
    EXPECT_NEAR(y + OC(1), kNorth - 2, 0.01);
    EXPECT_NEAR(z + OC(2), 8, 0.01);
    EXPECT_NEAR(cameraZAngle, 270, 0.01);

    // "Show location" hides the facade lines only.
    form().ShowHideFacadeImageLocation->trigger();
    EXPECT_FALSE(form().ShowHideFacadeImageLocation->isChecked());
}

TEST_F(FacadeCommands, PhotoSearchShowsTheNearestFacadePhotoOnlyWithShowLocation)
{
    test::expectMessageBox("Is Missing", test::kIdOk);
    form().CreateFacadeContainer->trigger();
    ASSERT_EQ(DezeFacades, 2);
    const std::string a = site() + "FACADES/A.jpg", c = site() + "FACADES/C.jpg";
    auto& searched = mx::photos::facadeEvents().photoSearched;

    // "Show location" unchecked: the search's facade step does nothing.
    form().ShowHideFacadeImageLocation->trigger();
    searched.notify({kEast - 4, kNorth + 1.5, 5, 0});
    EXPECT_TRUE(FormPhoto == nullptr || !FormPhoto->isVisible());

    // Checked: C's hit point (on the wall, 4 m west of C) is nearest; the caption gives the
    // horizontal distance to the hit and its height, and C's line is highlighted.
    form().ShowHideFacadeImageLocation->trigger();
    searched.notify({kEast - 4, kNorth + 1.5, 5, 0});
    ASSERT_NE(FormPhoto, nullptr);
    EXPECT_TRUE(FormPhoto->isVisible());
    EXPECT_EQ(THE_JPG, c);
    EXPECT_EQ(FormPhoto->windowTitle().toStdString(), "C.jpg DXY: 4.0 DZ: 5.0");
    EXPECT_EQ(lineWidth(lineOf(c)), 12.0f);
    EXPECT_EQ(lineWidth(lineOf(a)), 2.0f);
    EXPECT_NEAR(Facade1Z, Facade2Z, 1e-9); // a level sight line at the hit's height

    // A search far from every hit still takes the nearest record (A here).
    searched.notify({kEast - 4, kNorth - 40, 5, 0});
    EXPECT_EQ(THE_JPG, a);
    EXPECT_EQ(lineWidth(lineOf(c)), 2.0f);
}

TEST_F(FacadeCommands, WheelZoomsAboutTheCursorAndZoomModesLastOneDrag)
{
    test::expectMessageBox("Is Missing", test::kIdOk);
    form().CreateFacadeContainer->trigger();
    const std::string a = site() + "FACADES/A.jpg";
    ASSERT_TRUE(mx::shell::clickRouter().engineMessage(1031, 1000 + lineOf(a), 1));
    ASSERT_NE(FormPhoto, nullptr);
    test::processEvents(100);
    TGIS_ViewerWnd& gis = *FormPhoto->GIS;
    QWidget* area = gis.viewport();
    const QPoint cursor(area->width() / 3, area->height() / 3);

    // One notch forward zooms in by 1.1, one back zooms out again; the photo point under the
    // cursor stays under it.
    const double fitted = gis.zoom();
    const QPointF under = gis.screenToMap(cursor);
    ASSERT_TRUE(test::wheel(area, cursor, 1));
    EXPECT_NEAR(gis.zoom(), fitted * 1.1, fitted * 1e-6);
    EXPECT_NEAR(gis.screenToMap(cursor).x(), under.x(), 0.05);
    EXPECT_NEAR(gis.screenToMap(cursor).y(), under.y(), 0.05);
    ASSERT_TRUE(test::wheel(area, cursor, -1));
    EXPECT_NEAR(gis.zoom(), fitted, fitted * 1e-6);

    // "Zoom window mode" lasts one drag; a plain press after it pans.
    FormPhoto->GisPopupZoomWindow1->trigger();
    EXPECT_EQ(gis.mode(), mx::gis::ViewerMode::Zoom);
    test::mouseDrag(area, {10, 10}, {area->width() / 2, area->height() / 2});
    EXPECT_GT(gis.zoom(), fitted * 1.5);
    EXPECT_EQ(gis.mode(), mx::gis::ViewerMode::Select);
    FormPhoto->Gis2PopupZoomDynamic1->trigger();
    EXPECT_EQ(gis.mode(), mx::gis::ViewerMode::ZoomEx);
    test::mouseDrag(area, {50, 50}, {50, 20});
    EXPECT_EQ(gis.mode(), mx::gis::ViewerMode::Select);

    // "Zoom to extent" fits the whole photo again.
    FormPhoto->Gis2PopupFullview1->trigger();
    EXPECT_DOUBLE_EQ(gis.zoom(), fitted);
}

TEST_F(FacadeCommands, AnalyzeExifWritesAndOpensTheReport)
{
    std::vector<std::string> opened;
    mx::platform::setDocumentOpener(
        [&](const std::string& what)
        {
            opened.push_back(what);
            return true;
        });
    test::expectOpenFile("Open the image file (input)", site() + "FACADES/A.jpg");
    test::expectMessageBox("Is Missing", test::kIdOk);
    form().AnalyzeEXIF1->trigger();
    mx::platform::setDocumentOpener({});
    ASSERT_EQ(opened, std::vector<std::string>{KORVEL_T + "A_.TXT"});
    // Its only other trace is the status line, which names where it lies on the screen.
    EXPECT_TRUE(test::statusStripShows("Text file: " + opened[0]));
    const std::string report = test::readFile(opened[0]);
    EXPECT_NE(report.find("Drone name                 ***  : Mavic 3E"), std::string::npos);
    EXPECT_NE(report.find("Original Absolute Altitude ***  : 5.00"), std::string::npos);
    EXPECT_FALSE(fs::exists(site() + "FACADES/A_.TXT")); // nothing beside the photo
}

// A FACADES folder that leads out of the model (a link to "/" walked the whole disk) was walked
// at every open on the window's thread, and again by "Create container". It is refused before it
// is walked: the folder the link leads to is not even opened.
TEST(FacadeFolderLeadingOutOfTheModel, IsRefusedBeforeItIsWalked)
{
    test::DialogScriptGuard dialogs;
    std::string outside;
    int watch = -1;
    test::MainFormOptions options;
    options.beforeStart = [&](const std::string& home)
    {
        const std::string site = home + "site/";
        outside = home + "elsewhere/";
        fs::create_directories(outside + "deep");
        std::ofstream(outside + "deep/x.FAC") << mx::photos::kFacadeHeader << "\r\n";
        dronePhoto(outside + "A.jpg", kEast, kNorth - 2, 5, -90, 0);
        fs::create_directories(site);
        fs::create_directory_symlink(outside, site + "FACADES");
        std::ofstream(site + "wall.prj") << utmPrj();
        GlobalARGVforDebug = test::writeWallObj(site, {.x_m = kEast - 4, .y_m = kNorth}, "wall");
        watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(::inotify_add_watch(watch, outside.c_str(), IN_OPEN), 0);
    };
    options.startupOpen = [](TFormOv3& form) { form.ReadModelBtnClick(nullptr); };
    test::MainFormSession session(options);
    // The opens of the folder (and of what lies in it) since the last look.
    const auto opened = [&watch]
    {
        alignas(inotify_event) char events[4096];
        const ssize_t got = ::read(watch, events, sizeof events);
        return got > 0;
    };
    EXPECT_FALSE(opened()) << "the open walked the folder the link leads to";
    EXPECT_EQ(DezeFacades, 0);

    test::expectMessageBox("leads out of the model's folder", test::kIdOk);
    session.form().CreateFacadeContainer->trigger();
    EXPECT_FALSE(opened()) << "Create container walked the folder the link leads to";
    EXPECT_FALSE(fs::exists(outside + "elsewhere.FAC"));
    ::close(watch);
}

// A model folder whose name holds a line break split the EXIF reader's listing: every photo was
// read, yet the build said the facade folder "Could not be read by exiftool". The true cause is
// told before the reader runs, and no container is written.
TEST(FacadeFolderWithALineBreak, IsRefusedWithTheTrueCause)
{
    test::DialogScriptGuard dialogs;
    std::string site;
    test::MainFormOptions options;
    options.beforeStart = [&](const std::string& home)
    {
        site = home + "north\nsite/";
        fs::create_directories(site + "FACADES");
        std::ofstream(site + "wall.prj") << utmPrj();
        GlobalARGVforDebug = test::writeWallObj(site, {.x_m = kEast - 4, .y_m = kNorth}, "wall");
        dronePhoto(site + "FACADES/A.jpg", kEast, kNorth - 2, 5, -90, 0);
    };
    options.startupOpen = [](TFormOv3& form) { form.ReadModelBtnClick(nullptr); };
    // The settings file cannot hold such a folder name, and the open says so.
    test::expectMessageBox("Last Folder was not saved", test::kIdOk);
    test::MainFormSession session(options);
    ASSERT_EQ(GlobalModelFileName, site + "wall.obj");
    test::expectMessageBox("a folder or photo name holds a line break", test::kIdOk);
    session.form().CreateFacadeContainer->trigger();
    const auto& asked = mx::platform::scriptedDialogLog();
    ASSERT_FALSE(asked.empty());
    EXPECT_NE(asked.back().text.find(session.home() + "north site/FACADES/"), std::string::npos)
        << asked.back().text;
    EXPECT_FALSE(fs::exists(site + "FACADES/FACADES.FAC"));
}

} // namespace
