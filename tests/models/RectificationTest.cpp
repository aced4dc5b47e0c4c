// The geocoded copy by an upright similarity fitted to a control-point file, and its log.
#include "models/Rectification.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The world side of a model point: turned 30 degrees counter-clockwise, scaled by 2 (heights
// too), shifted to (512000, 5812000, 100).
std::string worldOf(double x, double y, double z)
{
    const double a = std::numbers::pi / 6, c = std::cos(a), s = std::sin(a);
    char text[200];
    std::snprintf(text, sizeof text, "%.6f %.6f %.6f %.9f %.9f %.9f", x, y, z, 2 * (c * x - s * y) + 512000,
                  2 * (s * x + c * y) + 5812000, 2 * z + 100);
    return text;
}

class Rectification : public ::testing::Test
{
protected:
    bool run(const std::string& onc, mx::models::RectifyResult& result, mx::core::Vector3 fileOffset = {})
    {
        mx::models::RectifyRequest request{m_model, mx::models::rectifiedModelName(m_model),
                                           m_home.writeFile("m.ONC", onc), 35.0, fileOffset};
        return mx::models::RectifyOBJByONC(request, result);
    }

    test::TempHome m_home;
    // A face near the pairs and one 40 m away (80 m in the world, beyond 35 m).
    std::string m_model = m_home.writeFile("m.obj", "# model\nv 1.5 2.25 3\nv 10 0 0\nv 0 10 0\n"
                                                    "v 40 0 0\nv 41 0 0\nvn 1 0 0\nvt 0 0\n"
                                                    "f 1/1/1 2/1/1 3/1/1\nf 2 4 5\n");
};

const std::string kPairs = "# control points\n" + worldOf(0, 0, 0) + "  first corner\n\n" +
                           worldOf(10, 0, 1) + "\n" + worldOf(0, 10, 2) + "\n" + worldOf(10, 10, 0) + "\n";

} // namespace

TEST_F(Rectification, FitsEveryPairAndLogsAnExcellentGrade)
{
    mx::models::RectifyResult result;
    ASSERT_TRUE(run(kPairs, result)) << result.errorLine;
    EXPECT_EQ(result.pairs, 4u);
    const std::string log = test::readFile(result.logPath);
    EXPECT_NE(log.find("Control points: 4\n"), std::string::npos);
    EXPECT_NE(log.find("    Scale: 2.000000000\n"), std::string::npos);
    EXPECT_NE(log.find("    Rotation: 30.000000 degrees\n"), std::string::npos);
    EXPECT_NE(log.find("   0.000\n"), std::string::npos);
    EXPECT_NE(log.find("? EXCELLENT: Constrained"), std::string::npos);
    EXPECT_NE(log.find("? Transformation quality: EXCELLENT (RMS < 2m)\n"), std::string::npos);

    // The copy keeps the input's order and digits; the normal turns with the model; the face 80 m
    // away in the world is left out.
    const auto copy = lines(test::readFile(result.logPath.substr(0, result.logPath.size() - 12)));
    ASSERT_EQ(copy.size(), 10u);
    EXPECT_EQ(copy[0], "# Transformed using full 3D Procrustes (uniform scale + 3D rotation + translation)");
    EXPECT_EQ(copy[1], "# model");
    EXPECT_EQ(copy[2], "v 512000.35 5812005.40 106.00"); // two decimals as in "2.25"
    EXPECT_EQ(copy[7], "vn 0.866025 0.500000 0.000000");
    EXPECT_EQ(copy[9], "f 1/1/1 2/1/1 3/1/1");
}

TEST_F(Rectification, OffsetFileShiftIsTakenOffAgain)
{
    // The file holds the model less its offset file's (10, 20, 0.5); the pairs are project
    // coordinates. Opened beside that offset file, the copy lies where the pairs say.
    m_model = m_home.writeFile("m.obj", "v -8.50 -17.75 2.50\nv 0 -20 -0.5\n");
    mx::models::RectifyResult result;
    ASSERT_TRUE(run(kPairs, result, {10, 20, 0.5})) << result.errorLine;
    const auto copy = lines(test::readFile(m_home.file("m_rectified.OBJ")));
    ASSERT_EQ(copy.size(), 3u);
    EXPECT_EQ(copy[1], "v 511990.35 5811985.40 105.50"); // 512000.35 5812005.40 106.00 less the offset
}

TEST_F(Rectification, FaceWithACornerBeyond35mIsLeftOutWithoutAQuestion)
{
    // Each corner of a face is judged by its vertex, whatever else the corner names: 4/1/1 is vertex
    // 4, 40 m from the pairs in the model and 80 m in the world.
    m_model = m_home.writeFile("m.obj", "v 1.5 2.25 3\nv 10 0 0\nv 0 10 0\nv 40 0 0\nv 41 0 0\nvt 0 0\n"
                                        "vn 1 0 0\nf 1/1/1 2/1/1 3/1/1\nf 2 4 5\nf 3/1/1 4/1/1 1/1/1\n");
    mx::models::RectifyResult result;
    ASSERT_TRUE(run(kPairs, result)) << result.errorLine;
    EXPECT_EQ(result.farFaces, 2u);
    EXPECT_EQ(result.facesLeftOut, 2u);
    const std::string copy = test::readFile(m_home.file("m_rectified.OBJ"));
    EXPECT_NE(copy.find("\nf 1/1/1 2/1/1 3/1/1\n"), std::string::npos);
    EXPECT_EQ(copy.find("f 2 4 5"), std::string::npos);
    EXPECT_EQ(copy.find("f 3/1/1 4/1/1 1/1/1"), std::string::npos);
    EXPECT_NE(test::readFile(result.logPath).find("  Faces kept: 1\n  Faces dropped (outside 35.0m): 2\n"),
              std::string::npos);
}

TEST_F(Rectification, RefusalsWriteTheLogAndNoCopy)
{
    struct Case
    {
        std::string onc, errorLine;
    };
    const Case cases[] = {
        {worldOf(0, 0, 0) + "\n" + worldOf(10, 0, 0) + "\n# " + worldOf(0, 10, 0) + "\nnot a pair\n",
         "ERROR: need >=3 valid pairs, got 2\n"},
        {"1 1 1 0 0 0\n1 1 1 5 0 0\n1 1 1 0 5 0\n", "ERROR: degenerate local XY spread\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.errorLine);
        mx::models::RectifyResult result;
        EXPECT_FALSE(run(c.onc, result));
        EXPECT_EQ(result.errorLine, c.errorLine);
        const std::string log = test::readFile(result.logPath);
        EXPECT_EQ(log.substr(log.size() - c.errorLine.size()), c.errorLine);
        EXPECT_FALSE(test::fileExists(m_home.file("m_rectified.OBJ")));
    }
}
