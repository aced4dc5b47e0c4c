// Packing a model whose texture is an 8192 x 8192 JPEG: as it is ("Normal") and with the texture
// scaled down to 4096 x 4096 first ("With small JPG"), with the archive's size as a counter.
#include "imaging/Dib.h"
#include "models/ModelPacking.h"

#include <benchmark/benchmark.h>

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
    }
};

Model& model()
{
    static Model m;
    return m;
}

void pack(benchmark::State& state, mx::models::PackMode mode)
{
    auto& m = model();
    mx::models::PackPlan plan;
    std::string error;
    if (!mx::models::planPacking({{m.folder + "Roof.obj"}, mode, "", "", m.work}, plan, error))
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

} // namespace

BENCHMARK(BM_PackNormal)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PackSmallJpg)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
