// The solar road as a new user walks it on the sample house, in the assembled program: the module
// table a fresh install brings, roof planes digitized after the model opened and shown or hidden
// from the menu, and a panel moved onto another after measuring from one to the other.
#include "support/HouseRoad.h"

#include "app/ProcessSetup.h"
#include "collada/PanelFileReader.h"
#include "core/FixedText.h"
#include "core/PanelStore.h"
#include "panels/PanelGeometry.h"
#include "panels/PanelNames.h"
#include "panels/PanelRecords.h"
#include "panels/PanelsState.h"
#include "panels/forms/PanelsControls.h"
#include "panels/forms/UnitPanels.h"
#include "panels/forms/Unit_M.h"
#include "shell/ShellState.h"

#include "support/Fixtures.h"
#include "support/MainFormSession.h"
#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <filesystem>

namespace
{

using houseroad::roofPoint;
using mx::core::fieldText;

// "Roofs", three corners of the south roof clicked from above, the "Solar Panels" dialog answered
// with single rows; inspect sees the dialog before OK.
void placeOnSouthRoofOf(TFormOv3& form, const std::function<void(TFormPanels&)>& inspect = {})
{
    form.Roofs1->trigger();
    test::expectFormActions("FormPanels",
                            [inspect](QWidget& w)
                            {
                                auto& dialog = static_cast<TFormPanels&>(w);
                                if (inspect)
                                    inspect(dialog);
                                dialog.RowsPairingRG->setItemIndex(1);
                                dialog.OK->click();
                            });
    houseroad::lookStraightDown();
    const TGIS_Point3D roof[3] = {roofPoint(-5.6, -3.8), roofPoint(5.6, -3.8), roofPoint(-5.6, -0.3)};
    for (int k = 0; k < 3; ++k)
        houseroad::clickAt(houseroad::engineWindow(form), roof[k], k < 2 ? Qt::LeftButton : Qt::RightButton);
}

class SolarRoad : public ::testing::Test
{
protected:
    SolarRoad() : session(options()) {}
    ~SolarRoad() override
    {
        Ov3d_Clear();
        mx::app::resetProcessState();
    }

    // A fresh install: no module table of the user's own, the sample house on the command line.
    static test::MainFormOptions options()
    {
        test::MainFormOptions o;
        o.beforeStart = [](const std::string& home)
        { GlobalARGVforDebug = test::copySampleHouse(home + "site/"); };
        o.startupOpen = [](TFormOv3& form) { form.ReadModelBtnClick(nullptr); };
        return o;
    }
    TFormOv3& form() { return session.form(); }
    QWidget* gl() { return houseroad::engineWindow(form()); }

    void placeOnSouthRoof(const std::function<void(TFormPanels&)>& inspect = {})
    {
        placeOnSouthRoofOf(form(), inspect);
    }

    test::DialogScriptGuard dialogs; // made before the window, so it outlives it
    test::MainFormSession session;
};

// On a fresh machine digitizing a roof said "No Panels.csv found" and the dialog listed nothing:
// the program's own table beside it now offers its modules.
TEST_F(SolarRoad, FreshInstallLaysPanelsFromTheProgramsOwnModuleTable)
{
    Q_EMIT form().SolarpanelMnu->aboutToShow(); // no message: the table is found
    EXPECT_EQ(GlobalPanelsCSV, ROZ_Path + "Panels.csv");
    int listed = 0;
    placeOnSouthRoof([&listed](TFormPanels& dialog)
                     { listed = static_cast<int>(dialog.PanelsRG->items().size()); });
    EXPECT_EQ(listed, 6);
    ASSERT_GT(NumPanelsCreated, 0);
    EXPECT_EQ(fieldText(panels[0].ModuleType), "GEN-BIFI-580"); // the first of the sorted list
    EXPECT_EQ(panels[0].Length, 2278);
    EXPECT_EQ(panels[0].Width, 1134);
    EXPECT_EQ(dialogs.pending(), 0u);
}

// "Show roof planes" walked a layer table read when the model opened, so a roof plane digitized
// afterwards could be hidden neither by the report nor by hand.
TEST_F(SolarRoad, RoofPlaneDigitizedAfterTheModelOpenedIsShownAndHiddenByTheMenu)
{
    houseroad::lookStraightDown();
    form().Roofs1->trigger();
    test::expectInput("Target area", "", false); // the four-corner outline's follow-up, declined
    const TGIS_Point3D roof[4] = {roofPoint(-4, -3), roofPoint(4, -3), roofPoint(4, -1), roofPoint(-4, -1)};
    for (int k = 0; k < 4; ++k)
        houseroad::clickAt(gl(), roof[k], k < 3 ? Qt::LeftButton : Qt::RightButton);
    std::string plane;
    for (const std::string& layer : houseroad::layerNames())
        if (layer.find("_roof_polygon_geometry") != std::string::npos)
            plane = layer;
    ASSERT_FALSE(plane.empty());

    QAction* item = form().Showroofplanes1;
    ASSERT_TRUE(item->isCheckable());
    if (!item->isChecked())
        item->trigger(); // ticked: shown
    EXPECT_EQ(Ov3d_GetLayerOutputFlag(plane.c_str()), 1);
    item->trigger(); // unticked: hidden, and nothing else
    for (const std::string& layer : houseroad::layerNames())
        EXPECT_EQ(Ov3d_GetLayerOutputFlag(layer.c_str()), layer == plane ? 0 : 1) << layer;
    item->trigger();
    EXPECT_EQ(Ov3d_GetLayerOutputFlag(plane.c_str()), 1);
}

// Measuring from one panel to another and pressing "Move panel" moved the second panel (the layer
// clicked last) by the vector meant for the first, off its place on the roof. The panel the band
// starts on moves, its nearest corner onto the other panel's nearest corner.
TEST_F(SolarRoad, MovePanelAfterMeasuringMovesThePanelTheBandStartsOn)
{
    placeOnSouthRoof();
    ASSERT_GE(NumPanelsCreated, 4);
    // The lowest row, west to east.
    std::vector<int> row;
    double lowest = 1e300;
    for (int i = 0; i < NumPanelsCreated; ++i)
        lowest = std::min(lowest, panels[i].CenterPoint.Y);
    for (int i = 0; i < NumPanelsCreated; ++i)
        if (panels[i].CenterPoint.Y < lowest + 0.3)
            row.push_back(i);
    std::sort(row.begin(), row.end(),
              [](int a, int b) { return panels[a].CenterPoint.X < panels[b].CenterPoint.X; });
    ASSERT_GE(row.size(), 3u);
    const PANEL a = panels[row[0]], b = panels[row[2]];
    const auto towards = [](const PANEL& p, int corner)
    {
        const TGIS_Point3D &c = p.CenterPoint, &k = p.Corners[corner];
        return TGIS_Point3D{c.X + 0.7 * (k.X - c.X), c.Y + 0.7 * (k.Y - c.Y), c.Z + 0.7 * (k.Z - c.Z), 0};
    };

    form().MeasureButton->click();
    mx::panels::PanelPick pick;
    int firstOn = -1, secondOn = -1;
    test::expectFormActions("Form_M",
                            [&](QWidget& w)
                            {
                                auto& dialog = static_cast<TForm_M&>(w);
                                pick = dialog.input.pick;
                                firstOn = GetPanelIndexFromCoordinates(pick.first.X, pick.first.Y, 0);
                                secondOn = GetPanelIndexFromCoordinates(pick.second.X, pick.second.Y, 0);
                                dialog.MovepanelBtn->click();
                            });
    houseroad::clickAt(gl(), towards(a, 3)); // inside the first panel, near its lower right corner
    houseroad::clickAt(gl(), towards(b, 0)); // inside the third, near its lower left corner
    ASSERT_EQ(dialogs.pending(), 0u);
    ASSERT_EQ(firstOn, row[0]);
    ASSERT_EQ(secondOn, row[2]);
    EXPECT_EQ(pick.layerName, GetLayerOfPanel(a));

    const int movedIndex = GetPanelIndexFromName(fieldText(a.Name));
    const int otherIndex = GetPanelIndexFromName(fieldText(b.Name));
    ASSERT_GE(movedIndex, 0);
    ASSERT_GE(otherIndex, 0);
    const PANEL& moved = panels[movedIndex];
    const TGIS_Point3D from = FindClosestCorner(a, pick.first), to = FindClosestCorner(b, pick.second);
    int corner = 0;
    while (corner < 4 && !(a.Corners[corner].X == from.X && a.Corners[corner].Y == from.Y))
        ++corner;
    ASSERT_LT(corner, 4);
    EXPECT_NEAR(moved.Corners[corner].X, to.X, 1e-6);
    EXPECT_NEAR(moved.Corners[corner].Y, to.Y, 1e-6);
    EXPECT_NEAR(moved.Corners[corner].Z, to.Z, 1e-6); // on the roof, as the panel it meets
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(panels[otherIndex].Corners[k].X, b.Corners[k].X);
        EXPECT_EQ(panels[otherIndex].Corners[k].Z, b.Corners[k].Z);
    }
    const PANEL file = ReadPanelDAE(fieldText(moved.Filename));
    EXPECT_NEAR(file.CenterPoint.X, moved.CenterPoint.X, 1e-6);
}

// The panels a program session places on the model's south roof: their names and files.
std::map<std::string, std::string> placeInASession(const std::string& model)
{
    test::DialogScriptGuard dialogs;
    test::MainFormOptions o;
    o.beforeStart = [&model](const std::string&) { GlobalARGVforDebug = model; };
    o.startupOpen = [](TFormOv3& form) { form.ReadModelBtnClick(nullptr); };
    test::MainFormSession session(o);
    placeOnSouthRoofOf(session.form());
    std::map<std::string, std::string> files;
    for (int i = 0; i < NumPanelsCreated; ++i)
        files[fieldText(panels[i].Name)] = fieldText(panels[i].Filename);
    Ov3d_Clear();
    return files;
}

// Panel numbers restarted at 1 in every session with a random group, so a later session (or a
// second program on the model) took an earlier panel's file name and replaced its file.
TEST(PanelFileNames, LaterSessionNeverReplacesAnEarlierSessionsPanelFiles)
{
    test::TempHome site;
    const std::string model = test::copySampleHouse(site.makeFolder("site"));
    const std::map<std::string, std::string> first = placeInASession(model);
    ASSERT_FALSE(first.empty());
    std::map<std::string, std::string> contents;
    for (const auto& [name, file] : first)
        contents[file] = test::readFile(file);

    const std::map<std::string, std::string> second = placeInASession(model);
    ASSERT_EQ(second.size(), first.size());
    for (const auto& [name, file] : second)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(contents.count(file), 0u) << "a file of the first session was chosen again";
        // Numbers go on from the first session's.
        EXPECT_GT(std::stol(name), static_cast<long>(first.size()));
    }
    for (const auto& [file, text] : contents)
        EXPECT_EQ(test::readFile(file), text) << file;
}

} // namespace
