// Ear clipping of roof outlines and the roof polygon Collada text.
#include "measure/MeasureState.h"
#include "measure/RoofCollada.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Half the cross product of b - a and c - a in plan, Z ignored: positive when a, b, c run
// counter-clockwise seen from above, negative when clockwise. (0, 0), (10, 0), (10, 8) gives (10 *
// 8 - 10 * 0) / 2 = 40.
double signedArea(const std::vector<TGIS_Point3D>& p, int a, int b, int c)
{
    return ((p[b].X - p[a].X) * (p[c].Y - p[a].Y) - (p[c].X - p[a].X) * (p[b].Y - p[a].Y)) / 2;
}

// Writes the outline as a roof model without adding it to a scene; the file's text.
std::string writeModel(const test::TempHome& home, const std::vector<TGIS_Point3D>& p, int opacity,
                       TColor colour)
{
    std::string error;
    const std::string path = home.file("roof.DAE");
    // The 12.5 is deliberately not the area of an outline used here, so finding it in the file
    // shows that the caller's figure is written, not a computed one.
    const bool ok = mx::measure::writePolygonDAE(path, p.data(), static_cast<int>(p.size()), opacity, colour,
                                                 0.0, 12.5f, error);
    // EXPECT, since ASSERT macros return without a value and so need a void function; after a
    // failure the read below still runs.
    EXPECT_TRUE(ok) << error;
    return test::readFile(path);
}

int occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(RoofCollada, ConvexQuadrilateralInEitherWinding)
{
    const std::vector<TGIS_Point3D> ccw = {{0, 0, 3}, {10, 0, 3}, {10, 8, 3}, {0, 8, 3}};
    std::vector<int> tris;
    ASSERT_EQ(TriangulatePolygon2D(ccw.data(), 4, tris, 2, nullptr), 2);
    // The first ear is cut at corner 0, listed as previous, tip, next (3, 0, 1); corners 1, 2, 3
    // remain as the last triangle. The exact order is pinned, not just the coverage.
    EXPECT_EQ(tris, (std::vector<int>{3, 0, 1, 1, 2, 3}));

    const std::vector<TGIS_Point3D> cw = {ccw[0], ccw[3], ccw[2], ccw[1]};
    std::FILE* trace = std::tmpfile();
    tris.clear();
    ASSERT_EQ(TriangulatePolygon2D(cw.data(), 4, tris, 2, trace), 2);
    // A stream that was written to must be repositioned before it is read, and the trace text
    // starts at the beginning.
    std::rewind(trace);
    char line[128] = "";
    ASSERT_NE(std::fgets(line, sizeof line, trace), nullptr);
    std::fclose(trace);
    EXPECT_STREQ(line, "Triangulate: reversed winding to CCW.\n");
    // The indices are looked up in the clockwise list as passed in, so a positive area shows they
    // still refer to the caller's order after the reversal.
    for (int t = 0; t < 2; ++t)
        EXPECT_GT(signedArea(cw, tris[3 * t], tris[3 * t + 1], tris[3 * t + 2]), 0.0) << "faces up";
}

TEST(RoofCollada, LShapeGivesFourTrianglesInsideIt)
{
    const std::vector<TGIS_Point3D> l = {{0, 0, 0}, {10, 0, 0}, {10, 2, 0},
                                         {2, 2, 0}, {2, 10, 0}, {0, 10, 0}};
    std::vector<int> tris;
    ASSERT_EQ(TriangulatePolygon2D(l.data(), 6, tris, 4, nullptr), 4);
    double area = 0;
    for (int t = 0; t < 4; ++t)
    {
        const int a = tris[3 * t], b = tris[3 * t + 1], c = tris[3 * t + 2];
        // The signed sum alone proves little: a fan from corner 1 also gives 8 - 32 + 10 + 50 =
        // 36, though it leaves the L. The centroid check below catches its triangle 1, 3, 4,
        // centred at (4.67, 4).
        area += signedArea(l, a, b, c);
        // The centroid of every triangle lies in the L (the foot or the leg).
        const double cx = (l[a].X + l[b].X + l[c].X) / 3, cy = (l[a].Y + l[b].Y + l[c].Y) / 3;
        EXPECT_TRUE((cy <= 2 && cx <= 10) || (cx <= 2 && cy <= 10)) << cx << " " << cy;
    }
    EXPECT_NEAR(area, 36.0, 1e-9); // the triangles tile the L exactly
}

TEST(RoofCollada, FileCarriesColourTransparencyAndDropsTheClosingPoint)
{
    test::TempHome home;
    // A red roof, opacity 20, given closed: five points make a four-vertex model.
    const std::vector<TGIS_Point3D> closed = {{0, 0, 3}, {10, 0, 3}, {10, 8, 3}, {0, 8, 3}, {0, 0, 3}};
    // TColor keeps red in its lowest byte, so 0x0000FF is pure red.
    const std::string text = writeModel(home, closed, 20, 0x0000FF);
    EXPECT_EQ(occurrences(text, "<color>1.000 0.000 0.000 1.0</color>"), 3);
    EXPECT_NE(text.find("<transparency><float>0.20</float></transparency>"), std::string::npos);
    EXPECT_NE(text.find("<color r=\"255\" g=\"0\" b=\"0\"/>"), std::string::npos);
    // Four corners of three coordinates make 12; keeping the closing point would make 15.
    EXPECT_NE(text.find("count=\"12\">"), std::string::npos);
    EXPECT_NE(text.find("<vertices>4</vertices>"), std::string::npos);
    EXPECT_NE(text.find("<area>12.500000</area>"), std::string::npos);

    // Nine corners of a convex outline: seven triangles, the list broken after the sixth.
    std::vector<TGIS_Point3D> nine;
    for (int i = 0; i < 9; ++i)
        nine.push_back({10 * std::cos(i * 2 * M_PI / 9), 10 * std::sin(i * 2 * M_PI / 9), 0, 0});
    const std::string nineText = writeModel(home, nine, 100, 0x00FF00);
    const size_t p = nineText.find("<p>");
    const std::string list = nineText.substr(p + 3, nineText.find("</p>") - p - 3);
    // Without a line break the count below would run over the whole list, all 21 indices.
    ASSERT_NE(list.find('\n'), std::string::npos);
    int before = 0;
    for (char c : list.substr(0, list.find('\n')))
        before += c == ' ';
    EXPECT_EQ(before, 18); // six triangles of three indices, each followed by a blank
    EXPECT_NE(nineText.find("triangles material=\"roof_polygon_material\" count=\"7\""), std::string::npos);
}

TEST(RoofCollada, RefusesTooFewPointsAndAnUnwritableFile)
{
    test::TempHome home;
    std::string error;
    // The third point repeats the first, so dropping it leaves two corners, too few for a
    // triangle.
    const std::vector<TGIS_Point3D> two = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}};
    EXPECT_FALSE(mx::measure::writePolygonDAE(home.file("few.DAE"), two.data(), 3, 20, 0, 0, 0, error));
    EXPECT_FALSE(test::fileExists(home.file("few.DAE")));
    const std::vector<TGIS_Point3D> quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Emptied so that the text checked at the end can only come from the second call, whose
    // outline is valid and whose folder does not exist.
    error.clear();
    EXPECT_FALSE(mx::measure::writePolygonDAE(home.file("no/such/folder/roof.DAE"), quad.data(), 4, 20, 0, 0,
                                              0, error));
    EXPECT_NE(error.find("Could not open for output"), std::string::npos);
}
