// The facade photo window browsing a container of 300 20-megapixel drone photos (5280 x 3956
// JPEGs, hard links of one file kept in the temporary folder between runs): one step to the next
// photo, from the click to the first picture drawn (the photo opened, titled and fitted, its line
// highlighted among the 300 facade lines and the line before it turned back), and a first showing
// in a closed window for comparison.
// Run it under a display (tests/run-with-display.sh build/bench/phototools_facade_window).
#include "BenchApplication.h"
#include "engine/ov3dx.h"
#include "gis/forms/ViewerWnd.h"
#include "photos/FacadeContainers.h"
#include "photos/PhotosState.h"
#include "phototools/forms/UnitPhoto.h"
#include "platform/TextUtil.h"

#include <QApplication>
#include <QImageReader>
#include <QImageWriter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr int kWidth_px = 5280, kHeight_px = 3956;
constexpr int kRecords = 300;

using bench::application;

// A wall-like picture at quality 90: courses of bricks, window edges and noise.
std::string photoFile()
{
    const std::string file = (fs::temp_directory_path() / "mx_bench_facade_5280x3956.jpg").string();
    if (QImageReader(QString::fromStdString(file)).size() == QSize(kWidth_px, kHeight_px))
        return file;
    QImage image(kWidth_px, kHeight_px, QImage::Format_RGB32);
    std::mt19937 random(11);
    for (int y = 0; y < kHeight_px; ++y)
    {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth_px; ++x)
        {
            const int joint = (y % 40 < 4 || (x + (y / 40 % 2) * 60) % 120 < 4) ? -60 : 0;
            const int window =
                ((x % 900) > 300 && (x % 900) < 600 && (y % 1000) > 300 && (y % 1000) < 750) ? -90 : 0;
            const int value = std::clamp(150 + joint + window + int(random() % 30), 0, 255);
            row[x] = qRgb(value, std::clamp(value - 40, 0, 255), std::clamp(value - 70, 0, 255));
        }
    }
    QImageWriter writer(QString::fromStdString(file), "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return file;
}

// A container of kRecords records with their photos in a folder of its own.
void loadContainer()
{
    static const std::string folder = []
    {
        application();
        const std::string made = (fs::temp_directory_path() / "mx_bench_facade_window/").string();
        fs::create_directories(made);
        const std::string source = photoFile();
        std::vector<mx::photos::FacadeRecord> records;
        for (int i = 0; i < kRecords; ++i)
        {
            mx::photos::FacadeRecord r;
            r.image = made + mx::platform::format("DJI_%04d.JPG", i);
            if (!fs::exists(r.image))
                fs::create_hard_link(source, r.image);
            r.X = 700000 + 0.5 * i, r.Y = 3550004, r.Z = 5;
            r.OX = r.X, r.OY = 3550000, r.OZ = 5;
            r.Azim = 180, r.Distance = 4, r.Pitch = 0;
            records.push_back(r);
        }
        std::string error;
        mx::photos::writeFacadeContainer(made + "mx_bench_facade_window.FAC", records, error);
        return made;
    }();
    mx::photos::loadFacadeContainers({folder + "mx_bench_facade_window.FAC"});
}

} // namespace

// The next-photo button in an open window.
static void BM_BrowseToNextFacadePhoto(benchmark::State& state)
{
    loadContainer();
    ShowPhotoBigWindow(mx::photos::photoOfLine(mx::photos::facadeLineState.lines[0].id), 0, 0);
    QApplication::processEvents();
    std::int64_t steps = 0;
    for (auto _ : state)
    {
        FormPhoto->BrowswPhotoClick(+1);
        FormPhoto->GIS->viewport()->repaint();
        ++steps;
    }
    if (THE_JPG != mx::photos::photoOfLine(mx::photos::facadeLineState.lines[steps % kRecords].id))
        state.SkipWithError("the window did not step through the photos");
    FormPhoto->hide();
    QApplication::processEvents();
}
BENCHMARK(BM_BrowseToNextFacadePhoto)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// A picked line's photo in a window that was closed: shown, placed, fitted and drawn.
static void BM_ShowFacadePhotoInClosedWindow(benchmark::State& state)
{
    loadContainer();
    const std::string photo = mx::photos::photoOfLine(mx::photos::facadeLineState.lines[0].id);
    for (auto _ : state)
    {
        ShowPhotoBigWindow(photo, 0, 0);
        FormPhoto->GIS->viewport()->repaint();
        state.PauseTiming();
        FormPhoto->hide();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShowFacadePhotoInClosedWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK_MAIN();
