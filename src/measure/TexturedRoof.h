#pragma once
// A textured roof model from a plain roof picture: a flat helper model that shows the picture at
// 1 pixel = 1 cm, the texture-corner file of four points digitized on it, the corners scaled to
// the roof's true area about an anchor, and the roof-and-walls Collada model in project
// coordinates, tagged with EPSG 6991.

#include "core/PanelStruct.h"

#include <string>

// The Collada model for the picture jpgPath: with an existing corner file csvPath the roof-and-walls
// model (walls 10 m) as the picture's name with ".dae"; without one the helper model (walls 1 m) as
// the picture's name with "_Helper.dae". Returns the written path; empty when the corners or the
// picture size cannot be read or the file cannot be written.
std::string JPGandCSV2DAE(const std::string& jpgPath, const std::string& csvPath);

// The picture to use as texture: inPath itself when its longer side has at least minMaxSidePx
// pixels or anything fails, otherwise a copy whose longer side is targetLongSidePx, saved as
// JPEG (quality jpegQuality, 1..100) beside it as its name with suffix + "_" + target + ".jpg".
std::string EnsureUpscaledJPG_VCL(const std::string& inPath, int minMaxSidePx, int targetLongSidePx,
                                  int jpegQuality, const std::string& suffix);

// Writes the roof (textured with jpgName, corners 1..4) and four walls hanging wallHeight [m]
// below its edges. False when the file cannot be written (an earlier file stays as it was).
bool WriteDAE_RoofAndWalls(const std::string& daePath, const std::string& jpgName, const double X[4],
                           const double Y[4], const double Z[4], const double U[4], const double V[4],
                           double wallHeight, bool vFlip);

// X, Y, Z, U, V of the four corner rows (lines 2 to 5) of a corner file, raw or adjusted. True
// when four rows were read; a blank or short row fails.
bool ReadXYZUVL(const std::string& CSV, double X[4], double Y[4], double Z[4], double U[4], double V[4]);

// Scales the corner file's quadrilateral in plan to its target area about the vertex average,
// moved onto the anchor, and writes it as CSV with "_adjusted.csv" in place of its extension.
// Returns that path, or empty after showing what is wrong with the file.
std::string AdjustCSV(const std::string& CSV);

namespace mx::measure
{

// AdjustCSV without the message: empty, with error set to the text AdjustCSV shows.
std::string adjustCornerFile(const std::string& CSV, std::string& error);

// The texture-corner step after a four-point shape was exported on a helper model: writes the
// corner file (model path with ".csv") after asking for the target area and the anchor, checks
// the anchor's country, adjusts the corners, writes the roof model and opens it. False when the
// user cancels or the anchor is refused (the file is then not written).
bool cornerFileStep(const TGIS_Point3D corners[4]);

} // namespace mx::measure
