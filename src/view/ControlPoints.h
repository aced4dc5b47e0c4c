#pragma once
// Control-point files (".ONC"): pairs of a model point and the same point in the world system,
// "x y z X Y Z" a line; the template of the placed icons' model points that "Export GCP" writes.

#include <string>
#include <vector>

namespace mx::view
{

struct ControlPair
{
    double model[3] = {}, world[3] = {};
};

// The pairs of a control-point file's text: each line trimmed, empty and "#" lines passed over,
// a line counting when its first six numbers can be read. Three such pairs are enough to
// geocode, whatever else the file holds.
std::vector<ControlPair> readControlPairs(const std::string& text);

// The template: one "%19.5lf%19.5lf%19.5lf      " line per model point, then the path of the
// drone photo list when there is one; lines end with CR LF.
std::string controlPointTemplate(const std::vector<std::vector<double>>& points, const std::string& opkFile);

// Writes the template of the engine's placed icons (billboards that are not measurement labels)
// in project coordinates to file, and a picture of the view beside it (".bmp"). False, with
// error set, when fewer than two billboards are placed or the file cannot be written.
bool exportControlPointTemplate(const std::string& file, const std::string& modelFolder, int viewWidth_px,
                                int viewHeight_px, std::string& error);

// The help of File > "Geocode model": how to gather three control-point pairs with the sibling
// 2D program.
std::string controlPointHelpText();

} // namespace mx::view
