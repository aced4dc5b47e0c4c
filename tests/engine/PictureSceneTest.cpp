// A picture of the textured sample house with a billboard, a sphere marker and a measure line,
// seen from the south-west; written for a look and checked for each item's colour.
#include "ViewTestSession.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

int pixelsNear(const QImage& picture, const QColor& colour, int tolerance)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += test::near(picture.pixelColor(x, y), colour, tolerance);
    return count;
}

} // namespace

TEST(PictureScene, SampleHouseWithBillboardSphereAndMeasureLine)
{
    const std::string obj = std::string(MX_SAMPLES_DIR) + "/house/house.obj";
    if (!QFile::exists(QString::fromStdString(obj)))
        GTEST_SKIP() << "sample house not built: " << obj;
    test::ViewTestSession session(480, 390);
    ASSERT_NE(Ov3d_Read(8, obj.c_str(), 1.0), 0);
    Ov3d_RotateObjectX_90Minus(); // back to the file's z-up coordinates
    Ov3d_SetObject_XYZCenter();

    // A 16 x 16 BGRA picture: magenta with a white frame.
    std::vector<unsigned char> image(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const bool frame = x == 0 || y == 0 || x == 15 || y == 15;
            unsigned char* p = &image[4 * (y * 16 + x)];
            p[0] = frame ? 255 : 200, p[1] = frame ? 255 : 0, p[2] = frame ? 255 : 200, p[3] = 255;
        }
    float yellow[3] = {1, 1, 0}, cyan[3] = {0, 1, 1}, orange[3] = {1, 0.5f, 0};
    double minMax[6];
    Ov3d_GetObjectMinMax(minMax);
    const double ground = minMax[4];
    double pos[3] = {2, -11, ground}, pivot[3] = {2, -11, ground + 4}, rot[3] = {0, 0, 0};
    ASSERT_NE(Ov3d_Measure_Billboard_Add_Item("B1", image.data(), 16, 16, 1, 2, 0, 1, 1, 0, yellow, 4.0f, 4.0,
                                              pos, pivot, rot),
              0);
    double centre[3] = {-9, -8, ground + 1.25};
    ASSERT_NE(Ov3d_Sphere_Marker_Add("S1", 2.5, centre, cyan, cyan, 0, 0, 0, 1), 0);
    double a[3] = {-6, -4.2, 0.2}, b[3] = {6, -4.2, 0.2}, o[3] = {0, 0, 0};
    ASSERT_NE(Ov3d_MeasureList_Add_Item("VL1", 1, 0, 0, 4.0f, orange, a, b, o, o), 0);

    Ov3d_ZoomReset();
    Ov3d_RotateCamera(0, 30, 0, 35);
    Ov3d_WriteFlag(89, 1); // back faces hidden, as the program starts the engine
    Ov3d_RenderOpenGLScene();
    const std::string file = session.home.file("house.png");
    ASSERT_NE(Ov3d_Save_Thumbnail_Image(file.c_str(), 900, 600), 0) << mx::engine::instance().takeError();
    const QImage picture(QString::fromStdString(file));
    ASSERT_EQ(picture.size(), QSize(900, 600));
    if (const char* keep = std::getenv("MX_KEEP_PICTURES"))
    {
        QFile::remove(QString(keep) + "/house.png");
        QFile::copy(QString::fromStdString(file), QString(keep) + "/house.png");
        session.grab().save(QString(keep) + "/view.png");
    }

    EXPECT_GT(pixelsNear(picture, QColor(200, 0, 200), 30), 200); // the billboard's picture
    EXPECT_GT(pixelsNear(picture, QColor(255, 128, 0), 40), 50);  // the measure line
    int cyanish = 0;                                              // the lit sphere: shades of cyan
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
        {
            const QColor c = picture.pixelColor(x, y);
            cyanish += c.red() < 40 && c.green() > 100 && std::abs(c.green() - c.blue()) < 20;
        }
    EXPECT_GT(cyanish, 200);

    Ov3d_MeasureList_Clear();
    Ov3d_Measure_Billboard_Delete_All();
    Ov3d_Sphere_Marker_Delete_All();
    Ov3d_Clear();
}
