// Faces with more than three corners split into triangles that cover exactly the face.
#include "engine/io/Polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

struct PolygonCase
{
    const char* why;
    std::vector<double> xyz; // corners in order
    double area;             // of a planar polygon; -1 for one that is not planar
    std::size_t triangles;
};

// How often each edge of the outline (corner i to i + 1) is an edge of a triangle, in the
// outline's direction: once each when the triangles leave no gap along the outline.
std::vector<int> outlineEdgeUse(std::size_t n, const std::vector<std::uint32_t>& tri)
{
    std::vector<int> use(n, 0);
    for (std::size_t t = 0; t + 2 < tri.size(); t += 3)
        for (int k = 0; k < 3; ++k)
        {
            const std::uint32_t a = tri[t + k], b = tri[t + (k + 1) % 3];
            if ((a + 1) % n == b)
                ++use[a];
        }
    return use;
}

// Area of the triangles and the sum of their normals' components along the polygon's own normal
// (every triangle must keep the polygon's winding).
void measure(const std::vector<double>& xyz, const std::vector<std::uint32_t>& tri, double& area,
             double& signedArea)
{
    double normal[3] = {0, 0, 0};
    const std::size_t n = xyz.size() / 3;
    for (std::size_t i = 0; i < n; ++i) // Newell
    {
        const double *p = &xyz[3 * i], *q = &xyz[3 * ((i + 1) % n)];
        normal[0] += (p[1] - q[1]) * (p[2] + q[2]);
        normal[1] += (p[2] - q[2]) * (p[0] + q[0]);
        normal[2] += (p[0] - q[0]) * (p[1] + q[1]);
    }
    const double len = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    area = signedArea = 0;
    for (std::size_t t = 0; t + 2 < tri.size(); t += 3)
    {
        const double *a = &xyz[3 * tri[t]], *b = &xyz[3 * tri[t + 1]], *c = &xyz[3 * tri[t + 2]];
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]},
                     v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double cr[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                              u[0] * v[1] - u[1] * v[0]};
        area += 0.5 * std::sqrt(cr[0] * cr[0] + cr[1] * cr[1] + cr[2] * cr[2]);
        signedArea += 0.5 * (cr[0] * normal[0] + cr[1] * normal[1] + cr[2] * normal[2]) / len;
    }
}

const PolygonCase kPolygons[] = {
    {"C shape", {0, 0, 0, 3, 0, 0, 3, 1, 0, 1, 1, 0, 1, 2, 0, 3, 2, 0, 3, 3, 0, 0, 3, 0}, 7.0, 6},
    {"C shape clockwise", {0, 3, 0, 3, 3, 0, 3, 2, 0, 1, 2, 0, 1, 1, 0, 3, 1, 0, 3, 0, 0, 0, 0, 0}, 7.0, 6},
    {"L shape standing upright at UTM coordinates",
     {512000, 5812000, 40, 512004, 5812000, 40, 512004, 5812000, 41, 512001, 5812000, 41, 512001, 5812000, 44,
      512000, 5812000, 44},
     7.0,
     4},
    {"arrow whose reflex corner is the last", {0, 0, 0, 4, 1, 0, 0, 2, 0, 2, 1, 0}, 2.0, 2},
    {"convex hexagon", {2, 0, 0, 4, 1, 0, 4, 3, 0, 2, 4, 0, 0, 3, 0, 0, 1, 0}, 12.0, 4},
    {"square with a corner on an edge", {0, 0, 0, 1, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0}, 4.0, 3},
    {"concave with a corner on an edge", {0, 0, 0, 2, 0, 0, 4, 0, 0, 4, 4, 0, 2, 1, 0, 0, 4, 0}, 10.0, 4},
    // Faces that are not planar, as photogrammetry and scanned roofs give them.
    {"concave pentagon with one corner dropped out of the plane",
     {3, 1, 2, 2, 2, 2, 1, 1, 2, 0, 3, 0, 3, 3, 2},
     -1,
     3},
    {"outline crossing itself", {0, 0, 0, 2, 2, 0.2, 2, 0, 0, 0, 2, 0.2, 1, 3, 0}, -1, 3},
};

TEST(IoPolygon, TrianglesCoverTheFaceInItsWinding)
{
    for (const auto& c : kPolygons)
    {
        SCOPED_TRACE(c.why);
        const std::size_t n = c.xyz.size() / 3;
        std::vector<std::uint32_t> corners(n);
        for (std::size_t i = 0; i < n; ++i)
            corners[i] = static_cast<std::uint32_t>(i);
        std::vector<std::uint32_t> tri;
        mx::engine::triangulatePolygon(corners.data(), n, c.xyz.data(), tri);
        EXPECT_EQ(tri.size() / 3, c.triangles);
        EXPECT_EQ(outlineEdgeUse(n, tri), std::vector<int>(n, 1)); // no gap along the outline
        if (c.area < 0)
            continue;
        double area = 0, signedArea = 0;
        measure(c.xyz, tri, area, signedArea);
        EXPECT_NEAR(area, c.area, 1e-9);
        EXPECT_NEAR(signedArea, c.area, 1e-9); // no triangle turned over
    }
}

TEST(IoPolygon, ConvexFacesKeepTheFan)
{
    const std::vector<double> quad = {0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0};
    const std::uint32_t corners[] = {7, 5, 3, 1};
    std::vector<double> xyz(8 * 3);
    for (int i = 0; i < 4; ++i)
        std::copy_n(&quad[3 * i], 3, &xyz[3 * corners[i]]);
    std::vector<std::uint32_t> tri;
    mx::engine::triangulatePolygon(corners, 4, xyz.data(), tri);
    EXPECT_EQ(tri, (std::vector<std::uint32_t>{7, 5, 3, 7, 3, 1}));
}

} // namespace
