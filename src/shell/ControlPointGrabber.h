#pragma once
// Control points gathered through the clipboard, without a window: the last model point picked
// in the 3D view is paired with world coordinates copied from the sibling 2D program Planora,
// and each pair becomes one line of the model's control-point file (".ONC").

#include <cstddef>
#include <string>
#include <vector>

// The last model point picked in the 3D view [project coordinates]; 0 until a point is picked.
extern double FromModel_X, FromModel_Y, FromModel_Z;
// True from a pick of a model point until a copied point has been paired with it, so one pick
// makes at most one pair.
extern bool FromModelFresh;

namespace mx::shell
{

// The longest copied text a control point's line can be [characters].
constexpr std::size_t kMaxControlPointText = 256;

// The pair lines a copied text asks for, each "%.2lf %.2lf %.2lf %.2lf %.2lf  %.2lf" (model
// point, then world point) without a line end. Commas count as blanks; the world point is the
// three numbers the text starts with. One line when the text contains "WGS84 Lat" or ends with
// "m" (or both); none when it does not start with three numbers or is of neither form. A text of
// either form that is longer than kMaxControlPointText, starts with more than three numbers
// (decimal commas: "700000,5 3550000,5 0 m"), with an implausible coordinate, or holds anything
// after the numbers but its form's text ("WGS84 Lat ..." right after them, or the final "m")
// gives none, with problem (when given) set to a text for the user.
std::vector<std::string> controlPointLines(const std::string& copiedText, double modelX, double modelY,
                                           double modelZ, std::string* problem = nullptr);

// Appends lines, each ending with CR LF, to the control-point file oncFile, which is made when
// missing; existing lines are kept as they are (a last line without a line end gets one first).
// Returns the number of lines now in the file; -1 with error set when the file cannot be read or
// written or is a link (symbolic or hard), and then the file is as it was.
int appendControlPointLines(const std::string& oncFile, const std::vector<std::string>& lines,
                            std::string& error);

// The status text after an append: "<count> ONC points saved to <file>".
std::string controlPointsSavedText(int count, const std::string& oncFile);

} // namespace mx::shell
