// The engine's life, flags, the view window and its status strip.
#include "ViewTestSession.h"

#include "engine/Engine.h"
#include "engine/ov3dx.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

TEST(EngineLife, StopIsHarmlessAndObserverLookIsRememberedBeforeStart)
{
    test::qtApp();
    Ov3d_Stop();
    float line[3] = {0.1f, 0.2f, 0.3f}, point[3] = {0.4f, 0.5f, 0.6f};
    EXPECT_NE(Ov3d_Set_Mesh_Location_Observer_Parameters(line, point, 1.5f, 3.5f, 1, 0), 0);
    Ov3d_Stop(); // never started: nothing happens, the parameters stay
    ASSERT_NE(Ov3d_Start(), 0);
    const auto& look = mx::engine::instance().observerLook;
    EXPECT_FLOAT_EQ(look.lineRgb[2], 0.3f);
    EXPECT_FLOAT_EQ(look.pointRgb[0], 0.4f);
    EXPECT_FLOAT_EQ(look.size_px, 3.5f);
    EXPECT_EQ(look.pointFlag, 0);

    char renderer[256] = "unchanged";
    EXPECT_NE(Ov3d_Get_GL_String(OV3D_GL_RENDERER, renderer, sizeof renderer), 0);
    EXPECT_GT(std::strlen(renderer), 0u);
    EXPECT_GE(Ov3d_Get_GL_Max_Texture_Size(), 1024);
    Ov3d_Stop();
    EXPECT_EQ(Ov3d_Get_GL_String(OV3D_GL_RENDERER, renderer, sizeof renderer), 0);
    EXPECT_STREQ(renderer, ""); // no context: empty text
}

// The view's base class destroys the OpenGL context after the view's own destructor has run;
// the context's last signal used to call into the half-destroyed view (a Debug build aborts on
// it, the sanitizers report it). Stop and start again, twice, with a frame drawn each time.
TEST(EngineLife, StopAfterDrawingLeavesNoCallIntoTheDestroyedView)
{
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        test::ViewTestSession session(160, 120);
        ASSERT_TRUE(session.started);
        session.addTexturedSquare();
        ASSERT_NE(session.view(), nullptr);
        ASSERT_NE(Ov3d_RenderOpenGLScene(), 0);
        Ov3d_Stop();
        EXPECT_EQ(session.view(), nullptr);
        EXPECT_EQ(mx::engine::instance().takeError(), "");
    }
}

TEST(EngineFlags, EveryNumberIsStoredAndReadBack)
{
    test::ViewTestSession session;
    const int numbers[] = {77,  78,  79,  82,  84,  85,  88,  89,  91,  109, 115, 120,   121,
                           123, 134, 181, 255, 257, 263, 281, 282, 283, 287, 288, 289,   290,
                           291, 292, 293, 294, 295, 296, 299, 300, 303, 305, 308, 99999, -5};
    EXPECT_EQ(Ov3d_ReadFlag(4711), 0); // never written
    for (const int n : numbers)
        Ov3d_WriteFlag(n, n * 3 + 1);
    for (const int n : numbers)
    {
        SCOPED_TRACE(n);
        EXPECT_EQ(Ov3d_ReadFlag(n), n * 3 + 1);
    }
    Ov3d_WriteFlag(120, 0);
}

TEST(EngineView, ChildCoversTheParentAndFollowsSize)
{
    test::ViewTestSession session(300, 200);
    ASSERT_TRUE(session.started);
    ASSERT_NE(session.view(), nullptr);
    EXPECT_EQ(session.view()->parentWidget(), session.parent.get());
    EXPECT_EQ(session.view()->geometry(), QRect(0, 0, 300, 200));
    session.parent->resize(420, 330);
    EXPECT_NE(Ov3d_Size(420, 330), 0);
    EXPECT_EQ(session.view()->size(), QSize(420, 330));
    EXPECT_EQ(mx::engine::instance().sceneHeight_px(), 300); // below the 30-pixel strip
}

// The program's own status texts are UTF-8 ("Slope 35.0°" from the measuring readout); read as
// Windows-1252 they showed "Â°". Older 8-bit callers still get their code page.
TEST(EngineView, StatusStripReadsUtf8TextWithoutAStrayCharacter)
{
    const struct
    {
        const char *bytes, *shown;
    } cases[] = {
        {" Slope 35.0\xC2\xB0  Azimuth 180.0 ", " Slope 35.0\u00B0  Azimuth 180.0 "},
        {"32\xC2\xB0"
         "30'00.00\"N 34\xC2\xB0"
         "54'00.00\"E",
         "32\u00B0"
         "30'00.00\"N 34\u00B0"
         "54'00.00\"E"},
        {"Area 12 m\xC2\xB2", "Area 12 m\u00B2"},
        {"Az: 135\xB0", "Az: 135\u00B0"},       // a Windows-1252 degree sign
        {"\x80 5 \x96 6", "\u20AC 5 \u2013 6"}, // the code page's own 0x80..0x9F
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(mx::engine::fromWindowsText(c.bytes).toStdString(), c.shown);
    }
}

TEST(EngineView, StatusStripShowsTheTextAsGiven)
{
    test::ViewTestSession session(400, 200);
    session.addTexturedSquare();
    const char text[] = "Az: 135\xB0\tArea 12 m\xB2";
    EXPECT_NE(Ov3d_StatusBar_Set_Text(text), 0);
    EXPECT_NE(Ov3d_StatusBar_Set_Font_Color(0x0000FF), 0); // red
    char back[256];
    ASSERT_NE(Ov3d_StatusBar_Get_Text(back, sizeof back), 0);
    EXPECT_STREQ(back, text); // the bytes come back unchanged, tab and code-page bytes included
    EXPECT_EQ(mx::engine::fromWindowsText(text).toStdString(), "Az: 135\u00B0\tArea 12 m\u00B2");

    ASSERT_NE(Ov3d_RenderOpenGLScene(), 0);
    const QImage picture = session.grab();
    ASSERT_EQ(picture.height(), 200);
    if (const char* keep = std::getenv("MX_KEEP_PICTURES"))
        picture.save(QString(keep) + "/strip.png");
    // The strip is the top 30 rows: its background, with red text in it; below it the scene.
    int redPixels = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 400; ++x)
        {
            const QColor c = picture.pixelColor(x, y);
            redPixels += c.red() > 180 && c.green() < 90 && c.blue() < 90;
        }
    EXPECT_GT(redPixels, 20);
    EXPECT_TRUE(test::near(picture.pixelColor(399, 2), QColor(32, 32, 36), 2));
    EXPECT_FALSE(test::near(picture.pixelColor(399, 32), QColor(32, 32, 36), 10));

    // A hidden strip gives the whole view to the scene.
    Ov3d_StatusBar_Show(0, 30);
    EXPECT_EQ(mx::engine::instance().sceneHeight_px(), 200);
    Ov3d_StatusBar_Show(1, 30);
}

TEST(EngineView, NoDrawFlagKeepsTheLastPicture)
{
    test::ViewTestSession session(200, 150);
    session.addTexturedSquare();
    ASSERT_NE(Ov3d_RenderOpenGLScene(), 0);
    const long before = mx::engine::instance().framesDrawn();
    ASSERT_GT(before, 0);

    Ov3d_WriteFlag(120, 1);
    EXPECT_EQ(Ov3d_RenderOpenGLScene(), 0);
    Ov3d_SetCameraDistance(1000.0); // would change the picture if anything were drawn
    session.view()->update();
    test::processEvents(50);
    EXPECT_EQ(mx::engine::instance().framesDrawn(), before);

    Ov3d_WriteFlag(120, 0);
    EXPECT_NE(Ov3d_RenderOpenGLScene(), 0);
    EXPECT_EQ(mx::engine::instance().framesDrawn(), before + 1);
}

TEST(EngineView, DecalsArePlacedFromTheirImageFiles)
{
    test::ViewTestSession session(400, 230);
    QImage arrow(40, 40, QImage::Format_RGB32);
    arrow.fill(QColor(255, 0, 255));
    const std::string file = session.home.file("arrow.png");
    ASSERT_TRUE(arrow.save(QString::fromStdString(file)));
    ASSERT_NE(Ov3d_View_Decal_Add("NothrArrow", file.c_str(), "Top_Right", 10, 0, 0, 0, 0, 1), 0);
    Ov3d_RenderOpenGLScene();
    QImage picture = session.grab();
    // 10 % of 400 pixels wide, 8 pixels in from the right, just below the strip.
    EXPECT_TRUE(test::near(picture.pixelColor(400 - 8 - 20, 30 + 8 + 20), QColor(255, 0, 255), 8));

    ASSERT_NE(Ov3d_View_Decal_Set_Data("NothrArrow", file.c_str(), "Top_Right", 10, 0, 0, 0, 0, 0), 0);
    Ov3d_RenderOpenGLScene();
    picture = session.grab();
    EXPECT_FALSE(test::near(picture.pixelColor(400 - 8 - 20, 30 + 8 + 20), QColor(255, 0, 255), 40));
    EXPECT_EQ(mx::engine::instance().viewState().decals.size(), 1u);
}

TEST(EngineView, RenderModesColourMapsAndTextureSwitch)
{
    test::ViewTestSession session(200, 180); // 3D area 200 x 150, middle (100, 30 + 75)
    session.addTexturedSquare();
    const QPoint southEast(110, 30 + 85);
    struct Case
    {
        int mode, textures;
        QColor expected;
    };
    // Mode 8 shows textures (unless flag 82 is 0), 0 the material colour (0.8 grey), 3 the height
    // colour map, whose low end (id 271) the flat square takes.
    const Case cases[] = {{8, 1, test::kSouthEast},
                          {8, 0, QColor(204, 204, 204)},
                          {0, 1, QColor(204, 204, 204)},
                          {3, 1, QColor(0, 255, 0)}};
    Ov3d_SetColorMap(271, 0, 1, 0);
    Ov3d_SetColorMap(268, 1, 0, 0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.textures));
        Ov3d_WriteFlag(79, c.mode);
        Ov3d_WriteFlag(82, c.textures);
        ASSERT_NE(Ov3d_RenderOpenGLScene(), 0);
        EXPECT_TRUE(test::near(session.grab().pixelColor(southEast), c.expected, 3))
            << session.grab().pixelColor(southEast).name().toStdString();
    }
}

// The north arrow pointed east when the view looked east: the decal turned the other way. A
// rotation turns a decal clockwise on screen, so the arrow given minus the view's azimuth points
// north, in the view and in the pictures the engine renders.
TEST(EngineView, NorthArrowGivenMinusTheAzimuthPointsNorth)
{
    test::ViewTestSession session(400, 230);
    QImage arrow(40, 40, QImage::Format_RGB32); // its upper half red: it points up
    arrow.fill(Qt::white);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            arrow.setPixelColor(x, y, QColor(255, 0, 0));
    const std::string file = session.home.file("north.png");
    ASSERT_TRUE(arrow.save(QString::fromStdString(file)));
    const float lookingEast = 90.0f;
    ASSERT_NE(Ov3d_View_Decal_Add("NothrArrow", file.c_str(), "Top_Right", 10, 0, -lookingEast, 0, 0, 1), 0);
    Ov3d_RenderOpenGLScene();
    // The decal's middle: 10 % of 400 pixels wide, 8 pixels in from the right, below the strip.
    const QPoint middle(400 - 8 - 20, 30 + 8 + 20);
    const QImage view = session.grab();
    EXPECT_TRUE(test::near(view.pixelColor(middle + QPoint(-10, 0)), QColor(255, 0, 0), 8)); // north: left
    EXPECT_TRUE(test::near(view.pixelColor(middle + QPoint(10, 0)), Qt::white, 8));

    const std::string picture = session.home.file("scene.png");
    ASSERT_NE(Ov3d_Save_Thumbnail_Image(picture.c_str(), 400, 200), 0);
    const QImage saved(QString::fromStdString(picture));
    const QPoint inPicture(400 - 8 - 20, 8 + 20); // a picture has no strip
    EXPECT_TRUE(test::near(saved.pixelColor(inPicture + QPoint(-10, 0)), QColor(255, 0, 0), 8));
    EXPECT_TRUE(test::near(saved.pixelColor(inPicture + QPoint(10, 0)), Qt::white, 8));
}
