#pragma once
// The construction data export: group chain files for every construction group, the panel labels,
// and for every group on a flat roof the side view of its mounting as a drawing CSV and an SVG
// page in the model's "Reports/" folder, each page opened for the user.

#include "core/PanelStruct.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mx::panels
{

constexpr float kBlockHeight_mm = 230;
constexpr float kBlockLength_mm = 490;
constexpr double kRoofRayLength_m = 22.0;

// What the drawing of one group takes from its chain file.
struct GroupChainSummary
{
    std::string constructionName; // the group letter, "_" and the construction code
    int panelsInRow1 = 0;
    int firstRowPanel = -1;  // store index: the last panel of the first (lowest) row
    int secondRowPanel = -1; // the last panel of the second row; -1 with one row
};

// Reads a group chain file. nullopt, with message set, when it has no line or names a panel
// that is not in the store (an edited or stale file).
std::optional<GroupChainSummary> readGroupChainFile(const std::string& path, std::string& message);

// The construction name of a chain file: its name without folder and extension from the
// character after its last "_Group" on (at most 99 characters).
std::string constructionNameOf(const std::string& chainFile);

// Height of the panel's lower right corner above the roof below it [mm], from a ray cast 22 m
// straight down through the scene; nullopt when the ray meets nothing.
std::optional<double> heightAboveRoof_mm(const PANEL& panel);

struct GroupDrawing
{
    std::string constructionName;
    std::string drawingCsv, svg;
    bool heightFromLift = false; // no roof below the panel: the panel's lift was drawn
};

struct ConstructionExportResult
{
    std::vector<std::string> groupFiles;
    std::vector<GroupDrawing> drawings;
    std::vector<std::string> messages; // for the user, one per group skipped or file not written
};

// Runs the export on the store and the open model: hides the roof planes, writes the chain files,
// shows the labels, draws every flat-roof group and hands each SVG to open (not called when
// empty). customer is the drawings' bottom line.
ConstructionExportResult exportConstructionData(const std::string& customer,
                                                const std::function<void(const std::string& svg)>& open);

} // namespace mx::panels
