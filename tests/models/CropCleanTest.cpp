// Cropping a model to a polygon or at its margin and cleaning it of marked regions.
#include "models/CropClean.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using mx::core::Vector3;

namespace
{

std::vector<std::string> faceLines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("f ", 0) == 0)
            out.push_back(line);
    return out;
}

// Vertices in file coordinates around (1000, 2000); the local frame's origin is (1000, 2000, 0).
// 1 (0,0) 2 (1,0) 3 (0,1) inside the square 0..2; 4 (5,0) 5 (5,1) 6 (6,0) outside; 7 (0,10.5)
// 8 (0,10) for the margin; z of 5 and 6 is 12.5 for the mode-2 regions.
constexpr const char* kModel = "mtllib m.mtl\n"
                               "v 1000 2000 0\nv 1001 2000 0\nv 1000 2001 0\n"
                               "v 1005 2000 0\nv 1005 2001 12.5\nv 1006 2000 12.5\n"
                               "v 1000 2010.5 0\nv 1000 2010 0\n"
                               "vt 0 0\nvn 0 0 1\nusemtl m\n"
                               "f 1/1/1 4/1/1 6/1/1\n"   // one corner inside
                               "f 4 5 6\n"               // all outside
                               "f 4//1 5//1 6//1 2//1\n" // a quad reaching in through its 4th corner
                               "f 1 2 7\n"               // 10.5 m long
                               "f 1 2 8\n"               // exactly 10 m
                               "f 1 2 99\n";             // names no vertex

const Vector3 kOrigin{1000, 2000, 0};

class CropClean : public ::testing::Test
{
protected:
    std::string crop(const std::vector<Vector3>& polygon, mx::models::ObjRewriteReport& report, bool& ok)
    {
        mx::models::CropRequest r{m_model, m_home.file("out.obj"), kOrigin, polygon};
        ok = mx::models::cropObj(r, report, m_error);
        return test::readFile(r.output);
    }
    std::string clean(const std::vector<mx::models::CLEAN>& regions, mx::models::ObjRewriteReport& report)
    {
        mx::models::CleanRequest r{m_model, m_home.file("clean.obj"), kOrigin, regions};
        EXPECT_TRUE(mx::models::cleanObj(r, report, m_error)) << m_error;
        return test::readFile(r.output);
    }

    test::TempHome m_home;
    std::string m_model = m_home.writeFile("m.obj", kModel);
    std::string m_error;
};

} // namespace

TEST_F(CropClean, CropKeepsFacesReachingIntoThePolygonOfAnyForm)
{
    mx::models::ObjRewriteReport report;
    bool ok = false;
    const std::string out = crop({{-1, -1, 0}, {2, -1, 0}, {2, 2, 0}, {-1, 2, 0}}, report, ok);
    ASSERT_TRUE(ok) << m_error;
    // Kept faces are written without their normal indices ("f 1/1/1" as "f 1/1"); the unreadable
    // face is kept and reported.
    EXPECT_EQ(faceLines(out),
              (std::vector<std::string>{"f 1/1 4/1 6/1", "f 4 5 6 2", "f 1 2 7", "f 1 2 8", "f 1 2 99"}));
    EXPECT_EQ(report.facesLeftOut, 1u);
    EXPECT_EQ(report.unreadableFaces, 1u);
    EXPECT_EQ(report.firstUnreadableLine, 18u);
    // Every other line is copied, the normals too, so vertex and texture numbers do not change.
    EXPECT_NE(out.find("mtllib m.mtl\nv 1000 2000 0\n"), std::string::npos);
    EXPECT_NE(out.find("vt 0 0\nvn 0 0 1\nusemtl m\n"), std::string::npos);
}

TEST_F(CropClean, FacesAboveTheirVerticesAreJudgedToo)
{
    // The faces of the model first, its vertices after them: the first pass must read them all.
    const std::string text = kModel;
    const std::size_t faces = text.find("f 1/1/1");
    m_model = m_home.writeFile("upside.obj", text.substr(faces) + text.substr(0, faces));
    mx::models::ObjRewriteReport report;
    bool ok = false;
    const std::string out = crop({{-1, -1, 0}, {2, -1, 0}, {2, 2, 0}, {-1, 2, 0}}, report, ok);
    ASSERT_TRUE(ok) << m_error;
    EXPECT_EQ(faceLines(out),
              (std::vector<std::string>{"f 1/1 4/1 6/1", "f 4 5 6 2", "f 1 2 7", "f 1 2 8", "f 1 2 99"}));
    EXPECT_EQ(report.facesLeftOut, 1u);
    EXPECT_EQ(report.unreadableFaces, 1u);
    EXPECT_EQ(report.firstUnreadableLine, 6u);
}

TEST_F(CropClean, MarginCropAndTooSmallPolygon)
{
    mx::models::ObjRewriteReport report;
    bool ok = false;
    const std::string out = crop({}, report, ok);
    ASSERT_TRUE(ok) << m_error;
    const auto faces = faceLines(out);
    EXPECT_EQ(std::count(faces.begin(), faces.end(), "f 1 2 7"), 0); // 10.5 m apart in y
    EXPECT_EQ(std::count(faces.begin(), faces.end(), "f 1 2 8"), 1); // exactly 10 m is kept

    crop({{0, 0, 0}, {1, 1, 0}}, report, ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(m_error.find("fewer than 3 points"), std::string::npos);
}

TEST_F(CropClean, CleanLeavesOutFacesWithTwoHits)
{
    using mx::models::CLEAN;
    mx::models::ObjRewriteReport report;
    // Radius 1.2 about (0.5, 0): vertices 1 and 2 lie within, 3 (0, 1) too (1.118 m).
    auto faces = faceLines(clean({CLEAN{1, 0.5f, 0, 0, 1.2f}}, report));
    EXPECT_EQ(std::count(faces.begin(), faces.end(), "f 1 2 8"), 0);
    EXPECT_EQ(std::count(faces.begin(), faces.end(), "f 1/1 4/1 6/1"), 1); // a single hit stays
    EXPECT_EQ(report.facesLeftOut, 2u);                                    // "f 1 2 7" too

    // Two overlapping regions around vertex 1: one corner in both is two hits.
    faces = faceLines(clean({CLEAN{1, 0, 0, 0, 0.5f}, CLEAN{1, 0.1f, 0, 0, 0.5f}}, report));
    EXPECT_EQ(std::count(faces.begin(), faces.end(), "f 1/1 4/1 6/1"), 0);

    // Mode 2 at height 12 takes the raised corners 5 and 6, and not the ground corner 4 below.
    faces = faceLines(clean({CLEAN{2, 5.5f, 0.5f, 12.0f, 1.0f}}, report));
    EXPECT_EQ(std::count(faces.begin(), faces.end(), "f 4 5 6"), 0);
    faces = faceLines(clean({CLEAN{2, 5.5f, 0.5f, 13.0f, 1.0f}}, report));
    EXPECT_EQ(std::count(faces.begin(), faces.end(), "f 4 5 6"), 1);

    // No region: every face kept.
    faces = faceLines(clean({}, report));
    EXPECT_EQ(faces.size(), 6u);
    EXPECT_EQ(report.facesLeftOut, 0u);
}

TEST_F(CropClean, RegionFileNamesAndLinFile)
{
    const double oc[3] = {1000, 2000, 10};
    const std::string file = m_home.writeFile("m_Todelete.txt", "1 1001.5 2002 12 2.5\nbad line\n\n"
                                                                "2 1000 2000 10 1\n");
    std::vector<mx::models::CLEAN> regions;
    int skipped = 0;
    ASSERT_TRUE(mx::models::readCleaningRegions(file, oc, regions, skipped, m_error));
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(regions[0].X, 1.5f);
    EXPECT_EQ(regions[0].Z, 2.0f);
    EXPECT_EQ(regions[1].MA, 2);
    EXPECT_FALSE(mx::models::readCleaningRegions(m_home.file("none.txt"), oc, regions, skipped, m_error));
    EXPECT_EQ(m_error, "Missing\n" + m_home.file("none.txt"));

    EXPECT_EQ(mx::models::croppedModelName("/m/House.obj", "", " roof "), "/m/House__roof_Cropped.obj");
    EXPECT_EQ(mx::models::croppedModelName("/m/House.obj", "/m/Measurements/P1.POL", "a"),
              "/m/House_P1_a_Cropped.obj");
    EXPECT_EQ(mx::models::cleanedModelName("/m/House.obj", "x"), "/m/House_x_Cleaned.obj");
    for (const char* name :
         {"../up", "a/b", "a\\b", "roof\nnorth", "roof\r2", "a\tb", "x\x1b[31m", "del\x7f"})
        EXPECT_FALSE(mx::models::isPlainCopyName(name, m_error)) << name;
    EXPECT_TRUE(mx::models::isPlainCopyName(" roof 2 ", m_error));

    EXPECT_EQ(mx::models::polygonLinText({{1, 2, 3}, {4, 5, 6}}, oc),
              "              1001.0    2002.0     13.00 11 59\r\n"
              "              1004.0    2005.0     16.00 11 59\r\n"
              "              1001.0    2002.0     13.00 11 59\r\n");
}
