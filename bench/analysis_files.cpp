// Not a benchmark: runs the report's analysis of the benchmark's panels on the generated terrain
// (2 workers, files and ray files included) and keeps everything it leaves in one folder: the
// sun-path, shading, ray and key files, the comprehensive log ("analysis.log") and every
// panel's results in memory, written exactly ("results.txt"). bench/compare-analysis-files.sh
// runs it from two builds and compares the two folders byte for byte.
//
//   analysis_files PANELS CLIMATE_FILE OUTPUT_FOLDER
//
// The climate file is written at CLIMATE_FILE with a fixed time, since its path, size and time
// go into the key files: give both builds the same path.
#include "SolarSite.h"

#include "solar/PanelAnalysis.h"
#include "solar/ReportRun.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

void writeResults(std::FILE* out, const mx::solar::PanelOutcome& o)
{
    const CombinedPanelResults& r = o.result;
    std::fprintf(out, "%s analysed=%d reused=%d cancelled=%d rays=%d missing=%d problems=%zu\n", r.panel.Name,
                 o.analysed, o.reused, o.cancelled, o.raysCast, o.missingClimateLines, o.problems.size());
    std::fprintf(out, " files %s %s %s\n", o.sunPathFile.c_str(), o.shadingFile.c_str(), o.rayFile.c_str());
    const auto series = [out](const char* name, const double* values, int count)
    {
        std::fprintf(out, " %s", name);
        for (int k = 0; k < count; ++k)
            std::fprintf(out, " %a", values[k]);
        std::fprintf(out, "\n");
    };
    const double totals[] = {r.RawEnergy,
                             r.AdjustedEnergy,
                             r.NormalizedYield,
                             r.ShadingLoss_Percent,
                             r.realisticBifacialGain,
                             r.annualEnergyBifacial,
                             r.annualEnergyMonofacial,
                             r.energyPerKwp,
                             r.Shadingloss_kWh,
                             r.panel.Annual_kWh,
                             r.shading.Shading_Percent,
                             r.shading.energyLossKwh};
    series("totals", totals, static_cast<int>(std::size(totals)));
    series("raw", r.MonthlyRaw, 12);
    series("adjusted", r.MonthlyAdjusted, 12);
    series("bifacial", r.monthlyEnergyBifacial, 12);
    series("monofacial", r.monthlyEnergyMonofacial, 12);
    series("shading", r.shading.monthlyShading, 12);
    std::fprintf(out, " hours %d %d %d %d", r.Shaded_Hours, r.DirectSun_Hours, r.shading.Shaded_Hours,
                 r.shading.DirectSun_Hours);
    for (int m : r.MonthlyShadedHours)
        std::fprintf(out, " %d", m);
    std::fprintf(out, " %s %d\n", r.technologyRecommendation.c_str(), r.bifacialJustified);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s PANELS CLIMATE_FILE OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const std::string climateFile = argv[2];
    const std::string folder = std::string(argv[3]) + "/";
    std::filesystem::create_directories(folder);
    std::ofstream(climateFile, std::ios::binary) << bench::solarClimateText();
    std::filesystem::last_write_time(climateFile,
                                     std::filesystem::file_time_type(std::chrono::seconds(1700000000)));

    bench::addUtmTerrainAndView();
    mx::solar::ReportRunRequest q;
    q.panels = bench::solarPanels(count);
    q.hasCoordinateSystem = true;
    q.latitude = bench::kLatitude;
    q.longitude = bench::kLongitude;
    q.climateFile = climateFile;
    q.setup.options.writeRayFile = true;
    q.setup.identity = {mx::solar::climateFileIdentity(climateFile)};
    for (int axis = 0; axis < 3; ++axis)
        q.setup.shift[axis] = OriginalobjectCenter[axis];
    q.setup.sunPathFolder = folder;
    q.setup.shadingFolder = folder;
    q.setup.rays = mx::solar::engineSnapshotRayCaster();
    q.setup.threads = 2;
    std::FILE* log = std::fopen((folder + "analysis.log").c_str(), "wb");
    q.log = log;
    const auto start = std::chrono::steady_clock::now();
    const mx::solar::ReportAnalysis analysis = mx::solar::analyseReport(q, {});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fclose(log);
    if (!analysis.message.empty())
    {
        std::fprintf(stderr, "%s\n", analysis.message.c_str());
        return 1;
    }
    std::FILE* results = std::fopen((folder + "results.txt").c_str(), "wb");
    for (const mx::solar::PanelOutcome& o : analysis.run.panels)
        writeResults(results, o);
    std::fclose(results);
    std::fprintf(stderr, "%d panels in %.2f s\n", count, seconds);
    return 0;
}
