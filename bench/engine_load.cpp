// Model loading speed on a generated OBJ of about one million triangles with UTM-sized
// coordinates and texture coordinates: the OBJ reader's MB/s against reading the file into
// memory, the .qmf reader, the Collada reader on the engine-written Collada of the same mesh
// (with normals, as the engine writes an opened model), the scene's memory per triangle after an
// OBJ load with its ray search structures, and the read of a four-line OBJ. The peak benchmarks
// report the resident memory a read needs at most.
#include "engine/io/ModelIo.h"
#include "engine/query/RayQueries.h"
#include "engine/scene/Scene.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr int kCells = 707; // 2 * 707 * 707 = 999,698 triangles

std::string& appendNumber(std::string& out, double v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
    out.append(buf, r.ptr);
    return out;
}

long residentBytes()
{
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * 4096;
}

struct Files
{
    std::string folder, obj, qmf, dae;
    std::string objLeftOut; // the same with ten faces of no area among the others
    std::size_t objBytes = 0, qmfBytes = 0, daeBytes = 0;

    Files()
    {
        folder = (std::filesystem::temp_directory_path() / "mx_engine_load_bench/").string();
        std::filesystem::create_directories(folder);
        obj = folder + "terrain.obj";
        qmf = folder + "terrain.qmf";
        dae = folder + "terrain.dae";
        std::string text;
        text.reserve(std::size_t(100) << 20);
        const double step = 1000.0 / kCells;
        for (int j = 0; j <= kCells; ++j)
            for (int i = 0; i <= kCells; ++i)
            {
                const double x = 512000 + i * step, y = 5812000 + j * step;
                text += "v ";
                appendNumber(text, x) += ' ';
                appendNumber(text, y) += ' ';
                appendNumber(text, 100 + 8 * std::sin(x / 37) * std::cos(y / 23)) += '\n';
            }
        for (int j = 0; j <= kCells; ++j)
            for (int i = 0; i <= kCells; ++i)
            {
                text += "vt ";
                appendNumber(text, double(i) / kCells) += ' ';
                appendNumber(text, double(j) / kCells) += '\n';
            }
        std::string leftOut = text;
        for (int j = 0; j < kCells; ++j)
            for (int i = 0; i < kCells; ++i)
            {
                const int a = j * (kCells + 1) + i + 1, b = a + 1, c = a + kCells + 1, d = c + 1;
                const std::string faces =
                    "f " + std::to_string(a) + "/" + std::to_string(a) + " " + std::to_string(b) + "/" +
                    std::to_string(b) + " " + std::to_string(d) + "/" + std::to_string(d) + "\n" + "f " +
                    std::to_string(a) + "/" + std::to_string(a) + " " + std::to_string(d) + "/" +
                    std::to_string(d) + " " + std::to_string(c) + "/" + std::to_string(c) + "\n";
                text += faces;
                leftOut += faces;
                if ((j * kCells + i) % 50000 == 25000)
                    leftOut +=
                        "f " + std::to_string(a) + " " + std::to_string(a) + " " + std::to_string(b) + "\n";
            }
        objLeftOut = folder + "terrain_left_out.obj";
        for (const auto& [path, content] : {std::pair{&obj, &text}, std::pair{&objLeftOut, &leftOut}})
            if (std::FILE* f = std::fopen(path->c_str(), "wb"))
            {
                std::fwrite(content->data(), 1, content->size(), f);
                std::fclose(f);
            }
        objBytes = text.size();

        mx::engine::LayerList layers;
        std::vector<std::string> warnings;
        std::string error;
        if (mx::engine::readObj(obj, layers, warnings, error))
        {
            std::vector<const mx::engine::Layer*> list{layers.front().get()};
            mx::engine::writeQmf(qmf, list, {}, error);
            mx::engine::Scene scene;
            scene.addLayer(std::move(layers.front()));
            scene.computeNormals();
            list = {&scene.layer(0)};
            mx::engine::writeCollada(dae, list, {}, error);
        }
        qmfBytes = std::filesystem::file_size(qmf);
        daeBytes = std::filesystem::file_size(dae);
    }
    ~Files() { std::filesystem::remove_all(folder); }
};

Files& files()
{
    static Files f;
    return f;
}

void BM_ReadFileIntoMemory(benchmark::State& state)
{
    Files& f = files();
    std::vector<char> buffer(f.objBytes);
    for (auto _ : state)
    {
        std::FILE* file = std::fopen(f.obj.c_str(), "rb");
        const std::size_t got = file ? std::fread(buffer.data(), 1, buffer.size(), file) : 0;
        if (file)
            std::fclose(file);
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(state.iterations() * f.objBytes);
}
BENCHMARK(BM_ReadFileIntoMemory)->Unit(benchmark::kMillisecond);

// One read of the benchmark's OBJ file; a failed read stops the benchmark with its reason.
void loadObjOnce(benchmark::State& state, const Files& f)
{
    mx::engine::LayerList layers;
    std::vector<std::string> warnings;
    std::string error;
    if (!mx::engine::readObj(f.obj, layers, warnings, error))
        state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(layers);
}

void BM_ObjLoad(benchmark::State& state)
{
    Files& f = files();
    for (auto _ : state)
        loadObjOnce(state, f);
    state.SetBytesProcessed(state.iterations() * f.objBytes);
}
BENCHMARK(BM_ObjLoad)->Unit(benchmark::kMillisecond);

// A four-line OBJ: what a read costs beyond the parsing (opening, buffers, the layer).
void BM_SmallObjLoad(benchmark::State& state)
{
    Files& f = files();
    const std::string small = f.folder + "tiny.obj";
    if (std::FILE* out = std::fopen(small.c_str(), "wb"))
    {
        std::fputs("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", out);
        std::fclose(out);
    }
    for (auto _ : state)
    {
        mx::engine::LayerList layers;
        std::vector<std::string> warnings;
        std::string error;
        if (!mx::engine::readObj(small, layers, warnings, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(layers);
    }
}
BENCHMARK(BM_SmallObjLoad)->Unit(benchmark::kMicrosecond);

void BM_QmfLoad(benchmark::State& state)
{
    Files& f = files();
    for (auto _ : state)
    {
        mx::engine::LayerList layers;
        std::string error;
        if (!mx::engine::readQmf(f.qmf, layers, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(layers);
    }
    state.SetBytesProcessed(state.iterations() * f.qmfBytes);
}
BENCHMARK(BM_QmfLoad)->Unit(benchmark::kMillisecond);

void loadColladaOnce(benchmark::State& state, const Files& f)
{
    mx::engine::LayerList layers;
    std::vector<std::string> warnings;
    std::string error;
    if (!mx::engine::readCollada(f.dae, layers, warnings, error))
        state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(layers);
}

void BM_ColladaLoad(benchmark::State& state)
{
    Files& f = files();
    for (auto _ : state)
        loadColladaOnce(state, f);
    state.SetBytesProcessed(state.iterations() * f.daeBytes);
    state.counters["dae_MB"] = double(f.daeBytes) / 1e6;
}
BENCHMARK(BM_ColladaLoad)->Unit(benchmark::kMillisecond);

// Highest resident memory of the process [bytes] since the last resetPeak().
long peakResidentBytes()
{
    long peak_kB = 0;
    if (std::FILE* f = std::fopen("/proc/self/status", "r"))
    {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %ld", &peak_kB) == 1)
                break;
        std::fclose(f);
    }
    return peak_kB * 1024;
}

void resetPeak()
{
    malloc_trim(0);
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w"))
    {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// Peak memory of one read above what the process held before, per byte of the file read.
template <typename Load> void measurePeak(benchmark::State& state, std::size_t fileBytes, Load load)
{
    for (auto _ : state)
    {
        resetPeak();
        const long before = residentBytes();
        load();
        const double peak = double(peakResidentBytes() - before);
        state.counters["peak_MB"] = peak / 1e6;
        state.counters["peak_per_file_byte"] = peak / double(fileBytes);
    }
}

void BM_ObjLoadPeakMemory(benchmark::State& state)
{
    Files& f = files();
    measurePeak(state, f.objBytes, [&] { loadObjOnce(state, f); });
}
BENCHMARK(BM_ObjLoadPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ColladaLoadPeakMemory(benchmark::State& state)
{
    Files& f = files();
    measurePeak(state, f.daeBytes, [&] { loadColladaOnce(state, f); });
}
BENCHMARK(BM_ColladaLoadPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// What the measuring process reports [bytes]: the scene and the ray structures in all (resident
// memory), and where they go.
struct OpenedSceneMemory
{
    long scene = 0, rays = 0;
    std::size_t triangles = 0;
    std::size_t positions = 0, indices = 0, normals = 0, texCoords = 0; // the scene's arrays
    std::size_t structures = 0, copies = 0; // Embree's structures; the queries' float copies
};

// The memory an opened model holds, measured in a fresh process of this program (so that what
// other benchmarks left in the allocator cannot hide it): the OBJ read into a scene, centred and
// given normals as the open command does, then the ray search structures that the first pick or
// segment query builds. Prints the fields of OpenedSceneMemory in order.
int measureOpenedScene(const char* obj)
{
    malloc_trim(0);
    const long before = residentBytes();
    mx::engine::Scene scene;
    {
        mx::engine::LayerList layers;
        std::vector<std::string> warnings;
        std::string error;
        if (!mx::engine::readObj(obj, layers, warnings, error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        for (auto& l : layers)
            scene.addLayer(std::move(l));
    }
    double centre[3];
    scene.centre(centre);
    const double back[3] = {-centre[0], -centre[1], -centre[2]};
    scene.translate(back);
    scene.computeNormals();
    malloc_trim(0);
    const long afterScene = residentBytes();
    mx::engine::RayQueries rays(scene);
    rays.commit();
    malloc_trim(0);
    const long afterRays = residentBytes();
    OpenedSceneMemory m;
    m.scene = afterScene - before;
    m.rays = afterRays - afterScene;
    for (std::size_t i = 0; i < scene.layerCount(); ++i)
    {
        const mx::engine::Layer& layer = scene.layer(i);
        m.triangles += layer.faceCount();
        m.positions += layer.positions.size() * sizeof(double);
        m.indices += layer.triangles.size() * sizeof(std::uint32_t);
        m.normals += layer.normals.size() * sizeof(float);
        m.texCoords += layer.texCoords.size() * sizeof(float);
    }
    m.structures = rays.memory().structures;
    m.copies = rays.memory().copies;
    std::printf("%ld %ld %zu %zu %zu %zu %zu %zu %zu\n", m.scene, m.rays, m.triangles, m.positions, m.indices,
                m.normals, m.texCoords, m.structures, m.copies);
    return 0;
}

// Runs this program again as measureOpenedScene(obj) and reads its answer.
bool runMeasuringProcess(const std::string& obj, OpenedSceneMemory& m)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    int out[2];
    if (::pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string flag = "--measure-opened-scene", path = obj;
    char* args[] = {const_cast<char*>(self.c_str()), flag.data(), path.data(), nullptr};
    pid_t pid = 0;
    const bool started = ::posix_spawn(&pid, self.c_str(), &actions, nullptr, args, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    bool read = false;
    if (std::FILE* answer = ::fdopen(out[0], "r"))
    {
        read = started &&
               std::fscanf(answer, "%ld %ld %zu %zu %zu %zu %zu %zu %zu", &m.scene, &m.rays, &m.triangles,
                           &m.positions, &m.indices, &m.normals, &m.texCoords, &m.structures, &m.copies) == 9;
        std::fclose(answer);
    }
    else
        ::close(out[0]);
    int status = 0;
    if (started)
        ::waitpid(pid, &status, 0);
    return read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Bytes per triangle after an open, in all and per part: the scene's arrays (double positions,
// indices, float normals and texture coordinates) and what else it holds; Embree's search
// structures, the queries' float vertex copies and what else the ray queries hold. Argument 1
// opens the OBJ with ten faces of no area, which the ray queries leave out.
void BM_SceneMemoryPerTriangleAfterObjLoad(benchmark::State& state)
{
    Files& f = files();
    for (auto _ : state)
    {
        OpenedSceneMemory m;
        if (!runMeasuringProcess(state.range(0) ? f.objLeftOut : f.obj, m) || m.triangles == 0)
        {
            state.SkipWithError("the measuring process gave no answer");
            break;
        }
        const double n = double(m.triangles);
        const double arrays = double(m.positions + m.indices + m.normals + m.texCoords);
        state.counters["triangles"] = n;
        state.counters["B_per_triangle"] = double(m.scene + m.rays) / n;
        state.counters["scene_B_per_triangle"] = double(m.scene) / n;
        state.counters["scene_positions"] = double(m.positions) / n;
        state.counters["scene_indices"] = double(m.indices) / n;
        state.counters["scene_normals"] = double(m.normals) / n;
        state.counters["scene_texcoords"] = double(m.texCoords) / n;
        state.counters["scene_other"] = (double(m.scene) - arrays) / n;
        state.counters["rays_B_per_triangle"] = double(m.rays) / n;
        state.counters["rays_embree"] = double(m.structures) / n;
        state.counters["rays_float_copies"] = double(m.copies) / n;
        state.counters["rays_other"] = (double(m.rays) - double(m.structures + m.copies)) / n;
        state.counters["obj_MB"] = double(f.objBytes) / 1e6;
    }
}
BENCHMARK(BM_SceneMemoryPerTriangleAfterObjLoad)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The same loads with freed memory kept by the allocator, so they measure parsing rather than
// the operating system handing out fresh pages (slow on virtual machines). Registered last,
// because the allocator setting stays for the rest of the run.
void keepFreedMemory()
{
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

void BM_ObjLoadReusedMemory(benchmark::State& state)
{
    Files& f = files();
    keepFreedMemory();
    loadObjOnce(state, f); // warms the allocator
    for (auto _ : state)
        loadObjOnce(state, f);
    state.SetBytesProcessed(state.iterations() * f.objBytes);
}
BENCHMARK(BM_ObjLoadReusedMemory)->Unit(benchmark::kMillisecond);

void BM_ColladaLoadReusedMemory(benchmark::State& state)
{
    Files& f = files();
    keepFreedMemory();
    loadColladaOnce(state, f); // warms the allocator
    for (auto _ : state)
        loadColladaOnce(state, f);
    state.SetBytesProcessed(state.iterations() * f.daeBytes);
}
BENCHMARK(BM_ColladaLoadReusedMemory)->Unit(benchmark::kMillisecond);

void BM_QmfLoadReusedMemory(benchmark::State& state)
{
    Files& f = files();
    keepFreedMemory();
    auto load = [&]
    {
        mx::engine::LayerList layers;
        std::string error;
        if (!mx::engine::readQmf(f.qmf, layers, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(layers);
    };
    load();
    for (auto _ : state)
        load();
    state.SetBytesProcessed(state.iterations() * f.qmfBytes);
}
BENCHMARK(BM_QmfLoadReusedMemory)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--measure-opened-scene")
        return measureOpenedScene(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
