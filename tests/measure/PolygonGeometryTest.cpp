// Polygon geometry of roof outlines and the picture-file helpers.
#include "measure/PolygonGeometry.h"

#include "support/QtApp.h"
#include "support/TempHome.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

std::vector<TGIS_Point3D> square10(bool counterClockwise)
{
    std::vector<TGIS_Point3D> s = {{0, 0, 5}, {10, 0, 5}, {10, 10, 5}, {0, 10, 5}};
    if (!counterClockwise)
        std::swap(s[1], s[3]);
    return s;
}

// The L: a 10 x 2 foot and a 2 x 10 leg, 36 m2; the mean of its corners (4, 4) lies outside it.
const std::vector<TGIS_Point3D> kL = {{0, 0, 0}, {10, 0, 0}, {10, 2, 0}, {2, 2, 0}, {2, 10, 0}, {0, 10, 0}};

} // namespace

TEST(PolygonGeometry, AreaAndNormal)
{
    const auto s = square10(true);
    EXPECT_NEAR(Calculate3DPolygonArea(s.data(), 4), 100.0, 1e-9);
    // The fan about a mean outside the L counts the part outside twice.
    EXPECT_GT(Calculate3DPolygonArea(kL.data(), 6), 36.0 + 1.0);
    EXPECT_EQ(Calculate3DPolygonArea(s.data(), 2), 0.0);

    double nx, ny, nz;
    Calculate3DPolygonNormal(s.data(), 4, nx, ny, nz);
    EXPECT_NEAR(nz, 1.0, 1e-12);
    const auto cw = square10(false);
    Calculate3DPolygonNormal(cw.data(), 4, nx, ny, nz);
    EXPECT_NEAR(nz, -1.0, 1e-12);
    Calculate3DPolygonNormal(s.data(), 2, nx, ny, nz);
    EXPECT_EQ(nx + ny + nz, 0.0);
}

TEST(PolygonGeometry, ExpandingA10MetreSquareGivesA16MetreSquare)
{
    for (bool ccw : {true, false})
    {
        SCOPED_TRACE(ccw ? "counter-clockwise" : "clockwise");
        const auto s = square10(ccw);
        const auto out = ExpandPolygon3D(s.data(), 4, 3.0f, nullptr);
        ASSERT_EQ(out.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
        {
            // Every corner moves 3 m out along both axes: 3 / sin 45 = 4.24 m along the diagonal.
            EXPECT_NEAR(out[i].X, s[i].X == 0 ? -3.0 : 13.0, 1e-9);
            EXPECT_NEAR(out[i].Y, s[i].Y == 0 ? -3.0 : 13.0, 1e-9);
            EXPECT_NEAR(out[i].Z, 5.0, 1e-9);
        }
        EXPECT_NEAR(Calculate3DPolygonArea(out.data(), 4), 256.0, 1e-6);
    }
    const auto two = ExpandPolygon3D(kL.data(), 2, 3.0f, nullptr);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].X, 10.0); // below three points: unchanged
}

TEST(PolygonGeometry, TiltTurnsAnOutlineAboutItsFirstEdge)
{
    // Hinge along +x at max(1, 2) + 0.05; points left of it (north) rise.
    std::vector<TGIS_Point3D> p = {{0, 0, 1}, {10, 0, 2}, {10, 5, 0}, {0, 5, 0}};
    auto flat = p;
    ApplyTiltToPanel(flat, 0.0, 0, nullptr);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(flat[i].X, p[i].X, 1e-6);
        EXPECT_NEAR(flat[i].Y, p[i].Y, 1e-6);
        EXPECT_NEAR(flat[i].Z, 2.05, 1e-6); // single precision height
    }
    ApplyTiltToPanel(p, 30.0, 0, nullptr);
    EXPECT_NEAR(p[2].X, 10.0, 1e-5);
    EXPECT_NEAR(p[2].Y, 5 * std::cos(M_PI / 6), 1e-5);
    EXPECT_NEAR(p[2].Z, 2.05 + 2.5, 1e-5);

    // Outlines of more than ten points are turned whole.
    std::vector<TGIS_Point3D> many;
    for (int i = 0; i < 14; ++i)
        many.push_back({std::cos(i * M_PI / 7) * 5, std::sin(i * M_PI / 7) * 5 + 5, 0, 0});
    many[0] = {0, 0, 0, 0};
    many[1] = {10, 0, 0, 0};
    ApplyTiltToPanel(many, 90.0, 0, nullptr);
    for (size_t i = 2; i < many.size(); ++i)
        EXPECT_NEAR(many[i].Y, 0.0, 1e-5) << i; // turned upright onto the hinge's vertical plane
}

TEST(PolygonGeometry, ConvexPointTest)
{
    const auto s = square10(true);
    EXPECT_TRUE(IsPointInsideConvexPolygon({5, 5, 0}, s.data(), 4));
    EXPECT_TRUE(IsPointInsideConvexPolygon({10, 5, 0}, s.data(), 4)); // on an edge
    EXPECT_FALSE(IsPointInsideConvexPolygon({11, 5, 0}, s.data(), 4));
    const auto cw = square10(false);
    EXPECT_TRUE(IsPointInsideConvexPolygon({5, 5, 0}, cw.data(), 4));
    const std::vector<TGIS_Point3D> line = {{0, 0}, {1, 1}, {2, 2}};
    EXPECT_TRUE(IsPointInsideConvexPolygon({5, 5, 0}, line.data(), 3)); // no edge decides
    EXPECT_FALSE(IsPointInsideConvexPolygon({9, 0, 0}, line.data(), 3));
    EXPECT_FALSE(IsPointInsideConvexPolygon({5, 5, 0}, s.data(), 2));
}

TEST(PolygonGeometry, PictureTypeFromFirstBytesAndSize)
{
    test::qtApp();
    test::TempHome home;
    struct Case
    {
        std::string bytes;
        const char* extension;
    };
    const Case cases[] = {
        {std::string("\xFF\xD8\xFF\xE0", 4) + std::string(8, 'x'), ".jpg"},
        {std::string("\x89PNG\r\n\x1A\n", 8) + "xxxx", ".png"},
        {"BMxxxxxxxxxx", ".bmp"},
        {"GIF89axxxxxx", ".gif"},
        {std::string("II\x2A\x00", 4) + "xxxxxxxx", ".tif"},
        {std::string("MM\x00\x2A", 4) + "xxxxxxxx", ".tif"},
        {"RIFFxxxxWEBP", ".webp"},
        {"RIFFxxxxWAVE", ".unknown"},
        {"hello world!", ".unknown"},
        {"hello world", ".error"}, // 11 bytes
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.extension);
        const std::string file = home.writeFile("f" + std::to_string(n++), c.bytes);
        EXPECT_EQ(GetCorrectFileExtensionFromImageFile(file), c.extension);
    }
    EXPECT_EQ(GetCorrectFileExtensionFromImageFile(home.file("missing.jpg")), ".error");

    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(QString::fromStdString(home.file("roof.jpg"))));
    int w = 0, h = 0;
    ASSERT_TRUE(GetJpgSize(home.file("roof.jpg"), w, h));
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    EXPECT_FALSE(GetJpgSize(home.file("f0"), w, h)); // a JPEG header and nothing else
}
