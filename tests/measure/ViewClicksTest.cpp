// Clicks on the real main window over the sample house (a UTM model): the coordinate read-out,
// a click on the sky, and shapes digitized click by click, saved, cancelled and refused.
#include "MeasureSession.h"

#include "measure/BillboardClicks.h"
#include "measure/DigitizeModes.h"
#include "measure/forms/FormOv3Clicks.h"
#include "panels/forms/Unit_M.h"
#include "platform/TextUtil.h"
#include "shell/ControlPointGrabber.h"
#include "shell/KorvelFiles.h"
#include "shell/ShellHooks.h"
#include "support/ViewInput.h"
#include "view/Billboards.h"
#include "view/ViewState.h"
#include "view/GoToPlace.h"
#include "view/forms/FormOv3Navigate.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QOpenGLWidget>
#include <QToolButton>

#include <array>
#include <cstdlib>
#include <filesystem>

namespace
{

using measuretest::measureIds;
using measuretest::statusStrip;

// Each test runs on its own main window, with the measure list emptied and the camera looking
// straight down, so that a pixel offset from the panel's centre corresponds to a place on the
// roof. Clicks are sent to the real OpenGL widget, and results are read back from the engine's
// lists and from globals such as NWPS and GlobalPolygonMumber. A dialog's answer has to be queued
// before the click that opens it.
class ViewClicks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ov3d_MeasureList_Clear();
        // The turn comes before the render, so the frame the tests click on already shows the
        // downward view.
        Ov3d_RotateCamera(0, 90, 0, 0); // straight down on the roof
        Ov3d_RenderOpenGLScene();
        gl = s.form().ViewPanel->findChild<QOpenGLWidget*>();
        // A fatal failure in SetUp keeps the test body from running, so at() never dereferences a
        // null gl.
        ASSERT_NE(gl, nullptr);
        QApplication::clipboard()->setText("before");
    }
    // The hook is global and would outlive the fixture. The window still exists here, since s is
    // destroyed after TearDown.
    void TearDown() override { mx::shell::hooks().appMessage = nullptr; }
    // A pixel of the view panel at an offset from its centre.
    QPoint at(int dx, int dy) const { return {gl->width() / 2 + dx, gl->height() / 2 + dy}; }
    // The project point the engine finds under a panel pixel.
    bool pickProject(QPoint p, double project[3])
    {
        int hit = 0;
        char layer[256], item[256];
        float rgb[3];
        double local[3];
        // The engine gets a y 30 less than the panel pixel's (panel 232 becomes 202), so callers
        // can pass the same pixel they click. On a miss, project is left untouched.
        if (!Ov3d_Get_Mesh_Location_At_Point(p.x(), p.y() - 30, &hit, local, layer, item, rgb))
            return false;
        // The engine answers in local coordinates; adding OC per axis gives project coordinates.
        for (int i = 0; i < 3; ++i)
            project[i] = local[i] + OC(i);
        return true;
    }
    int itemsStartingWith(const std::string& prefix)
    {
        int n = 0;
        // rfind from position 0 matches at the start only. Callers end the prefix with "-", so
        // "POL_1-" does not count the items of "POL_12-".
        for (const std::string& id : measureIds())
            n += id.rfind(prefix, 0) == 0;
        return n;
    }

    // The billboard dialog answered with a name, then OK.
    static void expectLabel(const std::string& name)
    {
        // The answer runs later, when a click opens the dialog, so name is captured by value; a
        // reference could dangle by then.
        test::expectFormActions("Form_M",
                                [name](QWidget& w)
                                {
                                    auto& dialog = static_cast<TForm_M&>(w);
                                    dialog.ID->setText(QString::fromStdString(name));
                                    dialog.OkBtn->click();
                                });
    }

    measuretest::Session s;
    // Owned by the form inside s, so the fixture never deletes it.
    QOpenGLWidget* gl = nullptr;
};

} // namespace

// Digitizing takes no vertex from a click on the sky, not even a stale one.
TEST_F(ViewClicks, DigitizingTakesNoVertexFromTheSky)
{
    // A raw panel pixel near the top left corner, not an offset from the centre; pickProject turns
    // its y of 32 into 2.
    const QPoint sky(2, 32);
    double unused[3];
    // If this pixel hit the model, the click below would rightly add a vertex and the test would
    // prove nothing.
    ASSERT_FALSE(pickProject(sky, unused));
    mx::measure::armPolygon();
    // This hit on the roof comes first so that there is an earlier location which the sky click
    // could wrongly reuse.
    test::mouseClick(gl, at(0, 0));
    test::mouseClick(gl, sky);
    EXPECT_EQ(NWPS, 1);
}

TEST_F(ViewClicks, PolygonIsDrawnClosedAndSaved)
{
    mx::measure::armPolygon();
    test::mouseClick(gl, at(-20, -15));
    test::mouseClick(gl, at(20, -15));
    test::mouseClick(gl, at(20, 15));
    EXPECT_EQ(NWPS, 3);
    const std::string file = s.modelFolder() + "Measurements/roofline.POL";
    test::expectSaveFile("polygon", file);
    test::expectInput("Target area", "", false); // the four-corner outline's follow-up, declined
    // The right click adds the fourth corner and also finishes the shape, so both dialog answers
    // have to be queued by now.
    test::mouseClick(gl, at(-20, 15), Qt::RightButton);
    EXPECT_FALSE(mx::measure::digiArmed());
    EXPECT_EQ(NWPS, 5); // four clicked and the closing copy of the first
    const std::string prefix = "POL_" + std::to_string(GlobalPolygonMumber) + "-";
    // Items are sides, not corners: five stored points give four segments.
    EXPECT_EQ(itemsStartingWith(prefix), 4);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file) % 224, 0u);
}

TEST_F(ViewClicks, CancelledSaveRemovesExactlyTheShapeBeingDrawn)
{
    // A first shape, saved.
    mx::measure::armLine();
    test::mouseClick(gl, at(-20, 0));
    test::expectSaveFile("Line", s.modelFolder() + "Measurements/first.LIN");
    test::mouseClick(gl, at(20, 0), Qt::RightButton);
    // Kept in a local because drawing the second shape changes the global.
    const int first = GlobalPolygonMumber;
    const int firstItems = itemsStartingWith("POL_" + std::to_string(first) + "-");
    // With no items to begin with, the final comparison would hold even if the cancel had removed
    // too much.
    ASSERT_GT(firstItems, 0);

    // A second, begun within the same second, cancelled.
    mx::measure::armLine();
    test::mouseClick(gl, at(-20, 10));
    test::expectCancel(mx::platform::DialogKind::SaveFile, "Line");
    test::mouseClick(gl, at(20, 10), Qt::RightButton);
    // Items belong to a shape through the number in their id. Were it shared, the cancelled shape
    // could not be told from the saved one.
    EXPECT_NE(GlobalPolygonMumber, first);
    EXPECT_EQ(itemsStartingWith("POL_" + std::to_string(GlobalPolygonMumber) + "-"), 0);
    EXPECT_EQ(itemsStartingWith("POL_" + std::to_string(first) + "-"), firstItems);
}

TEST_F(ViewClicks, RoofOfTwoPointsIsRefusedAndTwoPointPolygonBecomesACircle)
{
    mx::measure::armRoofs();
    test::mouseClick(gl, at(-10, 0));
    test::expectMessageBox("At least 3 point needed", test::kIdOk);
    test::mouseClick(gl, at(10, 0), Qt::RightButton);
    // A refusal also ends digitizing; the points are not kept for a further click.
    EXPECT_FALSE(mx::measure::digiArmed());

    mx::measure::resetDigitizeMode(); // as the digitize drop-down does before each choice
    mx::measure::armPolygon();
    test::mouseClick(gl, at(0, 0));
    test::expectSaveFile("polygon", s.modelFolder() + "Measurements/circle.POL");
    test::mouseClick(gl, at(15, 0), Qt::RightButton);
    // Two clicks would make a single side, so 36 items show that an outline was generated from
    // them.
    EXPECT_EQ(itemsStartingWith("POL_" + std::to_string(GlobalPolygonMumber) + "-"), 36);
    for (int i = 0; i < Ov3d_MeasureList_Get_Count(); ++i)
    {
        double v1[3], v2[3];
        char id[80];
        // Null is passed for the outputs that are not needed here.
        Ov3d_MeasureList_Get_Item(i, id, nullptr, nullptr, nullptr, nullptr, nullptr, v1, v2, nullptr,
                                  nullptr);
        EXPECT_GT(v1[2], -9990.0); // no end takes the no-surface height
    }
}

TEST_F(ViewClicks, LabelPlacedMovedAndMovedWithItsGroup)
{
    mx::view::resetBillboardState();
    mx::measure::setBillboardMode(true);
    // The part before "|" is the group: the first two labels share "Ridge", while "Eave" stands
    // outside it.
    for (const auto& [name, where] :
         {std::pair{"Ridge|a", at(-20, 0)}, {"Ridge|b", at(20, 0)}, {"Eave", at(0, 20)}})
    {
        // Placing a label unchecks the button, so it is checked again on each round.
        s.form().DoBillboard->setChecked(true);
        expectLabel(name);
        test::mouseClick(gl, where, Qt::LeftButton, Qt::ShiftModifier);
    }
    // The indices 0, 1 and 2 used below follow the order of placing, so all three labels must
    // exist.
    ASSERT_EQ(Ov3d_Measure_Billboard_Get_Count(), 3);
    if (std::getenv("MX_KEEP_PICTURES"))
    {
        Ov3d_RotateCamera(0, 30, 0, 0);
        double d = 0;
        Ov3d_GetCameraDistance(&d);
        Ov3d_SetCameraDistance(d / 3);
        Ov3d_Save_Thumbnail_Image("/tmp/interaction/labels.png", 320, 240);
        // Distance and downward view are put back because the pixel offsets of the later clicks
        // depend on them.
        Ov3d_SetCameraDistance(d);
        Ov3d_RotateCamera(0, 90, 0, 0);
    }
    // Placing is over; the Shift+clicks from here on are moves.
    mx::measure::setBillboardMode(false);

    auto positionOf = [](int i)
    {
        BILLBOARD_DATA b;
        Get_Billboard_Data(i, b);
        // The image buffer is handed to the caller, who has to free it on each read.
        delete[] b.imagePtr;
        // The fourth value is the anchor's height relative to the label, which a move should
        // preserve even though the label's own height may change.
        return std::array<double, 4>{b.position[0], b.position[1], b.position[2], b.pivot[2] - b.position[2]};
    };
    const auto a0 = positionOf(0), b0 = positionOf(1), e0 = positionOf(2);

    // One billboard alone to a new place on the roof.
    double target[3];
    // Picked from the very pixel clicked below, so the expected place is the engine's own answer
    // for it.
    ASSERT_TRUE(pickProject(at(-20, 10), target));
    GlobalSelectedIdx = 0;
    mx::measure::setMoveBillboard(1);
    test::mouseClick(gl, at(-20, 10), Qt::LeftButton, Qt::ShiftModifier);
    const auto a1 = positionOf(0);
    // Billboard positions are local, so OC is added before comparing with the picked project
    // point.
    EXPECT_NEAR(a1[0] + OC(0), target[0], 1e-6);
    EXPECT_NEAR(a1[1] + OC(1), target[1], 1e-6);
    EXPECT_NEAR(a1[3], a0[3], 1e-3); // the anchor keeps its height above the surface
    EXPECT_EQ(positionOf(1), b0);
    // The move mode lasts for one click and has to be set again for the next move.
    EXPECT_EQ(mx::measure::moveBillboard(), 0);

    // Its group ("Ridge") by the same shift; "Eave" stays.
    GlobalSelectedIdx = 1;
    // Mode 2 moves the selected label's whole group: "Ridge|b" goes to the click and "Ridge|a" has
    // to follow.
    mx::measure::setMoveBillboard(2);
    test::mouseClick(gl, at(20, -10), Qt::LeftButton, Qt::ShiftModifier);
    const auto a2 = positionOf(0), b2 = positionOf(1);
    // Measured from a1, not a0, because the first move had already shifted this label.
    EXPECT_NEAR(b2[0] - b0[0], a2[0] - a1[0], 1e-6);
    EXPECT_NEAR(b2[1] - b0[1], a2[1] - a1[1], 1e-6);
    // Without this, two shifts of zero would satisfy the comparisons above.
    EXPECT_NE(b2[1], b0[1]);
    EXPECT_EQ(positionOf(2), e0);
}

TEST_F(ViewClicks, BillboardDialogNamesColoursAndLiftsTheLabelOrEndsTheMode)
{
    mx::view::resetBillboardState();
    // click() goes through the button's handler, which turns the mode on and changes the help
    // text.
    s.form().DoBillboard->click();
    EXPECT_TRUE(mx::measure::billboardMode());
    EXPECT_EQ(s.form().LabelForHelp->text().toStdString(), "\tShift+Click for Billboard");
    // Checked beforehand so that finding it unchecked after the placing means something.
    s.form().MeasureButton->setChecked(true);
    bool billboardControls = false;
    test::expectFormActions("Form_M",
                            [&billboardControls](QWidget& w)
                            {
                                auto& dialog = static_cast<TForm_M&>(w);
                                // isVisibleTo asks whether the control would show along with the
                                // dialog, whatever the dialog's own state.
                                billboardControls = dialog.PivotValue->isVisibleTo(&dialog) &&
                                                    dialog.BillboardStaticCheck->isVisibleTo(&dialog);
                                dialog.ID->clear();
                                dialog.PivotValue->setText("two");
                                dialog.TransparencyColor = 0x00FF8000; // blue 255, green 128, red 0
                                dialog.BillboardStaticCheck->setChecked(true);
                                dialog.grab().save("/tmp/keys/billboard_dialog.png");
                                dialog.OkBtn->click();
                            });
    test::mouseClick(gl, at(0, 0), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(billboardControls);
    ASSERT_EQ(Ov3d_Measure_Billboard_Get_Count(), 1);
    BILLBOARD_DATA b;
    Get_Billboard_Data(0, b);
    // Just the image is freed; b.position stays valid and is compared again at the end.
    delete[] b.imagePtr;
    EXPECT_EQ(mx::measure::StripID(b.id), "Korvel"); // an empty name
    EXPECT_NEAR(b.pivot[2], b.position[2], 1e-6);    // an anchor height that is no number counts as 0
    EXPECT_TRUE(IsBillboardStatic);
    EXPECT_FALSE(s.form().DoBillboard->isChecked());
    EXPECT_FALSE(s.form().MeasureButton->isChecked());
    EXPECT_TRUE(mx::measure::billboardMode()); // the mode stays for the next Shift+click

    // Cancel places nothing and ends the mode.
    s.form().DoBillboard->setChecked(true);
    test::expectFormActions("Form_M", [](QWidget& w) { static_cast<TForm_M&>(w).CancelBtn->click(); });
    test::mouseClick(gl, at(10, 0), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(Ov3d_Measure_Billboard_Get_Count(), 1);
    EXPECT_FALSE(mx::measure::billboardMode());
    EXPECT_FALSE(s.form().DoBillboard->isChecked());
    EXPECT_EQ(s.form().LabelForHelp->text().toStdString(), RegularHelp);

    // A single move onto X = 0, Y = 0 of the engine frame writes nothing, yet counts.
    const int count = COUNT;
    const double origin[3] = {0, 0, 0};
    EXPECT_EQ(mx::measure::moveBillboards(0, 1, origin), 0);
    EXPECT_EQ(COUNT, count + 10);
    BILLBOARD_DATA kept;
    Get_Billboard_Data(0, kept);
    delete[] kept.imagePtr;
    EXPECT_EQ(kept.position[0], b.position[0]);
}

TEST_F(ViewClicks, ShownToolsDialogKeepsLeftAndRightFromTheCamera)
{
    double tilt = 0, roll = 0, azimuth = 0, after = 0;
    Ov3d_GetCameraAngles(&tilt, &roll, &azimuth);
    // ensureForm_M() comes first, so the Form_M pointer used below is set.
    ensureForm_M().show();
    test::keyClick(gl, Qt::Key_Right);
    Form_M->hide();
    Ov3d_GetCameraAngles(&tilt, &roll, &after);
    EXPECT_EQ(after, azimuth);
    // The same key with the dialog hidden shows that its visibility, not the key or the focus,
    // made the difference.
    test::keyClick(gl, Qt::Key_Right);
    Ov3d_GetCameraAngles(&tilt, &roll, &after);
    // One step of 5 from the starting azimuth, not 10: the press made while the dialog was shown
    // is not caught up later.
    EXPECT_NEAR(after, azimuth + 5, 1e-9);
}
