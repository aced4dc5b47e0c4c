#pragma once
// Marking model vertices for deletion: a region around a clicked point (a vertical line through
// the close vertices, or spheres on the vertices above a height) is shown in the view and added
// to the model's deletion file ("_Todelete.txt", one "%d %.2lf %.2lf %.2f %.2f" line a region,
// sorted, without duplicates). Nothing of the model is deleted here.

#include <optional>
#include <string>
#include <vector>

extern float LastdeltaZ; // the last bias asked [m]
extern float LastRAD;    // the last range asked [m]

namespace mx::models
{

// The deletion file's lines with the new region added, sorted, each line once.
std::vector<std::string> addDeletionLine(std::vector<std::string> lines, const std::string& line);
// The line of a region: mode, clicked X and Y (project), height limit (project), range.
std::string deletionLine(int mode, double x, double y, float limit, float range);
// The bias and range of an answer "bias range"; nullopt unless it starts with two numbers.
std::optional<std::pair<float, float>> parseBiasAndRange(const std::string& answer);

// Marks the region at the clicked point (GlobalX1..Z1, engine frame) and records it; returns
// the number of lines in the deletion file, -1 when it cannot be written. Mode 1 draws no line
// when no vertex lies within the range.
int AddLineTemporary(int mode, float bias, float range);

void resetVertexMarking();

} // namespace mx::models
