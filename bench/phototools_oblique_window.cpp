// The oblique photo window on a 100-megapixel photo (12000 x 8400 JPEG, kept in the temporary
// folder between runs): from showing an entry of the photo list to the first picture drawn (the
// photo opened, turned, titled, fitted and marked), the same when browsing to the next photo in an
// open window, and the frames of the wheel zooming in and out on it.
// Run it under a display (tests/run-with-display.sh build/bench/phototools_oblique_window).
#include "BenchApplication.h"
#include "gis/forms/ViewerWnd.h"
#include "photos/PhotosState.h"
#include "phototools/PhotoToolsState.h"
#include "phototools/forms/UnitOBLI.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>

#include <benchmark/benchmark.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>

namespace
{

namespace fs = std::filesystem;

constexpr int kWidth_px = 12000, kHeight_px = 8400;

using bench::application;

// A dense aerial-like picture at quality 90: fields, edges and noise.
const std::string& photoPath()
{
    static const std::string path = []
    {
        const std::string file = (fs::temp_directory_path() / "mx_bench_oblique_12000x8400.jpg").string();
        if (QImageReader(QString::fromStdString(file)).size() == QSize(kWidth_px, kHeight_px))
            return file;
        QImage image(kWidth_px, kHeight_px, QImage::Format_RGB32);
        std::mt19937 random(7);
        for (int y = 0; y < kHeight_px; ++y)
        {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < kWidth_px; ++x)
            {
                const int field = ((x / 250) * 5 + (y / 180) * 11) % 7;
                const int edge = (x % 250 < 3 || y % 180 < 3) ? -70 : 0;
                const int value = std::clamp(50 + field * 25 + edge + int(random() % 40), 0, 255);
                row[x] = qRgb(value, std::clamp(value + 20, 0, 255), std::clamp(value - 10, 0, 255));
            }
        }
        QImageWriter writer(QString::fromStdString(file), "jpeg");
        writer.setQuality(90);
        writer.write(image);
        return file;
    }();
    return path;
}

// A camera model that sees the clicked point in the photo's middle.
OBLIQUE photoRecord()
{
    OBLIQUE o;
    o.q11 = 1, o.q22 = 1, o.q33 = 1;
    o.Qxorg = 700000, o.Qyorg = 3550000, o.Qzorg = 1000.0f;
    o.Width = kWidth_px, o.Height = kHeight_px;
    o.QW_mm = 53.4f, o.fpc = 123.0f, o.Azimuth = 0, o.Incl = 90;
    o.Proj = photoPath();
    mx::photos::setPictureConstants(o);
    return o;
}

void showPhotoList()
{
    application();
    OOO[0] = OOO[1] = photoRecord();
    relevants = 2;
    ForOBLIpoint = {700010, 3550005, 0, 0};
}

} // namespace

// A Shift+Alt click's window: made, the photo opened and marked, the first picture drawn.
static void BM_NewWindowToFirstPicture(benchmark::State& state)
{
    showPhotoList();
    for (auto _ : state)
    {
        ShowObliqueBigWindow(0, -9.0f);
        FormOBLI->GIS->viewport()->repaint();
        state.PauseTiming();
        FormOBLI->close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(fs::file_size(photoPath())) / 1e6;
}
BENCHMARK(BM_NewWindowToFirstPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Browsing to the next photo in the open window, at the zoom the user had.
static void BM_BrowseToFirstPicture(benchmark::State& state)
{
    showPhotoList();
    ShowObliqueBigWindow(0, -9.0f);
    FormOBLI->GIS->setZoom(0.5);
    for (auto _ : state)
    {
        ShowObliqueBigWindow(1, static_cast<float>(FormOBLI->GIS->zoom()));
        FormOBLI->GIS->viewport()->repaint();
    }
    FormOBLI->close();
    QApplication::processEvents();
}
BENCHMARK(BM_BrowseToFirstPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// One wheel step a frame, in to pixel for pixel and out again, about a point off the centre; the
// detail is decoded in the background and never waited for.
static void BM_WheelFrames(benchmark::State& state)
{
    showPhotoList();
    ShowObliqueBigWindow(0, -9.0f);
    FormOBLI->resize(1600, 1000);
    QApplication::processEvents();
    TGIS_ViewerWnd& gis = *FormOBLI->GIS;
    gis.zoomToFullExtent();
    const double fitted = gis.zoom();
    const QPointF cursor(gis.viewport()->width() * 0.3, gis.viewport()->height() * 0.6);
    double step = 1.1;
    double slowest_ms = 0;
    QElapsedTimer clock;
    for (auto _ : state)
    {
        if (gis.zoom() * step > 1.0 || gis.zoom() * step < fitted)
            step = 1 / step;
        clock.start();
        gis.zoomBy(step, cursor);
        gis.viewport()->repaint();
        slowest_ms = std::max(slowest_ms, double(clock.nsecsElapsed()) / 1e6);
        QApplication::processEvents();
    }
    state.counters["slowest_frame_ms"] = slowest_ms;
    FormOBLI->close();
    QApplication::processEvents();
}
BENCHMARK(BM_WheelFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

BENCHMARK_MAIN();
