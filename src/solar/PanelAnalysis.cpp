#include "solar/PanelAnalysis.h"

#include "engine/ov3dx.h"
#include "platform/AtomicWrite.h"
#include "platform/FolderTree.h"
#include "platform/TextUtil.h"
#include "shell/Trace.h"
#include "solar/Irradiance.h"
#include "solar/ShadingDae.h"
#include "solar/SunPath.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace mx::solar
{
namespace
{

std::string panelName(const PANEL& panel)
{
    return std::string(panel.Name, strnlen(panel.Name, sizeof panel.Name));
}

void logPanelHeader(const PANEL& panel, const PanelConstants& c, const AnalysisOptions& options,
                    std::string& log)
{
    log += "\n=== STARTING NEW CALCULATION ===\n";
    log += platform::format("Panel position: (%.3f,%.3f,%.3f)\n", panel.CenterPoint.X, panel.CenterPoint.Y,
                            panel.CenterPoint.Z);
    log += platform::format("Panel power rating: %.3f kW (was %.1fW)\n", c.power_kW, c.power_kW * 1000);
    log += platform::format("Panel dimensions: %.2f x %.2f mm\n", double(panel.Length), double(panel.Width));
    log += platform::format("Panel efficiency: %.3f%%\n", panel.Efficiency);
    log += platform::format("NOCT: %.1f\xC2\xB0"
                            "C, TempCoeff: %.3f%%/\xC2\xB0"
                            "C\n",
                            panel.NOCT_C, panel.TempCoeff_Pmax_PercentPercent);
    log += platform::format("Shading mode: %s, Optimizer: %s\n",
                            options.onlyCenter ? "Center only" : "5-point (center+corners)",
                            options.optimizerType == 0 ? "String inverter" : "Modern optimizer");
}

void logSummary(const RayPassResult& rays, const EnergyTotals& t, const CombinedPanelResults& r,
                const AnalysisOptions& options, std::string& log)
{
    log += "\n=== FINAL POINT-FIRST ANALYSIS RESULTS ===\n";
    log += "Configuration:\n";
    log += platform::format("  Method: %s\n",
                            options.onlyCenter ? "Single point (center)" : "Multi-point (5 points)");
    log += platform::format("  Optimizer type: %s\n",
                            options.optimizerType == 0 ? "String inverter" : "Optimizer");
    log += platform::format("  Points processed: %d/%d\n", rays.processed, rays.points);
    log += "Performance:\n";
    log += platform::format("  Total ray casts: %d\n", rays.raysCast);
    if (options.optimizerType == 0 && rays.skippedRays > 0 && rays.raysCast > 0)
    {
        log += platform::format("  String optimizer ray casts saved: %d\n", rays.skippedRays);
        log += platform::format("  Performance improvement: %.1fx faster\n",
                                double(rays.points) * t.directSunHours / rays.raysCast);
    }
    log += "Results:\n";
    log += platform::format("  Shaded hours: %d\n", r.shading.Shaded_Hours);
    log += platform::format("  Shading percentage: %.1f%%\n", r.shading.Shading_Percent);
    log += platform::format("  Energy loss: %.3f kWh (%.1f%%)\n", r.shading.energyLossKwh,
                            r.ShadingLoss_Percent);
    if (t.missingClimateLines > 0)
        log += platform::format("  Hours without a climate line (no energy): %d\n", t.missingClimateLines);
    log += "================================================\n\n";
}

// True when a plain file at path holds exactly text (a link or another content: false).
bool fileHolds(const std::string& path, const std::string& text)
{
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::is_regular_file(status) ||
        std::filesystem::file_size(path, ec) != text.size() || ec)
        return false;
    std::ifstream in(path, std::ios::binary);
    std::string held(text.size(), '\0');
    in.read(held.data(), static_cast<std::streamsize>(held.size()));
    return in.gcount() == static_cast<std::streamsize>(held.size()) && held == text;
}

void writeFile(const std::string& path, const std::string& text, PanelOutcome& out)
{
    std::string error;
    if (!platform::writeAtomically(path, text, error, platform::SyncToDisk::Later))
    {
        out.problems.push_back(error);
        out.log += "ERROR: " + error + "\n";
    }
}

// What every panel of one tilt and azimuth shares in a run: its sun path (file text and
// entries), the hours it analyses and the starts of its shading file lines. Made once, so the panels of a
// roof spare the same trigonometry and number texts.
struct Orientation
{
    double tilt = 0, azimuth = 0;
    PanelSunPath path;
    AnalysedHours hours;
    ShadingLineStarts lineStarts;
};

// The orientations of a run's latest panels, shared by its workers. Only a few are kept: the
// panels of one roof come together, and a run of all different panels keeps no great store.
class Orientations
{
public:
    explicit Orientations(const SiteSunTable& site) : m_site(site) {}

    std::shared_ptr<const Orientation> of(double tilt, double azimuth)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Bit for bit the same angles (so -0 and 0 stay apart), as they reach the computation.
        for (const std::shared_ptr<const Orientation>& o : m_kept)
            if (std::memcmp(&o->tilt, &tilt, sizeof tilt) == 0 &&
                std::memcmp(&o->azimuth, &azimuth, sizeof azimuth) == 0)
                return o;
        auto made = std::make_shared<Orientation>();
        made->tilt = tilt;
        made->azimuth = azimuth;
        made->path = panelSunPath(m_site, tilt, azimuth);
        made->hours = analysedHours(made->path.entries, tilt, azimuth);
        made->lineStarts = shadingLineStarts(made->path.entries, made->hours);
        if (m_kept.size() < kKept)
            m_kept.push_back(made);
        else
            m_kept[m_next++ % kKept] = made;
        return made;
    }

private:
    static constexpr std::size_t kKept = 16;
    const SiteSunTable& m_site;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<const Orientation>> m_kept;
    std::size_t m_next = 0;
};

// A worker's buffers, reused from panel to panel so that the large texts and tables do not
// take fresh memory each time.
struct PanelBuffers
{
    std::vector<SunHours> sun;
    std::vector<HourRow> rows;
    std::string shadingText;
};

PanelOutcome analyzePanelWith(const CombinedPanelResults& initial, std::vector<SunHours>& sun,
                              const RunSetup& setup, const std::atomic<bool>* cancel,
                              const std::function<void(int)>& pointDone, const Orientation* orientation,
                              PanelBuffers& buffers);

// One panel of a run: its sun path from the site table, its file, then the analysis.
PanelOutcome runPanel(const PANEL& panel, Orientations& orientations, const RunSetup& setup,
                      const std::atomic<bool>* cancel, const std::function<void(int)>& pointDone,
                      PanelBuffers& buffers)
{
    const std::shared_ptr<const Orientation> orientation = orientations.of(panel.DTilt, panel.DAzimuth);
    const PanelSunPath& path = orientation->path;
    const std::string sunFile = sunPathFileName(setup.sunPathFolder, panel);
    // A sun path already on disk as this run would write it (the panel and site unchanged) is
    // left alone: rewriting hundreds of them costs more than the reused results.
    std::string error;
    const bool written =
        fileHolds(sunFile, path.fileText) ||
        platform::writeAtomically(sunFile, path.fileText, error, platform::SyncToDisk::Later);
    CombinedPanelResults initial;
    initial.panel = panel;
    buffers.sun.assign(path.entries.begin(), path.entries.end());
    PanelOutcome out =
        analyzePanelWith(initial, buffers.sun, setup, cancel, pointDone, orientation.get(), buffers);
    out.sunPathFile = sunFile;
    out.log = platform::format("Sun position data generated: %zu entries\n", path.entries.size()) + out.log;
    if (!written)
    {
        out.problems.insert(out.problems.begin(), error);
        out.log = "ERROR: Cannot create sun position file\n" + out.log;
    }
    return out;
}

} // namespace

void syncRunFiles(const RunSetup& setup)
{
    for (const std::string& folder : {setup.shadingFolder, setup.sunPathFolder})
        if (!folder.empty())
            platform::syncFileSystemOf(folder);
}

void tracePanelNotes(const PanelOutcome& outcome)
{
    for (const std::string& problem : outcome.problems)
        shell::trace(problem);
    if (outcome.missingClimateLines > 0)
        shell::trace(platform::format("Panel %s: %d hours without a climate line, no energy counted for them",
                                      panelName(outcome.result.panel).c_str(), outcome.missingClimateLines));
}

RayCaster engineRayCaster()
{
    RayCaster caster;
    caster.threadSafe = false;
    caster.query = [](const double from[3], const double to[3], double skip, double hit[3])
    {
        double a[3] = {from[0], from[1], from[2]}, b[3] = {to[0], to[1], to[2]};
        return Ov3d_Get_Line_Mesh_Intersection_Point(a, b, skip, hit, 1) != 0;
    };
    caster.blocked = [](std::size_t count, const double* segments, std::uint8_t* blocked)
    {
        // On a refusal every segment goes to the single query, which then has the last word.
        if (Ov3d_Get_Lines_Mesh_Blocked(static_cast<int>(count), segments, blocked) < 0)
            std::fill_n(blocked, count, std::uint8_t(1));
    };
    return caster;
}

RayCaster engineSnapshotRayCaster()
{
    Ov3dQuerySnapshot* taken = Ov3d_Query_Snapshot_Create();
    if (!taken)
        return engineRayCaster();
    const std::shared_ptr<Ov3dQuerySnapshot> snapshot(taken, &Ov3d_Query_Snapshot_Release);
    RayCaster caster;
    caster.threadSafe = true;
    caster.query = [snapshot](const double from[3], const double to[3], double skip, double hit[3])
    { return Ov3d_Query_Snapshot_Segment(snapshot.get(), from, to, skip, hit, 1) != 0; };
    caster.blocked = [snapshot](std::size_t count, const double* segments, std::uint8_t* blocked)
    {
        if (Ov3d_Query_Snapshot_Blocked(snapshot.get(), static_cast<int>(count), segments, blocked) < 0)
            std::fill_n(blocked, count, std::uint8_t(1));
    };
    return caster;
}

PanelOutcome analyzePanel(const CombinedPanelResults& initial, std::vector<SunHours>& sun,
                          const RunSetup& setup, const std::atomic<bool>* cancel,
                          const std::function<void(int)>& pointDone)
{
    PanelBuffers buffers;
    return analyzePanelWith(initial, sun, setup, cancel, pointDone, nullptr, buffers);
}

namespace
{

// analyzePanel; orientation (may be null) is that of the panel with sun as its sun path.
PanelOutcome analyzePanelWith(const CombinedPanelResults& initial, std::vector<SunHours>& sun,
                              const RunSetup& setup, const std::atomic<bool>* cancel,
                              const std::function<void(int)>& pointDone, const Orientation* orientation,
                              PanelBuffers& buffers)
{
    PanelOutcome out;
    out.result = initial;
    const PANEL& panel = initial.panel;
    out.shadingFile = shadingCsvPath(setup.shadingFolder, panel);
    out.rayFile = setup.options.writeRayFile ? shadingDaePath(setup.shadingFolder, panel) : std::string();
    if (sun.empty())
    {
        out.log += "ERROR: No valid sun positions for panel " + panelName(panel) + "\n";
        return out;
    }
    const PanelConstants constants = panelConstants(panel);
    out.log += panel.PanelPowerratingKW > 100
                   ? platform::format("Power rating converted: %.1fW -> %.3fkW\n", panel.PanelPowerratingKW,
                                      constants.power_kW)
                   : platform::format("Power rating already in kW: %.3f\n", constants.power_kW);

    if (reuseShadingResults(out.shadingFile, panel, setup.options, setup.identity, out.result, out.log))
    {
        out.reused = out.analysed = true;
        out.log += "Reused shading results: " + out.shadingFile + "\n";
        return out;
    }

    logPanelHeader(panel, constants, setup.options, out.log);
    AnalysedHours ownHours;
    if (!orientation)
        ownHours = analysedHours(sun, panel.DTilt, panel.DAzimuth);
    const AnalysedHours& hours = orientation ? orientation->hours : ownHours;
    const RayPassResult rays =
        castShadingRays(panel, sun, hours, setup.shift, setup.options, setup.rays, cancel, pointDone);
    out.log += rays.log;
    out.raysCast = rays.raysCast;
    if (rays.cancelled)
    {
        out.cancelled = true;
        out.log += "Analysis cancelled for panel " + panelName(panel) + "\n";
        return out;
    }
    std::vector<HourRow>& rows = buffers.rows;
    const EnergyTotals totals =
        computeHourlyEnergy(panel, sun, hours, rays, setup.climate, setup.options, rows);
    out.missingClimateLines = totals.missingClimateLines;
    fillResults(panel, totals, setup.options, out.result);

    // The key goes last: a half-finished set of files is never taken for reusable results.
    const std::string keyPath = shadingKeyPath(out.shadingFile);
    platform::removeFile(keyPath); // never through a linked folder of the model
    const size_t problemsBefore = out.problems.size();
    buffers.shadingText.clear();
    appendShadingFileText(buffers.shadingText, panel, sun, rows,
                          orientation ? &orientation->lineStarts : nullptr);
    writeFile(out.shadingFile, buffers.shadingText, out);
    if (setup.options.writeRayFile)
    {
        std::string error;
        if (!writeRayFile(out.rayFile, rays.rays, setup.shift, error))
        {
            out.problems.push_back(error);
            out.log += "ERROR: " + error + "\n";
        }
        else
            out.log += platform::format("DAE closed successfully, %zu rays written\n", rays.rays.size());
    }
    if (out.problems.size() == problemsBefore)
        writeFile(keyPath, reuseKeyText(panel, setup.identity), out);
    logSummary(rays, totals, out.result, setup.options, out.log);
    out.analysed = true;
    return out;
}

// The shared state of a run: outcomes, which panels are done, the cancel flag, and the log
// written in panel order.
class Run
{
public:
    Run(const std::vector<PANEL>& panels, const SiteSunTable& site, const RunSetup& setup,
        const std::function<bool(int)>& progress, std::FILE* log)
        : m_panels(panels), m_setup(setup), m_progress(progress), m_log(log), m_done(panels.size(), 0),
          m_orientations(site)
    {
        m_run.panels.resize(panels.size());
    }

    // Panels one after the other on this thread, asking the progress function between points.
    void onThisThread()
    {
        guarded(
            [&]
            {
                for (size_t i = 0; i < m_panels.size() && !m_cancel; ++i)
                {
                    ask(m_run.finished);
                    if (m_cancel)
                        break;
                    finish(i, runPanel(
                                  m_panels[i], m_orientations, m_setup, &m_cancel,
                                  [&](int) { ask(m_run.finished); }, m_buffers));
                    flushLogs();
                }
            });
    }

    // Panels on worker threads; this thread only reports progress, writes the log and may cancel.
    // A worker that throws (memory running out on a large run) stops the run: the others are
    // cancelled and every thread is joined before the failure is returned.
    void onWorkers(int workers)
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::atomic<size_t> next{0};
        int running = workers;
        const auto work = [&]
        {
            ::pthread_setname_np(::pthread_self(), "mx-panels");
            guarded(
                [&]
                {
                    PanelBuffers buffers;
                    for (size_t i = next++; i < m_panels.size() && !m_cancel.load(); i = next++)
                    {
                        PanelOutcome outcome =
                            runPanel(m_panels[i], m_orientations, m_setup, &m_cancel, {}, buffers);
                        std::lock_guard<std::mutex> lock(mutex);
                        finish(i, std::move(outcome));
                        changed.notify_one();
                    }
                });
            std::lock_guard<std::mutex> lock(mutex);
            --running;
            changed.notify_one();
        };
        std::vector<std::thread> threads;
        guarded(
            [&]
            {
                threads.reserve(static_cast<size_t>(workers));
                for (int w = 0; w < workers; ++w)
                    threads.emplace_back(work);
            });
        {
            // Workers that could not be started never count down.
            std::lock_guard<std::mutex> lock(mutex);
            running -= workers - static_cast<int>(threads.size());
        }
        for (;;)
        {
            int finished = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (running <= 0)
                    break;
                changed.wait_for(lock, std::chrono::milliseconds(40));
                flushLogs();
                finished = m_run.finished;
            }
            guarded([&] { ask(finished); });
        }
        for (std::thread& t : threads)
            t.join();
    }

    RunOutcome outcome()
    {
        flushLogs();
        for (const PanelOutcome& p : m_run.panels)
            tracePanelNotes(p);
        if (m_failure)
            m_run.failure = platform::exceptionText(m_failure);
        m_run.cancelled = m_cancel.load() && !m_failure;
        for (size_t i = 0; i < m_panels.size(); ++i)
            if (!m_done[i]) // never started: cancelled like a panel in progress
            {
                m_run.panels[i].result.panel = m_panels[i];
                m_run.panels[i].cancelled = true;
            }
        if (m_progress && !m_cancel.load())
            m_progress(100);
        return std::move(m_run);
    }

private:
    // Runs part of the run; a throw stops the whole run, which keeps the first one. Nothing here
    // allocates: memory may have run out on this thread.
    template <class Part> void guarded(const Part& part) noexcept
    {
        try
        {
            part();
        }
        catch (...)
        {
            std::lock_guard<std::mutex> lock(m_failureMutex);
            if (!m_failure)
                m_failure = std::current_exception();
            m_cancel = true;
        }
    }
    void ask(int finished)
    {
        const int n = static_cast<int>(m_panels.size());
        if (m_progress && !m_cancel.load() && !m_progress(n > 0 ? finished * 100 / n : 100))
            m_cancel = true;
    }
    void finish(size_t i, PanelOutcome&& outcome)
    {
        if (!outcome.cancelled)
            ++m_run.finished;
        m_run.panels[i] = std::move(outcome);
        m_done[i] = 1;
    }
    void flushLogs()
    {
        for (; m_nextLog < m_panels.size() && m_done[m_nextLog]; ++m_nextLog)
            if (m_log && !m_run.panels[m_nextLog].log.empty())
                std::fputs(m_run.panels[m_nextLog].log.c_str(), m_log);
    }

    const std::vector<PANEL>& m_panels;
    const RunSetup& m_setup;
    const std::function<bool(int)>& m_progress;
    std::FILE* m_log;
    RunOutcome m_run;
    std::vector<char> m_done;
    std::atomic<bool> m_cancel{false};
    std::mutex m_failureMutex;
    std::exception_ptr m_failure; // what a part of the run threw first
    size_t m_nextLog = 0;
    Orientations m_orientations;
    PanelBuffers m_buffers; // of the panels on the calling thread
};

} // namespace

RunOutcome analyzePanels(const std::vector<PANEL>& panels, const SiteSunTable& site, const RunSetup& setup,
                         const std::function<bool(int percent)>& progress, std::FILE* log)
{
    Run run(panels, site, setup, progress, log);
    if (setup.rays.threadSafe)
    {
        const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        const int wanted = setup.threads > 0 ? setup.threads : hardware;
        run.onWorkers(std::max(1, std::min(static_cast<int>(panels.size()), wanted)));
    }
    else
        run.onThisThread();
    syncRunFiles(setup);
    return run.outcome();
}

} // namespace mx::solar
