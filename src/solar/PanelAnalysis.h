#pragma once
// The shading and energy analysis of many panels: per panel its sun-path file, its rays, its
// hourly energy, its shading file and ray file, or the reuse of an earlier run's results. The
// site's sun positions and the indexed climate table are made once per run and shared. With a
// thread-safe segment query the panels are analysed on worker threads (one per hardware thread)
// while the calling thread only reports progress; otherwise everything runs on the calling
// thread. Every file is written whole (temporary name, then rename), so a cancelled run leaves
// each finished panel's files complete and no half-written file behind.

#include "core/PanelStruct.h"
#include "solar/ClimateTable.h"
#include "solar/ShadingCore.h"
#include "solar/ShadingFiles.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace mx::solar
{

class SiteSunTable;

// The engine's segment queries (Ov3d_Get_Line_Mesh_Intersection_Point, shading mode, and
// Ov3d_Get_Lines_Mesh_Blocked) for the user-interface thread.
RayCaster engineRayCaster();

// Thread-safe segment queries on a snapshot of the engine's scene as it is now (shown mesh
// layers; later edits never reach it). Take it on the user-interface thread at the start of a
// run: the run's workers then cast through it and call nothing else of the engine. The snapshot
// is released with the last copy of the caster. Falls back to engineRayCaster() when the engine
// gives no snapshot.
RayCaster engineSnapshotRayCaster();

struct RunSetup
{
    AnalysisOptions options;
    RunIdentity identity;                  // the climate file of the run
    double shift[3] = {0, 0, 0};           // OC: local + shift = project coordinates
    const ClimateTable* climate = nullptr; // null: no climate data, every energy 0
    std::string sunPathFolder;             // KORVEL_T: "Panel_<name>_Sun.csv"
    std::string shadingFolder;             // SHADINGFOLDER: shading, ray and key files
    RayCaster rays;
    int threads = 0; // worker threads with a thread-safe query; 0: one per hardware thread
};

struct PanelOutcome
{
    CombinedPanelResults result; // result.panel is the analysed panel with its results
    bool analysed = false;       // results computed or reused
    bool reused = false;         // taken from the earlier run's files
    bool cancelled = false;      // abandoned by a cancel: no results, no shading files
    std::string sunPathFile, shadingFile, rayFile;
    int raysCast = 0;
    int missingClimateLines = 0;
    std::string log;                   // lines for the comprehensive log, in the order made
    std::vector<std::string> problems; // files that could not be written (texts for the user)
};

struct RunOutcome
{
    std::vector<PanelOutcome> panels; // one per input panel, in input order
    bool cancelled = false;
    int finished = 0;    // panels whose results and files are complete
    std::string failure; // why the run stopped early (what a panel's work threw); "" when it did not
};

// Brings the files of a run (shading, ray and sun-path files, written without a flush of their
// own) to the disk at once. analyzePanels does it at its end; a caller of analyzePanel does it
// after its last panel.
void syncRunFiles(const RunSetup& setup);

// Writes the outcome's problems and its count of hours without a climate line to the trace file.
// The calling thread only (analyzePanels does it for every panel of its run).
void tracePanelNotes(const PanelOutcome& outcome);

// Analyses the panel initial.panel whose sun path is given (entries as a reader of its sun-path
// file gets them); the outcome's result starts as initial and receives the analysis' fields.
// sun receives each analysed hour's SHADED flag and Irradiance. cancel (may be null) abandons the
// panel between test points; an abandoned panel writes no shading files. pointDone (may be
// empty) is told of each finished test point.
PanelOutcome analyzePanel(const CombinedPanelResults& initial, std::vector<SunHours>& sun,
                          const RunSetup& setup, const std::atomic<bool>* cancel,
                          const std::function<void(int)>& pointDone);

// Analyses the panels. progress receives the percentage of finished panels at least once per
// panel (and every few milliseconds with workers); false cancels: panels in progress are
// abandoned, finished ones keep their files. A panel whose work throws (memory running out)
// stops the run the same way, with the outcome's failure set; nothing is thrown. Each panel's log lines go to
// log (may be null) in panel order, from the calling thread.
RunOutcome analyzePanels(const std::vector<PANEL>& panels, const SiteSunTable& site, const RunSetup& setup,
                         const std::function<bool(int percent)>& progress, std::FILE* log);

} // namespace mx::solar
