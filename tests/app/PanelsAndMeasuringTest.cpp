// The panel layout and measuring as users reach them: the menu items and tool buttons of the main
// window that connectAllCommands wires, the router's tools fed with clicks and with the engine's
// messages, on the sample house.
#include "support/HouseWindow.h"

#include "app/ProcessSetup.h"
#include "core/FixedText.h"
#include "core/PanelStore.h"
#include "engine/Engine.h"
#include "engine/ov3dx.h"
#include "engine/overlay/Overlay.h"
#include "gis/VectorLayer.h"
#include "measure/DigitizeModes.h"
#include "measure/MeasureFiles.h"
#include "measure/MeasureRecords.h"
#include "measure/MeasureState.h"
#include "measure/MeasureUi.h"
#include "measure/forms/UnitXLS.h"
#include "panels/PanelNames.h"
#include "platform/IniFile.h"
#include "panels/PanelsState.h"
#include "panels/forms/PanelsControls.h"
#include "panels/forms/UnitPanels.h"
#include "panels/forms/Unit_M.h"
#include "shell/ClickRouter.h"
#include "shell/Geodesy.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/forms/Unit1.h"
#include "view/ViewState.h"
#include "view/NavigationState.h"
#include "view/FlyThrough.h"
#include "view/FlyThroughCommands.h"

#include "support/Fixtures.h"
#include "support/LocalHttpServer.h"
#include "support/MainFormSession.h"
#include "support/ScriptedDialogs.h"
#include "support/ViewInput.h"
#include "support/Wait.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace
{

using namespace test;

// After the process-wide reset nothing of the panels or of measuring is left.
void expectNoPanelOrMeasureState()
{
    EXPECT_EQ(NumPanelsCreated, 0);
    EXPECT_EQ(NumPanelsCreatedT, 0);
    EXPECT_EQ(GlobalPanelGroup, 0);
    EXPECT_FALSE(GlobalPanelsOK);
    EXPECT_EQ(g_specCount, 0);
    EXPECT_TRUE(GlobalPanelsCSV.empty());
    EXPECT_EQ(NWPS, 0);
    EXPECT_EQ(NWPW, 0);
    EXPECT_EQ(BlockDepth, 0.0);
    EXPECT_EQ(ROOF, 0);
    EXPECT_EQ(SelectedIDX, -1);
    EXPECT_EQ(MEASUREOROBSERVER, 1);
    EXPECT_TRUE(SelectedName.empty());
    EXPECT_EQ(measureData_ListPtr, nullptr);
    EXPECT_FALSE(DigiArmed);
    EXPECT_EQ(mx::shell::clickRouter().activeTool(), "");
    // The answers of the window are no longer joined.
    EXPECT_EQ(mx::measure::joinedMeasureUi(), nullptr);
}

} // namespace

TEST_F(HouseWindow, RoofDigitizedThroughTheRoofsItemBecomesRowsOfPanels)
{
    ASSERT_GT(dllOpen, 0);
    Q_EMIT form().SolarpanelMnu->aboutToShow(); // the module table, as opening the menu reads it
    EXPECT_EQ(g_specCount, 1);

    form().Roofs1->trigger();
    EXPECT_EQ(mx::shell::clickRouter().activeTool(), mx::measure::kDigitizeToolName);
    EXPECT_TRUE(DigiArmed);
    EXPECT_EQ(form().LabelForHelp->text().toStdString(), mx::measure::roofsHelp());

    test::expectFormActions("FormPanels",
                            [](QWidget& w)
                            {
                                auto& dialog = static_cast<TFormPanels&>(w);
                                dialog.RowsPairingRG->setItemIndex(1);
                                dialog.OK->click();
                            });
    // Straight down on the roof; each corner is clicked at the pixel whose model point lies
    // nearest to it, with real mouse events on the engine's window.
    Ov3d_RotateCamera(0, 90, 0, 0);
    Ov3d_RenderOpenGLScene();
    auto* gl = form().ViewPanel->findChild<QOpenGLWidget*>();
    ASSERT_NE(gl, nullptr);
    const TGIS_Point3D roof[3] = {roofPoint(-5.6, -3.8), roofPoint(5.6, -3.8), roofPoint(-5.6, -0.3)};
    const Qt::MouseButton buttons[3] = {Qt::LeftButton, Qt::LeftButton, Qt::RightButton};
    for (int k = 0; k < 3; ++k)
    {
        ASSERT_GT(roof[k].Z, 2.9);
        const QPoint pixel = pixelNearest(gl, roof[k]);
        ASSERT_GE(pixel.x(), 0) << "corner " << k << " is not in view";
        test::mouseClick(gl, pixel, buttons[k]);
    }
    EXPECT_FALSE(DigiArmed);
    EXPECT_EQ(mx::shell::clickRouter().activeTool(), "");
    EXPECT_EQ(filesIn(MEASUREMENTSFOLDER, ".POL").size(), 1u); // the roof is saved without a dialog

    ASSERT_GT(NumPanelsCreated, 0);
    for (int i = 0; i < NumPanelsCreated; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FALSE(GetLayerOfPanel(panels[i]).empty());
        EXPECT_TRUE(std::filesystem::exists(mx::core::fieldText(panels[i].Filename)));
    }
    std::filesystem::create_directories("/tmp/wiring");
    form().grab().save("/tmp/wiring/main_window_panels.png");

    // File > "Misc": the list, the sort and one panel file's data.
    test::expectMessageBox(std::to_string(NumPanelsCreated), test::kIdOk);
    form().Listpanels1->trigger();
    form().Sortpanels1->trigger();
    test::expectOpenFile("Open the Dae file (input)", mx::core::fieldText(panels[0].Filename));
    test::expectMessageBox("in ReadPanelDae Panel-", test::kIdOk);
    form().PanelInfoFromOnePanelFile->trigger();
    EXPECT_EQ(dialogs.pending(), 0u);

    mx::app::resetProcessState();
    expectNoPanelOrMeasureState();
}

TEST_F(HouseWindow, BandFinishedByTheEngineBecomesAMeasurementThatCanBePicked)
{
    form().MeasureButton->click();
    ASSERT_TRUE(form().MeasureButton->isChecked());
    EXPECT_EQ(mx::shell::clickRouter().activeTool(), mx::measure::kMeasureToolName);
    EXPECT_EQ(Ov3d_ReadFlag(282), 1);
    EXPECT_EQ(MEASUREOROBSERVER, 0);

    // Two picks on the ridge line as the engine leaves them, then its message.
    const TGIS_Point3D p1 = roofPoint(-4, -0.2), p2 = roofPoint(4, -0.2);
    auto& band = mx::engine::instance().overlay().rubberBand;
    band.clear();
    band.point1.hit = band.point2.hit = 2;
    const TGIS_Point3D* ends[2] = {&p1, &p2};
    double* xyz[2] = {band.point1.xyz, band.point2.xyz};
    for (int k = 0; k < 2; ++k)
    {
        xyz[k][0] = ends[k]->X - OC(0);
        xyz[k][1] = ends[k]->Y - OC(1);
        xyz[k][2] = ends[k]->Z - OC(2);
    }
    band.clicks = 2;
    // The "Measure/Billboard" dialog answered by script: keep the band as "Ridge".
    int asked = 0;
    test::expectFormActions("Form_M",
                            [&asked](QWidget& w)
                            {
                                ++asked;
                                auto& dialog = static_cast<TForm_M&>(w);
                                dialog.ID->setText("Ridge");
                                dialog.OkBtn->click();
                            });
    postEngineMessage(form(), 3);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(measureIds(), std::vector<std::string>{"Ridge"});
    EXPECT_NEAR(Dist2D, 8.0, 1e-3); // the clicked points lie 8 m apart along the ridge
    EXPECT_FALSE(form().MeasureButton->isChecked());
    EXPECT_EQ(mx::shell::clickRouter().activeTool(), "");
    EXPECT_EQ(Ov3d_ReadFlag(282), 0);

    postEngineMessage(form(), 1000); // the user picks the line
    EXPECT_EQ(SelectedIDX, 0);
    EXPECT_EQ(SelectedName, "Ridge");

    form().Clearmeasurings1->trigger();
    EXPECT_EQ(Ov3d_MeasureList_Get_Count(), 0);

    mx::app::resetProcessState();
    expectNoPanelOrMeasureState();
}

TEST_F(HouseWindow, CombinePlanesWritesTheSolidBesideTheFirstShapefile)
{
    auto polygonFile = [this](const std::string& name, std::vector<mx::gis::GisPoint3> ring)
    {
        mx::gis::VectorLayer layer;
        layer.type = mx::gis::ShapeType::Polygon;
        layer.shapes.push_back({{ring}, {}});
        std::string error;
        const std::string path = session.home() + name;
        EXPECT_TRUE(mx::gis::writeVectorLayer(path, layer, {}, error)) << error;
        return path;
    };
    const std::string top = polygonFile("top.shp", {{2, 2, 10}, {8, 2, 10}, {8, 8, 10}, {2, 8, 10}});
    const std::string base = polygonFile("base.shp", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    test::expectOpenFiles("Shape(s) files", {top, base});
    test::expectMessageBox("Created", test::kIdOk);
    form().Createplane1->trigger();
    EXPECT_TRUE(std::filesystem::exists(session.home() + "top_base.obj"));
}

// The textured roof asks the reverse-geocoding service of the settings for the site's country.
TEST_F(HouseWindow, TexturedRoofTakesTheCountryFromTheAddressService)
{
    test::LocalHttpServer server;
    ASSERT_TRUE(server.ok());
    server.serve("/data/", test::HttpResponse{200, {}, R"({"city": "Haifa", "countryName": "Israel"})"});
    ASSERT_NE(KORVELINI, nullptr);
    KORVELINI->WriteString("Services", "Address lookup", server.baseUrl());
    EXPECT_EQ(mx::measure::measureUi().locationCountry(32.8191, 34.99835), "Israel");
    EXPECT_EQ(server.requestCount(), 1u);
}

// Viewport > "Flytrough": the path and the duration asked, the observer at the path's start, the
// waypoints listed, and the ordinary view back when the item is unticked.
TEST_F(HouseWindow, FlyThroughItemFliesThePathAndListsItsWaypoints)
{
    auto waypoint = [](double x, double y, float sta)
    {
        FLYTROUGHWAYPOINT w;
        w.P = {kEast + x, kNorth + y, 5.0, 0};
        w.Sta = sta;
        w.FOV = 80;
        return w;
    };
    const std::vector<FLYTROUGHWAYPOINT> path = {waypoint(-10, -10, 0), waypoint(10, -10, 20),
                                                 waypoint(10, 10, 40)};
    const std::string file = session.home() + "path.shp";
    std::string error;
    ASSERT_TRUE(mx::gis::writeVectorLayer(file, mx::view::flyThroughLayer(path), {}, error)) << error;

    test::expectOpenFile("shape file", file);
    test::expectInput("The path length is 40m", "20");
    form().FlytroughVieport->trigger(); // ticks the item
    ASSERT_EQ(DezeFTWP, 3);
    EXPECT_FLOAT_EQ(AviDuration, 20.0f);
    EXPECT_EQ(activeCameraID, 1);
    EXPECT_NE(form().LabelForHelp->text().toStdString().find("W forward S back"), std::string::npos);

    form().ShowFlytroughwaypints1->trigger();
    std::ifstream listing(KORVEL_T + "FTWP.csv");
    std::string line;
    int lines = 0;
    while (std::getline(listing, line))
        ++lines;
    EXPECT_EQ(lines, 4);
    // The listing arrives in the measurements workbook, whose export then works on it.
    ASSERT_NE(FormXLS, nullptr);
    EXPECT_EQ(FormXLS->windowTitle().toStdString(), "3 Flytrough waypoints");
    EXPECT_EQ(FormXLS->WorkBookGrid1->columnCount(), 7);
    EXPECT_EQ(FormXLS->WorkBookGrid1->rowCount(), 3);
    EXPECT_EQ(GlobalCSV, KORVEL_T + "FTWP.csv");

    // The completed path is saved as every vector file is: in the model's system, with its style.
    FTWP[0].Traversed = 1;
    const std::string saved = session.home() + "V.shp";
    test::expectSaveFile("flytrough", saved);
    EXPECT_EQ(mx::view::CompleteFTWP(), 2);
    EXPECT_NE(test::ogrinfo(saved).find("UTM zone 36N"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(saved + ".ini"));

    form().FlytroughVieport->trigger(); // unticks it
    EXPECT_EQ(DezeFTWP, 0);
    EXPECT_EQ(activeCameraID, 0);
}

// The measuring road as users walk it on the house, with real mouse clicks on the engine's
// window: a measurement made and confirmed, saved to a ".MES" file and loaded again; a roof
// outline that becomes a roof model in the scene; a polygon whose shapefile opens again.
TEST_F(HouseWindow, MeasurementRoofModelAndShapefileMadeByClicksAreSavedAndOpenedAgain)
{
    Ov3d_RotateCamera(0, 90, 0, 0); // straight down on the roof
    Ov3d_RenderOpenGLScene();
    auto* gl = form().ViewPanel->findChild<QOpenGLWidget*>();
    ASSERT_NE(gl, nullptr);
    auto clickAt = [gl](const TGIS_Point3D& p, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPoint pixel = pixelNearest(gl, p);
        ASSERT_GE(pixel.x(), 0) << p.X << " " << p.Y << " is not in view";
        test::mouseClick(gl, pixel, button);
        QCoreApplication::sendPostedEvents(); // the engine's pick messages
    };

    // A measurement along the ridge, kept as "Ridge" in the real dialog.
    form().MeasureButton->click();
    test::expectFormActions("Form_M",
                            [](QWidget& w)
                            {
                                auto& dialog = static_cast<TForm_M&>(w);
                                dialog.ID->setText("Ridge");
                                dialog.OkBtn->click();
                            });
    clickAt(roofPoint(-4, -0.3));
    clickAt(roofPoint(4, -0.3));
    ASSERT_EQ(measureIds(), std::vector<std::string>{"Ridge"});
    EXPECT_NEAR(Dist2D, 8.0, 0.3); // clicked at the pixels nearest to the two points
    MEASURE_DATA made;
    ASSERT_GE(Get_MeasureList_Item(0, &made), 0);
    const std::string mes = MEASUREMENTSFOLDER + "T.MES";
    ASSERT_EQ(ExportMeasureData(mes, false), 1);
    form().Clearmeasurings1->trigger();
    ASSERT_EQ(Ov3d_MeasureList_Get_Count(), 0);
    ASSERT_EQ(ImportMeasureData(mes), 1);
    EXPECT_EQ(measureIds(), std::vector<std::string>{"Ridge"});
    MEASURE_DATA loaded;
    ASSERT_GE(Get_MeasureList_Item(0, &loaded), 0);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(loaded.vertex1[i], made.vertex1[i], 1e-6); // through project coordinates near 3.5e6 m
        EXPECT_NEAR(loaded.vertex2[i], made.vertex2[i], 1e-6);
    }
    form().Clearmeasurings1->trigger();

    // Four corners on the south roof, the last with the right button: the roof model is
    // written and read into the scene.
    const std::vector<std::string> layersBefore = layerNames();
    form().Roofs1->trigger();
    test::expectInput("Target area", "", false); // the four-corner outline's follow-up, declined
    const TGIS_Point3D roof[4] = {roofPoint(-4, -3), roofPoint(4, -3), roofPoint(4, -1), roofPoint(-4, -1)};
    for (int k = 0; k < 4; ++k)
        clickAt(roof[k], k < 3 ? Qt::LeftButton : Qt::RightButton);
    const std::vector<std::string> models = filesIn(PANELSFOLDER, ".DAE");
    ASSERT_EQ(models.size(), 1u);
    const std::vector<std::string> layersAfter = layerNames();
    ASSERT_EQ(layersAfter.size(), layersBefore.size() + 1);
    EXPECT_NE(layersAfter.back().find("roof_polygon_geometry"), std::string::npos);
    EXPECT_GT(Ov3d_VertexCount(layersAfter.back().c_str()), 3);
    std::filesystem::create_directories("/tmp/web");
    Ov3d_RotateCamera(0, 40, 0, 20); // looking north-north-east onto the south roof
    Ov3d_RenderOpenGLScene();
    ASSERT_NE(Ov3d_Save_Thumbnail_Image("/tmp/web/roof_model_in_scene.png", 800, 600), 0);
    // The model shows: hiding its layer changes a roof-sized patch of the picture.
    Ov3d_SetLayerOutputFlag(layersAfter.back().c_str(), 0);
    ASSERT_NE(Ov3d_Save_Thumbnail_Image("/tmp/web/roof_model_hidden.png", 800, 600), 0);
    Ov3d_SetLayerOutputFlag(layersAfter.back().c_str(), 1);
    const QImage shown("/tmp/web/roof_model_in_scene.png"), hidden("/tmp/web/roof_model_hidden.png");
    ASSERT_EQ(shown.size(), hidden.size());
    int changed = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            changed += shown.pixel(x, y) != hidden.pixel(x, y);
    EXPECT_GT(changed, 2000) << changed; // the model covers some 10000 pixels in this view

    // A polygon on the north roof: its ".POL" file and its shapefile, opened again through GDAL.
    Ov3d_RotateCamera(0, 90, 0, 0);
    Ov3d_RenderOpenGLScene();
    form().PolygonMnu->trigger();
    const std::string pol = MEASUREMENTSFOLDER + "outline.POL";
    test::expectSaveFile("polygon", pol);
    test::expectInput("Target area", "", false); // the four-corner outline's follow-up, declined
    const TGIS_Point3D outline[4] = {roofPoint(-3, 1), roofPoint(3, 1), roofPoint(3, 3), roofPoint(-3, 3)};
    for (int k = 0; k < 4; ++k)
        clickAt(outline[k], k < 3 ? Qt::LeftButton : Qt::RightButton);
    EXPECT_TRUE(std::filesystem::exists(pol));
    mx::gis::VectorLayer layer;
    std::string error;
    ASSERT_TRUE(mx::gis::readVectorLayer(MEASUREMENTSFOLDER + "outline.POL.SHP", layer, nullptr, error))
        << error;
    ASSERT_EQ(layer.shapes.size(), 1u);
    ASSERT_FALSE(layer.shapes[0].parts.empty());
    const auto& ring = layer.shapes[0].parts[0];
    ASSERT_GE(ring.size(), 4u);
    // Each corner has its vertex (the ring runs clockwise, as shapefiles keep outer rings): the
    // clicked pixels lie within 0.3 m of the corners in plan, on the roof.
    for (const TGIS_Point3D& corner : outline)
    {
        SCOPED_TRACE(std::to_string(corner.X) + " " + std::to_string(corner.Y));
        const bool found = std::any_of(ring.begin(), ring.end(),
                                       [&corner](const mx::gis::GisPoint3& v) {
                                           return std::hypot(v.x - corner.X, v.y - corner.Y) < 0.3 &&
                                                  std::fabs(v.z - corner.Z) < 0.3;
                                       });
        EXPECT_TRUE(found);
    }
    EXPECT_EQ(dialogs.pending(), 0u);
}
