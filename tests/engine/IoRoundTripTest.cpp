// Model files written and read back by the engine, and the Collada panel files it must load.
#include "engine/Engine.h"
#include "engine/io/ModelIo.h"
#include "engine/ov3dx.h"
#include "engine/scene/Scene.h"

#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using mx::engine::Layer;
using mx::engine::Scene;

// The engine is one shared instance, so the fixture empties its scene before and after each test.
// The tests fill layers directly, write them out, clear the scene and read the file back, so what
// they then find can only have come from the file.
class IoRoundTrip : public ::testing::Test
{
protected:
    void SetUp() override { Ov3d_Clear(); }
    void TearDown() override
    {
        Ov3d_Clear();
        // A refused write leaves its error text in the shared engine; taking it here keeps it from
        // showing up in the next test.
        mx::engine::instance().takeError();
    }
    Scene& scene() { return mx::engine::instance().scene(); }
    // A textured quad and a line at UTM-sized coordinates.
    Layer& addPanelLayer(const std::string& name)
    {
        Layer& l = scene().addLayer(name);
        // Four corners of x, y, z. Near 5.8 million a float can only step by 0.5, so the decimals
        // here survive only where doubles are kept all the way.
        l.positions = {512345.6789, 5812345.4321, 45.125, 512347.3456, 5812345.4321, 45.125,
                       512347.3456, 5812346.4444, 46.001, 512345.6789, 5812346.4444, 46.001};
        l.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
        // Two triangles sharing the diagonal from corner 0 to corner 2.
        l.triangles = {0, 1, 2, 0, 2, 3};
        // 0.25 and 0.5 are exact in binary, so a trip through decimal text can be compared without
        // rounding doubts.
        l.material.diffuse[0] = 0.25f;
        l.material.opacity = 0.5f;
        l.touch();
        return l;
    }
    // The sizes are asserted first because the loop indexes b by the length of a. A failed
    // assertion leaves only this helper, and the calling test goes on. Of the triangles only the
    // count is compared, not the indices.
    static void expectSamePositions(const Layer& a, const Layer& b, double tolerance)
    {
        ASSERT_EQ(a.positions.size(), b.positions.size());
        for (std::size_t i = 0; i < a.positions.size(); ++i)
            EXPECT_NEAR(a.positions[i], b.positions[i], tolerance) << "coordinate " << i;
        EXPECT_EQ(a.triangles.size(), b.triangles.size());
    }
    // The fixture is built anew for each test, so no test sees the files of another. file() only
    // names a path, while writeFile() also creates the file and returns its path.
    test::TempHome home;
};

TEST_F(IoRoundTrip, ColladaKeepsUtmCoordinatesToTheMillimetreAndNamesNodesAfterLayers)
{
    Layer& original = addPanelLayer("P17_12_345_geometry");
    original.lineVertices = {512345.0, 5812345.0, 40.0, 512350.5, 5812350.25, 41.0};
    // A copy by value, because the reference points into the scene that Ov3d_Clear empties further
    // down.
    const Layer copy = original;
    // Brackets and an upper-case extension have to be accepted in the name of the output file.
    const std::string out = home.file("House_exported_(1).DAE");
    Ov3d_SetProducedByName("Test producer");
    ASSERT_NE(Ov3d_Write(39, out.c_str(), 1.0), 0);

    const std::string text = test::readFile(out);
    EXPECT_NE(text.find("<asset>"), std::string::npos);
    EXPECT_NE(text.find("Test producer"), std::string::npos);
    // The node's opening line names the layer; its end comes on a later line, with no child node.
    const auto nodeLine = text.find("<node id=\"P17_12_345_geometry\"");
    // The searches below start at this position, so they mean nothing if the node was not found.
    ASSERT_NE(nodeLine, std::string::npos);
    const auto nodeEnd = text.find("</node>", nodeLine);
    EXPECT_NE(text.find('\n', nodeLine), std::string::npos);
    EXPECT_LT(text.find('\n', nodeLine), nodeEnd);
    // Starting one character further skips the match itself. One layer was written, so no other
    // node may follow anywhere in the file.
    EXPECT_EQ(text.find("<node", nodeLine + 1), std::string::npos);

    Ov3d_Clear();
    double zero[3] = {0, 0, 0};
    ASSERT_NE(Ov3d_Mesh_Static_Read_And_Add(42, out.c_str(), 1.0, 0, zero, "P40"), 0);
    // The new prefix replaces the one the layer was written with.
    const Layer* read = scene().find("P40_12_345_geometry");
    ASSERT_NE(read, nullptr);
    expectSamePositions(*read, copy, 1e-3);
    ASSERT_EQ(read->lineVertices.size(), copy.lineVertices.size());
    for (std::size_t i = 0; i < copy.lineVertices.size(); ++i)
        EXPECT_NEAR(read->lineVertices[i], copy.lineVertices[i], 1e-3);
    // Exact equality also fixes the order of the vertices, which the tolerance on the positions
    // alone would not show as clearly.
    EXPECT_EQ(read->texCoords, copy.texCoords);
    EXPECT_FLOAT_EQ(read->material.opacity, 0.5f);
    EXPECT_FLOAT_EQ(read->material.diffuse[0], 0.25f);
}

// A panel file as the layout subsystem writes it: BOM, "/" in ids and URLs, quads in a
// polylist with TEXCOORD at offset 1, a zero-area face, opacity 1.00, a bare texture name.
std::string panelDae(const std::string& texture)
{
    // The texture is reached through a chain: symbol m, material mat, effect fx, samp, surf, image
    // PDEF, then the file name. The position array declares 99999 numbers but holds 12, so its
    // count cannot be relied on. Each corner in the index list is a position and a texture index:
    // the first quad is corners 0, 1, 2, 3, the second 0, 0, 1, 1, which has no area.
    return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
           "<asset><up_axis>Z_UP</up_axis></asset>\n"
           "<library_images><image id=\"PDEF\"><init_from>" +
           texture +
           "</init_from></image></library_images>\n"
           "<library_effects><effect id=\"fx\"><profile_COMMON>\n"
           "<newparam sid=\"surf\"><surface type=\"2D\"><init_from>PDEF</init_from></surface></newparam>\n"
           "<newparam sid=\"samp\"><sampler2D><source>surf</source></sampler2D></newparam>\n"
           "<technique sid=\"common\"><phong><diffuse><texture texture=\"samp\" texcoord=\"UV\"/></diffuse>\n"
           "<transparency><float>1.00</float></transparency></phong></technique></profile_COMMON></effect>\n"
           "</library_effects>\n"
           "<library_materials><material id=\"mat\"><instance_effect "
           "url=\"#fx\"/></material></library_materials>\n"
           "<library_geometries><geometry id=\"12/345_geometry\"><mesh>\n"
           "<source id=\"12/345_pos\"><float_array id=\"12/345_pos_a\" count=\"99999\">"
           "512345.1 5812345.2 45.3 512347.1 5812345.2 45.3 512347.1 5812346.2 46.3 512345.1 5812346.2 46.3"
           "</float_array><technique_common><accessor source=\"#12/345_pos_a\" count=\"4\" stride=\"3\"/>"
           "</technique_common></source>\n"
           "<source id=\"12/345_uv\"><float_array id=\"12/345_uv_a\" count=\"8\">0 0 1 0 1 1 0 "
           "1</float_array>"
           "<technique_common><accessor source=\"#12/345_uv_a\" count=\"4\" stride=\"2\"/></technique_common>"
           "</source>\n"
           "<vertices id=\"12/345_vtx\"><input semantic=\"POSITION\" source=\"#12/345_pos\"/></vertices>\n"
           "<polylist material=\"m\" count=\"2\"><input semantic=\"VERTEX\" source=\"#12/345_vtx\" "
           "offset=\"0\"/>"
           "<input semantic=\"TEXCOORD\" source=\"#12/345_uv\" offset=\"1\" set=\"0\"/>"
           "<vcount>4 4</vcount><p>0 0 1 1 2 2 3 3  0 0 0 0 1 1 1 1</p></polylist>\n"
           "</mesh></geometry></library_geometries>\n"
           "<library_visual_scenes><visual_scene id=\"s\"><node id=\"12/345\"><instance_geometry "
           "url=\"#12/345_geometry\"><bind_material><technique_common><instance_material symbol=\"m\" "
           "target=\"#mat\"/></technique_common></bind_material></instance_geometry></node></visual_scene>"
           "</library_visual_scenes>\n"
           "<scene><instance_visual_scene url=\"#s\"/></scene>\n</COLLADA>\n";
}

TEST_F(IoRoundTrip, PanelColladaFileLoadsAsPrefixedLayerWithTexture)
{
    // The content is no picture, so the load must be able to assign the texture without decoding
    // it.
    const std::string texture = home.writeFile("panels/PDEF.JPG", "not really a picture");
    // The image path belongs to another machine. Only its last part, PDEF.JPG, matches a file, the
    // one lying beside the panel file.
    const std::string path = home.writeFile("panels/P_12.dae", panelDae("C:\\Users\\someone\\PDEF.JPG"));
    ASSERT_NE(Ov3d_Mesh_Static_Read_And_Add(42, path.c_str(), 1.0, 0, nullptr, "P17"), 0);
    // The geometry id 12/345_geometry gives the name: the slash becomes an underscore and the
    // prefix goes in front.
    const Layer* layer = scene().find("P17_12_345_geometry");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->faceCount(), 4u); // two quads, the second one degenerate
    // Compared exactly: held as a float, 5812345.2 would come back as 5812345.0.
    EXPECT_EQ(layer->positions[1], 5812345.2);
    EXPECT_EQ(layer->texCoords.size(), 2 * layer->vertexCount());
    // A transparency of 1.00 in these files means fully opaque.
    EXPECT_EQ(layer->material.opacity, 1.0f);
    char name[256];
    EXPECT_NE(Ov3d_GetTextureName("P17_12_345_geometry", name), 0);
    EXPECT_EQ(std::string(name), texture);
}

TEST_F(IoRoundTrip, MissingTextureDoesNotFailTheLoad)
{
    const std::string path = home.writeFile("p.dae", panelDae("NOWHERE.JPG"));
    ASSERT_NE(Ov3d_Read(42, path.c_str(), 1.0), 0);
    // The buffer starts with a text, so the empty string below proves that the call wrote to it
    // even though it found no texture.
    char name[256] = "x";
    EXPECT_EQ(Ov3d_GetTextureName("12_345_geometry", name), 0);
    EXPECT_STREQ(name, "");
}

TEST_F(IoRoundTrip, EightBitTextDeclaredAsUtf8Loads)
{
    std::string text = panelDae("PDEF.JPG");
    text.erase(0, 3); // no BOM
    // Alone, the bytes E4 and B0 are not valid UTF-8, although the header declares it. The literal
    // is split after E4 because the following c is a hex digit and would be read as part of the
    // escape.
    text.insert(text.find("<asset>"), "<!-- Fl\xE4"
                                      "che 25\xB0 -->");
    const std::string path = home.writeFile("latin.dae", text);
    EXPECT_NE(Ov3d_Read(42, path.c_str(), 1.0), 0);
}

TEST_F(IoRoundTrip, ShadingRayFileWithLinesAndNoSceneLoads)
{
    // There is no visual scene that places the geometry, so the layer has to come from the
    // geometry itself and takes its id as name.
    const std::string path = home.writeFile(
        "_Shading.dae",
        "<?xml version=\"1.0\"?><COLLADA version=\"1.4.1\"><library_geometries><geometry id=\"rays\"><mesh>"
        "<source id=\"p\"><float_array id=\"pa\" count=\"6\">0 0 0 1 2 3</float_array><technique_common>"
        "<accessor source=\"#pa\" count=\"2\" stride=\"3\"/></technique_common></source>"
        "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>"
        "<lines count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1</p></lines>"
        "</mesh></geometry></library_geometries></COLLADA>");
    ASSERT_NE(Ov3d_Mesh_Static_Read_And_Add(42, path.c_str(), 1.0, 0, nullptr, "P3"), 0);
    EXPECT_EQ(Ov3d_2DVertexCount("P3_rays"), 2);
    double xyz[3];
    // Vertices count from 0, so this is the end point (1, 2, 3). A z of 3 also shows that the axes
    // were not turned on the way in.
    ASSERT_NE(Ov3d_2DGetVertex(1, "P3_rays", xyz), 0);
    EXPECT_EQ(xyz[2], 3.0);
}

TEST_F(IoRoundTrip, QmfKeepsEverythingAndTurnsLikeObj)
{
    Layer& l = addPanelLayer("roof");
    l.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    l.lineVertices = {1, 2, 3, 4, 5, 6};
    const std::string tex = home.writeFile("m/roof.jpg", "x");
    l.material.textureFile = tex;
    // Taken before the turn below, so the comparison is with the scene as it stood unturned.
    const Layer copy = l;
    const std::string out = home.file("m/model.qmf");
    // Written as after the export's turn back, read as stored: the scene comes back.
    Ov3d_RotateObjectX_90Plus();
    ASSERT_NE(Ov3d_Write(47, out.c_str(), 1.0), 0);
    Ov3d_Clear();
    ASSERT_NE(Ov3d_Read(52, out.c_str(), 1.0), 0);
    const Layer* read = scene().find("roof");
    ASSERT_NE(read, nullptr);
    // Exact equality is possible because a quarter turn only swaps coordinates and changes signs.
    // A zero that comes back negative still compares equal.
    EXPECT_EQ(read->positions, copy.positions);
    EXPECT_EQ(read->normals, copy.normals);
    EXPECT_EQ(read->texCoords, copy.texCoords);
    EXPECT_EQ(read->triangles, copy.triangles);
    EXPECT_EQ(read->lineVertices, copy.lineVertices);
    EXPECT_EQ(read->material.textureFile, tex);
    EXPECT_EQ(read->material.opacity, copy.material.opacity);
}

// Reading and writing number their formats separately: STL is written with 13 but read with 9, so
// both codes are listed.
struct AssimpCase
{
    int writeCode;
    int readCode;
    const char* file;
};

TEST_F(IoRoundTrip, DxfStlAnd3dsWrittenAndReadBackAsStored)
{
    const AssimpCase cases[] = {{0, 0, "m.dxf"}, {13, 9, "m.stl"}, {8, 6, "m.3ds"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        Ov3d_Clear();
        Layer& l = scene().addLayer("walls");
        // The extents 10, 8 and 3 all differ, so a swapped pair of axes cannot go unnoticed.
        l.positions = {0, 0, 0, 10, 0, 0, 10, 0, 3, 0, 8, 3};
        l.triangles = {0, 1, 2, 0, 2, 3};
        l.touch();
        const std::string out = home.file(c.file);
        ASSERT_NE(Ov3d_Write(c.writeCode, out.c_str(), 1.0), 0);
        Ov3d_Clear();
        ASSERT_NE(Ov3d_Read(c.readCode, out.c_str(), 1.0), 0);
        double mm[6];
        Ov3d_GetObjectMinMax(mm);
        // Minimum and maximum alternate, axis by axis: x, then y, then z.
        const double expected[6] = {0, 10, 0, 8, 0, 3};
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(mm[k], expected[k], 1e-5) << "extent " << k;
        // Faces are summed over all layers, so the test does not depend on the names or the number
        // of layers a format gives back.
        int faces = 0;
        char name[256];
        for (void* h = Ov3d_GetNextLayer(nullptr, name); h; h = Ov3d_GetNextLayer(h, name))
            faces += Ov3d_FaceCount(name);
        EXPECT_EQ(faces, 2);
    }
}

TEST_F(IoRoundTrip, CobIsNotWrittenAndSaysSo)
{
    // One layer is present, so the refusal cannot be put down to an empty scene.
    scene().addLayer("a").positions = {0, 0, 0};
    EXPECT_EQ(Ov3d_Write(10, home.file("m.cob").c_str(), 1.0), 0);
    EXPECT_FALSE(test::fileExists(home.file("m.cob")));
    EXPECT_NE(mx::engine::instance().takeError(), "");
}

TEST_F(IoRoundTrip, ObjGroupsMaterialsAndTexturesBecomeLayers)
{
    home.writeFile("h/tex/roof.jpg", "x");
    // The texture path uses a backslash, which has to lead to the file in the tex folder all the
    // same.
    home.writeFile("h/house.mtl", "newmtl roof\nKd 1 0 0\nd 0.75\nmap_Kd tex\\roof.jpg\n"
                                  "newmtl walls\nKd 1 1 1\n");
    const std::string obj = home.writeFile("h/house.obj", test::houseObjText("house.mtl"));
    ASSERT_NE(Ov3d_Read(8, obj.c_str(), 1.0), 0);
    const Layer* roof = scene().find("roof");
    ASSERT_NE(roof, nullptr);
    EXPECT_EQ(roof->material.textureFile, home.file("h/tex/roof.jpg"));
    // Green is 0 for roof but 1 for walls, so this fails if the layer got the wrong material.
    EXPECT_EQ(roof->material.diffuse[1], 0.0f);
    EXPECT_EQ(roof->material.opacity, 0.75f);
    // The read turn: file (x, y, z) is (x, -z, y) until the Z-up turn.
    double xyz[3];
    // The index counts within the layer, not the file: 0 is the first vertex of the roof, and (0,
    // 0, 3) becomes (0, -3, 0).
    ASSERT_NE(Ov3d_GetVertex(0, "roof", xyz), 0); // file vertex 5: (0, 0, 3)
    EXPECT_EQ(xyz[1], -3.0);
    EXPECT_EQ(xyz[2], 0.0);
}

} // namespace
