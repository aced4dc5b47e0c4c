// Clicks on the real main window over the sample house (a UTM model): the coordinate read-out
// with its copies and the exchange point, and a click on the sky.
#include "measure/MeasureSession.h"

#include "platform/TextUtil.h"
#include "shell/ControlPointGrabber.h"
#include "shell/KorvelFiles.h"
#include "support/ViewInput.h"
#include "view/ViewState.h"

#include <QApplication>
#include <QClipboard>
#include <QOpenGLWidget>

namespace
{

using measuretest::statusStrip;

class ViewClicks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ov3d_RotateCamera(0, 90, 0, 0); // straight down on the roof
        Ov3d_RenderOpenGLScene();
        gl = s.form().ViewPanel->findChild<QOpenGLWidget*>();
        ASSERT_NE(gl, nullptr);
        QApplication::clipboard()->setText("before");
    }
    // A pixel of the view panel at an offset from its centre.
    QPoint at(int dx, int dy) const { return {gl->width() / 2 + dx, gl->height() / 2 + dy}; }
    // The project point the engine finds under a panel pixel.
    static bool pickProject(QPoint p, double project[3])
    {
        int hit = 0;
        char layer[256], item[256];
        float rgb[3];
        double local[3];
        if (!Ov3d_Get_Mesh_Location_At_Point(p.x(), p.y() - 30, &hit, local, layer, item, rgb))
            return false;
        for (int i = 0; i < 3; ++i)
            project[i] = local[i] + OC(i);
        return true;
    }

    measuretest::Session s;
    QOpenGLWidget* gl = nullptr;
};

} // namespace

TEST_F(ViewClicks, ShiftClickReadsOutTheProjectPointToTheMillimetre)
{
    const QPoint p = at(7, 5);
    double expected[3];
    ASSERT_TRUE(pickProject(p, expected));
    ASSERT_GT(expected[0], measuretest::kEast); // a UTM point, not a local one
    test::mouseClick(gl, p, Qt::LeftButton, Qt::ShiftModifier);

    EXPECT_NEAR(FromModel_X, expected[0], 1e-3);
    EXPECT_NEAR(FromModel_Y, expected[1], 1e-3);
    EXPECT_NEAR(FromModel_Z, expected[2], 1e-3);
    const std::string head =
        mx::platform::format("  X %.2lf Y %.2lf Z %.2lf ", expected[0], expected[1], expected[2]);
    EXPECT_EQ(statusStrip().rfind(head, 0), 0u) << statusStrip();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString().rfind(head, 0), 0u);
    EXPECT_EQ(COUNT, 1);

    // Shift+right: the short copy, the digitized-point line and the exchange point.
    test::mouseClick(gl, p, Qt::RightButton, Qt::ShiftModifier);
    ASSERT_EQ(TDigitizedPoints.size(), 1u);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString().rfind(
                  mx::platform::format("  %.2lf  %.2lf  %.2lf  ", expected[0], expected[1], expected[2]), 0),
              0u);
    const std::string zelto = StringFromFile(MONITOREDFOLDER + "Zelto.tmp");
    EXPECT_EQ(zelto, mx::platform::format("%lf %lf \n", FromModel_X, FromModel_Y));
}

TEST_F(ViewClicks, ClickOnTheSkyHandsNoPointOnAndLeavesNothingStale)
{
    const QPoint sky(2, 32);
    double unused[3];
    ASSERT_FALSE(pickProject(sky, unused));
    test::mouseClick(gl, at(0, 0), Qt::LeftButton, Qt::ShiftModifier);
    const double keptX = FromModel_X;
    QApplication::clipboard()->setText("before");

    test::mouseClick(gl, sky, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(FromModel_X, keptX);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    EXPECT_EQ(statusStrip(), "No XYZ location found at click.");
}
