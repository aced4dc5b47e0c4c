// Packing a model whose texture is an 8192 x 8192 JPEG: as it is ("Normal") and with the texture
// scaled down to 4096 x 4096 first ("With small JPG"), with the archive's size as a counter; and
// a model of a 35 MB OBJ with that texture ("Normal") against "zip -r" of the same files, which
// a user would run instead (skipped where zip is missing).
#include "imaging/Dib.h"
#include "models/ModelPacking.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

struct Model
{
    std::string folder, work;

    Model()
    {
        folder = (std::filesystem::temp_directory_path() / "mx_pack_bench/").string();
        work = folder + "work/";
        std::filesystem::create_directories(work);
        if (!std::filesystem::exists(folder + "roof.jpg"))
        {
            // Gradients with noisy detail, so the JPEG is about as large as an aerial texture's.
            TDibImage image;
            image.NewDIB(8192, 8192, 24, BI_RGB, 0, 0, false, nullptr);
            for (int y = 0; y < 8192; ++y)
            {
                auto* row = reinterpret_cast<TRGB*>(image.GetScanline(y));
                for (int x = 0; x < 8192; ++x)
                {
                    const unsigned noise =
                        (static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u) >> 26;
                    row[x] = TRGB{uint8_t(x / 32 + noise), uint8_t(y / 32 + noise),
                                  uint8_t(((x ^ y) & 0x7F) + noise)};
                }
            }
            image.EncodeJpegToFile(folder + "roof.jpg", 90, false);
        }
        std::ofstream(folder + "Roof.obj")
            << "mtllib Roof.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/1\n";
        std::ofstream(folder + "Roof.mtl") << "newmtl roof\nmap_Kd roof.jpg\n";
        large = folder + "large/";
        if (!std::filesystem::exists(large + "Terrain.obj"))
        {
            // A photogrammetry mesh as exporters write it: UTM coordinates with four decimals,
            // texture coordinates, v/vt faces; about 35 MB.
            std::filesystem::create_directories(large);
            std::filesystem::copy_file(folder + "roof.jpg", large + "roof.jpg");
            std::ofstream(large + "Terrain.mtl") << "newmtl roof\nmap_Kd roof.jpg\n";
            std::ofstream obj(large + "Terrain.obj");
            obj << "mtllib Terrain.mtl\nusemtl roof\n";
            constexpr int kCells = 500;
            char line[128];
            for (int j = 0; j <= kCells; ++j)
                for (int i = 0; i <= kCells; ++i)
                {
                    std::snprintf(line, sizeof line, "v %.4f %.4f %.4f\nvt %.6f %.6f\n", 512000 + i * 0.7071,
                                  5812000 + j * 0.7071, 100 + 8 * std::sin(i / 37.0) * std::cos(j / 23.0),
                                  double(i) / kCells, double(j) / kCells);
                    obj << line;
                }
            for (int j = 0; j < kCells; ++j)
                for (int i = 0; i < kCells; ++i)
                {
                    const int a = j * (kCells + 1) + i + 1, b = a + 1, c = a + kCells + 1, d = c + 1;
                    std::snprintf(line, sizeof line, "f %d/%d %d/%d %d/%d\nf %d/%d %d/%d %d/%d\n", a, a, b, b,
                                  d, d, a, a, d, d, c, c);
                    obj << line;
                }
        }
    }
    std::string large;
};

Model& model()
{
    static Model m;
    return m;
}

void pack(benchmark::State& state, mx::models::PackMode mode, const std::string& obj = "Roof.obj")
{
    auto& m = model();
    mx::models::PackPlan plan;
    std::string error;
    if (!mx::models::planPacking({{m.folder + obj}, mode, "", "", m.work}, plan, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state)
        if (!mx::models::packModel(plan, m.work, error))
            state.SkipWithError(error.c_str());
    state.counters["texture_MB"] = double(std::filesystem::file_size(m.folder + "roof.jpg")) / 1e6;
    state.counters["archive_MB"] = double(std::filesystem::file_size(plan.archive)) / 1e6;
}

void BM_PackNormal(benchmark::State& state)
{
    pack(state, mx::models::PackMode::Normal);
}

void BM_PackSmallJpg(benchmark::State& state)
{
    pack(state, mx::models::PackMode::SmallJpg);
}

void BM_PackLargeModel(benchmark::State& state)
{
    pack(state, mx::models::PackMode::Normal, "large/Terrain.obj");
    state.counters["obj_MB"] = double(std::filesystem::file_size(model().large + "Terrain.obj")) / 1e6;
}

// "zip -r" of the same three files, the reference for BM_PackLargeModel.
void BM_ZipCommandOnLargeModel(benchmark::State& state)
{
    auto& m = model();
    const std::string archive = m.work + "zip-r.zip";
    const std::string command =
        "cd '" + m.large + "' && zip -q -r '" + archive + "' Terrain.obj Terrain.mtl roof.jpg";
    for (auto _ : state)
    {
        std::filesystem::remove(archive);
        if (std::system(command.c_str()) != 0)
        {
            state.SkipWithError("zip is missing or failed");
            return;
        }
    }
    state.counters["archive_MB"] = double(std::filesystem::file_size(archive)) / 1e6;
}

} // namespace

BENCHMARK(BM_PackLargeModel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZipCommandOnLargeModel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PackNormal)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PackSmallJpg)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
