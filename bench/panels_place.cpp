// Placing 500 panels on a generated terrain of about one million triangles at UTM coordinates:
// the row layout with its 500 Collada files, and the whole placement command that also adds the
// 500 files to the scene as engine layers (run under a display: tests/run-with-display.sh).
#include "core/PanelStore.h"
#include "engine/ov3dx.h"
#include "models/AddModels.h"
#include "models/forms/FormOv3Models.h"
#include "panels/PanelPlacement.h"
#include "panels/PanelsState.h"
#include "panels/forms/PanelPlacementCommand.h"
#include "platform/DialogScript.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/forms/Unit1.h"
#include "support/Fixtures.h"
#include "support/MainFormSession.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{

// The grid has 708 x 708 vertices, one more each way than cells, so a cell is 1000 / 707, about
// 1.41 m wide.
constexpr int kCells = 707; // 2 * 707 * 707 = 999,698 triangles
constexpr double kEast = 512000, kNorth = 5812000;

// Writes all vertices row by row before any face, since the face indexes are computed from that
// order. The folder must end in a separator because file names are appended directly.
std::string terrainObj(const std::string& folder)
{
    const std::string path = folder + "terrain.obj";
    std::string text;
    // Roughly 18 MB of vertex lines and 23 MB of face lines fit in this 60 MiB, so the string
    // never regrows while it is filled.
    text.reserve(std::size_t(60) << 20);
    char buffer[96];
    const double step = 1000.0 / kCells;
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i)
        {
            const double x = kEast + i * step, y = kNorth + j * step;
            const int n = std::snprintf(buffer, sizeof buffer, "v %.4f %.4f %.4f\n", x, y,
                                        100 + 8 * std::sin(x / 37) * std::cos(y / 23));
            text.append(buffer, static_cast<size_t>(n));
        }
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i)
        {
            // OBJ indexes start at 1 and a row holds 708 vertices. The first cell gives a = 1, b =
            // 2, c = 709, d = 710, hence triangles 1 2 710 and 1 710 709, both counter-clockwise
            // from above and sharing the diagonal a-d.
            const int a = j * (kCells + 1) + i + 1, b = a + 1, c = a + kCells + 1, d = c + 1;
            const int n = std::snprintf(buffer, sizeof buffer, "f %d %d %d\nf %d %d %d\n", a, b, d, a, d, c);
            text.append(buffer, static_cast<size_t>(n));
        }
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary) << text;
    std::filesystem::copy_file(test::sampleHouseFolder() + "house.prj", folder + "terrain.prj",
                               std::filesystem::copy_options::overwrite_existing); // WGS 84 / UTM zone 36N
    return path;
}

// The program with the terrain open.
struct Program
{
    Program()
    {
        // Installed before the session is created, so it is already in place for dialogs raised
        // while the terrain opens.
        mx::platform::startDialogScript([](const std::string& m)
                                        { std::fprintf(stderr, "dialog: %s\n", m.c_str()); });
        test::MainFormOptions options;
        options.startupOpen = [](TFormOv3& f) { f.ReadModelBtnClick(nullptr); };
        options.beforeStart = [](const std::string& home) { GlobalARGVforDebug = terrainObj(home); };
        session = std::make_unique<test::MainFormSession>(options);
    }
    std::unique_ptr<test::MainFormSession> session;
};

// Built on the first call and shared by both benchmarks, which call it ahead of their loops to
// keep opening the terrain out of the timings.
Program& program()
{
    static Program p;
    return p;
}

// Ten rows of 50 modules on a level site: exactly 500 panels.
std::vector<TGIS_Point3D> site()
{
    // Origin, a corner 60 m east and one 22 m north, at a height above the terrain's maximum of
    // 108. Fifty modules 1.134 m wide with 20 mm gaps take 57.68 m; ten rows of 1.722 m with 0.5 m
    // between them take 21.72 m, leaving no room for an eleventh.
    return {{kEast + 100, kNorth + 100, 110, 0},
            {kEast + 160, kNorth + 100, 110, 0},
            {kEast + 100, kNorth + 122, 110, 0}};
}

void templateModule()
{
    mx::core::resetPanelStore();
    GlobalPanel.Length = 1722;
    GlobalPanel.Width = 1134;
    GlobalPanel.Thickness = 35;
    GlobalPanel.RoofType = 1;
    GlobalPanel.Efficiency = 21;
    GlobalPanel.DTilt = 0;
    GlobalPanelJPGName = PANELSFOLDER + "PDEF.JPG";
    GlobalRowpairing = 1;
    GlobalRowsGap = 0.5f;
}

// Takes the panels out of the store, the scene and the folder again.
void removePanels()
{
    // The suffix has 9 characters; the size test keeps the subtraction from wrapping around on
    // shorter names.
    for (const std::string& layer : mx::models::sceneLayerNames())
        if (layer.size() > 9 && layer.compare(layer.size() - 9, 9, "_geometry") == 0)
            Ov3d_DeleteLayer(layer.c_str());
    std::erase_if(TSImportedFiles,
                  [](const std::string& f) { return f.find("/PANELS/") != std::string::npos; });
    // Only .dae files go, so the template's JPG stays. The folder must exist, or the iterator
    // throws.
    for (const auto& entry : std::filesystem::directory_iterator(PANELSFOLDER))
        if (entry.path().extension() == ".dae")
            std::filesystem::remove(entry.path());
    templateModule();
}

void BM_PlacePanelsLayoutAndFiles(benchmark::State& state)
{
    program();
    for (auto _ : state)
    {
        state.PauseTiming();
        removePanels();
        mx::panels::PlacementRequest request;
        request.roof = site();
        request.thickness_mm = 35;
        request.repeat = 50;
        request.gap_mm = 20;
        request.panelsFolder = PANELSFOLDER;
        request.group = 7;
        state.ResumeTiming();
        const auto placed = mx::panels::placePanels(request);
        if (placed.files.size() != 500)
            state.SkipWithError(
                ("placed " + std::to_string(placed.files.size()) + ": " + placed.error).c_str());
    }
}
BENCHMARK(BM_PlacePanelsLayoutAndFiles)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CreatePanelDAEWithSceneLayers(benchmark::State& state)
{
    program();
    for (auto _ : state)
    {
        state.PauseTiming();
        removePanels();
        // Counted after the cleanup, so the difference checked below covers just this iteration's
        // layers.
        const int layersBefore = Ov3d_LayerCount();
        const std::vector<TGIS_Point3D> roof = site();
        state.ResumeTiming();
        const std::vector<std::string> files =
            CreatePanelDAE(roof.data(), 3, 100, 0x00602010, 0x00FFFFFF, 35, 0, 50, 20);
        state.PauseTiming();
        if (files.size() != 500 || Ov3d_LayerCount() - layersBefore != 500)
            state.SkipWithError("500 panels were not placed as 500 layers");
        // The clock must run again here, because the next iteration starts by pausing it.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreatePanelDAEWithSceneLayers)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
