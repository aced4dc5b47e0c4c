// Shading rays through the real engine: obstacles built as OBJ files beside a horizontal panel
// 1 m above the ground at 32 N 35 E, and the hours they must shade worked out by plain geometry.
#include "core/SunPosition.h"
#include "engine/EntryGuard.h"
#include "engine/ov3dx.h"
#include "solar/PanelAnalysis.h"
#include "solar/RayTrace.h"
#include "solar/ShadingDae.h"
#include "solar/ShadingFiles.h"
#include "solar/SolarState.h"
#include "shell/ModelState.h"
#include "solar/ShadingCore.h"
#include "solar/SunPath.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace
{

struct P3
{
    double x, y, z;
};

// The test panel: 2 m x 1 m, flat, its centre at (0, 0, 1).
PANEL flatPanel(double x = 0, double y = 0, double z = 1)
{
    PANEL p{};
    std::strcpy(p.Name, "1/1");
    std::strcpy(p.ModuleType, "M400");
    std::strcpy(p.Filename, "/site/PANELS/Panel-1_1.dae");
    p.CenterPoint = {x, y, z, 0};
    p.Corners[0] = {x - 1, y - 0.5, z, 0};
    p.Corners[1] = {x - 1, y + 0.5, z, 0};
    p.Corners[2] = {x + 1, y + 0.5, z, 0};
    p.Corners[3] = {x + 1, y - 0.5, z, 0};
    p.DTilt = 0;
    p.DAzimuth = 180;
    p.Length = 2000;
    p.Width = 1000;
    p.Thickness = 40;
    p.Efficiency = 20;
    p.PanelPowerratingKW = 0.4;
    return p;
}

// Writes an OBJ of quads (four corners each, z up) and adds it to the scene under prefix.
void addQuads(const test::TempHome& home, const std::string& prefix,
              const std::vector<std::array<P3, 4>>& quads)
{
    std::string obj = "g " + prefix + "\n";
    for (const auto& q : quads)
        for (const P3& c : q)
            obj += "v " + std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.z) + "\n";
    for (size_t k = 0; k < quads.size(); ++k)
        obj += "f " + std::to_string(4 * k + 1) + " " + std::to_string(4 * k + 2) + " " +
               std::to_string(4 * k + 3) + " " + std::to_string(4 * k + 4) + "\n";
    const std::string path = home.writeFile(prefix + ".obj", obj);
    ASSERT_NE(Ov3d_Mesh_Static_Read_And_Add(8, path.c_str(), 1.0, 1, nullptr, prefix.c_str()), 0);
}

std::array<P3, 4> horizontal(double x0, double x1, double y0, double y1, double z)
{
    return {{{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}};
}

// The six faces of an axis-aligned box.
std::vector<std::array<P3, 4>> box(P3 a, P3 b)
{
    return {horizontal(a.x, b.x, a.y, b.y, a.z),
            horizontal(a.x, b.x, a.y, b.y, b.z),
            {{{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, a.y, b.z}, {a.x, a.y, b.z}}},
            {{{a.x, b.y, a.z}, {b.x, b.y, a.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}}},
            {{{a.x, a.y, a.z}, {a.x, b.y, a.z}, {a.x, b.y, b.z}, {a.x, a.y, b.z}}},
            {{{b.x, a.y, a.z}, {b.x, b.y, a.z}, {b.x, b.y, b.z}, {b.x, a.y, b.z}}}};
}

enum class Expect
{
    Clear,
    Shaded,
    Unsure // within a centimetre of an obstacle's edge
};

class ShadingScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ov3d_Clear();
        options.onlyCenter = true;
        options.writeRayFile = false;
        sun = mx::solar::panelSunPath(site, 0, 180).entries;
    }
    void TearDown() override { Ov3d_Clear(); }

    mx::solar::RayPassResult cast(const PANEL& panel)
    {
        return mx::solar::castShadingRays(panel, sun, shift, options, mx::solar::engineRayCaster(), nullptr,
                                          {});
    }
    // Every analysed hour of the centre's rays against the expectation of each hour.
    void expectHours(const mx::solar::RayPassResult& rays, const std::function<Expect(const Vec3&)>& expected,
                     int& shadedHours)
    {
        shadedHours = 0;
        int analysed = 0;
        for (size_t i = 0; i < sun.size(); ++i)
        {
            // Analysed: sun above 5 deg and at most 80 deg from the normal (above 10 deg here).
            if (sun[i].altitude <= 5 || IncidentAngle(0, 180, sun[i].altitude, sun[i].azimuth) > 80)
                continue;
            ++analysed;
            const Expect e = expected(SunDirection(sun[i].altitude, sun[i].azimuth));
            const bool shaded = rays.shaded[i] != 0;
            shadedHours += shaded;
            if (e != Expect::Unsure)
            {
                EXPECT_EQ(shaded, e == Expect::Shaded) << sun[i].date << " " << sun[i].time;
            }
        }
        EXPECT_EQ(rays.hoursCast[0], analysed);
    }

    test::TempHome home;
    const mx::solar::SiteSunTable site{32, 35, 2025};
    std::vector<SunHours> sun;
    mx::solar::AnalysisOptions options;
    double shift[3] = {0, 0, 0};
};

// Where a ray from `from` along d meets the horizontal rectangle, by plain geometry.
Expect throughRectangle(P3 from, const Vec3& d, double x0, double x1, double y0, double y1, double z)
{
    if (std::fabs(d.z) < 1e-12)
        return Expect::Clear;
    const double t = (z - from.z) / d.z;
    if (t <= 0.5 || t > 1000)
        return Expect::Clear;
    const double x = from.x + t * d.x, y = from.y + t * d.y;
    const double margin = 0.01;
    if (x < x0 - margin || x > x1 + margin || y < y0 - margin || y > y1 + margin)
        return Expect::Clear;
    if (x < x0 + margin || x > x1 - margin || y < y0 + margin || y > y1 - margin)
        return Expect::Unsure;
    return Expect::Shaded;
}

} // namespace

TEST_F(ShadingScene, NothingAroundShadesNoHour)
{
    addQuads(home, "ground", {horizontal(-50, 50, -50, 50, 0)}); // below the panel: never in the way
    int shaded = 0;
    expectHours(
        cast(flatPanel()), [](const Vec3&) { return Expect::Clear; }, shaded);
    EXPECT_EQ(shaded, 0);
}

TEST_F(ShadingScene, CeilingShadesEveryHourUnlessHidden)
{
    addQuads(home, "ceiling", {horizontal(-60, 60, -60, 60, 3)});
    int shaded = 0;
    expectHours(
        cast(flatPanel()), [](const Vec3&) { return Expect::Shaded; }, shaded);
    EXPECT_GT(shaded, 3000);

    // A hidden layer is out of every ray query.
    Ov3d_SetLayerOutputFlag("ceiling_ceiling", 0);
    expectHours(
        cast(flatPanel()), [](const Vec3&) { return Expect::Clear; }, shaded);
    EXPECT_EQ(shaded, 0);
}

// A wall 4 m to the west (x = -4, 10 m wide, 12 m high): exactly the afternoon hours whose ray
// towards the sun meets it.
TEST_F(ShadingScene, WestWallShadesTheAfternoonHoursThatMeetIt)
{
    addQuads(home, "wall", {{{{-4, -5, 0}, {-4, 5, 0}, {-4, 5, 12}, {-4, -5, 12}}}});
    int shaded = 0;
    const mx::solar::RayPassResult rays = cast(flatPanel());
    expectHours(
        rays,
        [](const Vec3& d)
        {
            if (d.x >= 0)
                return Expect::Clear;
            const double t = -4 / d.x, y = t * d.y, z = 1 + t * d.z;
            if (std::fabs(std::fabs(y) - 5) < 0.01 || std::fabs(z - 12) < 0.01)
                return Expect::Unsure;
            return std::fabs(y) < 5 && z < 12 ? Expect::Shaded : Expect::Clear;
        },
        shaded);
    EXPECT_GT(shaded, 500);
    for (size_t i = 0; i < sun.size(); ++i)
        if (rays.shaded[i])
        {
            EXPECT_GT(sun[i].azimuth, 180.0) << sun[i].date << " " << sun[i].time; // afternoons only
        }
}

// Another panel, 1 m higher and to the south, shades this one when the sun is behind it; a
// panel's own slab, however thick, never shades the panel itself.
TEST_F(ShadingScene, OtherPanelsShadeButNeverThePanelItself)
{
    addQuads(home, "P2", {horizontal(-1, 1, -3, -1, 2)});
    int shaded = 0;
    expectHours(
        cast(flatPanel()),
        [](const Vec3& d) {
            return throughRectangle({0, 0, 1}, d, -1, 1, -3, -1, 2);
        },
        shaded);
    EXPECT_GT(shaded, 100);

    Ov3d_Clear();
    // The panel's own layer is a 1 m thick slab around it: every ray from the centre crosses it
    // beyond the 0.5 m the query skips.
    addQuads(home, "P1", box({-1, -0.5, 0.5}, {1, 0.5, 1.5}));
    PANEL thick = flatPanel();
    thick.Thickness = 1000;
    expectHours(
        cast(thick), [](const Vec3&) { return Expect::Clear; }, shaded);
    EXPECT_EQ(shaded, 0);
    // The same slab does shade a neighbour north of it, low in the winter sun.
    expectHours(
        cast(flatPanel(0, 2, 0.2)),
        [](const Vec3& d)
        {
            // The slab's south-facing side is hidden behind its top and north side.
            const Expect top = throughRectangle({0, 2, 0.2}, d, -1, 1, -0.5, 0.5, 1.5);
            if (d.y >= 0)
                return Expect::Clear;
            const double t = (0.5 - 2) / d.y, x = t * d.x, z = 0.2 + t * d.z;
            if (std::fabs(std::fabs(x) - 1) < 0.01 || std::fabs(z - 0.5) < 0.01 || std::fabs(z - 1.5) < 0.01)
                return Expect::Unsure;
            const bool side = std::fabs(x) < 1 && z > 0.5 && z < 1.5;
            return side ? Expect::Shaded : top;
        },
        shaded);
    EXPECT_GT(shaded, 50);
}

// The occlusion packets only pick the rays that go on to the segment query: with them the pass
// shades the very hours and records the very hit points it does through the segment query alone,
// also where the panel's own thick slab holds the start of every ray and other shapes stand just
// beyond the slab (which a packet that skipped too far would miss).
TEST_F(ShadingScene, PacketsShadeTheHoursTheSegmentQueryShades)
{
    addQuads(home, "P1", box({-1, -0.5, 0.5}, {1, 0.5, 1.5}));
    addQuads(home, "P2", {horizontal(-1.5, 0, -0.8, 0.2, 1.53), horizontal(0.2, 0.6, -3, -0.6, 1.2)});
    addQuads(home, "wall", {{{{4, -5, 0}, {4, 5, 0}, {4, 5, 6}, {4, -5, 6}}}});
    PANEL thick = flatPanel();
    thick.Thickness = 1000;
    options.onlyCenter = false;
    options.writeRayFile = true;
    mx::solar::RayCaster single = mx::solar::engineRayCaster();
    single.blocked = nullptr;
    for (const PANEL& panel : {thick, flatPanel(0.5, -1.5, 1), flatPanel(2, 0, 2)})
    {
        const mx::solar::RayPassResult packets =
            mx::solar::castShadingRays(panel, sun, shift, options, mx::solar::engineRayCaster(), nullptr, {});
        const mx::solar::RayPassResult alone =
            mx::solar::castShadingRays(panel, sun, shift, options, single, nullptr, {});
        EXPECT_EQ(packets.shaded, alone.shaded);
        EXPECT_EQ(packets.shadedHours, alone.shadedHours);
        ASSERT_EQ(packets.rays.size(), alone.rays.size());
        for (size_t k = 0; k < alone.rays.size(); ++k)
            EXPECT_EQ(std::memcmp(&packets.rays[k], &alone.rays[k], sizeof alone.rays[k]), 0) << k;
        EXPECT_GT(alone.rays.size(), 100u);
    }
}

// A run on worker threads casts through a snapshot taken when the run is set up: the same
// shaded hours as the engine's query on this thread, no engine call from a worker, and edits to
// the scene after the start never reach the run.
TEST_F(ShadingScene, WorkersCastThroughASnapshotOfTheSceneAtTheStart)
{
    addQuads(home, "wall", {{{{-4, -5, 0}, {-4, 5, 0}, {-4, 5, 12}, {-4, -5, 12}}}});
    const std::vector<PANEL> row{flatPanel(0, 0, 1), flatPanel(0, 3, 1), flatPanel(-2, -2, 4),
                                 flatPanel(10, 0, 1)};
    mx::solar::RunSetup setup;
    setup.options = options;
    setup.identity = {"climate"};
    setup.sunPathFolder = home.makeFolder("TMP");
    setup.threads = 2;
    const auto run = [&](const char* folder)
    {
        setup.shadingFolder = home.makeFolder(folder);
        return mx::solar::analyzePanels(row, site, setup, {}, nullptr);
    };
    setup.rays = mx::solar::engineRayCaster();
    ASSERT_FALSE(setup.rays.threadSafe);
    const mx::solar::RunOutcome here = run("here");

    setup.rays = mx::solar::engineSnapshotRayCaster();
    ASSERT_TRUE(setup.rays.threadSafe);
    Ov3d_Clear(); // after the start: the run still sees the wall
    (void)mx::engine::takeAnyThreadFailure();
    const mx::solar::RunOutcome workers = run("workers");
    EXPECT_EQ(mx::engine::takeAnyThreadFailure(), nullptr);
    ASSERT_EQ(workers.finished, 4);
    for (size_t k = 0; k < row.size(); ++k)
    {
        EXPECT_EQ(workers.panels[k].result.Shaded_Hours, here.panels[k].result.Shaded_Hours) << k;
        EXPECT_EQ(workers.panels[k].raysCast, here.panels[k].raysCast) << k;
    }
    EXPECT_GT(here.panels[0].result.Shaded_Hours, 500);
    EXPECT_LT(here.panels[3].result.Shaded_Hours, here.panels[0].result.Shaded_Hours); // farther away
    setup.rays = {};
}

TEST(RayFile, ValuesAndIndicesOnOneLineEach)
{
    mx::solar::RayColladaFile file("3_A_Shading");
    EXPECT_TRUE(file.addRay({1, 2, 3}, {4, 5, 6.125}));
    EXPECT_FALSE(file.addRay({1, 2, 3}, {std::nan(""), 5, 6})); // left out, not counted
    EXPECT_TRUE(file.addRay({-1.005, 0, 0}, {7, 8, 9}));
    const std::string text = file.text();
    EXPECT_EQ(file.rayCount(), 2);
    EXPECT_NE(
        text.find(
            "count=\"12\">\n1.00 2.00 3.00 4.00 5.00 6.12 -1.00 0.00 0.00 7.00 8.00 9.00\n</float_array>"),
        std::string::npos);
    EXPECT_NE(text.find("<p>\n 0 1 2 3\n</p></lines>"), std::string::npos);
    EXPECT_NE(text.find("accessor source=\"#ShadingRays-positions-array\" count=\"4\""), std::string::npos);

    const std::string empty = mx::solar::RayColladaFile("x").text();
    EXPECT_NE(empty.find("count=\"0\">\n\n</float_array>"), std::string::npos);
    EXPECT_NE(empty.find("<lines count=\"0\">"), std::string::npos);
    EXPECT_EQ(mx::solar::rayGeometryName("/a/SHADING/Panel-3_A_Shading.dae"), "3_A_Shading");
}

// The given single-panel interface: the loaded sun path, the engine's scene and the run's
// climate table; a second analysis of the unmoved panel reuses its files.
TEST_F(ShadingScene, SinglePanelInterfaceWritesAndReusesItsFiles)
{
    addQuads(home, "wall", {{{{-4, -5, 0}, {-4, 5, 0}, {-4, 5, 12}, {-4, -5, 12}}}});
    SHADINGFOLDER = home.makeFolder("SHADING");
    GlobalAnalyzingLevel = 2;
    const std::string sunFile = home.file("Panel_1_1_Sun.csv");
    GenerateSunPositionData(32, 35, 2025, 0, 180, sunFile);
    ASSERT_TRUE(InitializeShadowing(sunFile));

    CombinedPanelResults r;
    r.panel = flatPanel();
    r.roofAlbedo = 0.25; // what the caller set stays
    const std::string path = AnalyzeShadowForPointEx(r.panel, r, sunFile, true, 1);
    EXPECT_EQ(path, SHADINGFOLDER + "Panel-1_1_Shading.CSV");
    EXPECT_TRUE(test::fileExists(SHADINGFOLDER + "Panel-1_1_Shading.dae"));
    EXPECT_GT(r.Shaded_Hours, 500);
    EXPECT_EQ(r.roofAlbedo, 0.25);
    EXPECT_EQ(r.AdjustedEnergy, 0.0); // no climate table in this run
    int flagged = 0;
    for (int i = 0; i < sunCount; ++i)
        flagged += sunData[i].SHADED;
    EXPECT_EQ(flagged, r.Shaded_Hours);

    const int shaded = r.Shaded_Hours;
    std::filesystem::last_write_time(path,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    CombinedPanelResults again;
    again.panel = flatPanel();
    EXPECT_EQ(AnalyzeShadowForPointEx(again.panel, again, sunFile, true, 1), path);
    EXPECT_EQ(again.Shaded_Hours, shaded);
    EXPECT_LT(std::filesystem::last_write_time(path),
              std::filesystem::file_time_type::clock::now() - std::chrono::minutes(30)); // not rewritten

    CleanupShadowing();
    EXPECT_EQ(AnalyzeShadowForPointEx(again.panel, again, sunFile, true, 1), "");
    mx::solar::resetSolarState();
    SHADINGFOLDER.clear();
}

TEST(PointCache, ExactKeyOrANearPointAtTheSameHour)
{
    mx::solar::PointCache cache;
    cache.store(10, 20, 3, 7, true);
    bool shaded = false;
    EXPECT_TRUE(cache.find(10.001, 20, 3, 7, shaded)); // the same key text ("%.2f")
    EXPECT_TRUE(shaded);
    EXPECT_TRUE(cache.find(10.15, 20, 3, 7, shaded));
    EXPECT_FALSE(cache.find(10.25, 20, 3, 7, shaded));
    EXPECT_FALSE(cache.find(10, 20, 3, 8, shaded)); // another hour
    cache.enabled = false;
    EXPECT_FALSE(cache.find(10, 20, 3, 7, shaded));
    EXPECT_EQ(MakeCacheKey(1, 2.345, -3, 4), "1.00_2.35_-3.00_4");

    // The given interface keeps one cache for the program.
    StoreCacheResult(1, 2, 3, 4, true);
    EXPECT_TRUE(FindCachedResult(1.1, 2, 3, 4, shaded));
    ClearShadingCache();
    EXPECT_FALSE(FindCachedResult(1, 2, 3, 4, shaded));
}
