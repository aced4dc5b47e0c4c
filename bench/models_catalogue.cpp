// The models catalogue over a master folder tree of 10,000 folders (100 projects of 99 model
// folders each, every model folder with its OBJ and information file): the search for the
// information files, the catalogue built from them, and the search for unanalysed models over the
// same tree (every model has a material file there).
#include "models/ModelsCatalogue.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{

struct Tree
{
    std::string master;
    int models = 0, folders = 0;

    Tree()
    {
        master = (std::filesystem::temp_directory_path() / "mx_catalogue_bench/").string();
        if (std::filesystem::exists(master + "done"))
        {
            count();
            return;
        }
        std::filesystem::remove_all(master);
        for (int p = 0; p < 100; ++p)
            for (int m = 0; m < 100; ++m)
            {
                // Folder p/ itself plus 99 model folders below it.
                const std::string folder =
                    master + "p" + std::to_string(p) + "/" + (m ? "m" + std::to_string(m) + "/" : "");
                std::filesystem::create_directories(folder);
                if (m == 0)
                    continue;
                const std::string obj = folder + "Model.obj";
                std::ofstream(obj) << "mtllib Model.mtl\nv 0 0 0\n";
                std::ofstream(folder + "Model.mtl") << "newmtl a\n";
                std::ofstream(folder + "Model_INF.CSV")
                    << mx::models::kModelInformationHeader << "\r\nModel," << obj
                    << ",2024-01-02 03:04:05,2024-05-06 07:08:09,512000.0,512100.0,5812000.0,5812100.0,90.0,"
                       "130.0,120000,240000,"
                    << folder << "Model_INF.JPG,survey " << p << ",52.5,13.4\r\n";
            }
        std::ofstream(master + "done") << "tree complete\n";
        count();
    }
    void count() { folders = static_cast<int>(mx::models::foldersBelow(master).size()); }
};

Tree& tree()
{
    static Tree t;
    return t;
}

void BM_FindInformationFiles(benchmark::State& state)
{
    auto& t = tree();
    std::size_t found = 0;
    for (auto _ : state)
        found = mx::models::findModelInformationFiles(t.master, nullptr).size();
    state.counters["folders"] = t.folders;
    state.counters["files"] = double(found);
}

void BM_BuildCatalogue(benchmark::State& state)
{
    auto& t = tree();
    int catalogued = 0;
    for (auto _ : state)
    {
        const auto files = mx::models::findModelInformationFiles(t.master, nullptr);
        const auto build = mx::models::buildCatalogue(files);
        std::string error;
        mx::models::writeCsvLines(t.master + "models.csv", build.lines, error);
        catalogued = build.catalogued;
    }
    state.counters["folders"] = t.folders;
    state.counters["models"] = catalogued;
}

void BM_FindUnanalysed(benchmark::State& state)
{
    auto& t = tree();
    int analysed = 0;
    for (auto _ : state)
    {
        analysed = 0;
        benchmark::DoNotOptimize(mx::models::findUnanalysedModels(t.master, analysed));
    }
    state.counters["folders"] = t.folders;
    state.counters["analysed"] = analysed;
}

} // namespace

BENCHMARK(BM_FindInformationFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindUnanalysed)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
