// The OBJ copies that move a model: shifted, turned, geocoded by a scale and offset, and the
// streaming rewrite underneath them.
#include "models/Geocoding.h"
#include "models/ModelCopies.h"
#include "models/ObjRewrite.h"
#include "models/ObjStream.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using mx::core::Vector3;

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

// Every form a model may hold: vertex colours, an unreadable vertex, a quad with normals, v//vn
// and relative faces, groups and materials.
constexpr const char* kMixedObj = "# made by a scanner\n"
                                  "mtllib house.mtl\n"
                                  "v 10.1234 20.5 3 0.5 0.25 1\n"
                                  "v 11.0000 20.0 3\n"
                                  "v 11 21 3.5\n"
                                  "v 1 2\n"
                                  "v 10 21 3\n"
                                  "vt 0.5 0.5\n"
                                  "vn 0 0 1\n"
                                  "g roof\n"
                                  "usemtl roof\n"
                                  "f 1/1/1 2/1/1 3/1/1 5/1/1\n"
                                  "f 1//1 2//1 3//1\n"
                                  "f -3 -2 -1\n";

class ObjCopies : public ::testing::Test
{
protected:
    test::TempHome m_home;
};

} // namespace

TEST_F(ObjCopies, ShiftedCopyDropsTheNormalsAndWritesFacesAsVertexAndTextureIndices)
{
    const std::string model = m_home.writeFile("House.obj", kMixedObj);
    const double shift[3] = {1.5, -2, 0.25};
    const std::string output = mx::models::shiftedCopyName(model, shift);
    EXPECT_EQ(output, m_home.file("House_Shifted_150_-200_25.OBJ"));

    mx::models::ObjRewriteReport report;
    std::string error;
    ASSERT_TRUE(mx::models::writeShiftedCopy(model, output, {1.5, -2, 0.25}, report, error)) << error;
    EXPECT_EQ(lines(test::readFile(output)),
              (std::vector<std::string>{
                  mx::models::kShiftedCopyFirstLine, // a comment, so readers pass over it
                  "# made by a scanner", "mtllib house.mtl",
                  // Each coordinate keeps the digits of its line, at least those of the shift; colours stay.
                  "v 11.6234 18.5000 3.2500 0.5 0.25 1", "v 12.5000 18.0000 3.2500", "v 12.50 19.00 3.75",
                  "v 1 2", // unreadable: copied so that later vertices keep their numbers
                  "v 11.50 19.00 3.25", "vt 0.5 0.5", "g roof", "usemtl roof",
                  // No "vn" line, and no face names a normal.
                  "f 1/1 2/1 3/1 5/1", "f 1 2 3", "f -3 -2 -1"}));
    EXPECT_EQ(report.vertices, 5u);
    EXPECT_EQ(report.unreadableVertices, 1u);
    EXPECT_EQ(report.firstUnreadableLine, 6u);
    EXPECT_NE(mx::models::unreadableLinesText(report).find("line 6"), std::string::npos);
}

TEST_F(ObjCopies, CopyNamesAndAnswers)
{
    const double tiny[3] = {0.004, 0, -12.345};
    EXPECT_EQ(mx::models::shiftedCopyName("/m/House.obj", tiny), "/m/House_Shifted_0_0_-1234.OBJ");
    EXPECT_EQ(mx::models::turnedCopyName("/m/House.obj", 1.5f, 0, 0, 90), "/m/House_Shifted_150_0_0_90.OBJ");

    double shift[3] = {7, 8, 9};
    EXPECT_EQ(mx::models::readShiftAnswer("1 2", shift), 2);
    EXPECT_EQ(shift[2], 9); // a value not given keeps the previous one

    const auto turn = mx::models::readTurnAnswer("0. 0. 0. 90.");
    EXPECT_EQ(turn.angle_deg, 90);
    EXPECT_EQ(mx::models::readTurnAnswer("1 2").angle_deg, 0);
}

TEST_F(ObjCopies, TurnedCopyTurnsClockwiseAboutTheMeanVertexWithSixDecimals)
{
    const std::string model = m_home.writeFile("Pair.obj", "v 0 0 0\nv 2 0 0\nvn 1 0 0\nvt 0.25 0.5\n"
                                                           "f 1/1/1 2/1/1 1/1/1\n");
    const std::string output = m_home.file("Turned.obj");
    mx::models::ObjRewriteReport report;
    std::string error;
    ASSERT_TRUE(mx::models::writeTurnedCopy(model, output, 90, {}, report, error)) << error;
    // Centre (1, 0, 0): the west vertex moves north, the east one south. The normals, which would
    // no longer fit the turned faces, are left out with the faces' normal indices.
    EXPECT_EQ(test::readFile(output), "v 1.000000 1.000000 0.000000\nv 1.000000 -1.000000 0.000000\n"
                                      "vt 0.25 0.5\nf 1/1 2/1 1/1\n");

    // No turn and no shift: every vertex as it was, with six decimals.
    m_home.writeFile("Pair.obj", "v 1.5 2.25 3\nv 700000.125 3550000 -2\n");
    ASSERT_TRUE(mx::models::writeTurnedCopy(model, output, 0, {}, report, error)) << error;
    EXPECT_EQ(test::readFile(output),
              "v 1.500000 2.250000 3.000000\nv 700000.125000 3550000.000000 -2.000000\n");
}

TEST_F(ObjCopies, FailedOrCancelledCopyLeavesNoFile)
{
    const std::string model = m_home.writeFile("House.obj", kMixedObj);
    const std::string output = m_home.file("Copy.obj");
    mx::models::ObjRewriteReport report;
    std::string error;

    // Progress is asked once per 64Ki lines: the cancel needs a model of that many.
    std::string big;
    for (int i = 0; i < 70000; ++i)
        big += "v 1 2 3\n";
    mx::models::ObjRewrite job;
    job.input = m_home.writeFile("Big.obj", big);
    job.output = output;
    EXPECT_FALSE(mx::models::rewriteObj(job, report, error, [](int) { return false; }));
    EXPECT_TRUE(report.cancelled);
    EXPECT_FALSE(test::fileExists(output));

    EXPECT_FALSE(mx::models::writeShiftedCopy(m_home.file("Missing.obj"), output, {1, 1, 1}, report, error));
    EXPECT_FALSE(test::fileExists(output));
    // A copy never replaces its own model.
    EXPECT_FALSE(mx::models::writeShiftedCopy(model, model, {1, 1, 1}, report, error));
    EXPECT_EQ(test::readFile(model), kMixedObj);
}

TEST(ObjStream, FaceCornersOfEveryForm)
{
    struct Case
    {
        const char* line;
        std::uint64_t before;
        std::vector<std::uint32_t> corners; // empty: refused
    };
    const Case cases[] = {
        {"f 1 2 3", 3, {0, 1, 2}},
        {"f 1/1 2/2 3/3 4/4 5/5", 5, {0, 1, 2, 3, 4}},
        {"f 3//1 1//2 2//3", 3, {2, 0, 1}},
        {"f\t-1/-1/-1 -3 -2", 4, {3, 1, 2}}, // relative to the vertices read so far
        {"f 1 2 9", 3, {}},                  // names no vertex
        {"f 1 x 3", 3, {}},
        {"f 0 1 2", 3, {}},
        {"f 1 2 3 # comment", 3, {0, 1, 2}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        std::vector<std::uint32_t> corners;
        const bool ok = mx::models::parseFaceVertices(c.line, c.before, 5, corners);
        EXPECT_EQ(ok, !c.corners.empty());
        if (ok)
        {
            EXPECT_EQ(corners, c.corners);
        }
    }
    EXPECT_EQ(mx::models::decimalsOf("12.250"), 3);

    // A face written without its normal indices: vertex/texture stays, vertex//normal becomes
    // the vertex alone; blanks and a trailing comment stay as they were.
    const std::pair<const char*, const char*> withoutNormals[] = {
        {"f 1/1/1 2/2/2 3/3/3", "f 1/1 2/2 3/3"},
        {"f 3/3/1 7/7/2 9/9/3", "f 3/3 7/7 9/9"},
        {"f 1/1/1 2/1/1 3/1/1 5/1/1", "f 1/1 2/1 3/1 5/1"},
        {"f 1//1 2//2 3//3", "f 1 2 3"},
        {"f 1/1 2/2 3/3", "f 1/1 2/2 3/3"},
        {"f 1 2 3", "f 1 2 3"},
        {"  f\t-1/-1/-1 -3 -2", "  f\t-1/-1 -3 -2"},
        {"f 1/1/1 2/2/2 3/3/3 # a/b/c", "f 1/1 2/2 3/3 # a/b/c"},
    };
    for (const auto& [line, expected] : withoutNormals)
    {
        SCOPED_TRACE(line);
        std::FILE* f = std::tmpfile();
        {
            mx::models::ObjWriter writer(f);
            mx::models::appendFaceWithoutNormals(writer, line);
            ASSERT_TRUE(writer.finish());
        }
        std::rewind(f);
        char text[100] = {};
        EXPECT_EQ(std::string(text, std::fread(text, 1, sizeof text - 1, f)), expected);
        std::fclose(f);
    }
    EXPECT_EQ(mx::models::decimalsOf("1.5e-3"), 4);
    EXPECT_EQ(mx::models::decimalsOf("-7"), 0);
}

TEST(ObjStream, LinesOfAnyLengthAndEnding)
{
    const std::string longLine = "# " + std::string(3 << 20, 'x');
    const std::string text = "v 1 2 3\r\n" + longLine + "\nlast";
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    mx::models::ObjLineReader reader(f);
    std::string_view line;
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line, "v 1 2 3");
    EXPECT_TRUE(reader.crlf());
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line.size(), longLine.size());
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(reader.next(line));
    std::fclose(f);
}

// ---- Geocoding by a scale and an offset ---------------------------------------------------------

TEST_F(ObjCopies, GeocodedCopyFromShiftedAndScaledPairs)
{
    const std::string model = m_home.writeFile("Site.obj", "v 0.00 0.00 0.00\nv 10.00 0.00 0.00\n"
                                                           "v 0.00 10.00 2.00\nvn 0 0 1\nf 1//1 2//1 3//1\n");
    // Every pair doubles the model distances about the first point, which lands on (1000, 2000, 50).
    const std::string onc = m_home.writeFile("Site.ONC", "0 0 0 1000 2000 50\n10 0 0 1020 2000 50\n"
                                                         "0 10 2 1000 2020 54\n\n5 5 0 1010 2010 50\n");
    std::vector<mx::models::ControlPair> pairs;
    int lineCount = 0;
    std::string error;
    ASSERT_TRUE(mx::models::readRectifyPairs(onc, pairs, lineCount, error));
    EXPECT_EQ(lineCount, 5);
    ASSERT_EQ(pairs.size(), 4u); // every pair of the file, not only the first three

    const auto fit = mx::models::fitScaleAndOffset(pairs, error);
    ASSERT_TRUE(fit) << error;
    EXPECT_NEAR(fit->scale, 2.0, 1e-12);
    const std::string question = mx::models::transformationAnalysisText(*fit, pairs.size());
    EXPECT_NE(question.find("Control Points Read: 4\n"), std::string::npos);
    EXPECT_NE(question.find("Scale Factor 1: 2.00\nScale Factor 2: 2.00\nAverage Scale: 2.00\n"
                            "Scale Difference: 0.00\n\nContinue"),
              std::string::npos);

    mx::models::ObjRewriteReport report;
    ASSERT_TRUE(
        mx::models::writeGeocodedCopy(model, mx::models::convertedModelName(model), *fit, report, error));
    EXPECT_EQ(test::readFile(m_home.file("Site_converted.OBJ")),
              "v 1000.00 2000.00 50.00\nv 1020.00 2000.00 50.00\nv 1000.00 2020.00 54.00\nvn 0 0 1\n"
              "f 1//1 2//1 3//1\n");
}

TEST(Geocoding, FitUsesEveryPairAndRefusesDegeneratePairs)
{
    using P = mx::models::ControlPair;
    // A fourth pair 1 m off in x: the fit shares it out over all pairs instead of ignoring it.
    const std::vector<P> pairs = {{{0, 0, 0}, {100, 0, 0}},
                                  {{10, 0, 0}, {110, 0, 0}},
                                  {{0, 10, 0}, {100, 10, 0}},
                                  {{10, 10, 0}, {111, 10, 0}}};
    std::string error;
    const auto fit = mx::models::fitScaleAndOffset(pairs, error);
    ASSERT_TRUE(fit) << error;
    // Least squares about the centroids: scale = sum(m . w) / sum(m . m) = 205 / 200.
    EXPECT_NEAR(fit->scale, 1.025, 1e-12);
    EXPECT_NEAR(fit->offset.x + fit->scale * 5, 105.25, 1e-9); // the centroid maps onto its centroid

    const std::vector<P> sameModelPoint = {
        {{0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {5, 0, 0}}, {{0, 4, 0}, {0, 4, 0}}};
    EXPECT_FALSE(mx::models::fitScaleAndOffset(sameModelPoint, error));
    EXPECT_NE(error.find("Control points 1 and 2 are the same model point"), std::string::npos);
    EXPECT_FALSE(mx::models::fitScaleAndOffset(std::vector<P>(pairs.begin(), pairs.begin() + 2), error));

    EXPECT_EQ(mx::models::templateSizeFromAnswer("100"), 1.0);
    EXPECT_EQ(mx::models::templateSizeFromAnswer("50.5"), 0.5);
    EXPECT_EQ(mx::models::templateSizeFromAnswer("abc"), 0.0);
}

TEST(Geocoding, SimilarityFitsReproduceTheirPairs)
{
    using P = mx::models::ControlPair;
    // Scale 1.5, a turn of 40 degrees about a tilted axis, then a shift.
    const mx::core::Vector3 axis = mx::core::normalized({1, 2, 3});
    const double a = 40 * 3.14159265358979 / 180;
    const auto turn = [&](const Vector3& v)
    { return v * std::cos(a) + cross(axis, v) * std::sin(a) + axis * (dot(axis, v) * (1 - std::cos(a))); };
    const Vector3 shift{512000, 5812000, 100};
    std::vector<P> pairs;
    for (const Vector3& m : {Vector3{0, 0, 0}, Vector3{10, 0, 1}, Vector3{0, 8, 2}, Vector3{5, 5, 9}})
        pairs.push_back({m, turn(m) * 1.5 + shift});
    std::string error;
    const auto fit = mx::models::fitSimilarity3D(pairs, error);
    ASSERT_TRUE(fit) << error;
    for (const P& p : pairs)
    {
        const Vector3 t = fit->apply(p.model);
        EXPECT_NEAR(length(t - p.world), 0.0, 1e-6);
    }
    const std::vector<P> onALine = {{{0, 0, 0}, {0, 0, 0}}, {{1, 0, 0}, {2, 0, 0}}, {{2, 0, 0}, {4, 0, 0}}};
    EXPECT_FALSE(mx::models::fitSimilarity3D(onALine, error));

    // The 2D fit: 30 degrees counter-clockwise, scale 2.
    std::vector<P> flat;
    for (const Vector3& m : {Vector3{0, 0, 0}, Vector3{10, 0, 0}, Vector3{0, 10, 0}})
    {
        const double c = std::cos(3.14159265358979 / 6), s = std::sin(3.14159265358979 / 6);
        flat.push_back({m, {2 * (c * m.x - s * m.y) + 7, 2 * (s * m.x + c * m.y) - 3, 0}});
    }
    const auto fit2 = mx::models::fitSimilarity2D(flat, error);
    ASSERT_TRUE(fit2) << error;
    for (const P& p : flat)
    {
        double x = 0, y = 0;
        fit2->apply(p.model.x, p.model.y, x, y);
        EXPECT_NEAR(x, p.world.x, 1e-9);
        EXPECT_NEAR(y, p.world.y, 1e-9);
    }
}

TEST_F(ObjCopies, DronePhotoListMovesWithTheModel)
{
    using P = mx::models::ControlPair;
    const std::vector<P> pairs = {
        {{0, 0, 0}, {1000, 2000, 0}}, {{10, 0, 0}, {1010, 2000, 0}}, {{0, 10, 5}, {1000, 2010, 5}}};
    std::string error;
    const auto fit = mx::models::fitSimilarity3D(pairs, error);
    ASSERT_TRUE(fit) << error;
    const std::string model = m_home.writeFile("site/Site.obj", "v 0 0 0\n");
    m_home.writeFile("site/SLANTORS/Site.OPK",
                     "IMG_1.JPG 0 0 100 0 10 90 180 0 35.0 1 2 3 4 7\nbroken line\n");
    const std::string copy = m_home.file("site/Site_rectified.OBJ");
    EXPECT_EQ(mx::models::writeMovedPhotoList(model, copy, *fit, error), 1) << error;
    // Both camera points moved; the axis now points north and 45 degrees down; fpc to DIST kept.
    const std::string row = "IMG_1.JPG,1000.000000,2000.000000,100.000000,1000.000000,2010.000000,90.000000,"
                            "0.0,-45.0,35.00,1.00,2.00,3.00,4.00, 7";
    EXPECT_EQ(test::readFile(m_home.file("site/SLANTORS/Site_rectified.CSV")),
              "Image,X1,Y1,Z1,Z2,Y2,Z2,Azimuth,Pitch,fpc,DX,DY,DZ,DIST,Rotation\n" + row + "\n");
    std::string spaced = row;
    std::replace(spaced.begin(), spaced.end(), ',', ' ');
    EXPECT_EQ(test::readFile(m_home.file("site/SLANTORS/Site_rectified.OPK")), spaced + "\n");
    EXPECT_EQ(mx::models::writeMovedPhotoList(m_home.writeFile("Bare.obj", "v 0 0 0\n"), copy, *fit, error),
              0);
}
