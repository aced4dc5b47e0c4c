// The main road on the sample house: three roof points, the "Solar Panels" dialog answered by
// script, rows of panels on the roof as engine layers, their files read back, and their data in an
// exported model.
#include "HouseSession.h"

#include "panels/PanelHooks.h"
#include "panels/PanelNames.h"
#include "panels/PanelTemplate.h"
#include "panels/forms/PanelPlacementCommand.h"
#include "panels/forms/PanelsControls.h"
#include "panels/forms/UnitPanels.h"

#include "collada/PanelFiles.h"
#include "collada/PanelRecordsReader.h"
#include "engine/ov3dx.h"
#include "models/forms/FormOv3Models.h"
#include "panels/PanelRecords.h"
#include "panels/PanelsTestSupport.h"
#include "shell/Geodesy.h"
#include "shell/ShellState.h"
#include "shell/forms/Unit1.h"
#include "support/Fixtures.h"
#include "support/MainFormSession.h"
#include "support/ScriptedDialogs.h"
#include "view/forms/FormOv3View.h"

#include <QFile>
#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{

using mx::core::fieldText;

// Pixels whose blue clearly leads: the module cells (the house is red, brick and grass).
int bluePixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QColor c = image.pixelColor(x, y);
            n += c.blue() > c.red() + 40 && c.blue() > c.green() + 15;
        }
    return n;
}

QImage picture(const std::string& file)
{
    Ov3d_ZoomReset();
    Ov3d_RotateCamera(0, 40, 0, 0); // from the south, looking down on the south roof
    Ov3d_SetCameraDistance(40);
    Ov3d_WriteFlag(OV3D_FLAG_BACK_FACES_HIDDEN, 1);
    Ov3d_RenderOpenGLScene();
    EXPECT_NE(Ov3d_Save_Thumbnail_Image(file.c_str(), 900, 600), 0);
    return QImage(QString::fromStdString(file));
}

using housetest::HouseSession;

TEST(PanelsOnHouse, ThreeRoofPointsAndTheDialogPutRowsOfPanelsOnTheRoof)
{
    HouseSession house;
    ASSERT_FALSE(PANELSFOLDER.empty());
    const std::string shots = "/tmp/panels/";
    std::filesystem::create_directories(shots);
    const int blueBefore = bluePixels(picture(shots + "house_before.png"));

    // Three clicks on the south roof (x -6..6, y -4..0 in the file's metres): the model surface
    // under each plan point, as the digitizing takes it.
    TGIS_Point3D roof[3];
    const double plan[3][2] = {{-5.6, -3.8}, {5.6, -3.8}, {-5.6, -0.3}};
    for (int k = 0; k < 3; ++k)
    {
        roof[k].X = 700000 + plan[k][0];
        roof[k].Y = 3550000 + plan[k][1];
        roof[k].Z = GetZFromXY(roof[k].X, roof[k].Y);
        ASSERT_GT(roof[k].Z, 2.9);
    }
    test::expectFormActions("FormPanels",
                            [](QWidget& w)
                            {
                                auto& f = static_cast<TFormPanels&>(w);
                                f.RowsPairingRG->setItemIndex(1);
                                f.LiftEdit->setValue(0.2); // the dialog keeps its values between uses
                                f.OK->click();
                            });
    ASSERT_TRUE(mx::panels::openPanelsDialogForRoof(roof));
    EXPECT_NEAR(GlobalPanel.DTilt, 35, 0.01);

    GlobalPanel.Opacity = 100;
    GlobalPanel.Color1 = 0x00602010;
    const int perRow = mx::panels::modulesAlongEdge(GlobalPanel);
    const std::vector<std::string> files =
        CreatePanelDAE(roof, 3, 100, GlobalPanel.Color1, 0x00FFFFFF, 35, GlobalPanel.DTilt, perRow, 20);
    ASSERT_EQ(perRow, 9);
    ASSERT_EQ(files.size(), 13u); // a portrait row of 9 and a landscape row of the 4 that fit
    ASSERT_EQ(NumPanelsCreated, 13);

    for (int i = 0; i < NumPanelsCreated; ++i)
    {
        const PANEL& p = panels[i];
        const std::string name = fieldText(p.Name);
        SCOPED_TRACE(name);
        EXPECT_EQ(fieldText(p.Filename), files[static_cast<size_t>(i)]);
        EXPECT_EQ(files[static_cast<size_t>(i)],
                  PANELSFOLDER + "Panel-" + mx::collada::panelSafeName(name) + ".dae");
        const std::string layer = GetLayerOfPanel(p);
        ASSERT_FALSE(layer.empty());
        EXPECT_EQ(GetPanelIndexFromLayer(layer), i);
        // The layer's vertices in the project frame are the stored corners, to the micrometre.
        const int count = Ov3d_VertexCount(layer.c_str());
        ASSERT_GE(count, 4);
        for (const TGIS_Point3D& corner : p.Corners)
        {
            double best = 1e9;
            for (int v = 0; v < count; ++v)
            {
                double xyz[3];
                Ov3d_GetVertex(v, layer.c_str(), xyz);
                best = std::min(best, std::hypot(xyz[0] + OC(0) - corner.X, xyz[1] + OC(1) - corner.Y,
                                                 xyz[2] + OC(2) - corner.Z));
            }
            EXPECT_LT(best, 1e-6);
        }
        // Above the clicked roof plane by the lift (0.2 m along the normal) and the tiled roof's
        // 2 cm raise, never below it.
        const double ux = roof[1].X - roof[0].X, uy = roof[1].Y - roof[0].Y, uz = roof[1].Z - roof[0].Z;
        const double vx = roof[2].X - roof[0].X, vy = roof[2].Y - roof[0].Y, vz = roof[2].Z - roof[0].Z;
        double n[3] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const double above = ((p.CenterPoint.X - roof[0].X) * n[0] + (p.CenterPoint.Y - roof[0].Y) * n[1] +
                              (p.CenterPoint.Z - roof[0].Z) * n[2]) /
                             len;
        EXPECT_NEAR(above, 0.2 + 0.02 * n[2] / len, 1e-4); // the tilt field holds 35.00, the clicks 34.99x
    }

    const QImage after = picture(shots + "house_panels.png");
    EXPECT_GT(bluePixels(after) - blueBefore, 20000); // the module cells cover the south roof

    // The files read back into the same store.
    std::vector<PANEL> placed(panels, panels + NumPanelsCreated);
    mx::core::resetPanelStore();
    for (const std::string& file : files)
        GetPanelsFromDae(file);
    EXPECT_EQ(AddPanelsT(), 13);
    for (int i = 0; i < NumPanelsCreated; ++i)
    {
        EXPECT_EQ(fieldText(panels[i].Name), fieldText(placed[static_cast<size_t>(i)].Name));
        EXPECT_EQ(fieldText(panels[i].Filename), fieldText(placed[static_cast<size_t>(i)].Filename));
        EXPECT_EQ(fieldText(panels[i].ModuleType), "Alpha-590");
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(panels[i].Corners[k].Y, placed[static_cast<size_t>(i)].Corners[k].Y, 1e-6);
    }

    // Exported as Collada, the model carries every panel's data on its node.
    test::expectMessageBox("SUCCESS: Embedded data for all 13 panels", test::kIdOk);
    const std::string exported = house.session.form().SaveTheModel(house.home.file("site/export.dae"));
    ASSERT_FALSE(exported.empty());
    const std::string text = test::readFile(exported);
    size_t blocks = 0;
    for (size_t at = text.find("profile=\"solar_panel_data\""); at != std::string::npos;
         at = text.find("profile=\"solar_panel_data\"", at + 1))
        ++blocks;
    EXPECT_EQ(blocks, 13u);
    EXPECT_EQ(std::system(("xmllint --noout '" + exported + "'").c_str()), 0);
}

} // namespace
