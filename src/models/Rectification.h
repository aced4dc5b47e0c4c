#pragma once
// File > "Geocode model" > "Rectify by ONC": a geocoded copy of an OBJ model ("_rectified.OBJ")
// moved by an upright similarity fitted to every pair of a control-point file, with a log of
// every step, the residuals and a quality grade beside the copy (".rectify.log"). Faces farther
// than a radius from the control points' centre may be left out, but only when the caller's
// question agrees, and their number is reported either way.

#include "models/ObjRewrite.h"
#include "models/SimilarityFit.h"

#include <cstdint>
#include <functional>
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

// Asked once the copy's faces have been judged: faces of all lie farther than the radius from the
// control points' world centroid; true leaves them out, false keeps them.
using FarFacesQuestion = std::function<bool(std::uint64_t far, std::uint64_t faces)>;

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

// What the first step found: the fit, the model's vertices and faces, which faces lie far, and the
// log so far.
struct RectifyPlan
{
    RectifyRequest request;
    UprightSimilarity fit;
    std::vector<mx::core::Vector3> vertices;
    ObjFaces faces;
    ObjRewriteReport firstPass;
    std::vector<bool> far;
    std::string log;
    RectifyResult result;
};

// Reads the pairs, fits, logs and reads the model (no copy yet). False when a step failed: the
// log (ending with its error line) is written and plan.result.errorLine says why.
bool planRectification(const RectifyRequest& request, RectifyPlan& plan, const ObjProgress& progress = {});

// Writes the copy, leaving out the far faces when leaveOutFar, and the whole log. False when the
// copy could not be written (plan.result.errorLine says why).
bool writeRectification(RectifyPlan& plan, bool leaveOutFar, const ObjProgress& progress = {});

// Both steps, with askFar asked in between when faces lie far (its answer leaves them out).
// The log and the copy end their lines in LF.
bool RectifyOBJByONC(const RectifyRequest& request, const FarFacesQuestion& askFar, RectifyResult& result,
                     const ObjProgress& progress = {});

} // namespace mx::models
