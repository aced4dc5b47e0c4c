// The ray queries keep one search structure per shown layer: an edit rebuilds only the layer it
// reshaped (moves, hiding and looks rebuild none), and the answers always equal those of a
// structure built from scratch on the same scene.
#include "QueryScenes.h"

#include "engine/Engine.h"
#include "engine/ov3dx.h"
#include "engine/query/RayQueries.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{

using mx::engine::RayQueries;

// Far from the model's middle the float structure is good to 0.1 mm; both sides may round.
constexpr double kSameHit_m = 2e-4;

class QueryLayers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ov3d_Clear();
        test::addTerrain();
        test::addPanel("P1", 10, 10);
    }
    void TearDown() override
    {
        Ov3d_Clear();
        mx::engine::instance().takeError();
    }

    static RayQueries& rays() { return mx::engine::instance().rays(); }

    // Every segment through the scene hits where a structure built from scratch hits.
    static void expectSameAsFresh()
    {
        RayQueries fresh(mx::engine::instance().scene());
        int hits = 0;
        for (const auto& s : test::segmentsThroughScene(400))
        {
            const auto a = rays().nearestHit(s.from, s.to, 0.0);
            const auto b = fresh.nearestHit(s.from, s.to, 0.0);
            ASSERT_EQ(a.has_value(), b.has_value());
            if (!a)
                continue;
            ++hits;
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(a->point[k], b->point[k], kSameHit_m);
            EXPECT_EQ(a->layerIndex, b->layerIndex);
            EXPECT_EQ(a->triangle, b->triangle);
        }
        EXPECT_GT(hits, 100); // the segments do meet the scene
    }
};

void setFirstVertexHigher(const char* layer)
{
    double xyz[3];
    ASSERT_NE(Ov3d_GetVertex(0, layer, xyz), 0);
    xyz[2] += 0.5;
    ASSERT_NE(Ov3d_SetVertex(0, layer, xyz), 0);
}

// A panel where the model is now, whatever frame it is in.
void addPanelInTheMiddle(const std::string& prefix)
{
    double c[3];
    Ov3d_GetObjectCenter(c);
    test::addPanelAt(prefix, c[0], c[1], c[2]);
}

struct EditCase
{
    const char* what;
    std::function<void()> edit;
    std::uint64_t layersBuilt;    // by the next query
    std::uint64_t trianglesBuilt; // in those layers
    bool newTopLevel;
};

TEST_F(QueryLayers, EachEditRebuildsOnlyWhatItReshapedAndAnswersStayRight)
{
    float red[3] = {1, 0, 0};
    double panelMove[3] = {0.5, -0.25, 0.1};
    const EditCase cases[] = {
        {"panel added", [] { test::addPanel("P2", 20, 12); }, 1, 2, true},
        {"panel moved", [&] { Ov3d_Mesh_Static_Translate("P1", 1, panelMove); }, 0, 0, true},
        {"model centred", [] { Ov3d_SetObject_XYZCenter(); }, 0, 0, true},
        {"model turned", [] { Ov3d_RotateObjectX_90Minus(); }, 0, 0, true},
        {"panel added while turned", [] { addPanelInTheMiddle("P3"); }, 1, 2, true},
        {"model turned back", [] { Ov3d_RotateObjectX_90Plus(); }, 0, 0, true},
        {"panel hidden", [] { Ov3d_SetLayerOutputFlag("P1_panel", 0); }, 0, 0, true},
        {"panel shown again", [] { Ov3d_SetLayerOutputFlag("P1_panel", 1); }, 0, 0, true},
        {"panel colour", [&] { Ov3d_SetMaterial_F3("P1_panel", 3, red); }, 0, 0, false},
        {"panel texture", [] { Ov3d_SetTextureName("P1_panel", "/nowhere/panel.jpg"); }, 0, 0, false},
        {"normals computed", [] { Ov3d_VertNormAllCalculate(); }, 0, 0, false},
        {"panel corner raised", [] { setFirstVertexHigher("P2_panel"); }, 1, 2, true},
        {"terrain corner raised", [] { setFirstVertexHigher("terrain"); }, 1, 3200, true},
        {"panel deleted", [] { Ov3d_DeleteLayer("P2_panel"); }, 0, 0, true},
    };
    expectSameAsFresh();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto before = rays().buildCounts();
        const auto* snapshotBefore = rays().snapshot().get();
        c.edit();
        const auto* snapshotAfter = rays().snapshot().get();
        EXPECT_EQ(rays().buildCounts().layers - before.layers, c.layersBuilt);
        EXPECT_EQ(rays().buildCounts().triangles - before.triangles, c.trianglesBuilt);
        EXPECT_EQ(snapshotAfter != snapshotBefore, c.newTopLevel);
        expectSameAsFresh();
    }
}

TEST_F(QueryLayers, MovedLayerKeepsMillimetresAtProjectCoordinates)
{
    // Built at the terrain, then moved by a large offset and back by another: hit where the
    // panel now is, to the millimetre.
    const double out[3] = {-512000.0, -5812000.0, -100.0}, back[3] = {512000.5, 5812000.25, 100.0};
    rays().commit();
    const auto built = rays().buildCounts().layers;
    Ov3d_Mesh_Static_Translate("P1", 1, const_cast<double*>(out));
    Ov3d_Mesh_Static_Translate("P1", 1, const_cast<double*>(back));
    const double x = test::kTerrainEast_m + 10.5 + 0.85, y = test::kTerrainNorth_m + 10.25 + 0.5;
    const double z = test::terrainHeight(test::kTerrainEast_m + 10, test::kTerrainNorth_m + 10) + 2.0;
    double from[3] = {x, y, z + 30.0}, to[3] = {x, y, z - 30.0}, hit[3];
    ASSERT_NE(Ov3d_Get_Line_Mesh_Intersection_Point(from, to, 0.0, hit, 0), 0);
    EXPECT_NEAR(hit[0], x, 1e-3);
    EXPECT_NEAR(hit[1], y, 1e-3);
    EXPECT_NEAR(hit[2], z, 1e-3);
    EXPECT_EQ(rays().buildCounts().layers, built); // moves rebuild nothing
}

TEST_F(QueryLayers, FacesLeftOutKeepTheLayersFaceNumbers)
{
    // Faces 0 and 2 have no area; a pick on face 3 must report face 3, not primitive 1.
    auto& layer = mx::engine::instance().scene().addLayer("M_mixed");
    layer.positions = {0, 0, 300, 4, 0, 300, 0, 4, 300, 8, 0, 300, 4, 4, 300, 8, 8, 300};
    layer.triangles = {0, 0, 1, 0, 1, 2, 1, 3, 3, 1, 3, 4};
    layer.touch();
    const double origin[3] = {5, 1, 310}, down[3] = {0, 0, -1};
    const auto hit = rays().nearestHitAlongRay(origin, down);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(mx::engine::instance().scene().layer(hit->layerIndex).name, "M_mixed");
    EXPECT_EQ(hit->triangle, 3u);
    EXPECT_NEAR(hit->point[2], 300.0, 1e-6);
}

// A small layer of cells x 10 cells of 0.1 m (two triangles each) at height z, its corner at
// (x, y) of the terrain's frame.
mx::engine::Layer& addSmallGrid(const std::string& name, double x, double y, double z, int cells)
{
    auto& layer = mx::engine::instance().scene().addLayer(name);
    std::vector<double> p;
    std::vector<std::uint32_t> t;
    for (int j = 0; j <= 10; ++j)
        for (int i = 0; i <= cells; ++i)
            p.insert(p.end(), {x + 0.1 * i, y + 0.1 * j, z});
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < cells; ++i)
        {
            const auto a = static_cast<std::uint32_t>(j * (cells + 1) + i), b = a + 1,
                       c = a + static_cast<std::uint32_t>(cells) + 1, d = c + 1;
            t.insert(t.end(), {a, b, d, a, d, c});
        }
    layer.positions = std::move(p);
    layer.triangles = std::move(t);
    layer.touch();
    return layer;
}

TEST_F(QueryLayers, SmallLayersShareStructuresAndAnEditRebuildsOnlyItsOwn)
{
    // 80 layers of 1000 triangles: too many for one merged structure, so they fill two. A
    // segment straight down onto cell (i, j) of layer k must name that layer and face.
    const double x0 = test::kTerrainEast_m, y0 = test::kTerrainNorth_m, z = 140.0;
    for (int k = 0; k < 80; ++k)
        addSmallGrid("G" + std::to_string(k), x0 + (k % 8) * 5.0, y0 + (k / 8) * 2.0, z + 0.01 * k, 50);
    const auto before = rays().buildCounts();
    rays().commit();
    EXPECT_EQ(rays().buildCounts().merged - before.merged, 2u);
    auto expectFace = [&](int k, int i, int j)
    {
        SCOPED_TRACE("layer G" + std::to_string(k));
        const double x = x0 + (k % 8) * 5.0 + 0.1 * i + 0.07, y = y0 + (k / 8) * 2.0 + 0.1 * j + 0.02;
        double from[3] = {x, y, 200.0}, to[3] = {x, y, 130.0};
        const auto hit = rays().nearestHit(from, to, 0.0);
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(mx::engine::instance().scene().layer(hit->layerIndex).name, "G" + std::to_string(k));
        EXPECT_EQ(hit->triangle, static_cast<std::uint32_t>(2 * (50 * j + i))); // below the diagonal
        EXPECT_NEAR(hit->point[2], z + 0.01 * k, 1e-4); // segment queries are good to 0.1 mm
    };
    expectFace(3, 7, 2);
    expectFace(79, 49, 9);

    double xyz[3];
    ASSERT_NE(Ov3d_GetVertex(0, "G75", xyz), 0);
    xyz[2] += 0.5;
    ASSERT_NE(Ov3d_SetVertex(0, "G75", xyz), 0);
    const auto edited = rays().buildCounts();
    rays().commit();
    EXPECT_EQ(rays().buildCounts().layers - edited.layers, 1u);
    EXPECT_EQ(rays().buildCounts().merged - edited.merged, 1u); // the structure holding G75 alone
    expectFace(3, 7, 2);
    expectFace(79, 49, 9);
    expectSameAsFresh();
}

// A reshaped or deleted layer gives back its search structure and float copy once no snapshot
// holds them: memory stays flat over edits instead of growing with each rebuild.
TEST(RayMemory, RebuiltAndDeletedLayersGiveBackWhatTheyHeld)
{
    Ov3d_Clear();
    mx::engine::Layer& terrain = test::addTerrain(); // large enough for a structure of its own
    const std::size_t vertexBytes = 3 * sizeof(float) * terrain.vertexCount();
    RayQueries rays(mx::engine::instance().scene());
    rays.commit();
    const mx::engine::RayMemory built = rays.memory();
    EXPECT_GT(built.structures, 40 * terrain.faceCount()); // nodes and triangles of the structure
    EXPECT_GE(built.copies, vertexBytes);
    EXPECT_LT(built.copies, vertexBytes + 64);

    for (int edit = 0; edit < 5; ++edit)
    {
        terrain.positions[2] += 0.25;
        terrain.touch();
        rays.commit();
    }
    EXPECT_EQ(rays.memory().copies, built.copies);
    EXPECT_LT(rays.memory().structures, built.structures + built.structures / 4);

    ASSERT_NE(Ov3d_DeleteLayer("terrain"), 0);
    rays.commit();
    EXPECT_EQ(rays.memory().copies, 0u);
    EXPECT_LT(rays.memory().structures, built.structures / 10);
    Ov3d_Clear();
}

// A large layer with faces that cannot hit (no area, a corner out of range) names every other
// face as the scene numbers it, whether those faces come in a few runs (searched where the
// scene keeps them, without a copy of their corners) or are scattered (searched on a copy).
TEST(RayMemory, LargeLayerWithFacesLeftOutNamesTheScenesFaces)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint32_t> leftOut;
        bool copiesCorners;
    };
    std::vector<std::uint32_t> everyFifth;
    for (std::uint32_t f = 3; f < 3200; f += 5)
        everyFifth.push_back(f);
    const Case cases[] = {{"a few", {0, 100, 101, 2001, 3199}, false}, {"every fifth", everyFifth, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ov3d_Clear();
        mx::engine::Layer& terrain = test::addTerrain();
        auto& t = terrain.triangles;
        for (std::uint32_t f : c.leftOut)
            if (f % 2 == 0)
                t[3 * f + 1] = t[3 * f]; // no area
            else
                t[3 * f + 2] = static_cast<std::uint32_t>(terrain.vertexCount()); // no such vertex
        terrain.touch();
        RayQueries rays(mx::engine::instance().scene());
        rays.commit();
        const std::size_t vertexBytes = 3 * sizeof(float) * terrain.vertexCount();
        const std::size_t cornerBytes = 3 * sizeof(std::uint32_t) * (terrain.faceCount() - c.leftOut.size());
        if (c.copiesCorners)
            EXPECT_GE(rays.memory().copies, vertexBytes + cornerBytes);
        else
            EXPECT_LT(rays.memory().copies, vertexBytes + 1024);

        // Straight down through the middle of each face: the face itself, or nothing where it was
        // left out.
        for (std::uint32_t f = 0; f < terrain.faceCount(); ++f)
        {
            const std::uint32_t cell = f / 2, i = cell % test::kTerrainCells, j = cell / test::kTerrainCells;
            const double x = test::kTerrainEast_m + i + (f % 2 ? 1.0 : 2.0) / 3.0;
            const double y = test::kTerrainNorth_m + j + (f % 2 ? 2.0 : 1.0) / 3.0;
            const double from[3] = {x, y, 300.0}, to[3] = {x, y, 0.0};
            const auto hit = rays.nearestHit(from, to, 0.0);
            const bool left = std::find(c.leftOut.begin(), c.leftOut.end(), f) != c.leftOut.end();
            ASSERT_EQ(hit.has_value(), !left) << "face " << f;
            if (hit)
            {
                ASSERT_EQ(hit->triangle, f);
            }
        }
    }
    Ov3d_Clear();
}

} // namespace
