// Every OBJ rewrite (shift, shift and turn, geocode, rectify, crop to a polygon, crop at the
// margin, clean) on a generated OBJ of about one million triangles with UTM-sized coordinates and
// texture coordinates, against reading and writing the same file: once as raw blocks, once line
// by line through the same reader and writer the rewrites use. Each reports MB/s of input; the
// factor of a rewrite is its time over the line copy's.
#include "models/CropClean.h"
#include "models/Geocoding.h"
#include "models/ModelCopies.h"
#include "models/ObjRewrite.h"
#include "models/ObjStream.h"
#include "models/Rectification.h"
#include "platform/AtomicWrite.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// The first call of files() generates the OBJ and a file of control pairs in a temporary folder;
// every benchmark then reads that OBJ and writes its result over the same output file. Since the
// input is never the output, each pass does the same work and the benchmarks can run in any order.
// Setup such as fitting pairs or filling regions stays ahead of the timed loop where the called
// function allows it. finish() turns the passes into a rate over the input size, even for crops
// that may write less.
constexpr int kCells = 707; // 2 * 707 * 707 = 999,698 triangles
// The first vertex of the terrain, which spans 1000 m each way from here. The crop and clean
// benchmarks pass it as the origin of their local coordinates.
constexpr double kEast = 512000, kNorth = 5812000;

std::string& appendNumber(std::string& out, double v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
    out.append(buf, r.ptr);
    return out;
}

struct Files
{
    std::string folder, obj, out, onc;
    std::size_t bytes = 0;

    // Builds the whole OBJ in memory and writes it in one go, then writes the control pairs. Both
    // files are made again in each process that calls files().
    Files()
    {
        folder = (std::filesystem::temp_directory_path() / "mx_obj_rewrite_bench/").string();
        std::filesystem::create_directories(folder);
        obj = folder + "terrain.obj";
        out = folder + "copy.obj";
        onc = folder + "terrain.ONC";
        std::string text = "mtllib terrain.mtl\nusemtl terrain\n";
        // The text comes to roughly 70 MB, so 100 MiB spares the string from growing and copying
        // itself on the way.
        text.reserve(std::size_t(100) << 20);
        // 1000 / 707 gives a grid step of about 1.41 m.
        const double step = 1000.0 / kCells;
        for (int j = 0; j <= kCells; ++j)
            for (int i = 0; i <= kCells; ++i)
            {
                const double x = kEast + i * step, y = kNorth + j * step;
                text += "v ";
                appendNumber(text, x) += ' ';
                appendNumber(text, y) += ' ';
                // The product of sine and cosine lies within -1 and 1, so the heights stay between
                // 92 and 108.
                appendNumber(text, 100 + 8 * std::sin(x / 37) * std::cos(y / 23)) += '\n';
            }
        // Same loop order as the vertices, so vertex n and texture coordinate n belong together
        // and a face corner can use one index for both.
        for (int j = 0; j <= kCells; ++j)
            for (int i = 0; i <= kCells; ++i)
            {
                text += "vt ";
                appendNumber(text, double(i) / kCells) += ' ';
                appendNumber(text, double(j) / kCells) += '\n';
            }
        for (int j = 0; j < kCells; ++j)
            for (int i = 0; i < kCells; ++i)
            {
                // OBJ indices start at 1, and a row holds kCells + 1 = 708 vertices. The first
                // cell has a = 1, b = 2, c = 709, d = 710 and gives the triangles 1 2 710 and 1
                // 710 709, which share the diagonal and both run counterclockwise seen from above.
                const int a = j * (kCells + 1) + i + 1, b = a + 1, c = a + kCells + 1, d = c + 1;
                const auto corner = [&](int v) { return std::to_string(v) + "/" + std::to_string(v); };
                text += "f " + corner(a) + " " + corner(b) + " " + corner(d) + "\n";
                text += "f " + corner(a) + " " + corner(d) + " " + corner(c) + "\n";
            }
        // Binary mode keeps line ends as they are, so text.size() is also the size on disk. The
        // temporary stream closes at the end of the statement.
        std::ofstream(obj, std::ios::binary) << text;
        bytes = text.size();
        // Three pairs and a fourth: the world 200 m east, 300 m north, turned 10 degrees.
        std::ofstream o(onc);
        const double a = 10 * 3.14159265358979 / 180;
        for (const auto& p : {std::pair{0.0, 0.0}, {1000.0, 0.0}, {0.0, 1000.0}, {500.0, 500.0}})
        {
            const double x = kEast + p.first, y = kNorth + p.second;
            // Ten significant digits keep millimetres on a northing such as 5812473.648; the
            // default of six would round it to kilometres.
            o.precision(10);
            // The turn is about the first corner, followed by the shift. The pair at (1000, 0)
            // goes to 984.81 + 200 east and 173.65 + 300 north of that corner, so to about
            // 513184.81, 5812473.65.
            o << x << ' ' << y << " 100 "
              << (std::cos(a) * (x - kEast) - std::sin(a) * (y - kNorth) + kEast + 200) << ' '
              << (std::sin(a) * (x - kEast) + std::cos(a) * (y - kNorth) + kNorth + 300) << " 101\n";
        }
    }
};

Files& files()
{
    static Files f;
    return f;
}

// Call it after the loop, when iterations() is the number of passes done. The MB counter uses 10^6
// bytes.
void finish(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(files().bytes));
    state.counters["MB"] = double(files().bytes) / 1e6;
}

// The output goes through writeAtomically(), so the cost of that function is part of this
// baseline.
void BM_RawCopy(benchmark::State& state)
{
    auto& f = files();
    for (auto _ : state)
    {
        std::string error;
        mx::platform::writeAtomically(
            f.out,
            [&](std::FILE* out)
            {
                std::FILE* in = std::fopen(f.obj.c_str(), "rb");
                std::vector<char> buffer(1 << 20);
                std::size_t n;
                // The last block is usually shorter than 1 MiB, so just the n bytes read are
                // written; a count of 0 ends the copy.
                while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
                    std::fwrite(buffer.data(), 1, n, out);
                std::fclose(in);
                return true;
            },
            error);
    }
    finish(state);
}

void BM_LineCopy(benchmark::State& state)
{
    auto& f = files();
    for (auto _ : state)
    {
        // With nothing but the two paths set, the job asks for no change to the lines.
        mx::models::ObjRewrite job;
        job.input = f.obj;
        job.output = f.out;
        mx::models::ObjRewriteReport report;
        std::string error;
        if (!mx::models::rewriteObj(job, report, error))
            state.SkipWithError(error.c_str());
    }
    finish(state);
}

void BM_Shift(benchmark::State& state)
{
    auto& f = files();
    for (auto _ : state)
    {
        mx::models::ObjRewriteReport report;
        std::string error;
        if (!mx::models::writeShiftedCopy(f.obj, f.out, {1.5, -2, 0.25}, report, error))
            state.SkipWithError(error.c_str());
    }
    finish(state);
}

void BM_ShiftAndTurn(benchmark::State& state)
{
    auto& f = files();
    for (auto _ : state)
    {
        mx::models::ObjRewriteReport report;
        std::string error;
        if (!mx::models::writeTurnedCopy(f.obj, f.out, 30, {1, 2, 0}, report, error))
            state.SkipWithError(error.c_str());
    }
    finish(state);
}

// Reading the pairs and fitting them happen once, untimed. An empty fit is caught inside the loop
// before it is dereferenced, and error then still holds the message from the setup.
void BM_Geocode(benchmark::State& state)
{
    auto& f = files();
    std::vector<mx::models::ControlPair> pairs;
    int lines = 0;
    std::string error;
    mx::models::readRectifyPairs(f.onc, pairs, lines, error);
    const auto fit = mx::models::fitScaleAndOffset(pairs, error);
    for (auto _ : state)
    {
        mx::models::ObjRewriteReport report;
        if (!fit || !mx::models::writeGeocodedCopy(f.obj, f.out, *fit, report, error))
            state.SkipWithError(error.c_str());
    }
    finish(state);
}

// Unlike BM_Geocode, this passes the path of the pair file, so the handling of the pairs is timed
// in each pass.
void BM_Rectify(benchmark::State& state)
{
    auto& f = files();
    for (auto _ : state)
    {
        mx::models::RectifyResult result;
        // The faces beyond 35 m are left out: most of the square kilometre goes.
        if (!mx::models::RectifyOBJByONC({f.obj, f.out, f.onc, 35.0, {}}, result))
            state.SkipWithError(result.errorLine.c_str());
    }
    finish(state);
}

// Local 200, 200 is 512200, 5812200 in the file. The pentagon covers about 0.4 of the square
// kilometre, so there are many faces on either side of its edge.
void BM_CropPolygon(benchmark::State& state)
{
    auto& f = files();
    // A pentagon over the middle, local to the model's first corner.
    const std::vector<mx::core::Vector3> polygon = {
        {200, 200, 0}, {800, 150, 0}, {850, 700, 0}, {500, 900, 0}, {150, 600, 0}};
    for (auto _ : state)
    {
        mx::models::ObjRewriteReport report;
        std::string error;
        if (!mx::models::cropObj({f.obj, f.out, {kEast, kNorth, 0}, polygon}, report, error))
            state.SkipWithError(error.c_str());
    }
    finish(state);
}

// The same call as BM_CropPolygon, but the empty polygon selects the crop at the margin.
void BM_CropMargin(benchmark::State& state)
{
    auto& f = files();
    for (auto _ : state)
    {
        mx::models::ObjRewriteReport report;
        std::string error;
        if (!mx::models::cropObj({f.obj, f.out, {kEast, kNorth, 0}, {}}, report, error))
            state.SkipWithError(error.c_str());
    }
    finish(state);
}

void BM_Clean(benchmark::State& state)
{
    auto& f = files();
    std::vector<mx::models::CLEAN> regions;
    // The first value alternates between 1 and 2, and the next two run from 0, 0 to 950, 760, so
    // they stay within the terrain's 1000 m.
    for (int i = 0; i < 20; ++i)
        regions.push_back({i % 2 + 1, float(50 * i), float(40 * i), 100.0f, 15.0f});
    for (auto _ : state)
    {
        mx::models::ObjRewriteReport report;
        std::string error;
        if (!mx::models::cleanObj({f.obj, f.out, {kEast, kNorth, 0}, regions}, report, error))
            state.SkipWithError(error.c_str());
    }
    finish(state);
}

} // namespace

// The fixed count of three passes keeps the run short, as each pass reads the whole OBJ.
BENCHMARK(BM_RawCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LineCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Shift)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ShiftAndTurn)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Geocode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Rectify)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CropPolygon)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CropMargin)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Clean)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
