#pragma once
// Smaller copies of an OBJ model beside it: cropped to a polygon digitized in the scene (or, with
// no polygon, cut at the margin where faces grow long), and cleaned of the faces inside regions
// marked for deletion. Two streaming passes: the first reads vertices and face corners, the
// second copies every line except the faces left out, and writes the kept faces without their
// normal indices ("f 3/3/1 7/7/2 9/9/3" as "f 3/3 7/7 9/9"). Faces of any corner count and form
// are judged; a face that cannot be judged is kept and reported; vertices, texture coordinates
// and normals all stay, so no vertex or texture number changes.
//
// Frames: vertices are taken in the engine's local frame, the file's coordinates less
// localOrigin (OriginalobjectCenter), the frame of the scene's polygon and of the regions.

#include "core/VectorMath.h"
#include "models/ObjRewrite.h"

#include <string>
#include <vector>

namespace mx::models
{

// A face of the margin crop is left out when its corners lie farther apart than this in x or y.
constexpr double kMaxFaceLength_m = 10.0;

// One cleaning region ("_Todelete.txt" line): centre in the local frame, horizontal radius.
struct CLEAN
{
    int MA = 1; // 1: every vertex within the radius; 2: only vertices at or above Z
    float X = 0, Y = 0, Z = 0;
    float R = 0;
};

// Reads the regions of a deletion file ("%d%lf%lf%f%f": mode, X, Y, Z in project coordinates,
// radius) and moves their centres to the local frame by subtracting oc. Lines that do not read
// are passed over and counted in skipped. False, with error set, when the file cannot be read or
// passes the bounds of readTextLines.
bool readCleaningRegions(const std::string& path, const double oc[3], std::vector<CLEAN>& regions,
                         int& skipped, std::string& error);

// A name typed for a copy must stay in the model's folder and on one line: no folder separator,
// no "..", no line break or other control character. False, with error set, when it is refused.
bool isPlainCopyName(const std::string& name, std::string& error);

// M + "_" + P + "_" + N + "_Cropped.obj" (M: model path without extension; P: the last polygon
// file's name without its extension, "" when none was imported), and M + "_" + N + "_Cleaned.obj".
std::string croppedModelName(const std::string& modelPath, const std::string& lastPolygonFile,
                             const std::string& name);
std::string cleanedModelName(const std::string& modelPath, const std::string& name);

// The cropping polygon's ".LIN" file: one "%20.1lf%10.1lf%10.2lf%3d%3d" line per vertex in
// project coordinates (local + oc) with 11 and 59, the first vertex again at the end; CR LF.
std::string polygonLinText(const std::vector<mx::core::Vector3>& localPolygon, const double oc[3]);

// One item of the scene's measure list: its id and first vertex (local frame).
struct SceneItem
{
    std::string id;
    mx::core::Vector3 first;
};

// The polygon digitized last among the items: the items named "POL_<n>-<i>" of the polygon
// number n that the last such item carries, their first vertices in list order. Distances,
// labels, areas and other polygons of the scene are no part of it. Empty when there is none.
std::vector<mx::core::Vector3> digitizedPolygonOf(const std::vector<SceneItem>& items);

// digitizedPolygonOf the engine's measure list.
std::vector<mx::core::Vector3> digitizedPolygonInScene();

struct CropRequest
{
    std::string model, output;
    mx::core::Vector3 localOrigin;               // file coordinates of the local frame's origin
    std::vector<mx::core::Vector3> localPolygon; // empty: crop at the margin
};

// Writes the copy of request.model with the faces that reach into the polygon (at least one
// corner strictly inside), or at the margin the faces no longer than kMaxFaceLength_m in x and
// y. False, with error set and no file left, on a polygon of fewer than three points or when the
// model cannot be read or the copy written.
bool cropObj(const CropRequest& request, ObjRewriteReport& report, std::string& error,
             const ObjProgress& progress = {});

struct CleanRequest
{
    std::string model, output;
    mx::core::Vector3 localOrigin;
    std::vector<CLEAN> regions;
};

// Writes the copy of request.model without the faces with two or more corner-region hits (a
// corner within a region's radius, horizontally, and for a mode-2 region at or above its Z).
bool cleanObj(const CleanRequest& request, ObjRewriteReport& report, std::string& error,
              const ObjProgress& progress = {});

} // namespace mx::models
