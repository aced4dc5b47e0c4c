// What one video frame costs on the generated terrain of about one million triangles seen from
// 700 m in a 1280 x 800 view: the camera's turn by one step, the offscreen render and the frame
// bitmap written, at the view's full size (Full HD choice) and at the view divided by 2.5 (the
// default), beside one plain render of the same view (drawn as on screen and read back). Run it on a display,
// e.g.
//   tests/run-with-display.sh build/bench/view_video_frame
#include "engine/Engine.h"
#include "engine/ov3dx.h"
#include "engine/render/ViewWidget.h"
#include "view/NavigationState.h"
#include "view/Videos.h"

#include "UtmTerrain.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <clocale>
#include <filesystem>
#include <memory>

namespace
{

struct View
{
    std::unique_ptr<QWidget> parent;
    std::string frames;

    View()
    {
        Ov3d_Start();
        parent = std::make_unique<QWidget>();
        parent->resize(bench::kWidth_px, bench::kHeight_px + 30);
        parent->show();
        Ov3d_SetParent(parent.get());
        Ov3d_Size(bench::kWidth_px, bench::kHeight_px + 30);
        Ov3d_Show();
        for (int i = 0;
             i < 200 && !(mx::engine::instance().view() && mx::engine::instance().view()->renderer()); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        bench::addUtmTerrainAndView();
        frames = (std::filesystem::temp_directory_path() / "mx_video_frame_bench/").string();
        std::string error;
        mx::view::renewFramesFolder(frames, error);
    }
};

std::unique_ptr<View> theView;

View& view()
{
    if (!theView)
        theView = std::make_unique<View>();
    return *theView;
}

void BM_PlainRender(benchmark::State& state)
{
    auto& v = view();
    // The view drawn as on screen and read back, as a frame's picture must be.
    for (auto _ : state)
    {
        Ov3d_RotateCamera(1, 0, 0, -0.8);
        benchmark::DoNotOptimize(mx::engine::instance().view()->grabFramebuffer());
    }
    state.counters["width"] = mx::engine::instance().view()->width();
    state.counters["height"] = mx::engine::instance().view()->height();
    benchmark::DoNotOptimize(v.frames);
}

void frames(benchmark::State& state, bool fullHd)
{
    auto& v = view();
    int w = 0, h = 0;
    mx::view::videoFrameSize(bench::kWidth_px, bench::kHeight_px, fullHd, w, h);
    AviDuration = 1e6f;
    GlobalVideoRotationStep = 0.8;
    AVIframe = 0;
    std::string error;
    for (auto _ : state)
        if (mx::view::makeVideoFrame(0, v.frames, w, h, error) != mx::view::VideoFrame::Written)
            state.SkipWithError(error.c_str());
    state.counters["width"] = w;
    state.counters["height"] = h;
}

void BM_VideoFrameFullHd(benchmark::State& state)
{
    frames(state, true);
}

void BM_VideoFrameDefault(benchmark::State& state)
{
    frames(state, false);
}

} // namespace

BENCHMARK(BM_PlainRender)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_VideoFrameFullHd)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_VideoFrameDefault)->Unit(benchmark::kMillisecond)->MinTime(3);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Ov3d_Stop();
    theView.reset();
    return 0;
}
