// The pop-up menu of a picked scene item on the real main window: what the engine's pick opens,
// which items it offers, and what they do to billboard groups, digitized polygons and sphere
// markers. Also the help of the control-point file.
#include "MeasureSession.h"

#include "measure/BillboardClicks.h"
#include "measure/ItemMenu.h"
#include "measure/MeasureState.h"
#include "photos/PhotosState.h"
#include "platform/Process.h"
#include "shell/KorvelFiles.h"
#include "shell/ShellState.h"
#include "view/Billboards.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{

using measuretest::measureIds;

class ItemMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ov3d_MeasureList_Clear();
        Ov3d_Measure_Billboard_Delete_All();
        Ov3d_Sphere_Marker_Delete_All();
        std::filesystem::create_directories("/tmp/keys");
    }
    void TearDown() override
    {
        s.form().PopupMenu1->hide();
        mx::view::resetBillboardState();
        DezeOblique = DezeOPK = 0;
        mx::platform::setDocumentOpener({});
    }
    // The engine's pick message as it arrives at the main window; true when it was handled.
    bool pick(long long wParam, long long lParam = 1)
    {
        Ov3dMessageEvent message(OV3D_MSG_MESH_LOCATION, wParam, lParam);
        const bool handled = s.form().AppMessage(&s.form(), &message);
        QApplication::processEvents();
        return handled;
    }
    void billboard(const char* id, double x)
    {
        const double p[3] = {x, 0, 0};
        const float red[3] = {1, 0, 0};
        MakeBillboard(p, p, id, red, false, false);
    }
    void segment(const char* id)
    {
        double a[3] = {0, 0, 0}, b[3] = {1, 1, 0}, none[3] = {0, 0, 0};
        float rgb[3] = {1, 0, 0};
        Ov3d_MeasureList_Add_Item(id, 1, 0, 0, 2, rgb, a, b, none, none);
    }
    static std::vector<std::string> billboardIds()
    {
        std::vector<std::string> ids;
        for (int i = 0; i < Ov3d_Measure_Billboard_Get_Count(); ++i)
        {
            char id[80] = "";
            Ov3d_Measure_Billboard_Get_ID(i, id);
            ids.emplace_back(id);
        }
        return ids;
    }
    static bool billboardVisible(int i)
    {
        BILLBOARD_DATA b;
        Get_Billboard_Data(i, b);
        delete[] b.imagePtr;
        return b.visibleFlag != 0;
    }

    measuretest::Session s;
};

} // namespace

TEST(ItemMenuLogic, PolygonNumberAndItemsShownByKind)
{
    struct Case
    {
        const char* id;
        int polygon;
    };
    const Case cases[] = {
        {"POL_36125-4", 36125}, {"roof POL_7-12", -1}, // a user's text holding "POL_" is no segment
        {"POL_7-12 old", -1},   {"POL_-3", -1},        {"POL_12", -1}, {"Line 4-5", -1}, {"POL_1x-2", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(mx::measure::polygonNumberOfId(c.id), c.polygon);
    }
    const auto measurement = mx::measure::itemMenuView(1), billboard = mx::measure::itemMenuView(2),
               marker = mx::measure::itemMenuView(3);
    EXPECT_FALSE(measurement.move);
    EXPECT_TRUE(measurement.hide && measurement.showAll);
    EXPECT_TRUE(billboard.move && billboard.hide && billboard.showAll);
    EXPECT_FALSE(marker.move || marker.hide || marker.showAll);
}

TEST_F(ItemMenu, PickedBillboardOpensTheMenuWhoseMoveArmsTheNextShiftClick)
{
    billboard("Tank|1", 1);
    billboard("Tank|2", 2);
    EXPECT_TRUE(pick(2001));
    QMenu& menu = *s.form().PopupMenu1;
    ASSERT_TRUE(menu.isVisible());
    EXPECT_EQ(GlobalSelectedIdx, 1);
    EXPECT_EQ(GlobalMeasureOrBilboard, 2);
    EXPECT_TRUE(s.form().MoveBillboard->menuAction()->isVisible());
    EXPECT_TRUE(s.form().Showwall1->isVisible());
    EXPECT_FALSE(s.form().Unselect1->isVisible());
    menu.grab().save("/tmp/keys/popup_billboard.png");
    s.form().Movethisone->trigger();
    EXPECT_EQ(mx::measure::moveBillboard(), 1);
    EXPECT_EQ(s.form().LabelForHelp->text().toStdString(), "\tShift+Click for new location");
    s.form().MoveAllgroup1->trigger();
    EXPECT_EQ(mx::measure::moveBillboard(), 2);
    mx::measure::setMoveBillboard(0);
    menu.hide();

    // A billboard that does not exist leaves the message to the window and opens nothing, even
    // though an earlier pick left its index behind.
    EXPECT_FALSE(pick(2007));
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(GlobalSelectedIdx, 1);
    // Only picks (lParam 1) act; the others are handled and ignored.
    EXPECT_TRUE(pick(2000, 0));
    EXPECT_FALSE(menu.isVisible());
    // While the engine is stopped its messages are left alone.
    const int open = dllOpen;
    dllOpen = 0;
    EXPECT_FALSE(pick(2000));
    dllOpen = open;
    EXPECT_FALSE(menu.isVisible());
}

TEST_F(ItemMenu, PickedSphereMarkerOffersNeitherMoveHideNorShowAll)
{
    double centre[3] = {0, 0, 1};
    float rgb[3] = {0, 0, 1};
    Ov3d_Sphere_Marker_Add("S1", 1.0, centre, rgb, rgb, 0, 0, 0, 1);
    Ov3d_Sphere_Marker_Add("S2", 1.0, centre, rgb, rgb, 0, 0, 0, 1);
    EXPECT_TRUE(pick(3001));
    ASSERT_TRUE(s.form().PopupMenu1->isVisible());
    EXPECT_EQ(GlobalMeasureOrBilboard, 3);
    EXPECT_FALSE(s.form().MoveBillboard->menuAction()->isVisible());
    EXPECT_FALSE(s.form().Hide1->menuAction()->isVisible());
    EXPECT_FALSE(s.form().Showwall1->isVisible());
    s.form().PopupMenu1->grab().save("/tmp/keys/popup_marker.png");
    s.form().DeleteThisOne->trigger();
    ASSERT_EQ(Ov3d_Sphere_Marker_Get_Count(), 1);
    char name[256] = "";
    Ov3d_Sphere_Marker_Get_Name(0, name);
    EXPECT_STREQ(name, "S1");
    s.form().DeleteGroup->trigger(); // every marker
    EXPECT_EQ(Ov3d_Sphere_Marker_Get_Count(), 0);
}

TEST_F(ItemMenu, GroupCommandsTakeTheWholeGroupIgnoringCaseAndNothingElse)
{
    // Adjacent members: one pass by index would skip every second one.
    for (const char* id : {"Tank|1", "tank|2", "Tank", "Tanker|1", "TANK|3"})
        billboard(id, 1);
    GlobalMeasureOrBilboard = 2;
    GlobalSelectedIdx = 0;
    s.form().HidegroupClick(nullptr);
    EXPECT_FALSE(billboardVisible(0));
    EXPECT_FALSE(billboardVisible(2));
    EXPECT_TRUE(billboardVisible(3));
    EXPECT_FALSE(billboardVisible(4));
    s.form().Showwall1Click(nullptr);
    EXPECT_TRUE(billboardVisible(0));
    s.form().HideThisoneClick(nullptr);
    EXPECT_FALSE(billboardVisible(0));
    EXPECT_TRUE(billboardVisible(1));

    s.form().SelectMeasuringBtn->setChecked(true);
    s.form().DeleteGroupClick(nullptr);
    ASSERT_EQ(Ov3d_Measure_Billboard_Get_Count(), 1);
    EXPECT_EQ(mx::measure::StripID(billboardIds()[0]), "Tanker");
    EXPECT_TRUE(s.form().SelectMeasuringBtn->isChecked()); // a billboard group keeps the selection
    // A picked billboard that is gone deletes nothing.
    GlobalSelectedIdx = 5;
    EXPECT_EQ(mx::measure::deletePickedGroup(2, 5), 0);
    EXPECT_EQ(Ov3d_Measure_Billboard_Get_Count(), 1);
}

TEST_F(ItemMenu, DeletingASegmentDeletesItsWholeDigitizedPolygon)
{
    for (const char* id : {"POL_36125-1", "POL_3612-1", "POL_36125-2", "Line", "POL_36125-4"})
        segment(id);
    // Picked through the engine: the read gives no index, so the pick's own one counts.
    EXPECT_TRUE(pick(1004));
    EXPECT_EQ(GlobalSelectedIdx, 4);
    EXPECT_EQ(GlobalMeasureOrBilboard, 1);
    ASSERT_TRUE(s.form().PopupMenu1->isVisible());
    EXPECT_FALSE(s.form().MoveBillboard->menuAction()->isVisible());
    EXPECT_TRUE(s.form().Hide1->menuAction()->isVisible());
    s.form().PopupMenu1->hide();
    s.form().SelectMeasuringBtn->setChecked(true);
    s.form().DeleteThisOneClick(nullptr);
    EXPECT_EQ(measureIds(), (std::vector<std::string>{"POL_3612-1", "Line"}));
    EXPECT_FALSE(s.form().SelectMeasuringBtn->isChecked());
    GlobalSelectedIdx = 1;
    s.form().DeleteGroupClick(nullptr); // for a measurement the same as "This one"
    EXPECT_EQ(measureIds(), std::vector<std::string>{"POL_3612-1"});
}

TEST_F(ItemMenu, GeocodeHelpShowsHowToGatherThePairs)
{
    test::expectMessageBox("To create an ONC rectification file", test::kIdOk);
    s.form().Help1->trigger();
    const auto& log = s.dialogs.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(
        log.back().text,
        "To create an ONC rectification file:\n\n"
        "1.  Ensure your 3D model is open in Modelux64 and the orthophoto in Planora.\n"
        "2.  For each of 3 coordinate pairs:\n"
        "    a. In Modelux64, select a point and Shift+Click.\n"
        "    b. In Planora, select the matching point, place the mouse there, press F9, and choose Full "
        "format.\n"
        "3.  After the third pair, an ONC file (named after your model) will be automatically created for "
        "rectification.\n");
    EXPECT_EQ(s.form().Rectifymodel1->menu(), s.form().Rectifymodel1Menu);
}
