#pragma once
// The given shading interface of the user-interface thread: load a panel's sun-path file, then
// analyse the panel against the engine's scene and the run's climate table (TSPVGIST). A run of
// many panels uses analyzePanels (solar/PanelAnalysis.h) instead, which shares its sun positions
// and runs the rays on worker threads.

#include "core/PanelStruct.h"
#include "solar/PanelAnalysis.h"
#include "solar/ShadingDae.h"
#include "solar/ShadingFiles.h"

#include <string>

namespace mx::solar
{

// The setup of a run from the analysis settings and the open model (OnlyCenter, OptimizerType,
// GlobalAnalyzingLevel, GlobalGroundAlbedo, TSPVGIST and its file, OC, KORVEL_T, SHADINGFOLDER)
// and the scene's fingerprint. With workers true the rays go through a snapshot of the scene
// taken now (engineSnapshotRayCaster), for analyzePanels on worker threads; otherwise through the
// engine's query on this thread. User-interface thread only.
RunSetup currentRunSetup(bool workers);

} // namespace mx::solar

// Loads a sun-path file into sunData (every line of the year). False, with the table emptied,
// when the file cannot be read or holds no usable line.
bool InitializeShadowing(const std::string& sunCsvPath);

// Empties the sun-path table.
void CleanupShadowing();

// Analyses r.panel (P is the same panel) with the loaded sun path: reuses its earlier results
// when nothing that changes them has changed, otherwise casts its rays and computes its energy,
// and writes its shading file (and its ray file when GlobalAnalyzingLevel is 2 or more) into
// SHADINGFOLDER. Returns the shading file's path; empty, with r untouched, when no sun path is
// loaded.
std::string AnalyzeShadowForPointEx(PANEL P, CombinedPanelResults& r, const std::string& panelSunFile,
                                    bool OnlyCenter, int OptimizerType);

// The in-memory point cache of single ray results (no command uses it) and its given interface.
extern mx::solar::PointCache g_shadingCache;
bool FindCachedResult(double x, double y, double z, int sunHour, bool& isShaded);
void StoreCacheResult(double x, double y, double z, int sunHour, bool isShaded);
void ClearShadingCache();

// Notes in the comprehensive log that a panel's results are in its shading file (xx, yy, zz: the
// centre in the engine's frame); writes nothing else.
void SaveResultsToCache(const std::string& csvFile, double xx, double yy, double zz,
                        const CombinedPanelResults& r);
