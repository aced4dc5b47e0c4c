// Marking vertices for deletion as users reach it: a Shift+right click on the model pops the
// marking menu up, and its items draw the region and keep it in the model's deletion file.
#include "support/HouseWindow.h"

#include "models/VertexMarking.h"
#include "platform/TextUtil.h"
#include "shell/KorvelFiles.h"
#include "view/ViewState.h"

#include "support/ViewInput.h"
#include "support/QtApp.h"
#include "support/Wait.h"

#include <QAction>
#include <QMenu>
#include <QOpenGLWidget>

#include <cstdio>

namespace
{

using namespace test;

int itemsStartingWith(const std::string& prefix)
{
    int n = 0;
    for (const std::string& id : measureIds())
        n += id.rfind(prefix, 0) == 0;
    return n;
}

} // namespace

TEST_F(HouseWindow, ShiftRightClickMarksTheRegionAndKeepsEachLineOnce)
{
    Ov3d_RotateCamera(0, 90, 0, 0); // straight down on the roof
    Ov3d_RenderOpenGLScene();
    auto* gl = form().ViewPanel->findChild<QOpenGLWidget*>();
    ASSERT_NE(gl, nullptr);
    const QPoint nearCorner = pixelNearest(gl, roofPoint(-5.5, -3.5)); // 0.7 m from the roof's corner
    ASSERT_GE(nearCorner.x(), 0);
    test::mouseClick(gl, nearCorner, Qt::RightButton, Qt::ShiftModifier);
    // The engine's message of the click opens the menu.
    EXPECT_TRUE(test::waitUntil([&] { return form().ShiftRightClickPopupmenu->isVisible(); }));
    form().ShiftRightClickPopupmenu->hide();

    std::remove(TodeleteVerticesFile.c_str());
    form().Createverticalline1->trigger();
    EXPECT_EQ(itemsStartingWith("VL1"), 1);
    test::expectInput("Marked elevation is", "-1 8");
    test::expectMessageBox("To delete Items", test::kIdNo);
    form().AboveprovidedH1->trigger();
    EXPECT_GT(Ov3d_Sphere_Marker_Get_Count(), 0);
    EXPECT_EQ(LastdeltaZ, -1.0f);
    EXPECT_EQ(LastRAD, 8.0f);
    // The same region again is kept once.
    test::expectInput("Marked elevation is", "-1 8");
    test::expectMessageBox("To delete Items", test::kIdNo);
    form().AboveprovidedH1->trigger();
    const std::vector<std::string> lines = mx::platform::readTextLines(TodeleteVerticesFile);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("1 " + mx::platform::format("%.2lf", GlobalX1 + OC(0)), 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("2 ", 0), 0u) << lines[1];
    EXPECT_EQ(dialogs.pending(), 0u);
}

TEST(VertexMarking, BiasAndRangeNeedTwoNumbers)
{
    for (const char* answer : {"1.5 3", "-2 4.5"})
        EXPECT_TRUE(mx::models::parseBiasAndRange(answer)) << answer;
    EXPECT_FALSE(mx::models::parseBiasAndRange("1.5"));
}
