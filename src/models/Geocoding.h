#pragma once
// File > "Geocode model" > "Rectify": a geocoded copy of an OBJ model ("_converted.OBJ") moved by
// a uniform scale and an offset fitted to the pairs of a control-point file, the model not turned.
// Also the rewrites through the 3D and 2D similarity fits, which no command calls.

#include "models/ObjRewrite.h"
#include "models/SimilarityFit.h"

#include <cstddef>
#include <string>
#include <vector>

namespace mx::models
{

// The template size of the first prompt [m]: the whole number at the start of the answer / 100;
// 0 for an answer that does not start with a number (the control-point mode).
double templateSizeFromAnswer(const std::string& answer);

// The converted copy: the model path with "_converted.OBJ" in place of its extension.
std::string convertedModelName(const std::string& modelPath);

// Reads the control pairs of "Rectify": numbers separated by any white space, line ends
// included, six per pair (model x y z, world X Y Z), as many whole pairs as the file holds; lines
// counts the file's lines. False, with error set, when the file cannot be read or holds more than
// kMaxControlPointFileBytes.
bool readRectifyPairs(const std::string& oncFile, std::vector<ControlPair>& pairs, int& lines,
                      std::string& error);
// The largest control point file read: it holds a few dozen pairs.
constexpr std::size_t kMaxControlPointFileBytes = std::size_t(16) << 20;

// The question shown before the conversion: the pairs read, both distance ratios, the fitted
// scale, their difference and a warning when the ratios differ by more than 0.01.
std::string transformationAnalysisText(const ScaleOffsetFit& fit, std::size_t pairs);

// The fit for file coordinates when the pairs are project coordinates (file + fileOffset) and the
// copy is to open in place beside the model, whose offset file adds fileOffset again:
// file' = scale (file + fileOffset) + offset - fileOffset.
ScaleOffsetFit inFileFrame(ScaleOffsetFit fit, const mx::core::Vector3& fileOffset);

// Writes the copy with every vertex moved to scale * v + offset (vertex colours and the input's
// digits kept, normals unchanged: a uniform scale keeps their directions). False, with error set
// and no file left, when the model cannot be read or the copy written.
bool writeGeocodedCopy(const std::string& model, const std::string& output, const ScaleOffsetFit& fit,
                       ObjRewriteReport& report, std::string& error, const ObjProgress& progress = {});

// The copy through a 3D similarity (vertices and normals), and through a 2D similarity for x and
// y with heights scaled by zScale about zFrom to zTo.
bool writeSimilarityCopy(const std::string& model, const std::string& output, const Similarity3D& fit,
                         ObjRewriteReport& report, std::string& error, const ObjProgress& progress = {});
// The drone photo list that goes with a model ("SLANTORS/" + the model's name + ".OPK" in its
// folder; lines of the image name, two camera points and seven values, then the rotation) moved by
// fit: written into "SLANTORS/" in the copy's folder as the copy's name with ".CSV" (header
// "Image,X1,Y1,Z1,Z2,Y2,Z2,Azimuth,Pitch,fpc,DX,DY,DZ,DIST,Rotation") and with ".OPK" (the same
// rows, blanks for commas), both points moved, azimuth and pitch taken anew from them, the other
// values kept. Returns the rows written; 0 without a list. -1, with error set, when the list cannot
// be read (it is read within the bounds of readTextLines) or a file cannot be written.
int writeMovedPhotoList(const std::string& model, const std::string& copy, const Similarity3D& fit,
                        std::string& error);

bool writeSimilarity2DCopy(const std::string& model, const std::string& output, const Similarity2D& fit,
                           double zFrom, double zTo, double zScale, ObjRewriteReport& report,
                           std::string& error, const ObjProgress& progress = {});

} // namespace mx::models
