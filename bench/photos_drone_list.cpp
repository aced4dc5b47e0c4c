// Converting a drone photo list whose photos are missing, in a folder of many files: the list of
// 6,000 lines against a folder of 6,000 other photos. The folder is listed once for the whole
// list; each line's two look-ups are then hash look-ups.
#include "photos/DronePhotoList.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

const std::string kFolder =
    (std::filesystem::temp_directory_path() / ("mx_drone_bench_" + std::to_string(::getpid())) / "").string();

std::vector<std::string> makeList(int count)
{
    std::filesystem::create_directories(kFolder);
    for (int i = 0; i < count; ++i)
        std::ofstream(kFolder + "OTHER_" + std::to_string(i) + ".JPG") << "x";
    std::vector<std::string> lines = {"# list", "imageName X Y Z Omega Phi Kappa"};
    for (int i = 0; i < count; ++i)
        lines.push_back("MISSING_" + std::to_string(i) + " 500000 6000000 120 0 30 0");
    return lines;
}

void DroneListWithMissingPhotos(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> lines = makeList(count);
    for (auto _ : state)
    {
        const auto result =
            mx::photos::convertDroneList(lines, kFolder, [](const std::string&) { return 1; });
        benchmark::DoNotOptimize(result.opkLines.size());
    }
    state.SetItemsProcessed(state.iterations() * count);
    std::error_code ec;
    std::filesystem::remove_all(kFolder, ec);
}
BENCHMARK(DroneListWithMissingPhotos)->Arg(6000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
