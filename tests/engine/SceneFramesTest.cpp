// Scene frames, layer naming and layer operations through the engine's C interface.
#include "engine/Engine.h"
#include "engine/ov3dx.h"
#include "engine/scene/Scene.h"

#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <charconv>
#include <sstream>
#include <string>
#include <vector>

namespace
{

struct PrefixCase
{
    const char* layer;
    const char* prefix;
    bool matches;
};
// The prefix must be the whole name or be followed by an underscore. "P170_roof" begins with
// "P17", but the next character is 0, so it belongs to another number. An empty prefix matches
// nothing rather than everything.
const PrefixCase kPrefixCases[] = {
    {"P17_12_345_geometry", "P17", true},
    {"P17", "P17", true},                 // the name itself
    {"P17_12_345_geometry", "P1", false}, // a shorter number is not a prefix
    {"P170_roof", "P17", false},
    {"P17_12_345", "P17_12_345", true}, // a panel stem
    {"P17_12_3456_geometry", "P17_12_345", false},
    {"P17", "", false},
};

TEST(LayerPrefix, MatchesNameOrNameAndUnderscore)
{
    for (const auto& c : kPrefixCases)
    {
        SCOPED_TRACE(std::string(c.layer) + " / " + c.prefix);
        EXPECT_EQ(mx::engine::layerHasPrefix(c.layer, c.prefix), c.matches);
    }
}

// Every test starts and ends with an empty scene.
class SceneFrames : public ::testing::Test
{
protected:
    void SetUp() override { Ov3d_Clear(); }
    void TearDown() override
    {
        Ov3d_Clear();
        // Discards errors the test provoked, so the next one starts with none recorded.
        mx::engine::instance().takeError();
    }
    test::TempHome home;
};

// The numbers as the file spells them; values far from the origin with many digits, so
// any pass through single precision or a rounding turn shows.
const char* const kObj = "v 512345.123456789 5812345.987654321 123.456\n"
                         "v 512355.5 5812345.25 124.75\n"
                         "v 512345.125 5812353.0625 -7.000001\n"
                         "f 1 2 3\n";

// Reads the vertices back from OBJ text independently of the engine's own reader, so an error made
// alike in reading and writing cannot cancel out.
std::vector<std::vector<double>> objVertices(const std::string& text)
{
    std::vector<std::vector<double>> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        // rfind with position 0 tests only the start of the line. The space keeps out "vn" and
        // "vt" lines.
        if (line.rfind("v ", 0) != 0)
            continue;
        std::vector<double> v;
        const char* p = line.data() + 2;
        const char* e = line.data() + line.size();
        for (int a = 0; a < 3; ++a)
        {
            // from_chars does not skip leading spaces itself.
            while (p < e && *p == ' ')
                ++p;
            double d = 0;
            // Gives the double nearest to the text whatever the locale, so the same digits always
            // yield the same bits. The returned pointer is where the next number's search starts.
            p = std::from_chars(p, e, d).ptr;
            v.push_back(d);
        }
        out.push_back(v);
    }
    return out;
}

TEST_F(SceneFrames, ObjReadAndTurnKeepFileCoordinatesAndWriteGivesThemBack)
{
    const std::string path = home.writeFile("m/model.obj", kObj);
    ASSERT_NE(Ov3d_Read(8, path.c_str(), 1.0), 0);
    // Reading stores a file vertex (x, y, z) as (x, -z, y), and this turn takes it back to (x, y,
    // z). Both steps only swap axes and change signs, which is why the comparison below can be
    // exact.
    ASSERT_EQ(Ov3d_RotateObjectX_90Minus(), 1);

    char name[256];
    // A null handle starts the walk at the first layer and fills in its name, which the vertex
    // calls then use.
    void* handle = Ov3d_GetNextLayer(nullptr, name);
    ASSERT_NE(handle, nullptr);
    const auto file = objVertices(kObj);
    for (int i = 0; i < 3; ++i)
    {
        double xyz[3];
        ASSERT_NE(Ov3d_GetVertex(i, name, xyz), 0);
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(xyz[a], file[i][a]) << "vertex " << i << " axis " << a; // bit for bit
    }

    // Writing expects the scene as it was after reading. Without this turn the file would come out
    // with its axes swapped.
    ASSERT_EQ(Ov3d_RotateObjectX_90Plus(), 1);
    const std::string out = home.file("m/out.obj");
    ASSERT_NE(Ov3d_Write(12, out.c_str(), 1.0), 0);
    // Equality of doubles, so the writer has to print enough digits for each value to parse back
    // unchanged.
    EXPECT_EQ(objVertices(test::readFile(out)), file);
    EXPECT_TRUE(test::fileExists(home.file("m/out.mtl")));
}

TEST_F(SceneFrames, ExportShiftRoundTripLeavesSceneAndWritesFileCoordinates)
{
    // The model export's sequence: centre taken before the turn, turn, centre; later turn
    // back, shift by the old centre, write, shift back, turn again.
    const std::string path = home.writeFile("m/model.obj", kObj);
    ASSERT_NE(Ov3d_Read(8, path.c_str(), 1.0), 0);
    double before[3];
    // Taken before the turn, so it is in the read frame: about (512350.31, -58.87, 5812349.16).
    // The centring below works in the turned frame, where the same point is about (512350.31,
    // 5812349.16, 58.87).
    Ov3d_GetObjectCenter(before);
    Ov3d_RotateObjectX_90Minus();
    Ov3d_SetObject_XYZCenter();
    double centred[3];
    Ov3d_GetObjectCenter(centred);
    for (double c : centred)
        EXPECT_NEAR(c, 0.0, 1e-9); // (max - c + min - c) / 2 rounds at these magnitudes

    char name[256];
    Ov3d_GetNextLayer(nullptr, name);
    // The centred, turned vertices, kept to show at the end that the export left the scene as it
    // found it.
    double local[3][3];
    for (int i = 0; i < 3; ++i)
        Ov3d_GetVertex(i, name, local[i]);

    // Ov3d_SetObjectCenter subtracts its argument, so passing the negated centre adds it back.
    double opposite[3] = {-before[0], -before[1], -before[2]};
    // The turn has to come before the shift, because the old centre is given in the read frame. In
    // the other order y and z would be shifted by the wrong amounts.
    Ov3d_RotateObjectX_90Plus();
    Ov3d_SetObjectCenter(opposite);
    const std::string out = home.file("m/exported.obj");
    ASSERT_NE(Ov3d_Write(12, out.c_str(), 1.0), 0);
    // Undoes the export in reverse order: first the shift, still in the read frame, then the turn.
    Ov3d_SetObjectCenter(before);
    Ov3d_RotateObjectX_90Minus();

    const auto file = objVertices(kObj);
    const auto written = objVertices(test::readFile(out));
    ASSERT_EQ(written.size(), file.size());
    for (std::size_t i = 0; i < file.size(); ++i)
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(written[i][a], file[i][a], 1e-8); // (x - c) + c may differ in the last bit
    for (int i = 0; i < 3; ++i)
    {
        double xyz[3];
        Ov3d_GetVertex(i, name, xyz);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(xyz[a], local[i][a], 1e-8);
    }
}

TEST_F(SceneFrames, CentreAndExtentShareOneDefinition)
{
    const std::string path = test::writeHouseObj(home.path());
    ASSERT_NE(Ov3d_Mesh_Static_Read_And_Add(8, path.c_str(), 1.0, 1, nullptr, ""), 0);
    double mm[6], c[3];
    Ov3d_GetObjectMinMax(mm);
    Ov3d_GetObjectCenter(c);
    // Pairs of minimum and maximum for x, y and z. The centre is the middle of each pair, so 0 and
    // 10 give 5.
    const double expected[6] = {0, 10, 0, 8, 0, 6};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(mm[k], expected[k]);
    EXPECT_EQ(c[0], 5.0);
    EXPECT_EQ(c[1], 4.0);
    EXPECT_EQ(c[2], 3.0);
    double shift[3] = {1.5, -2.0, 0.25};
    Ov3d_SetObjectCenter(shift); // moves by -shift
    Ov3d_GetObjectCenter(c);
    // 5 - 1.5, then 4 + 2 and 3 - 0.25. All of these are exact in binary, so no tolerance is
    // needed.
    EXPECT_EQ(c[0], 3.5);
    EXPECT_EQ(c[1], 6.0);
    EXPECT_EQ(c[2], 2.75);
}

TEST_F(SceneFrames, LayersOfAddedFileCarryPrefixAndTranslateByPrefixSparesLongerNumbers)
{
    const std::string house = test::writeHouseObj(home.path());
    double zero[3] = {0, 0, 0};
    ASSERT_NE(Ov3d_Mesh_Static_Read_And_Add(8, house.c_str(), 1.0, 1, zero, "P1"), 0);
    ASSERT_NE(Ov3d_Mesh_Static_Read_And_Add(8, house.c_str(), 1.0, 1, zero, "P17"), 0);

    std::vector<std::string> names;
    char name[256];
    // The name is used only while the handle is not null; the call that ends the walk returns null
    // and adds nothing.
    for (void* h = Ov3d_GetNextLayer(nullptr, name); h; h = Ov3d_GetNextLayer(h, name))
        names.push_back(name);
    // Layers are listed in the order they were added, file by file.
    EXPECT_EQ(names, (std::vector<std::string>{"P1_roof", "P1_walls", "P17_roof", "P17_walls"}));
    EXPECT_EQ(Ov3d_LayerCount(), 4);

    double offset[3] = {0, 0, 100};
    // Returns how many layers moved: P1_roof and P1_walls, but neither of the P17 ones.
    EXPECT_EQ(Ov3d_Mesh_Static_Translate("P1", 1, offset), 2);
    double xyz[3];
    ASSERT_NE(Ov3d_GetVertex(0, "P1_roof", xyz), 0);
    // The house is 6 m high, so a moved vertex lies between 100 and 106 and an unmoved one at 6 at
    // most. The limit of 100 separates the two.
    EXPECT_GE(xyz[2], 100.0);
    ASSERT_NE(Ov3d_GetVertex(0, "P17_roof", xyz), 0);
    EXPECT_LT(xyz[2], 100.0);
}

TEST_F(SceneFrames, VertexAccessOutputFlagMaterialAndDelete)
{
    const std::string house = test::writeHouseObj(home.path());
    ASSERT_NE(Ov3d_Mesh_Static_Read_And_Add(8, house.c_str(), 1.0, 1, nullptr, "P3"), 0);
    EXPECT_EQ(Ov3d_FaceCount("P3_roof"), 4);
    EXPECT_EQ(Ov3d_FaceCount("P3_walls"), 10);
    const int n = Ov3d_VertexCount("P3_roof");
    EXPECT_EQ(n, 6);
    double xyz[3];
    // Valid indices run from 0 to n - 1; others return 0, as does an unknown layer.
    EXPECT_EQ(Ov3d_GetVertex(n, "P3_roof", xyz), 0); // one past the end
    EXPECT_EQ(Ov3d_GetVertex(-1, "P3_roof", xyz), 0);
    EXPECT_EQ(Ov3d_GetVertex(0, "no such layer", xyz), 0);
    double moved[3] = {1, 2, 3};
    ASSERT_NE(Ov3d_SetVertex(0, "P3_roof", moved), 0);
    ASSERT_NE(Ov3d_GetVertex(0, "P3_roof", xyz), 0);
    EXPECT_EQ(xyz[0], 1.0);
    EXPECT_EQ(xyz[2], 3.0);

    EXPECT_EQ(Ov3d_GetLayerOutputFlag("P3_roof"), 1);
    Ov3d_SetLayerOutputFlag("P3_roof", 0);
    EXPECT_EQ(Ov3d_GetLayerOutputFlag("P3_roof"), 0);

    float blue[3] = {0, 0, 1};
    ASSERT_NE(Ov3d_SetMaterial_F3("P3_walls", 3, blue), 0);
    EXPECT_EQ(mx::engine::instance().scene().find("P3_walls")->material.diffuse[2], 1.0f);

    // The buffer starts with text to show that a layer without a texture gets an empty name
    // written, rather than the buffer being left alone.
    char tex[256] = "untouched";
    Ov3d_GetTextureName("P3_walls", tex);
    EXPECT_STREQ(tex, "");

    EXPECT_NE(Ov3d_DeleteLayer("P3_roof"), 0);
    EXPECT_EQ(Ov3d_LayerCount(), 1);
    EXPECT_EQ(Ov3d_VertexCount("P3_roof"), 0);
}

// Per-vertex calls find their layer without scanning the list; the layer remembered for that
// must never outlive its delete or a cleared scene (the sanitizer build catches a stale one).
TEST_F(SceneFrames, RememberedLayerIsForgottenWithItsDeleteAndClear)
{
    mx::engine::Scene& scene = mx::engine::instance().scene();
    scene.addLayer("roof").positions = {0, 0, 0, 1, 0, 0};
    scene.addLayer("walls").positions = {0, 0, 0};
    // This lookup makes "roof" the layer remembered when it is deleted next.
    EXPECT_EQ(Ov3d_VertexCount("roof"), 2);
    ASSERT_NE(Ov3d_DeleteLayer("roof"), 0);
    EXPECT_EQ(Ov3d_VertexCount("roof"), 0);
    // The new layer has the old name but three vertices instead of two, so an answer of 2 would
    // betray the deleted one.
    scene.addLayer("roof").positions = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    EXPECT_EQ(Ov3d_VertexCount("roof"), 3);
    EXPECT_EQ(Ov3d_VertexCount("walls"), 1);
    // "walls" was looked up last, so clearing happens while it is the remembered layer.
    Ov3d_Clear();
    EXPECT_EQ(Ov3d_VertexCount("walls"), 0);
}

TEST_F(SceneFrames, HiddenLayersAreLeftOutOfWrittenFiles)
{
    const std::string house = test::writeHouseObj(home.path());
    ASSERT_NE(Ov3d_Mesh_Static_Read_And_Add(8, house.c_str(), 1.0, 1, nullptr, "P5"), 0);
    Ov3d_SetLayerOutputFlag("P5_walls", 0);
    const std::string out = home.file("panels.dae");
    ASSERT_NE(Ov3d_Write(39, out.c_str(), 1.0), 0);
    const std::string text = test::readFile(out);
    EXPECT_NE(text.find("id=\"P5_roof\""), std::string::npos);
    // Searches for the bare name, not just the id, so a leftover reference to the hidden layer
    // would fail as well.
    EXPECT_EQ(text.find("P5_walls"), std::string::npos);
}

TEST_F(SceneFrames, QuarterTurnsAreExactInverses)
{
    mx::engine::Scene& scene = mx::engine::instance().scene();
    auto& l = scene.addLayer("t");
    l.positions = {0.1, -0.7, 5812345.987654321, 3, 4, 5};
    const auto original = l.positions;
    Ov3d_RotateObjectX_90Minus();
    // The turn maps (x, y, z) to (x, z, -y), here (0.1, -0.7, 5812345.98...) to (0.1,
    // 5812345.98..., 0.7). A rotation with a computed cosine would not be exact: cos(90°) comes
    // out near 6e-17 in double, and times 5.8 million that already disturbs the 0.7.
    EXPECT_EQ(l.positions[1], 5812345.987654321);
    EXPECT_EQ(l.positions[2], 0.7);
    Ov3d_RotateObjectX_90Plus();
    EXPECT_EQ(l.positions, original);
}

} // namespace
