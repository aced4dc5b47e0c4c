#pragma once
// File > "Geocode model" > "Rectify by ONC": a geocoded copy of an OBJ model ("_rectified.OBJ")
// moved by an upright similarity fitted to every pair of a control-point file, with a log of
// every step, the residuals and a quality grade beside the copy (".rectify.log"). Faces with a
// corner farther than a radius (horizontally) from the control points' world centroid are left
// out of the copy, and counted in the log.

#include "models/ObjRewrite.h"
#include "models/SimilarityFit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mx::models
{

// The copy: the model path with "_rectified.OBJ" in place of its extension.
std::string rectifiedModelName(const std::string& modelPath);

// The pairs of "Rectify by ONC": each line trimmed; empty lines and lines starting with "#" are
// passed over; a line whose first six numbers read is a pair (further text ignored).
std::vector<ControlPair> readOncPairs(const std::vector<std::string>& lines);

struct RectifyRequest
{
    std::string model, output, oncFile;
    double radius_m = 35.0; // <= 0: no face is judged by its distance
    // The model's offset file's shift: the control points are project coordinates (file + offset),
    // and the copy is written less the same shift, so that it opens in place beside the model.
    mx::core::Vector3 fileOffset;
};

struct RectifyResult
{
    std::string logPath;   // output + ".rectify.log", written in every case the log could start
    std::string errorLine; // the log's error line when the copy was not written (text for the user)
    bool written = false;
    std::size_t pairs = 0;
    double rms_m = 0, max_m = 0;
    std::uint64_t farFaces = 0, facesLeftOut = 0;
    ObjRewriteReport report;
};

// Reads the pairs, fits, logs, and writes the copy without the faces that have a corner farther
// than request.radius_m from the pairs' world centroid. False when a step failed: the log (ending
// with its error line) is written, result.errorLine says why, and no copy is written. The log and
// the copy end their lines in LF.
bool RectifyOBJByONC(const RectifyRequest& request, RectifyResult& result, const ObjProgress& progress = {});

} // namespace mx::models
