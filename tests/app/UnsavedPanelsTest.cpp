// The placed panels as work of the user's own, in the assembled program: what drops the panel
// store (opening a model, the geocoded copy opened in its place, the exit, a restore) asks first
// while the panels are not saved, and saving them then gives the way back ("Restore"). Measuring
// and cleaning the work folder leave the panels and the user's files alone unless asked.
#include "support/HouseWindow.h"

#include "core/FixedText.h"
#include "core/PanelStore.h"
#include "panels/PanelNames.h"
#include "panels/PanelOverlays.h"
#include "platform/FileLookup.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"

#include <QAction>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace
{

namespace fs = std::filesystem;
using test::HouseWindow;

constexpr const char* kSaveFirst = "Save the panels first?";

std::vector<std::string> panelsOnlyFiles(const std::string& model)
{
    return mx::platform::findFiles(mx::platform::folderOf(model), "Panels_*.DAE", false);
}

// The largest distance [m] between a stored panel's shape in the scene and its corners.
double farthestShapePoint(const PANEL& p)
{
    const std::string layer = GetLayerOfPanel(p);
    double farthest = layer.empty() ? 1e300 : 0;
    for (int i = 0; i < Ov3d_VertexCount(layer.c_str()); ++i)
    {
        double xyz[3] = {0, 0, 0};
        Ov3d_GetVertex(i, layer.c_str(), xyz);
        double nearest = 1e300;
        for (const TGIS_Point3D& c : p.Corners)
            nearest = std::min(
                nearest, std::hypot(xyz[0] - (c.X - OC(0)), xyz[1] - (c.Y - OC(1)), xyz[2] - (c.Z - OC(2))));
        farthest = std::max(farthest, nearest);
    }
    return farthest;
}

// Opening a model emptied the panel store without a word, and the panels' files stayed unread in
// "PANELS/". The open now asks first: Cancel keeps model and panels as they are; Yes saves the
// panels as "Save panels only" does before the open, and "Restore" then brings them back onto the
// roof of the model opened again. Panels restored and unchanged are not asked about at the exit.
TEST_F(HouseWindow, OpeningAModelAsksToSaveThePanelsAndRestoreBringsThemBack)
{
    test::layPanelsOnSouthRoof(form());
    const int placed = NumPanelsCreated;
    ASSERT_GT(placed, 3);
    const std::string model = GlobalModelFileName;
    const std::vector<std::string> layers = test::layerNames();

    test::expectMessageBox(kSaveFirst, test::kIdCancel);
    form().OpenFrommenu->trigger();
    EXPECT_EQ(NumPanelsCreated, placed);
    EXPECT_EQ(GlobalModelFileName, model);
    EXPECT_EQ(test::layerNames(), layers);
    EXPECT_TRUE(panelsOnlyFiles(model).empty());

    test::expectMessageBox(kSaveFirst, test::kIdYes);
    test::expectMessageBox("SUCCESS: Embedded data", test::kIdOk);
    test::expectOpenFiles("model(s)", {model});
    form().OpenFrommenu->trigger();
    EXPECT_EQ(NumPanelsCreated, 0);
    const std::vector<std::string> saved = panelsOnlyFiles(model);
    ASSERT_EQ(saved.size(), 1u);

    test::expectOpenFile("Open the panels model file(input)", saved[0]);
    form().Restore1->trigger();
    ASSERT_EQ(NumPanelsCreated, placed);
    for (int i = 0; i < NumPanelsCreated; ++i)
        EXPECT_LT(farthestShapePoint(panels[i]), 1e-3) << mx::core::fieldText(panels[i].Name);

    test::expectMessageBox("Do you really want to exit?", test::kIdYes);
    form().close();
    EXPECT_EQ(session.exitCode(), 0);
    EXPECT_EQ(dialogs.pending(), 0u);
}

// Laid panels were gone after a restart unless the user knew to press F10. After "Do you really
// want to exit?" the exit asks about unsaved panels: Cancel stays, Yes saves them and ends.
TEST_F(HouseWindow, ExitAsksToSaveUnsavedPanels)
{
    test::layPanelsOnSouthRoof(form());
    test::expectMessageBox("Do you really want to exit?", test::kIdYes);
    test::expectMessageBox(kSaveFirst, test::kIdCancel);
    form().close();
    EXPECT_EQ(session.exitCode(), -1);

    test::expectMessageBox("Do you really want to exit?", test::kIdYes);
    test::expectMessageBox(kSaveFirst, test::kIdYes);
    test::expectMessageBox("SUCCESS: Embedded data", test::kIdOk);
    form().close();
    EXPECT_EQ(session.exitCode(), 0);
    EXPECT_EQ(panelsOnlyFiles(GlobalModelFileName).size(), 1u);
    EXPECT_EQ(dialogs.pending(), 0u);
}

// "Rectify" opened its geocoded copy by itself and dropped the panels. The copy is still written,
// but its open asks first, and Cancel keeps the model and its panels.
TEST_F(HouseWindow, RectifyAsksBeforeItsCopyReplacesModelAndPanels)
{
    test::layPanelsOnSouthRoof(form());
    const int placed = NumPanelsCreated;
    const std::string model = GlobalModelFileName;
    // Project coordinates of the house and of the world 1000 m east, 2000 m north and 50 m up.
    std::ofstream onc(GlobalONCFileName);
    for (const auto& p : {std::array<double, 3>{-6, -4, 3}, {6, -4, 3}, {6, 0, 5.8}, {-6, 4, 3}})
        onc << mx::platform::format("%.2f %.2f %.2f %.2f %.2f %.2f\n", p[0] + houseroad::kEast,
                                    p[1] + houseroad::kNorth, p[2], p[0] + houseroad::kEast + 1000,
                                    p[1] + houseroad::kNorth + 2000, p[2] + 50);
    onc.close();

    test::expectInput("Template size", "0");
    test::expectOpenFile("Please select the transformation file", GlobalONCFileName);
    test::expectMessageBox("Average Scale: 1.00", test::kIdYes);
    test::expectMessageBox("Transformation completed!", test::kIdOk);
    test::expectMessageBox(kSaveFirst, test::kIdCancel);
    form().Rectify1->trigger();
    EXPECT_TRUE(fs::exists(mx::platform::folderOf(model) + "house_converted.OBJ"));
    EXPECT_EQ(GlobalModelFileName, model);
    EXPECT_EQ(NumPanelsCreated, placed);
    EXPECT_EQ(dialogs.pending(), 0u);
}

// Measurements > "Clear" also took the panel labels away while "Show labels" stayed ticked: it
// now clears the user's measurements and icons and leaves the labels.
TEST_F(HouseWindow, ClearingMeasurementsKeepsThePanelLabels)
{
    test::layPanelsOnSouthRoof(form());
    form().ShowpanelsNamesMnu->trigger();
    ASSERT_TRUE(form().ShowpanelsNamesMnu->isChecked());
    ASSERT_EQ(Ov3d_Measure_Billboard_Get_Count(), NumPanelsCreated);
    const unsigned char pixel[16] = {};
    float line[3] = {1, 0, 0};
    double at[3] = {0, 0, 3}, stand[3] = {0, 0, 4}, turn[3] = {0, 0, 0};
    ASSERT_NE(Ov3d_Measure_Billboard_Add_Item("user icon", pixel, 2, 2, 1, 2, 0, 1, 1, 0, line, 1.0f, 0.5, at,
                                              stand, turn),
              0);

    form().Clearmeasurings1->trigger();
    EXPECT_EQ(Ov3d_Measure_Billboard_Get_Count(), NumPanelsCreated);
    for (int i = 0; i < Ov3d_Measure_Billboard_Get_Count(); ++i)
    {
        char id[80] = {};
        Ov3d_Measure_Billboard_Get_ID(i, id);
        EXPECT_EQ(std::string(id).rfind(mx::panels::kLabelIdPrefix, 0), 0u) << id;
    }
    EXPECT_TRUE(form().ShowpanelsNamesMnu->isChecked());
}

// "Clean temporary files" deleted the work folder's older files (a downloaded orthophoto among
// them) without a word; it now asks, and No keeps them.
TEST_F(HouseWindow, CleaningTemporaryFilesAsksFirst)
{
    const std::string old = KORVEL_T + "a.tif";
    std::ofstream(old) << "orthophoto";
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(72));

    test::expectMessageBox("that were not written today?", test::kIdNo);
    form().Cleantemporaryfiles1->trigger();
    EXPECT_TRUE(fs::exists(old));
    test::expectMessageBox("that were not written today?", test::kIdYes);
    form().Cleantemporaryfiles1->trigger();
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(dialogs.pending(), 0u);
}

} // namespace
