// Facade photos over a folder of 1,000 drone photos tagged by exiftool (one import run makes
// them): reading every photo's EXIF record with one reader run, and building the facade
// container (that run, then one sight line per photo cast into a million-triangle UTM terrain
// through a query snapshot), beside the casts alone; and loading a container of the largest
// size a model open takes. Needs exiftool on PATH.
#include "UtmTerrain.h"

#include "core/Geodesy.h"
#include "photos/Exif.h"
#include "photos/ExifReader.h"
#include "photos/FacadeContainers.h"
#include "photos/Geoid.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"
#include "shell/ModelState.h"
#include "shell/Startup.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr int kPhotos = 1000;

// A 1 x 1 JPEG: the reader's fast mode reads only what comes before the image data.
const unsigned char kTinyJpeg[] = {
    0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x01, 0x00, 0x48, 0x00,
    0x48, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC2, 0x00, 0x0B, 0x08, 0x00, 0x01, 0x00, 0x01, 0x01, 0x01, 0x11, 0x00,
    0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x3F, 0x10,
};

struct Site
{
    std::string folder;
    mx::photos::FacadeBuildInput input;
    std::unique_ptr<mx::photos::GeoidRasters> geoid;
};

// The terrain in the engine, and 1,000 photos 10 m above it along a line across it, each
// looking 30 degrees down towards the north-west.
Site& site()
{
    static Site* made = []
    {
        auto* s = new Site;
        s->folder =
            (fs::temp_directory_path() / ("mx_facades_bench_" + std::to_string(::getpid())) / "FACADES/")
                .string();
        fs::create_directories(s->folder);
        bench::addUtmTerrainAndView();
        std::string error;
        s->input.cs = mx::gis::CoordinateSystem::fromEpsg(32633, error);
        std::ofstream csv(s->folder + "../tags.csv");
        csv << "SourceFile,GPSLatitude,GPSLatitudeRef,GPSLongitude,GPSLongitudeRef,XMP-drone-dji:"
               "AbsoluteAltitude,"
               "XMP-drone-dji:GimbalYawDegree,XMP-drone-dji:GimbalPitchDegree,Model\n";
        for (int i = 0; i < kPhotos; ++i)
        {
            const std::string photo = s->folder + mx::platform::format("DJI_%04d.JPG", i);
            std::ofstream(photo, std::ios::binary)
                .write(reinterpret_cast<const char*>(kTinyJpeg), sizeof kTinyJpeg);
            s->input.photos.push_back(photo);
            const double x = bench::kEast_m + 100 + 0.8 * i, y = bench::kNorth_m + 100 + 0.8 * i;
            double lat = 0, lon = 0;
            mx::core::projectToLatLon(s->input.cs, x, y, lat, lon);
            csv << mx::platform::format("%s,%.9f,N,%.9f,E,%.3f,-45,-30,M3E\n", photo.c_str(), lat, lon,
                                        bench::terrainHeight(x, y) + 10.0);
        }
        csv.close();
        const auto run = mx::platform::runProgram(
            "exiftool", {"-q", "-overwrite_original", "-csv=" + s->folder + "../tags.csv", s->folder}, -1);
        if (!run.finished || run.exitCode != 0)
            throw std::runtime_error("exiftool could not tag the photos: " + run.error);
        s->input.reader = mx::photos::exifReaderPath("");
        s->input.folder = s->folder;
        std::copy_n(OriginalobjectCenter, 3, s->input.shift);
        s->input.droneTable = mx::shell::droneCameraTable();
        s->geoid = std::make_unique<mx::photos::GeoidRasters>(s->folder); // no rasters
        s->input.geoid = s->geoid.get();
        return s;
    }();
    return *made;
}

void ExifRecordsOfAFolderInOneReaderRun(benchmark::State& state)
{
    Site& s = site();
    for (auto _ : state)
    {
        std::vector<mx::photos::PhotoListing> listings;
        std::string error;
        if (!mx::photos::readFolderListings(s.input.reader, s.folder, kPhotos, listings, error))
            state.SkipWithError(error.c_str());
        for (const auto& listing : listings)
        {
            mx::photos::ExifFindings findings;
            benchmark::DoNotOptimize(
                mx::photos::exifFromListing(listing.lines, s.input.droneTable, *s.geoid, findings));
        }
    }
    state.SetItemsProcessed(state.iterations() * kPhotos);
}
BENCHMARK(ExifRecordsOfAFolderInOneReaderRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// For comparison: one reader run for a single photo, as "Analyze EXIF" makes it.
void ExifRecordOfOnePhoto(benchmark::State& state)
{
    Site& s = site();
    for (auto _ : state)
    {
        std::vector<std::string> listing;
        std::string error;
        if (!mx::photos::readExifListing(s.input.reader, s.input.photos.front(), listing, error))
            state.SkipWithError(error.c_str());
        mx::photos::ExifFindings findings;
        benchmark::DoNotOptimize(
            mx::photos::exifFromListing(listing, s.input.droneTable, *s.geoid, findings));
    }
}
BENCHMARK(ExifRecordOfOnePhoto)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void FacadeContainerBuild(benchmark::State& state)
{
    Site& s = site();
    Ov3dQuerySnapshot* scene = Ov3d_Query_Snapshot_Create();
    s.input.scene = scene;
    size_t records = 0;
    for (auto _ : state)
    {
        mx::photos::FacadeBuildResult result;
        std::string error;
        if (!mx::photos::buildFacadeRecords(s.input, nullptr, result, error) ||
            !mx::photos::writeFacadeContainer(mx::photos::facadeContainerPath(s.folder), result.records,
                                              error))
            state.SkipWithError(error.c_str());
        records = result.records.size();
    }
    Ov3d_Query_Snapshot_Release(scene);
    state.counters["records"] = static_cast<double>(records);
    state.SetItemsProcessed(state.iterations() * kPhotos);
}
BENCHMARK(FacadeContainerBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The part of the build after the reader: 1,000 records and sight lines from listings in memory.
void FacadeSightLinesFromListings(benchmark::State& state)
{
    Site& s = site();
    std::vector<mx::photos::PhotoListing> listings;
    std::string error;
    mx::photos::readFolderListings(s.input.reader, s.folder, kPhotos, listings, error);
    Ov3dQuerySnapshot* scene = Ov3d_Query_Snapshot_Create();
    s.input.scene = scene;
    for (auto _ : state)
    {
        int hits = 0;
        for (const auto& listing : listings)
        {
            mx::photos::ExifFindings findings;
            const EXIF exif =
                mx::photos::exifFromListing(listing.lines, s.input.droneTable, *s.geoid, findings);
            mx::photos::FacadeRecord record;
            hits += mx::photos::facadeRecordOf(listing.path, exif, s.input, record);
        }
        benchmark::DoNotOptimize(hits);
    }
    Ov3d_Query_Snapshot_Release(scene);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(listings.size()));
}
BENCHMARK(FacadeSightLinesFromListings)->Unit(benchmark::kMillisecond);

// Loading a container at the record limit, as a model open does: 20,000 records of photos that
// are missing, each looked for beside the container, and their sight lines drawn.
void FacadeContainerLoadAtTheLimit(benchmark::State& state)
{
    Site& s = site();
    const std::string model = s.folder + "../load/";
    fs::create_directories(model + "FACADES");
    std::string text = std::string(mx::photos::kFacadeHeader) + "\r\n";
    for (int i = 0; i < static_cast<int>(mx::photos::kMaxFacadeRecords); ++i)
        text += mx::platform::format(
            " ,D:\\flight\\P_%05d.JPG,%.2f,%.2f,110.00,%.2f,%.2f,100.00,315.0,14.1,-30.0\r\n", i,
            bench::kEast_m + 0.1 * i, bench::kNorth_m, bench::kEast_m + 0.1 * i + 10, bench::kNorth_m + 10);
    std::ofstream(model + "FACADES/FACADES.FAC", std::ios::binary) << text;
    GlobalModelFileName = model + "model.obj";
    const std::vector<std::string> containers = mx::photos::facadeContainersOf(model);
    int loaded = 0;
    for (auto _ : state)
    {
        std::vector<std::string> problems;
        loaded = mx::photos::loadFacadeContainers(containers, problems);
    }
    state.counters["records"] = loaded;
    state.SetItemsProcessed(state.iterations() * loaded);
    GlobalModelFileName.clear();
}
BENCHMARK(FacadeContainerLoadAtTheLimit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(fs::path(site().folder).parent_path().parent_path(), ec);
    return 0;
}
