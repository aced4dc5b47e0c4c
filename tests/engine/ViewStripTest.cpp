// The status strip as the screen shows it: a text set shows at once, painted over the frame the
// view holds, without the scene being drawn again, also while drawing is held back.
#include "ViewTestSession.h"

#include "engine/ov3dx.h"
#include "engine/render/ViewWidget.h"

#include "support/EngineReadings.h"
#include "support/ScreenPictures.h"

#include <gtest/gtest.h>

// A text set was only stored: the screen kept the strip of the last frame drawn, and showed the
// text only once something drew the scene again.
TEST(ViewStrip, ATextSetShowsWithoutDrawingTheSceneAgain)
{
    test::ViewTestSession session;
    ASSERT_TRUE(session.started);
    session.addTexturedSquare();
    ASSERT_NE(Ov3d_RenderOpenGLScene(), 0);
    ASSERT_TRUE(test::statusStripShows("")); // the frame is on the screen
    const QRect scene = test::screenRect(*session.view()).adjusted(0, 30, 0, 0);
    const QImage before = test::screenPicture(scene);
    const long frames = session.view()->framesDrawn();

    struct Case
    {
        const char* text;
        int drawingHeld; // batches of changes hold drawing back, and tell their progress meanwhile
    };
    const Case cases[] = {
        {"Report: /tmp/site/Reports/house_Report.html", 0},
        {"Processing record 25000 of 90000  27.8%  Face    ", 1},
        {"", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Ov3d_WriteFlag(OV3D_FLAG_NO_DRAW, c.drawingHeld);
        Ov3d_StatusBar_Set_Text(c.text);
        EXPECT_TRUE(test::statusStripShows(c.text));
    }
    Ov3d_WriteFlag(OV3D_FLAG_NO_DRAW, 0);
    EXPECT_EQ(session.view()->framesDrawn(), frames);
    EXPECT_EQ(test::clearlyDifferingPixels(test::screenPicture(scene), before), 0)
        << "the scene is not as it was";
}
