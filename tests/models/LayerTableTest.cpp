// The program's copy of the engine's layer table, read from a real engine scene.
#include "models/LayerTable.h"

#include "engine/ov3dx.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"

#include "support/MainFormSession.h"
#include "support/TempHome.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{

// Layer "a": a square of 4 vertices with the texture "tex.jpg"; layer "lines": one line segment
// and no mesh vertices; layer "b": a hexagon fan of 6 vertices.
const char* kObj = "mtllib t.mtl\n"
                   "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                   "v 5 0 0\nv 6 0 0\nv 7 1 0\nv 6 2 0\nv 5 2 0\nv 4 1 0\n"
                   "g a\nusemtl tex\nf 1 2 3\nf 1 3 4\n"
                   "g lines\nusemtl plain\nl 1 3\n"
                   "g b\nusemtl plain\nf 5 6 7\nf 5 7 8\nf 5 8 9\nf 5 9 10\n";
const char* kMtl = "newmtl tex\nKd 1 1 1\nmap_Kd tex.jpg\nnewmtl plain\nKd 0.5 0.5 0.5\n";

TEST(LayerTable, RunningVertexRangesTotalsAndTextureVariants)
{
    test::MainFormSession session;
    Ov3d_Clear();
    const std::string folder = session.home() + "layers/";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "t.obj") << kObj;
    std::ofstream(folder + "t.mtl") << kMtl;
    QImage texture(4, 4, QImage::Format_RGB32);
    texture.fill(Qt::red);
    ASSERT_TRUE(texture.save(QString::fromStdString(folder + "tex.jpg")));
    ASSERT_NE(Ov3d_Read(OV3D_READ_OBJ, (folder + "t.obj").c_str(), 1.0), 0);

    int layers = 0, faces = 0;
    const int vertices = GetTotalVertices(layers, faces);
    EXPECT_EQ(vertices, 10);
    EXPECT_EQ(faces, 6);
    ASSERT_EQ(layers, 3);
    struct Row
    {
        const char* name;
        int first, last;
    };
    const Row expected[] = {{"a", 0, 3}, {"lines", 4, 3}, {"b", 4, 9}}; // no vertices: last = first - 1
    for (int row = 0; row < 3; ++row)
    {
        SCOPED_TRACE(row);
        EXPECT_EQ(std::string(layerName[row]).find(expected[row].name), 0u) << layerName[row];
        EXPECT_EQ(LayerFirstVertex[row], expected[row].first);
        EXPECT_EQ(LayerLastVertex[row], expected[row].last);
    }
    EXPECT_EQ(JPG, folder + "tex.jpg");
    EXPECT_EQ(GRAY, folder + "tex_GRAY.JPG");
    EXPECT_EQ(SEPIA, folder + "tex_SEPIA.JPG");
    Ov3d_Clear();
}

TEST(LayerTable, EmptySceneGivesZeroTotalsAndKeepsOldRows)
{
    test::MainFormSession session;
    Ov3d_Clear();
    mx::shell::setLayerRow(0, "old", 0, 7);
    int layers = -1, faces = -1;
    EXPECT_EQ(GetTotalVertices(layers, faces), 0);
    EXPECT_EQ(layers, 0);
    EXPECT_EQ(faces, 0);
    EXPECT_STREQ(layerName[0], "old");
    EXPECT_EQ(LayerLastVertex[0], 7);
}

TEST(LayerTable, TextureVariantReplacesTheExtension)
{
    EXPECT_EQ(mx::models::textureVariant("/m/house.jpg", "_GRAY.JPG"), "/m/house_GRAY.JPG");
    EXPECT_EQ(mx::models::textureVariant("/m/a.b/house.JPG", "_SEPIA.JPG"), "/m/a.b/house_SEPIA.JPG");
    EXPECT_EQ(mx::models::textureVariant("", "_GRAY.JPG"), "");
}

} // namespace
