#pragma once
// Group chain files: one small text file per construction group beside the model, named
// model + "_Group" + letter + "_" + construction code + ".csv" (house_GroupA_P-L(6).csv). Each
// line is one row of the group: the store indices of its panels from left to right, joined by
// ","; lines end in CR LF; a two-row group has one line per height level, the lowest first.

#include "core/PanelStruct.h"

#include <cstdio>
#include <string>
#include <vector>

// Deletes the old group chain files of the open model, then regroups the panels and writes one
// file per group. Returns the paths written, in group order (empty with no groups). A file that
// cannot be written is left out; its reason is appended to problems when given.
std::vector<std::string> GenerateConstructionCSVs(std::vector<std::string>* problems = nullptr);

// Deletes the group chain files of earlier runs beside the open model: exactly the names of the
// chain-file pattern for this model (letter A to Z, a construction code and its count), letters
// compared without regard to case. No other file is touched.
void DeleteExistingGroupCSVs();

// Fills the derived fields of a group (roof type, row count, landscape flags, construction code,
// centre and extent of the members' centres). Nothing for a null or empty group.
void AnalyzeGroupProperties(CONSTRUCTION_GROUP* g, std::FILE* logFile);

// Writes the group chain file of g and appends its path to outPaths. False, with error set, when
// it cannot be written (nothing is appended then). blockHeight is not used.
bool EmitGroupCSV(const CONSTRUCTION_GROUP* g, float blockHeight, std::vector<std::string>* outPaths,
                  std::string& error);

// True when another member's right edge lies within 0.30 m of this panel's left edge (plan).
bool HasLeftNeighbor(int panelIdx, const CONSTRUCTION_GROUP* g, std::FILE* logFile);

// The first member not marked in used (indexed by store index) whose left edge lies within
// 0.30 m of the current panel's right edge; -1 when none.
int FindNextPanel(int currentIdx, const CONSTRUCTION_GROUP* g, const std::vector<char>& used,
                  std::FILE* logFile);

namespace mx::panels
{

constexpr double kChainEdge_m = 0.30;
constexpr double kTwoRowSpread_m = 0.15;
constexpr double kHeightRow_m = 0.1;

// "P(%d)", "L(%d)", "P-P(%d)", "P-L(%d)", "L-P(%d)" or "L-L(%d)" of the group's rows.
std::string constructionCode(int rowCount, bool firstRowLandscape, bool secondRowLandscape, int panelCount);

// modelPath without its extension + "_Group" + letter + "_" + code + ".csv".
std::string groupChainFileName(const std::string& modelPath, char letter, const std::string& code);

// True when fileName (no folder) is a group chain file name of the model named modelStem.
bool isGroupChainFileName(const std::string& fileName, const std::string& modelStem);

// The rows of an analysed group as chains of store indices, left to right, lowest row first.
std::vector<std::vector<int>> groupChains(const CONSTRUCTION_GROUP& g);

} // namespace mx::panels
