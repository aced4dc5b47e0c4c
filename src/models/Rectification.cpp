#include "models/Rectification.h"

#include "core/Numbers.h"
#include "platform/AtomicWrite.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mx::models
{

namespace
{

using mx::core::Vector3;
using mx::platform::format;

void logHeader(std::string& log, const RectifyRequest& r)
{
    log += format("RectifyOBJByONC LOG (Full 3D Procrustes)\nOBJIN=%s\nOBJOUT=%s\nONC=%s\nRadius=%.6f\n\n",
                  r.model.c_str(), r.output.c_str(), r.oncFile.c_str(), r.radius_m);
}

void logHorizontalFit(std::string& log, const std::vector<ControlPair>& pairs, const UprightSimilarity& s)
{
    log += "  XY Procrustes parameters:\n";
    log += format("    Scale: %.9f\n", s.scale);
    log += format("    Rotation: %.6f degrees\n", s.angle_deg);
    log += format("    Translation: (%.6f, %.6f)\n", s.tx, s.ty);
    log += format("    Rotation matrix: [%.6f %.6f; %.6f %.6f]\n", s.r11, s.r12, s.r21, s.r22);
    log += "  XY transformation verification:\n";
    double sum = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i)
    {
        const Vector3 l = pairs[i].model, w = pairs[i].world;
        const Vector3 t = s.apply(l);
        const double e = std::hypot(t.x - w.x, t.y - w.y);
        sum += e * e;
        log += format("    Point %d: Local(%.3f,%.3f) ? Pred(%.3f,%.3f) vs Target(%.3f,%.3f) Error=%.3f\n",
                      int(i + 1), l.x, l.y, t.x, t.y, w.x, w.y, e);
    }
    log += format("    XY RMS Error: %.6f meters\n", std::sqrt(sum / double(pairs.size())));
}

void logHeights(std::string& log, const std::vector<ControlPair>& pairs, const UprightSimilarity& s)
{
    const double cLz = s.localCentroid.z, cRz = s.worldCentroid.z;
    log += "\nStep 2: Z transformation (uniform scaling, preserves vertical)\n";
    log += format("  Z centroids: Local %.6f ? World %.6f\n", cLz, cRz);
    log += format("  Z scale: %.9f (same as XY)\n", s.scale);
    log += format("  Z offset: %.6f - %.9f * %.6f = %.6f\n", cRz, s.scale, cLz, s.tz);
    log += format("  Z formula: Z' = %.9f * z + %.6f\n", s.scale, s.tz);
    log += "  Z transformation verification:\n";
    double sum = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i)
    {
        const double zT = s.scale * pairs[i].model.z + s.tz, e = std::abs(zT - pairs[i].world.z);
        sum += e * e;
        log += format("    Point %d: Local_Z=%.3f ? Pred_Z=%.3f vs Target_Z=%.3f Error=%.3f\n", int(i + 1),
                      pairs[i].model.z, zT, pairs[i].world.z, e);
    }
    log += format("    Z RMS Error: %.6f meters\n", std::sqrt(sum / double(pairs.size())));
}

void logCombined(std::string& log, const std::vector<ControlPair>& pairs, const UprightSimilarity& s,
                 RectifyResult& result)
{
    const auto r = s.rotation();
    log += "\nStep 3: Final constrained 3D transformation\n";
    log += "  Rotation matrix (XY rotation + Z preserved):\n";
    for (int row = 0; row < 3; ++row)
        log += format("    [%10.6f %10.6f %10.6f]\n", r(row, 0), r(row, 1), r(row, 2));
    log += format("  Uniform scale factor: %.9f\n", s.scale);
    log += format("  Translation vector: (%.6f, %.6f, %.6f)\n", s.tx, s.ty, s.tz);
    log += format("  Final transformation: P_world = %.6f * R * P_local + t\n", s.scale);
    log += "\n=== CONSTRAINED 3D TRANSFORMATION VERIFICATION ===\n";
    log += "Applying: P_world = scale * R * P_local + t (with Z-axis preserved)\n\n";
    log += "Point   Local (x,y,z)           Predicted (x,y,z)        Target (x,y,z)          3D Error\n";
    log += "-----   ----------------        ------------------       ----------------        --------\n";
    double sum = 0;
    result.max_m = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i)
    {
        const Vector3 l = pairs[i].model, w = pairs[i].world, p = s.apply(l);
        const double e = length(p - w);
        sum += e * e;
        result.max_m = std::max(result.max_m, e);
        log +=
            format("%d       (%7.2f,%7.2f,%7.2f)   (%10.2f,%10.2f,%7.2f)   (%10.2f,%10.2f,%7.2f)   %8.3f\n",
                   int(i + 1), l.x, l.y, l.z, p.x, p.y, p.z, w.x, w.y, w.z, e);
    }
    result.rms_m = std::sqrt(sum / double(pairs.size()));
    log += "\nConstrained 3D Transformation Summary:\n";
    log += format("  RMS Error: %.6f meters\n", result.rms_m);
    log += format("  Max Error: %.6f meters\n", result.max_m);
    log += format("  Scale factor: %.9f (uniform)\n", s.scale);
    log += "  Z-axis preserved: Buildings will be vertical\n";
    if (result.rms_m < 1.0)
        log += "  ? EXCELLENT: Constrained transformation very accurate (<1m RMS)\n";
    else if (result.rms_m < 5.0)
        log += "  ? GOOD: Constrained transformation accurate (<5m RMS)\n";
    else
        log += "  ? FAIR: Constrained transformation has moderate errors\n";
}

// Bounds, scale and the first ten transformed vertices.
void logModel(std::string& log, const std::vector<Vector3>& vertices, const UprightSimilarity& s)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    Vector3 inMin{kInf, kInf, kInf}, inMax = -inMin, outMin = inMin, outMax = -inMin;
    std::string samples;
    int sampled = 0;
    for (std::size_t i = 0; i < vertices.size(); ++i)
    {
        const Vector3& v = vertices[i];
        if (std::isnan(v.x))
            continue;
        const Vector3 t = s.apply(v);
        for (int a = 0; a < 3; ++a)
        {
            inMin[a] = std::min(inMin[a], v[a]);
            inMax[a] = std::max(inMax[a], v[a]);
            outMin[a] = std::min(outMin[a], t[a]);
            outMax[a] = std::max(outMax[a], t[a]);
        }
        if (sampled < 10)
        {
            samples += format("  #%d: (%.3f, %.3f, %.3f)\n", int(i + 1), t.x, t.y, t.z);
            ++sampled;
        }
    }
    log += "\n3D Transformation Results:\n";
    log += format("  Input bounds:  X[%.3f, %.3f] Y[%.3f, %.3f] Z[%.3f, %.3f]\n", inMin.x, inMax.x, inMin.y,
                  inMax.y, inMin.z, inMax.z);
    log += format("  Output bounds: X[%.3f, %.3f] Y[%.3f, %.3f] Z[%.3f, %.3f]\n", outMin.x, outMax.x,
                  outMin.y, outMax.y, outMin.z, outMax.z);
    log += format("  Scale factor: %.6f (uniform for all axes)\n", s.scale);
    log += "\nSample transformed vertices:\n" + samples;
}

void logSuccess(std::string& log, double rms_m, double scale)
{
    log += "\n=== TRANSFORMATION SUCCESS ===\n";
    log += "Full 3D Procrustes transformation completed!\n";
    log += format("- Uniform scale factor: %.6f\n", scale);
    log += "- 3D rotation applied to handle model tilt\n";
    log += "- Single unified transformation (no separate XY/Z)\n";
    log += "- Buildings should now be upright and properly scaled\n";
    if (rms_m < 2.0)
        log += "? Transformation quality: EXCELLENT (RMS < 2m)\n";
    else if (rms_m < 5.0)
        log += "? Transformation quality: GOOD (RMS < 5m)\n";
    else
        log += " Transformation quality: Check control point accuracy\n";
}

// What the first step found: the fit, the model's vertices and faces, which faces lie far, and the
// log so far.
struct RectifyPlan
{
    RectifyRequest request;
    UprightSimilarity fit;
    std::vector<Vector3> vertices;
    ObjFaces faces;
    ObjRewriteReport firstPass;
    std::vector<bool> far;
    std::string log;
    RectifyResult result;
};

} // namespace

std::string rectifiedModelName(const std::string& modelPath)
{
    return mx::platform::changeExtension(modelPath, "_rectified.OBJ");
}

std::vector<ControlPair> readOncPairs(const std::vector<std::string>& lines)
{
    std::vector<ControlPair> pairs;
    for (const std::string& raw : lines)
    {
        const std::string line = mx::platform::trim(raw);
        if (line.empty() || line.front() == '#')
            continue;
        double v[6];
        if (mx::core::leadingNumbers(line, v, 6) == 6)
            pairs.push_back({{v[0], v[1], v[2]}, {v[3], v[4], v[5]}});
    }
    return pairs;
}

namespace
{

// Reads the pairs, fits, logs and reads the model (no copy yet). False when a step failed: the
// log (ending with its error line) is written and plan.result.errorLine says why.
bool planRectification(const RectifyRequest& request, RectifyPlan& plan, const ObjProgress& progress)
{
    plan = {};
    plan.request = request;
    RectifyResult& result = plan.result;
    result.logPath = request.output + ".rectify.log";
    std::string& log = plan.log;
    const auto fail = [&](const std::string& line)
    {
        log += line;
        result.errorLine = line;
        std::string ignored;
        mx::platform::writeAtomically(result.logPath, log, ignored);
        return false;
    };
    logHeader(log, request);

    if (!mx::platform::isExistingFile(request.oncFile))
        return fail("ERROR: cannot load ONC\n");
    std::vector<std::string> oncLines;
    std::string why;
    if (!mx::platform::readTextLines(request.oncFile, oncLines, why))
        return fail("ERROR: cannot load ONC: it " + why + "\n");
    log += "ONC file (raw lines):\n";
    for (const std::string& line : oncLines)
        log += "  " + line + "\n";
    log += "\n";
    const std::vector<ControlPair> pairs = readOncPairs(oncLines);
    result.pairs = pairs.size();
    if (pairs.size() < 3)
        return fail(format("ERROR: need >=3 valid pairs, got %d\n", int(pairs.size())));
    log += "=== CONSTRAINED 3D TRANSFORMATION ===\n";
    log += "For flat terrain with small buildings: preserve vertical Z-axis\n";
    log += "XY: 2D Procrustes (scale + rotation + translation)\n";
    log += "Z:  Uniform scaling only (preserves vertical direction)\n";
    log += format("Control points: %d\n\n", int(pairs.size()));

    log += "Step 1: 2D Procrustes transformation for XY plane\n";
    std::string fitError;
    const auto fit = fitUprightSimilarity(pairs, fitError);
    if (!fit)
        return fail(fitError);
    plan.fit = *fit;
    log += format("  XY centroids: Local(%.3f, %.3f) World(%.3f, %.3f)\n", fit->localCentroid.x,
                  fit->localCentroid.y, fit->worldCentroid.x, fit->worldCentroid.y);
    logHorizontalFit(log, pairs, *fit);
    logHeights(log, pairs, *fit);
    logCombined(log, pairs, *fit, result);

    std::string error;
    if (!mx::platform::isExistingFile(request.model) ||
        !readObjModel(request.model, plan.vertices, &plan.faces, plan.firstPass, error, progress, 0, 50))
    {
        if (plan.firstPass.cancelled)
        {
            result.report.cancelled = true;
            return fail("Cancelled\n");
        }
        return fail("ERROR: cannot load OBJ\n");
    }
    if (plan.vertices.empty())
        return fail("ERROR: no vertices in OBJ\n");
    for (Vector3& v : plan.vertices)
        v += request.fileOffset; // the pairs' frame
    log += "\nOBJ processing:\n";
    log += format("  Total vertices: %d\n", int(plan.vertices.size()));
    logModel(log, plan.vertices, *fit);

    // Faces with a corner farther than the radius from the control points' world centre.
    plan.far.assign(plan.faces.count(), false);
    if (request.radius_m > 0)
    {
        const double r2 = request.radius_m * request.radius_m;
        const Vector3 centre = fit->worldCentroid;
        for (std::size_t i = 0; i < plan.faces.count(); ++i)
        {
            if (!plan.faces.judgeable(i))
                continue;
            for (const std::uint32_t c : plan.faces.face(i))
            {
                const Vector3 t = fit->apply(plan.vertices[c]);
                const double dx = t.x - centre.x, dy = t.y - centre.y;
                if (!(dx * dx + dy * dy <= r2)) // an unreadable corner has no place either
                {
                    plan.far[i] = true;
                    ++result.farFaces;
                    break;
                }
            }
        }
    }
    return true;
}

// Writes the copy without the far faces, and the whole log. False when the copy could not be
// written (plan.result.errorLine says why).
bool writeRectification(RectifyPlan& plan, const ObjProgress& progress)
{
    RectifyResult& result = plan.result;
    std::string& log = plan.log;
    const UprightSimilarity& fit = plan.fit;
    const bool filtered = plan.request.radius_m > 0;
    // file' = fit(file + offset) - offset.
    ObjTransform t;
    t.linear = fit.rotation() * fit.scale;
    t.offset = Vector3{fit.tx, fit.ty, fit.tz} + t.linear * plan.request.fileOffset - plan.request.fileOffset;
    t.turn = fit.rotation();
    t.turnsNormals = fit.angle_deg != 0.0;
    ObjRewrite job;
    job.input = plan.request.model;
    job.output = plan.request.output;
    job.transform = t;
    job.firstLine = "# Transformed using full 3D Procrustes (uniform scale + 3D rotation + translation)";
    if (filtered)
        job.keepFace = [&plan](std::uint64_t face) { return face >= plan.far.size() || !plan.far[face]; };
    job.percentFrom = 50;
    std::string error, ignored;
    if (!rewriteObj(job, result.report, error, progress))
    {
        result.errorLine = result.report.cancelled ? "Cancelled\n" : "ERROR: cannot open OBJOUT for write\n";
        log += result.errorLine;
        mx::platform::writeAtomically(result.logPath, log, ignored);
        return false;
    }
    addUnreadable(result.report, plan.firstPass);
    result.facesLeftOut = result.report.facesLeftOut;
    result.written = true;

    log += "\nOutput Summary:\n";
    log +=
        format("  Vertices transformed: %d\n", int(plan.vertices.size() - plan.firstPass.unreadableVertices));
    if (filtered)
    {
        log += format("  Faces kept: %ld\n", long(result.report.faces - result.facesLeftOut));
        log += format("  Faces dropped (outside %.1fm): %ld\n", plan.request.radius_m,
                      long(result.facesLeftOut));
    }
    else
        log += format("  Total faces: %ld (no radius filtering)\n", long(result.report.faces));
    const std::string unreadable = unreadableLinesText(result.report);
    if (!unreadable.empty())
        log += "  " + unreadable + "\n";
    logSuccess(log, result.rms_m, fit.scale);
    mx::platform::writeAtomically(result.logPath, log, ignored);
    return true;
}

} // namespace

bool RectifyOBJByONC(const RectifyRequest& request, RectifyResult& result, const ObjProgress& progress)
{
    RectifyPlan plan;
    if (planRectification(request, plan, progress))
        writeRectification(plan, progress);
    result = plan.result;
    return result.written;
}

} // namespace mx::models
