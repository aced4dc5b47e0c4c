// The oblique photo window on the real main window over the sample house, whose folder holds an
// oblique photo set: three photos from known cameras, their footprints written through the GIS
// drivers. Shift+Alt and Shift+Ctrl clicks in the 3D view, browsing, the wheel, and the tools.
#include "../measure/MeasureSession.h"
#include "../photos/ObliqueScene.h"

#include "gis/forms/ViewerLayer.h"
#include "gis/forms/ViewerWnd.h"
#include "measure/MeasureState.h"
#include "panels/forms/Unit_M.h"
#include "photos/PhotosState.h"
#include "phototools/PhotoToolsState.h"
#include "phototools/forms/UnitOBLI.h"
#include "phototools/forms/UnitPhoto.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"
#include "shell/ClickRouter.h"
#include "shell/StatusTexts.h"
#include "support/MemoryLimit.h"
#include "support/ProgressiveJpeg.h"
#include "support/ViewInput.h"
#include "view/ViewState.h"

#include <QAction>
#include <QApplication>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QOpenGLWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace
{

using measuretest::kEast;
using measuretest::kNorth;

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The sample house's south roof rises 4 m over tan(35 deg) from the eaves at 3 m.
double roofZ(double y)
{
    return 3.0 + (y + 4.0) * measuretest::kTan35;
}

// Cameras of the set in the house's file coordinates: looking north from the south (the best for
// a view looking north), north-north-east from the south-west, and south from the north.
struct SetCamera
{
    const char* image;
    double eye[3], target[3];
};
constexpr SetCamera kCameras[] = {
    {"south.jpg", {0, -60, 50}, {0, -2, 4.4}},
    {"southwest.jpg", {-30, -60, 50}, {-5, 0, 0}},
    {"north.jpg", {0, 60, 50}, {0, 2, 4.4}},
};

test::PhotoCamera cameraOf(const SetCamera& c)
{
    return {{kEast + c.eye[0], kNorth + c.eye[1], c.eye[2]},
            {kEast + c.target[0], kNorth + c.target[1], c.target[2]},
            40.0,
            640,
            480};
}

// Copies the sample house into folder and lays its photo set beside it: "obliques/set/" with the
// footprint file and the three photos.
std::string houseWithPhotoSet(const test::TempHome& folder)
{
    const std::string model = test::copySampleHouse(folder.path() + "house/");
    const std::string set = folder.makeFolder("house/obliques/set/");
    std::vector<test::FootprintPhoto> photos;
    for (const SetCamera& c : kCameras)
    {
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(QColor(90, 140, 60));
        EXPECT_TRUE(picture.save(QString::fromStdString(set + c.image)));
        photos.push_back({test::obliqueOf(cameraOf(c), set + c.image), c.image});
    }
    std::string error;
    EXPECT_TRUE(
        mx::gis::writeVectorLayer(set + "slantorslantor.shp", test::footprintLayer(photos), {}, error))
        << error;
    return model;
}

class ObliqueWindow : public ::testing::Test
{
protected:
    ObliqueWindow() : model(houseWithPhotoSet(folder)), s(model) {}
    void SetUp() override
    {
        Ov3d_MeasureList_Clear();
        Ov3d_RotateCamera(0, 90, 0, 0); // straight down, north up
        cameraZAngle = 0;
        Ov3d_RenderOpenGLScene();
        gl = s.form().ViewPanel->findChild<QOpenGLWidget*>();
        ASSERT_NE(gl, nullptr);
        mx::platform::setDocumentOpener(
            [this](const std::string& path)
            {
                opened.push_back(path);
                return true;
            });
    }
    void TearDown() override
    {
        if (FormOBLI)
            FormOBLI->close();
        QApplication::processEvents();
        mx::platform::setDocumentOpener({});
        mx::phototools::resetPhotoToolsState();
    }
    QPoint centre() const { return {gl->width() / 2, gl->height() / 2}; }
    // The clicked point as the look-ups take it: the mesh point under the view's centre.
    TGIS_Point3D clickedPoint()
    {
        int hit = 0;
        char layer[256], item[256];
        float rgb[3];
        double local[3] = {};
        EXPECT_TRUE(
            Ov3d_Get_Mesh_Location_At_Point(centre().x(), centre().y() - 30, &hit, local, layer, item, rgb));
        return {local[0] + OC(0), local[1] + OC(1), local[2] + OC(2), 0};
    }
    // A press in the photo at the pixel that shows the project point; returns the screen pixel.
    QPoint pressAt(double x, double y, double z, Qt::MouseButton button = Qt::LeftButton)
    {
        double px = 0, py = 0;
        EXPECT_TRUE(Ob_World2Pic(x, y, float(z), OBLI_O, px, py));
        const QPoint at = Map2Screen(*FormOBLI->GIS, {px, py});
        test::mousePress(FormOBLI->GIS->viewport(), at, button);
        test::mouseRelease(FormOBLI->GIS->viewport(), at, button);
        QApplication::processEvents();
        return at;
    }
    std::string title() const { return FormOBLI->windowTitle().toStdString(); }

    test::TempHome folder;
    std::string model;
    measuretest::Session s;
    QOpenGLWidget* gl = nullptr;
    std::vector<std::string> opened;
};

} // namespace

TEST_F(ObliqueWindow, ShiftAltClickShowsTheBestPhotoWithThePointMarked)
{
    EXPECT_EQ(DezeOblique, 3);
    EXPECT_EQ(DezeSlantorExtents, 1);
    test::mouseClick(gl, centre(), Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier);
    ASSERT_NE(FormOBLI, nullptr);
    ASSERT_EQ(relevants, 2); // the photo looking south is turned away from the view
    EXPECT_EQ(mx::platform::fileNameOf(OOO[0].Proj), "south.jpg");
    EXPECT_EQ(mx::platform::fileNameOf(OOO[1].Proj), "southwest.jpg");
    EXPECT_EQ(title(), mx::platform::format(" Az 0 Incl %d [2] south.jpg", OOO[0].Incl));
    EXPECT_NE(s.panel(3).find(" 3 Oblique images. Azimuth 0  2 relevants"), std::string::npos);

    // The clicked point marked in yellow where it falls in the photo, and centred.
    const TGIS_Point3D p = clickedPoint();
    double px = 0, py = 0;
    ASSERT_TRUE(Ob_World2Pic(p.X, p.Y, float(p.Z), OBLI_O, px, py));
    ASSERT_NE(_Oblisimun, nullptr);
    ASSERT_EQ(_Oblisimun->shapeCount(), 1);
    const mx::gis::ViewerShape& marker = *_Oblisimun->shapeByUid(1);
    EXPECT_EQ(marker.colour, 0x00FFFF);
    EXPECT_EQ(marker.size_px, 15);
    EXPECT_NEAR(marker.points[0].x(), px, 1e-6);
    EXPECT_NEAR(FormOBLI->GIS->center().y(), py, 1e-6);
    EXPECT_EQ(FormOBLI->GIS->layer(0)->kind(),
              mx::gis::ViewerLayer::Kind::Pixel); // the photo under the marker

    // Browsing: the right arrow forward, the left one back, wrapping around.
    FormOBLI->activateWindow();
    FormOBLI->FormActivate(nullptr);
    EXPECT_TRUE(FormOBLI->BrowswObliques->isVisibleTo(FormOBLI));
    test::mousePress(FormOBLI->BrowswObliques, {60, 10});
    EXPECT_EQ(mx::platform::fileNameOf(OBLI_O.Proj), "southwest.jpg");
    test::mousePress(FormOBLI->BrowswObliques, {60, 10});
    EXPECT_EQ(mx::platform::fileNameOf(OBLI_O.Proj), "south.jpg");
    test::mousePress(FormOBLI->BrowswObliques, {10, 10});
    EXPECT_EQ(Serial, 1);
}

TEST_F(ObliqueWindow, ShiftCtrlClickListsTheCamerasThatSeeThePoint)
{
    test::mouseClick(gl, centre(), Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
    const std::string list = test::readFile(KORVEL_T + "txt.txt");
    EXPECT_EQ(list.rfind("Distance,Res (cm/pix) ,Image\n", 0), 0u) << list;
    for (const SetCamera& c : kCameras)
        EXPECT_NE(list.find(c.image), std::string::npos) << c.image;
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), KORVEL_T + "txt.txt");
    EXPECT_NE(measuretest::statusStrip().find(" Visible from 3 Cameras out of 3"), std::string::npos);
}

TEST_F(ObliqueWindow, WheelZoomsAboutTheCursorAndBack)
{
    test::mouseClick(gl, centre(), Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier);
    ASSERT_NE(FormOBLI, nullptr);
    TGIS_ViewerWnd& gis = *FormOBLI->GIS;
    const double zoom = gis.zoom();
    const QPoint at(100, 80);
    const QPointF under = gis.screenToMap(at);
    test::wheel(gis.viewport(), at, 1);
    EXPECT_NEAR(gis.zoom(), zoom * 1.1, zoom * 1e-6);
    EXPECT_NEAR(gis.screenToMap(at).x(), under.x(), 1e-6); // about the cursor
    EXPECT_EQ(FormOBLI->StatusPanels[1]->text().toStdString(), "Scale " + gis.scaleAsText());
    test::wheel(gis.viewport(), at, -1);
    EXPECT_NEAR(gis.zoom(), zoom, zoom * 1e-6);
}

TEST_F(ObliqueWindow, DistanceBetweenTwoPhotoPointsBecomesTheMeasurement)
{
    test::mouseClick(gl, centre(), Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier);
    ASSERT_NE(FormOBLI, nullptr);
    FormOBLI->GIS->setZoom(4.0); // a screen pixel is a quarter of a photo pixel
    const double y = -2.0, z = roofZ(y);
    FormOBLI->GIS->setCenter(QPointF(320, -240));
    pressAt(kEast - 3, kNorth + y, z, Qt::RightButton);
    FormOBLI->ObliiGisPopmenu->hide();
    FormOBLI->Distance1->trigger();
    EXPECT_TRUE(INDISTANCE);
    EXPECT_EQ(title(), "Click on the second point");
    // A text label left the tools dialog in its billboard mode: the distance opens it measuring.
    ensureForm_M().input = {};
    ensureForm_M().input.billboardMode = true;
    std::string openedTitle;
    bool pivotShown = true;
    test::expectFormActions("Form_M",
                            [&](QWidget& form)
                            {
                                auto& dialog = dynamic_cast<TForm_M&>(form);
                                openedTitle = dialog.windowTitle().toStdString();
                                pivotShown = dialog.PivotValue->isVisibleTo(&dialog);
                                dialog.accept();
                            });
    pressAt(kEast + 3, kNorth + y, z);
    EXPECT_EQ(openedTitle.rfind("Measuring", 0), 0u) << openedTitle;
    EXPECT_FALSE(pivotShown);
    EXPECT_FALSE(INDISTANCE);
    EXPECT_EQ(title().rfind(" Az 0", 0), 0u);
    // Six metres along the south roof, due east; a screen pixel off is a few centimetres.
    EXPECT_NEAR(Dist3D, 6.0, 0.1);
    EXPECT_NEAR(Dist2D, 6.0, 0.1);
    EXPECT_NEAR(DDZ, 0.0, 0.1);
    EXPECT_NEAR(AzimuthToTarget, 90.0, 1.0);
    ASSERT_NE(_OblisimunL, nullptr);
    EXPECT_EQ(_Oblisimun->shapeCount(), 3); // the clicked point and both ends
    EXPECT_EQ(_OblisimunL->shapeCount(), 1);

    // Clear leaves the photo alone; the next marker starts a new layer.
    FormOBLI->Clear1->trigger();
    EXPECT_EQ(FormOBLI->GIS->layerCount(), 1);
    EXPECT_EQ(_Oblisimun, nullptr);
}

TEST_F(ObliqueWindow, DistanceAndReportOnTheSkySayWhyAndWriteNothing)
{
    test::mouseClick(gl, centre(), Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier);
    ASSERT_NE(FormOBLI, nullptr);
    const double before = Dist3D;
    // The photo's top left corner looks far beyond the ground patch.
    const QPoint corner = Map2Screen(*FormOBLI->GIS, {2, -2});
    test::mousePress(FormOBLI->GIS->viewport(), corner);
    test::mouseRelease(FormOBLI->GIS->viewport(), corner);
    test::expectMessageBox("No model surface", test::kIdOk);
    FormOBLI->Distance1->trigger();
    EXPECT_FALSE(INDISTANCE);
    test::expectMessageBox("No model surface", test::kIdOk);
    FormOBLI->Report1->trigger();
    EXPECT_EQ(Dist3D, before);
    EXPECT_FALSE(std::filesystem::exists(PANELSFOLDER + "Report.csv"));
}

TEST_F(ObliqueWindow, ReportAppendsAQuotedLineAndMarksThePointInTheScene)
{
    test::mouseClick(gl, centre(), Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier);
    ASSERT_NE(FormOBLI, nullptr);
    const int itemsBefore = Ov3d_MeasureList_Get_Count();
    FormOBLI->GIS->setZoom(4.0);
    FormOBLI->GIS->setCenter(QPointF(320, -240));
    pressAt(kEast + 1, kNorth - 2, roofZ(-2));
    test::expectInput("Remark?", "roof, \"south\"");
    FormOBLI->Report1->trigger();
    test::expectInput("Remark?", "");
    FormOBLI->Report1->trigger();

    const std::string report = test::readFile(PANELSFOLDER + "Report.csv");
    const std::vector<std::string> lines = linesOf(report); // CR LF ended
    ASSERT_EQ(lines.size(), 3u) << report;
    EXPECT_EQ(lines[0], "East,North,Elev,N,M,Remark,Image");
    EXPECT_EQ(lines[1].rfind(mx::platform::format("%.1lf,", kEast + 1), 0), 0u);
    EXPECT_NE(lines[1].find(",\"roof, \"\"south\"\"\"," + OBLI_O.Proj), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(",," + OBLI_O.Proj), std::string::npos) << lines[2];
    // A blue line 5 m high on the point, named by the photo.
    ASSERT_EQ(Ov3d_MeasureList_Get_Count(), itemsBefore + 2);
    char id[80] = "";
    double v1[3], v2[3];
    Ov3d_MeasureList_Get_Item(itemsBefore, id, nullptr, nullptr, nullptr, nullptr, nullptr, v1, v2, nullptr,
                              nullptr);
    EXPECT_EQ(std::string(id), OBLI_O.Proj.substr(0, 79));
    EXPECT_NEAR(v2[2] - v1[2], 5.0, 1e-9);
}

// A line reported on a photo whose path is too long for the line's id still opens that photo.
TEST_F(ObliqueWindow, ReportLineOfALongPhotoPathOpensItsPhotoAgain)
{
    test::mouseClick(gl, centre(), Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier);
    ASSERT_NE(FormOBLI, nullptr);
    const std::string deep =
        folder.makeFolder("house/obliques/a folder whose name alone takes most of an id/") + "south.jpg";
    std::filesystem::copy_file(OBLI_O.Proj, deep);
    ASSERT_GT(deep.size(), 79u);
    OBLI_O.Proj = deep; // the photo shown, as it lies deep in the set's folders
    FormOBLI->GIS->setZoom(4.0);
    FormOBLI->GIS->setCenter(QPointF(320, -240));
    pressAt(kEast + 1, kNorth - 2, roofZ(-2));
    test::expectInput("Remark?", "deep");
    FormOBLI->Report1->trigger();
    const int line = Ov3d_MeasureList_Get_Count() - 1;
    ASSERT_GE(line, 0);

    ASSERT_TRUE(mx::shell::clickRouter().engineMessage(1031, 1000 + line, 1));
    ASSERT_NE(FormPhoto, nullptr);
    EXPECT_EQ(THE_JPG, deep);
}

TEST_F(ObliqueWindow, DronePhotoHidesReportOnlyWhileItIsShown)
{
    const std::string photo = model.substr(0, model.rfind('/') + 1) + "obliques/set/north.jpg";
    OBLIQUE drone;
    drone.Proj = photo;
    drone.Azimuth = 45;
    drone.fpc = -12.34f;
    OOO[0] = drone;
    OOO[1] = test::obliqueOf(cameraOf(kCameras[2]), photo);
    relevants = 2;
    ShowObliqueBigWindow(0, -9.0f);
    ASSERT_NE(FormOBLI, nullptr);
    EXPECT_EQ(title(), "Az 45  DIST 12.3 [2] north.jpg");
    EXPECT_FALSE(FormOBLI->Report1->isVisible());
    EXPECT_EQ(_Oblisimun, nullptr); // no camera model: no marker
    ShowObliqueBigWindow(1, -9.0f);
    EXPECT_TRUE(FormOBLI->Report1->isVisible());
}

TEST_F(ObliqueWindow, WindowFitsEachPhotoIntoTheSizeTheUserGaveIt)
{
    const std::string set = model.substr(0, model.rfind('/') + 1) + "obliques/set/";
    QImage tall(300, 600, QImage::Format_RGB32);
    tall.fill(Qt::white);
    ASSERT_TRUE(tall.save(QString::fromStdString(set + "tall.jpg")));
    OOO[0].Proj = set + "south.jpg";
    OOO[1].Proj = set + "tall.jpg";
    relevants = 2;
    ShowObliqueBigWindow(0, -9.0f);
    ASSERT_NE(FormOBLI, nullptr);
    FormOBLI->resize(800, 600); // the user's size
    QApplication::processEvents();
    ShowObliqueBigWindow(0, -9.0f);
    const QSize wide = FormOBLI->size();
    EXPECT_EQ(wide, QSize(800, 600)); // 4:3 fits exactly
    ShowObliqueBigWindow(1, -9.0f);
    EXPECT_EQ(FormOBLI->size(), QSize(300, 600));
    ShowObliqueBigWindow(0, -9.0f);
    EXPECT_EQ(FormOBLI->size(), wide); // back to the user's size, not smaller
}

TEST_F(ObliqueWindow, SaveImageWritesTheViewAsJpgOrBmpOnly)
{
    test::mouseClick(gl, centre(), Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier);
    ASSERT_NE(FormOBLI, nullptr);
    const std::string png = folder.file("view.png");
    test::expectSaveFile("Specify the output file", png);
    test::expectMessageBox("PNGis an illegal file extension", test::kIdOk);
    FormOBLI->Saveimage1->trigger();
    EXPECT_FALSE(std::filesystem::exists(png));
    const std::string jpg = folder.file("view.Jpg");
    test::expectSaveFile("Specify the output file", jpg);
    FormOBLI->Saveimage1->trigger();
    QImageReader reader(QString::fromStdString(jpg));
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_GT(reader.size().width(), 0);
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), jpg);
    EXPECT_FALSE(FormOBLI->isMaximized()); // returned to its former state
}

TEST_F(ObliqueWindow, ExportCopiesThePhotoIntoTheChosenFolder)
{
    test::mouseClick(gl, centre(), Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier);
    ASSERT_NE(FormOBLI, nullptr);
    const std::string target = folder.makeFolder("export/");
    test::expectFolder("Select the folder", target);
    FormOBLI->ExportFile->trigger();
    EXPECT_EQ(test::readFile(target + "south.jpg"), test::readFile(OBLI_O.Proj));
}

TEST_F(ObliqueWindow, ShowObliques360TakesThePhotoLookingAgainstTheView)
{
    s.form().ShowObliques360degrees1->trigger(); // checked: the view's azimuth no longer limits
    test::mouseClick(gl, centre(), Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier);
    ASSERT_NE(FormOBLI, nullptr);
    ASSERT_EQ(relevants, 3);
    bool north = false;
    for (int i = 0; i < relevants; ++i)
        north = north || mx::platform::fileNameOf(OOO[i].Proj) == "north.jpg";
    EXPECT_TRUE(north);
    s.form().ShowObliques360degrees1->trigger(); // unchecked again
    test::mouseClick(gl, centre(), Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(relevants, 2);
}

TEST_F(ObliqueWindow, TurnedPhotoIsTitledAndTurnedAboutItsCentre)
{
    const std::string set = model.substr(0, model.rfind('/') + 1) + "obliques/set/";
    OOO[0] = test::obliqueOf(cameraOf(kCameras[0]), set + "south.jpg");
    OOO[0].RotationDeg = -90;
    OOO[1] = test::obliqueOf(cameraOf(kCameras[2]), set + "north.jpg");
    relevants = 2;
    ShowObliqueBigWindow(0, -9.0f);
    ASSERT_NE(FormOBLI, nullptr);
    EXPECT_EQ(title().substr(title().size() - 8), " ROT -90") << title();
    EXPECT_EQ(FormOBLI->GIS->rotation_deg(), -90.0);
    // A photo point and the screen pixel it is drawn at lead back to each other through the turn.
    const QPoint at = Map2Screen(*FormOBLI->GIS, {100, -50});
    const mx::gis::GisPoint back = Screen2Map(*FormOBLI->GIS, at.x(), at.y());
    EXPECT_NEAR(back.x, 100, 2.0);
    EXPECT_NEAR(back.y, -50, 2.0);
    ShowObliqueBigWindow(1, -9.0f); // the next photo is shown unturned
    EXPECT_EQ(FormOBLI->GIS->rotation_deg(), 0.0);
    EXPECT_EQ(title().find("ROT"), std::string::npos);
}

TEST_F(ObliqueWindow, DragPansZoomModesLastOneDragAndCloseForgetsTheWindow)
{
    test::mouseClick(gl, centre(), Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier);
    ASSERT_NE(FormOBLI, nullptr);
    TGIS_ViewerWnd& gis = *FormOBLI->GIS;
    QWidget* area = gis.viewport();

    // A plain left drag pans: the photo point under the cursor follows it.
    const QPointF grabbed = gis.screenToMap(QPoint(100, 100));
    test::mouseDrag(area, {100, 100}, {160, 130});
    EXPECT_NEAR(gis.screenToMap(QPoint(160, 130)).x(), grabbed.x(), 1.0);
    EXPECT_NEAR(gis.screenToMap(QPoint(160, 130)).y(), grabbed.y(), 1.0);
    EXPECT_EQ(gis.mode(), mx::gis::ViewerMode::Select);

    // "Zoom window mode": the dragged rectangle becomes the view, for that one drag.
    const double zoom = gis.zoom();
    const QPointF corner1 = gis.screenToMap(QPoint(60, 60)), corner2 = gis.screenToMap(QPoint(140, 120));
    FormOBLI->GisPopupZoomWindow1->trigger();
    EXPECT_EQ(gis.mode(), mx::gis::ViewerMode::Zoom);
    test::mouseDrag(area, {60, 60}, {140, 120});
    EXPECT_GT(gis.zoom(), zoom * 2);
    const mx::gis::MapExtent seen = gis.visibleExtent();
    for (const QPointF& c : {corner1, corner2})
    {
        EXPECT_GE(c.x(), seen.XMin - 1.0);
        EXPECT_LE(c.x(), seen.XMax + 1.0);
        EXPECT_GE(c.y(), seen.YMin - 1.0);
        EXPECT_LE(c.y(), seen.YMax + 1.0);
    }
    EXPECT_EQ(gis.mode(), mx::gis::ViewerMode::Select);

    // "Zoom dynamic mode": dragging up zooms in.
    const double before = gis.zoom();
    FormOBLI->Gis2PopupZoomDynamic1->trigger();
    test::mouseDrag(area, {100, 150}, {100, 60});
    EXPECT_GT(gis.zoom(), before);
    EXPECT_EQ(gis.mode(), mx::gis::ViewerMode::Select);

    // "Zoom to extent" shows the whole photo again.
    FormOBLI->Gis2PopupFullview1->trigger();
    const mx::gis::MapExtent whole = gis.visibleExtent();
    EXPECT_LE(whole.XMin, 0.5);
    EXPECT_GE(whole.XMax, 639.5);
    EXPECT_LE(whole.YMin, -479.5);
    EXPECT_GE(whole.YMax, -0.5);

    // "Close" frees the window; the next look-up makes a new one with "Report" shown.
    FormOBLI->CloseMnu->trigger();
    QApplication::processEvents();
    EXPECT_EQ(FormOBLI, nullptr);
    EXPECT_EQ(_Oblisimun, nullptr);
    test::mouseClick(gl, centre(), Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier);
    ASSERT_NE(FormOBLI, nullptr);
    EXPECT_TRUE(FormOBLI->Report1->isVisible());
}

// A photo of a few hundred bytes with its colours in separate scans, declaring 31622 x 31622
// pixels, passed for one the window decodes in tiles, and libjpeg took 6 GB of coefficients for
// its first tile. The window refuses it before decoding, in a process that could not take that,
// saying what the photo is and how to mend it, and opens no window on it.
TEST_F(ObliqueWindow, PhotoDecodedInSeveralPassesIsRefusedWithItsReason)
{
    const std::string south =
        folder.writeFile("house/obliques/set/south.jpg", test::multiScanJpegDeclaring(31622, 31622));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test::limitAddressSpaceGrowth(std::size_t(1) << 30);
            test::expectMessageBox(
                "The photo file \"" + south +
                    "\" is not shown: it is a JPEG of 31622 x 31622 pixels with its colours in "
                    "separate scans, whose decoding would take 5722 MB. Save it again as a "
                    "baseline JPEG (for instance from a photo editor) to show it.",
                test::kIdOk);
            test::mouseClick(gl, centre(), Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier);
            const bool shown = FormOBLI && FormOBLI->isVisible();
            std::_Exit(s.dialogs.pending() == 0 && !shown && !::testing::Test::HasFailure() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ObliqueWindowOpen, DamagedFootprintFileIsNamedAndTheModelOpensWithTheOthers)
{
    test::TempHome folder;
    const std::string model = houseWithPhotoSet(folder);
    const std::string damaged = folder.writeFile("house/obliques/bad/slantorslantor.shp", "not a shapefile");
    measuretest::Session s(model, [&] { test::expectMessageBox(damaged, test::kIdOk); });
    EXPECT_EQ(GlobalModelFileName, model);
    EXPECT_EQ(DezeSlantorExtents, 1);
    EXPECT_EQ(DezeOblique, 3);
    EXPECT_EQ(test::readFile(damaged), "not a shapefile"); // left as it was
}

// A photo set whose photos stand beside its footprint folder ("..\\photos\\south.jpg") used to
// lose them: the name was always taken as the footprint folder plus its file name. And a name
// through a linked folder reached photos outside the model. Names are now taken as written
// inside the model's folder tree only.
TEST(ObliqueWindowOpen, PhotosBesideTheFootprintFolderAreFoundAndNoneOutsideTheModel)
{
    test::TempHome folder;
    const std::string model = test::copySampleHouse(folder.path() + "house/");
    const std::string set = folder.makeFolder("house/obliques/set/");
    const std::string beside = folder.makeFolder("house/obliques/photos/");
    const std::string outside = folder.makeFolder("elsewhere/");
    std::filesystem::create_directory_symlink(outside, set + "linked");
    std::vector<test::FootprintPhoto> photos;
    for (const SetCamera& c : kCameras)
    {
        const bool north = std::string(c.image) == "north.jpg";
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(QColor(90, 140, 60));
        EXPECT_TRUE(picture.save(QString::fromStdString((north ? outside : beside) + c.image)));
        const std::string name =
            north ? std::string("linked/") + c.image : std::string("..\\photos\\") + c.image;
        photos.push_back({test::obliqueOf(cameraOf(c), name), name});
    }
    std::string error;
    ASSERT_TRUE(
        mx::gis::writeVectorLayer(set + "slantorslantor.shp", test::footprintLayer(photos), {}, error))
        << error;
    measuretest::Session s(model);
    EXPECT_EQ(DezeOblique, 2);
    QOpenGLWidget* gl = s.form().ViewPanel->findChild<QOpenGLWidget*>();
    ASSERT_NE(gl, nullptr);
    Ov3d_RotateCamera(0, 90, 0, 0);
    cameraZAngle = 0;
    Ov3d_RenderOpenGLScene();
    test::mouseClick(gl, {gl->width() / 2, gl->height() / 2}, Qt::LeftButton,
                     Qt::ShiftModifier | Qt::AltModifier);
    ASSERT_NE(FormOBLI, nullptr);
    ASSERT_EQ(relevants, 2);
    EXPECT_EQ(OOO[0].Proj, beside + "south.jpg");
    EXPECT_EQ(OOO[1].Proj, beside + "southwest.jpg");
    FormOBLI->close();
    QApplication::processEvents();
    mx::phototools::resetPhotoToolsState();
}
