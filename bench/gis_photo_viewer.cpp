// The photo viewer on a 100-megapixel JPEG (12000 x 8400, written by this program with detail
// everywhere): opening it to the first drawn picture beside what a whole decode costs, the frame
// times of zooming and panning on it, and how soon the detail of a new place is decoded.
// Run it under a display (tests/run-with-display.sh build/bench/gis_photo_viewer).
#include "BenchApplication.h"
#include "gis/JpegRegion.h"
#include "gis/forms/ViewerWnd.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <clocale>
#include <ctime>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

namespace
{

namespace fs = std::filesystem;

constexpr int kPhotoWidth_px = 12000, kPhotoHeight_px = 8400;
constexpr int kScreenWidth_px = 1920, kScreenHeight_px = 1080;

using bench::application;

// An aerial-like picture: fields of colour, roofs and roads as edges, and sensor noise, so that
// the JPEG is about as dense as a real oblique at quality 90. Kept between runs.
const std::string& photoPath()
{
    static const std::string path = []
    {
        const std::string file = (fs::temp_directory_path() / "mx_bench_photo_12000x8400.jpg").string();
        QImageReader probe(QString::fromStdString(file));
        if (probe.size() == QSize(kPhotoWidth_px, kPhotoHeight_px))
            return file;
        QImage image(kPhotoWidth_px, kPhotoHeight_px, QImage::Format_RGB32);
        std::mt19937 random(42);
        for (int y = 0; y < kPhotoHeight_px; ++y)
        {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < kPhotoWidth_px; ++x)
            {
                const int field = ((x / 300) * 7 + (y / 220) * 13) % 5;
                const int edge = (x % 300 < 3 || y % 220 < 3) ? -80 : 0;
                const int noise = static_cast<int>(random() % 48) - 24;
                const int shade = static_cast<int>(40 * std::sin(x * 0.013) * std::cos(y * 0.011));
                const auto channel = [&](int base)
                { return std::clamp(base + shade + noise + edge, 0, 255); };
                row[x] = qRgb(channel(60 + field * 30), channel(90 + field * 20), channel(70 + field * 10));
            }
        }
        QImageWriter writer(QString::fromStdString(file), "jpeg");
        writer.setQuality(90);
        writer.write(image);
        return file;
    }();
    return path;
}

// CPU time of the calling thread [ms]: on a busy machine the wall-clock frame time also holds
// the time the window's thread waited for a core.
double threadCpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Viewer
{
    Viewer()
    {
        application();
        window = std::make_unique<TGIS_ViewerWnd>();
        window->resize(kScreenWidth_px, kScreenHeight_px);
        window->show();
        QCoreApplication::processEvents();
    }
    void open()
    {
        std::string error;
        if (!window->open(photoPath(), error))
            throw std::runtime_error(error);
    }
    // One frame after a change of the view: the paint, timed alone (wall clock and the window
    // thread's CPU), then the events, where arrived tiles go into the cache and ask for a paint
    // of their own.
    void frame()
    {
        clock.start();
        const double cpu_ms = threadCpu_ms();
        window->viewport()->repaint();
        slowestPaint_ms = std::max(slowestPaint_ms, double(clock.nsecsElapsed()) / 1e6);
        slowestPaintCpu_ms = std::max(slowestPaintCpu_ms, threadCpu_ms() - cpu_ms);
        QCoreApplication::processEvents();
    }
    void report(benchmark::State& state) const
    {
        state.counters["slowest_paint_ms"] = slowestPaint_ms;
        state.counters["slowest_paint_cpu_ms"] = slowestPaintCpu_ms;
    }
    std::unique_ptr<TGIS_ViewerWnd> window;
    QElapsedTimer clock;
    double slowestPaint_ms = 0, slowestPaintCpu_ms = 0;
};

// From the open command to the first picture drawn on screen (the overview fitted to the window).
void BM_OpenToFirstPicture(benchmark::State& state)
{
    photoPath();
    Viewer viewer;
    for (auto _ : state)
    {
        viewer.open();
        viewer.window->viewport()->repaint();
    }
    state.counters["file_MB"] = double(fs::file_size(photoPath())) / 1e6;
}
BENCHMARK(BM_OpenToFirstPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// What a whole decode of the photo at full size costs, through Qt's reader and through the
// viewer's own decoder: the work the viewer never does on open.
void BM_WholeDecode(benchmark::State& state)
{
    const std::string& path = photoPath();
    application();
    for (auto _ : state)
    {
        if (state.range(0) == 0)
        {
            QImageReader reader(QString::fromStdString(path));
            QImageReader::setAllocationLimit(1024); // [MB]: the whole photo is 403 MB
            benchmark::DoNotOptimize(reader.read());
        }
        else
        {
            QImage image;
            std::string damage, error;
            mx::gis::decodeJpegRegion(path, 8, QRect(0, 0, kPhotoWidth_px, kPhotoHeight_px), image, damage,
                                      error);
            benchmark::DoNotOptimize(image);
        }
    }
}
BENCHMARK(BM_WholeDecode)
    ->ArgName("own_decoder")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// Per frame: the view change, its paint and the events after it (where arrived detail is painted
// again); the slowest paint alone is counted apart.

// Frames of a continuous zoom from the fitted photo to pixel for pixel and back, about a point
// off the centre, 5 % a frame, with detail decoded in the background as it goes. Frames never
// wait for it: what is not decoded yet is drawn from a coarser level.
void BM_ZoomFrames(benchmark::State& state)
{
    Viewer viewer;
    viewer.open();
    viewer.window->setRotation(double(state.range(0)), {6000, -4200});
    viewer.window->zoomToFullExtent();
    const double fitted = viewer.window->zoom();
    const QPointF cursor(kScreenWidth_px * 0.3, kScreenHeight_px * 0.6);
    double step = 1.05;
    for (auto _ : state)
    {
        if (viewer.window->zoom() * step > 1.0 || viewer.window->zoom() * step < fitted)
            step = 1 / step;
        viewer.window->zoomBy(step, cursor);
        viewer.frame();
    }
    viewer.report(state);
}
BENCHMARK(BM_ZoomFrames)
    ->ArgName("turn_deg")
    ->Arg(0)
    ->Arg(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(400);

// Frames of a pan across the photo pixel for pixel, 40 px a frame (2400 px/s at 60 frames a
// second), over detail that is not decoded yet when the pan reaches it.
void BM_PanFrames(benchmark::State& state)
{
    Viewer viewer;
    viewer.open();
    viewer.window->setRotation(double(state.range(0)), {6000, -4200});
    viewer.window->setZoom(1.0);
    viewer.window->setCenter({1500, -4200});
    int direction = 1;
    for (auto _ : state)
    {
        const double x = viewer.window->center().x();
        if (x > kPhotoWidth_px - 1500 || x < 1500)
            direction = -direction;
        viewer.window->setCenter({x + 40.0 * direction, viewer.window->center().y()});
        viewer.frame();
    }
    viewer.report(state);
}
BENCHMARK(BM_PanFrames)
    ->ArgName("turn_deg")
    ->Arg(0)
    ->Arg(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(400);

// From jumping pixel for pixel to a place not decoded yet until all of its detail is there, near
// the top and near the bottom of the photo (the codec reads the file down to the last row needed).
void BM_DetailArrives(benchmark::State& state)
{
    Viewer viewer;
    for (auto _ : state)
    {
        state.PauseTiming();
        viewer.open(); // an empty tile cache
        state.ResumeTiming();
        viewer.window->setZoom(1.0);
        viewer.window->setCenter({6000, state.range(0) ? -7800.0 : -600.0});
        viewer.window->renderToImage(); // waits for the detail
    }
}
BENCHMARK(BM_DetailArrives)
    ->ArgName("bottom")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

} // namespace

BENCHMARK_MAIN();
