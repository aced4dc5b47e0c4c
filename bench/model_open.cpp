// The model-open command in the real main window at full-HD size, on a generated untextured
// terrain of 200,000 triangles: the time from the command to the first frame presented on screen
// (the view's buffer swap) against the time to the thumbnail that such a model gets, for a first
// open (thumbnail made) and a reopen of the same file (thumbnail kept). Run it on a display, e.g.
//   tests/run-with-display.sh build/bench/model_open
#include "app/ProcessSetup.h"
#include "models/ModelOpen.h"
#include "shell/ShellHooks.h"
#include "shell/ShellState.h"
#include "shell/Startup.h"
#include "shell/forms/Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLWidget>

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace
{

constexpr int kCells = 316; // 2 * 316 * 316 = 199,712 triangles

std::string writeTerrain(const std::string& folder)
{
    fs::create_directories(folder);
    const std::string model = folder + "terrain.obj";
    std::FILE* f = std::fopen(model.c_str(), "w");
    if (!f)
        return {};
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i)
            std::fprintf(f, "v %.3f %.3f %.3f\n", i * 0.5, j * 0.5, 2.0 * ((i * 7 + j * 13) % 17) / 17.0);
    const int row = kCells + 1;
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i)
        {
            const int v = j * row + i + 1;
            std::fprintf(f, "f %d %d %d\nf %d %d %d\n", v, v + 1, v + row + 1, v, v + row + 1, v + row);
        }
    std::fclose(f);
    // The sample house's coordinate system, so the open asks for none.
    std::error_code ec;
    fs::copy_file(std::string(MX_SAMPLES_DIR) + "/house/house.prj", folder + "terrain.prj",
                  fs::copy_options::overwrite_existing, ec);
    return model;
}

// Notes the time at which the first frame after the open reaches the screen: the engine's view
// reports each buffer swap of its window, once the frame is presented (not only drawn).
struct FirstFrameClock
{
    FirstFrameClock(TFormOv3& form, QOpenGLWidget& view)
    {
        watch = QObject::connect(&view, &QOpenGLWidget::frameSwapped,
                                 [this, &form]
                                 {
                                     if (frame_ms < 0 && form.windowTitle().contains("s read in"))
                                         frame_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
                                 });
    }
    ~FirstFrameClock() { QObject::disconnect(watch); }
    FirstFrameClock(const FirstFrameClock&) = delete;
    FirstFrameClock& operator=(const FirstFrameClock&) = delete;
    QMetaObject::Connection watch;
    QElapsedTimer clock;
    double frame_ms = -1;
};

// The program as main() starts it, on a temporary HOME.
struct Program
{
    Program()
    {
        static int argc = 1;
        static char name[] = "model_open";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        home = (fs::temp_directory_path() / "mx_model_open_bench/").string();
        fs::remove_all(home);
        model = writeTerrain(home + "terrain/");
        mx::app::resetProcessState();
        mx::app::joinAllObservers();
        mx::shell::setDataFolders(mx::shell::dataRoot(home.c_str(), false, ""));
        mx::shell::hooks().exitProcess = [](int) {};
        mx::shell::hooks().openStartupModel = [](TFormOv3& f) { f.show(); };
        form = std::make_unique<TFormOv3>();
        connectAllCommands(*form);
        form->FormCreate(form.get());
        form->resize(1920, 1080);
        QCoreApplication::processEvents();
        view = form->ViewPanel->findChild<QOpenGLWidget*>();
    }

    // Opens the model; fills the times from the command to the first frame and to the thumbnail
    // [ms] (-1 for a thumbnail that was not made).
    void open(double& frame_ms, double& thumbnail_ms)
    {
        const std::string thumbnail = mx::models::thumbnailNameOf(model);
        const auto before = fs::exists(thumbnail) ? fs::last_write_time(thumbnail) : fs::file_time_type{};
        FirstFrameClock clock(*form, *view);
        clock.clock.start();
        GlobalARGVforDebug = model;
        form->ReadModelBtnClick(nullptr);
        thumbnail_ms = -1;
        while (clock.clock.elapsed() < 10000)
        {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (thumbnail_ms < 0 && fs::exists(thumbnail) && fs::last_write_time(thumbnail) != before)
                thumbnail_ms = static_cast<double>(clock.clock.nsecsElapsed()) / 1e6;
            if (clock.frame_ms >= 0 &&
                (thumbnail_ms >= 0 || static_cast<double>(clock.clock.elapsed()) > clock.frame_ms + 1500))
                break;
        }
        frame_ms = clock.frame_ms;
    }

    std::string home, model;
    std::unique_ptr<TFormOv3> form;
    QOpenGLWidget* view = nullptr;
};

Program& program()
{
    static Program p;
    return p;
}

void report(benchmark::State& state, double frames_ms, double thumbnails_ms, int frameFirst, int runs)
{
    state.counters["first_frame_ms"] = frames_ms / runs;
    state.counters["thumbnail_ms"] = thumbnails_ms / runs;
    state.counters["frame_before_thumbnail"] = static_cast<double>(frameFirst) / runs;
}

void BM_FirstOpenOfAModelWithoutTexture(benchmark::State& state)
{
    Program& p = program();
    double frames = 0, thumbnails = 0;
    int frameFirst = 0, runs = 0;
    for (auto _ : state)
    {
        fs::remove(mx::models::thumbnailNameOf(p.model));
        double frame_ms = 0, thumbnail_ms = 0;
        p.open(frame_ms, thumbnail_ms);
        state.SetIterationTime(std::max(frame_ms, thumbnail_ms) / 1000.0);
        frames += frame_ms;
        thumbnails += thumbnail_ms;
        frameFirst += frame_ms >= 0 && (thumbnail_ms < 0 || frame_ms < thumbnail_ms);
        ++runs;
    }
    report(state, frames, thumbnails, frameFirst, runs);
}
BENCHMARK(BM_FirstOpenOfAModelWithoutTexture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReopenWithItsThumbnailKept(benchmark::State& state)
{
    Program& p = program();
    double frames = 0, thumbnails = 0;
    int frameFirst = 0, runs = 0;
    double frame_ms = 0, thumbnail_ms = 0;
    p.open(frame_ms, thumbnail_ms); // makes the thumbnail of this file version
    for (auto _ : state)
    {
        p.open(frame_ms, thumbnail_ms);
        state.SetIterationTime(frame_ms / 1000.0);
        frames += frame_ms;
        thumbnails += thumbnail_ms;
        frameFirst += frame_ms >= 0 && thumbnail_ms < 0;
        ++runs;
    }
    report(state, frames, thumbnails, frameFirst, runs);
}
BENCHMARK(BM_ReopenWithItsThumbnailKept)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
