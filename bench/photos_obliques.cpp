// Oblique photo sets: reading 10 footprint files of 20,000 photos each as a model opens (their
// envelope indexes are built then), the candidate search of one Shift+Alt click over them, and the
// visibility list of a Shift+Ctrl click with 300 cameras, each with its ray cast through the
// million-triangle UTM terrain. The footprint files and their 200,000 (empty) image files are
// written once and kept in the temporary folder between runs.
// Run it under a display (tests/run-with-display.sh build/bench/photos_obliques).
#include "BenchApplication.h"
#include "UtmTerrain.h"

#include "gis/VectorLayer.h"
#include "photos/FootprintSets.h"
#include "photos/ObliquePhotos.h"
#include "photos/PhotosState.h"
#include "platform/Paths.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr int kFiles = 10, kPhotosPerFile = 20000;
constexpr double kSetSide_m = 2000.0; // the set covers 2 km x 2 km
constexpr double kFootprintW_m = 150, kFootprintH_m = 100;
constexpr int kVisibilityCameras = 300;

using bench::application;

// The footprint attributes of a producer, for a camera 300 m from the target and 400 m up.
mx::gis::VectorLayer footprintLayer(int file, int count, double centreX, double centreY, double spread_m,
                                    std::mt19937& random)
{
    using mx::gis::FieldType;
    using mx::gis::FieldValue;
    mx::gis::VectorLayer layer;
    layer.type = mx::gis::ShapeType::Polygon;
    for (const char* text : {"Proj"})
        layer.fields.push_back({text, FieldType::String, 40, 0});
    layer.fields.push_back({"Date", FieldType::Date, 10, 0});
    for (const char* integer : {"RotationAngle", "Azimuth", "Ravia", "Width", "Height"})
        layer.fields.push_back({integer, FieldType::Integer, 10, 0});
    for (const char* real :
         {"fpc", "QW_mm", "Qxorg", "Qyorg", "Qzorg", "Qxtarg", "Qytarg", "Qztarg", "PrincipalXOffset",
          "PrincipalYOffset", "q11", "q12", "q13", "q21", "q22", "q23", "q31", "q32", "q33"})
        layer.fields.push_back({real, FieldType::Real, 24, 10});
    std::uniform_real_distribution<double> place(-spread_m / 2, spread_m / 2), turn(0, 2 * M_PI);
    for (int i = 0; i < count; ++i)
    {
        const double x = centreX + place(random), y = centreY + place(random), a = turn(random);
        const double ex = x - 300 * std::sin(a), ey = y - 300 * std::cos(a), ez = 400;
        // The camera looks along (sin a, cos a) and 53 degrees down.
        const double f[3] = {300 * std::sin(a) / 500, 300 * std::cos(a) / 500, -400.0 / 500};
        const double r[3] = {std::cos(a), -std::sin(a), 0};
        const double u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
        mx::gis::VectorShape shape;
        const double w = kFootprintW_m / 2, h = kFootprintH_m / 2;
        shape.parts = {
            {{x - w, y - h, 0, 0}, {x + w, y - h, 0, 0}, {x + w, y + h, 0, 0}, {x - w, y + h, 0, 0}}};
        char image[32];
        std::snprintf(image, sizeof image, "img%02d_%05d.jpg", file, i);
        shape.values = {FieldValue::of(std::string(image)),
                        FieldValue::of(std::string("2023/05/12")),
                        FieldValue::of(0),
                        FieldValue::of(std::fmod(a * 180 / M_PI, 360.0)),
                        FieldValue::of(0),
                        FieldValue::of(11608),
                        FieldValue::of(8708),
                        FieldValue::of(123.0),
                        FieldValue::of(53.4),
                        FieldValue::of(ex),
                        FieldValue::of(ey),
                        FieldValue::of(ez),
                        FieldValue::of(x),
                        FieldValue::of(y),
                        FieldValue::of(0.0),
                        FieldValue::of(0.0),
                        FieldValue::of(0.0)};
        for (const double* row : {r, u, f})
            for (int k = 0; k < 3; ++k)
                shape.values.push_back(FieldValue::of(k == 2 ? -row[k] : row[k]));
        layer.shapes.push_back(std::move(shape));
    }
    return layer;
}

// Writes a footprint file and its image files unless a complete one is there from an earlier run.
std::string footprintSet(const std::string& folder, int file, int count, double x, double y, double spread_m)
{
    const std::string path = folder + "slantorslantor.shp";
    const std::string done = folder + "complete";
    if (fs::exists(done))
        return path;
    fs::create_directories(folder);
    std::mt19937 random(static_cast<unsigned>(4711 + file));
    std::string error;
    if (!mx::gis::writeVectorLayer(path, footprintLayer(file, count, x, y, spread_m, random), {}, error))
        throw std::runtime_error(error);
    for (int i = 0; i < count; ++i)
    {
        char image[32];
        std::snprintf(image, sizeof image, "img%02d_%05d.jpg", file, i);
        std::ofstream(folder + image).put('x');
    }
    std::ofstream(done).put('x');
    return path;
}

const std::vector<std::string>& largeSet()
{
    static const std::vector<std::string> paths = []
    {
        std::vector<std::string> made;
        const std::string root = (fs::temp_directory_path() / "mx_bench_footprints").string() + "/";
        for (int k = 0; k < kFiles; ++k)
            made.push_back(footprintSet(root + "set" + std::to_string(k) + "/", k, kPhotosPerFile,
                                        bench::kEast_m + 500, bench::kNorth_m + 500, kSetSide_m));
        return made;
    }();
    return paths;
}

} // namespace

// The analysis of the 10 files as the model-open command runs it: open, index, count the photos.
static void BM_ReadFootprintSet(benchmark::State& state)
{
    application();
    const std::vector<std::string>& paths = largeSet();
    int photos = 0;
    for (auto _ : state)
    {
        mx::photos::GisWorkArea area;
        mx::photos::ImageLocator images;
        photos = mx::photos::analyzeFootprintFiles(paths, area, images).photos;
    }
    state.counters["photos"] = photos;
}
BENCHMARK(BM_ReadFootprintSet)->Unit(benchmark::kMillisecond)->Iterations(3);

// The candidate search of one click in the middle of the set (up to 300 candidates).
static void BM_CandidateSearchOfOneClick(benchmark::State& state)
{
    application();
    mx::photos::GisWorkArea area;
    mx::photos::ImageLocator images;
    const mx::photos::FootprintAnalysis set = mx::photos::analyzeFootprintFiles(largeSet(), area, images);
    std::vector<OBLIQUE> out(mx::photos::kMaxCandidates);
    std::mt19937 random(1);
    std::uniform_real_distribution<double> place(-600, 600);
    long candidates = 0;
    for (auto _ : state)
        candidates += mx::photos::collectCandidates(
            bench::kEast_m + 500 + place(random), bench::kNorth_m + 500 + place(random), set.files.data(),
            static_cast<int>(set.files.size()), area, 0.0, out.data(), mx::photos::kMaxCandidates, nullptr);
    state.counters["candidates"] = benchmark::Counter(double(candidates) / double(state.iterations()));
}
BENCHMARK(BM_CandidateSearchOfOneClick)->Unit(benchmark::kMillisecond);

// The visibility list of a point seen by 300 cameras: one ray per camera through the terrain.
static void BM_VisibilityListOf300Cameras(benchmark::State& state)
{
    application();
    Ov3d_Stop();
    Ov3d_Start();
    bench::addUtmTerrainAndView();
    const double x = bench::kEast_m + 500, y = bench::kNorth_m + 500;
    const std::string folder = (fs::temp_directory_path() / "mx_bench_visibility").string() + "/";
    mx::photos::resetPhotosState(); // the footprint list's name is photo state too
    SLANTORSLANTORTXT = folder + "SlantorSlantor.txt";
    const std::string set = footprintSet(folder + "set/", 99, kVisibilityCameras, x, y, 10.0);
    std::ofstream(SLANTORSLANTORTXT) << set << "\n";
    AnalyzeExtentOfslantorSlantor();
    const TGIS_Point3D point{x, y, bench::terrainHeight(x, y), 0};
    std::size_t seen = 0;
    for (auto _ : state)
        seen = CountRelevantObliques(point).size() - 1;
    state.counters["cameras"] = kVisibilityCameras;
    state.counters["seeing"] = double(seen);
    mx::photos::resetPhotosState();
    Ov3d_Stop();
}
BENCHMARK(BM_VisibilityListOf300Cameras)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
