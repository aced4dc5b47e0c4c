// What the "Measure/Billboard" dialog and the digitizing commands ask of the windows reaches the
// running program: the size choice every billboard made from a label takes, the measurement's
// details in the dialog's memo, and the block's colour dialog.
#include "support/HouseWindow.h"

#include "measure/MeasureState.h"
#include "panels/forms/PanelsControls.h"
#include "panels/forms/Unit_M.h"
#include "view/Billboards.h"

#include "support/ViewInput.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QOpenGLWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace
{

using namespace test;

// The height [m] of the engine's last billboard.
double lastBillboardHeight()
{
    BILLBOARD_DATA b;
    EXPECT_GT(Get_Billboard_Data(Ov3d_Measure_Billboard_Get_Count() - 1, b), 0);
    delete[] b.imagePtr;
    return b.height;
}

// The diameter [m] of the engine's last sphere marker.
double lastMarkerDiameter()
{
    char name[80] = "";
    EXPECT_GT(Ov3d_Sphere_Marker_Get_Name(Ov3d_Sphere_Marker_Get_Count() - 1, name), 0);
    double diameter = 0, location[3];
    float rgb[3], rgb2[3];
    int color2 = 0, interval = 0, strobe = 0, visible = 0;
    Ov3d_Sphere_Marker_Get_Data(name, &diameter, location, rgb, rgb2, &color2, &interval, &strobe, &visible);
    return diameter;
}

// The dialog answered with a name, a width and OK; with label, the distance label asked for too.
void answerMeasureDialog(const std::string& name, int sizeIndex, bool label = false)
{
    test::expectFormActions("Form_M",
                            [name, sizeIndex, label](QWidget& w)
                            {
                                auto& dialog = static_cast<TForm_M&>(w);
                                dialog.ID->setText(QString::fromStdString(name));
                                dialog.SizeRadioGroup->setItemIndex(sizeIndex);
                                dialog.AnnotateMeasuringCB->setChecked(label);
                                dialog.OkBtn->click();
                            });
}

} // namespace

// Narrow/Medium/Wide (Small/Normal/Large for billboards) give 0.9, 2 and 4 m to a placed label, to
// a marker made from a label named "SPHERE..." and to a measurement's distance label.
TEST_F(HouseWindow, SizeChoiceReachesLabelsMarkersAndMeasurementLabels)
{
    struct SizeCase
    {
        int index;
        double height_m;
    };
    const SizeCase kSizes[] = {{0, 0.9}, {1, 2.0}, {2, 4.0}};
    Ov3d_RotateCamera(0, 90, 0, 0);
    Ov3d_RenderOpenGLScene();
    auto* gl = form().ViewPanel->findChild<QOpenGLWidget*>();
    ASSERT_NE(gl, nullptr);
    const QPoint roof = pixelNearest(gl, roofPoint(0, -2));
    ASSERT_GE(roof.x(), 0);
    for (const SizeCase& c : kSizes)
    {
        SCOPED_TRACE(c.index);
        const std::string n = std::to_string(c.index);
        form().DoBillboard->click();
        answerMeasureDialog("Label" + n, c.index);
        test::mouseClick(gl, roof, Qt::LeftButton, Qt::ShiftModifier);
        EXPECT_DOUBLE_EQ(lastBillboardHeight(), c.height_m);

        const int markers = Ov3d_Sphere_Marker_Get_Count();
        form().DoBillboard->click();
        answerMeasureDialog("SPHERE" + n, c.index);
        test::mouseClick(gl, roof, Qt::LeftButton, Qt::ShiftModifier);
        ASSERT_EQ(Ov3d_Sphere_Marker_Get_Count(), markers + 1);
        EXPECT_DOUBLE_EQ(lastMarkerDiameter(), c.height_m);

        form().MeasureButton->click();
        setBand(roofPoint(-4, -0.2), roofPoint(4, -0.2));
        answerMeasureDialog("Ridge" + n, c.index, true);
        postEngineMessage(form(), 3);
        EXPECT_DOUBLE_EQ(lastBillboardHeight(), c.height_m);
    }
    EXPECT_EQ(dialogs.pending(), 0u);
}

// The measured lengths, height difference and slope stand in the dialog's memo while it asks.
TEST_F(HouseWindow, MeasurementDetailsStandInTheDialogsMemo)
{
    form().MeasureButton->click();
    setBand(roofPoint(-4, -0.2), roofPoint(4, -0.2)); // 8 m along the level ridge
    std::vector<std::string> memo;
    test::expectFormActions("Form_M",
                            [&memo](QWidget& w)
                            {
                                auto& dialog = static_cast<TForm_M&>(w);
                                for (const QString& line : dialog.Memo1->toPlainText().split('\n'))
                                    memo.push_back(line.toStdString());
                                dialog.CancelBtn->click();
                            });
    postEngineMessage(form(), 3);
    ASSERT_GE(memo.size(), 6u);
    EXPECT_EQ(memo[0], "          Details");
    EXPECT_EQ(memo[2], "Distance to target     8.00m ");
    EXPECT_EQ(memo[3], "Distance on ground     8.00m ");
    EXPECT_EQ(memo[4], "Elevation difference   0.00m ");
    EXPECT_NE(memo[5].find("Slope 0.0"), std::string::npos) << memo[5];
}

// "Block" asks the height, then the colour of its walls; a cancelled colour keeps the last one.
TEST_F(HouseWindow, BlockAsksItsHeightThenItsColour)
{
    test::expectInput("Block height", "3");
    test::expectColour("Color", 0x0000FF00);
    form().BlockMenu->trigger();
    EXPECT_EQ(BlockDepth, -3.0);
    EXPECT_EQ(GlobalColor, 0x0000FF00u);

    test::expectInput("Block height", "2.5");
    test::expectCancel(mx::platform::DialogKind::Colour, "Color");
    form().BlockMenu->trigger();
    EXPECT_EQ(BlockDepth, -2.5);
    EXPECT_EQ(GlobalColor, 0x0000FF00u);
    EXPECT_EQ(dialogs.pending(), 0u);
}
