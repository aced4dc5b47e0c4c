/*
 * Turns typed answers into shifts and angles, builds file names from them, and describes each copy
 * as an ObjRewrite job that rewriteObj carries out. A plain shift needs one pass over the model. A
 * turn first needs the mean vertex, because the rotation and both translations are folded into one
 * linear part and one offset before any vertex is written.
 */
#include "models/ModelCopies.h"

#include "core/Numbers.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <cmath>

namespace mx::models
{

using mx::core::Matrix3;
using mx::core::Vector3;

namespace
{

// The digits a shift needs, so that it is not rounded away on coarser input.
int shiftDecimals(const Vector3& shift_m)
{
    // The finest component decides for all three axes: a shift needing 0, 1 and 3 decimals gives
    // 3.
    return std::max({decimalsNeeded(shift_m.x), decimalsNeeded(shift_m.y), decimalsNeeded(shift_m.z)});
}

} // namespace

std::string shiftedCopyName(const std::string& modelPath, const double shift_m[3])
{
    // Metres become whole centimetres, so 1.25 is written as 125; shifts differing by less than a
    // centimetre can share a name.
    return mx::platform::changeExtension(modelPath, mx::platform::format("_Shifted_%.0lf_%.0lf_%.0lf.OBJ",
                                                                         100 * shift_m[0], 100 * shift_m[1],
                                                                         100 * shift_m[2]));
}

std::string turnedCopyName(const std::string& modelPath, float dx_m, float dy_m, float dz_m, int angle_deg)
{
    const float cx = 100.0f * dx_m, cy = 100.0f * dy_m, cz = 100.0f * dz_m;
    return mx::platform::changeExtension(
        modelPath, mx::platform::format("_Shifted_%.0lf_%.0lf_%.0lf_%d.OBJ", static_cast<double>(cx),
                                        static_cast<double>(cy), static_cast<double>(cz), angle_deg));
}

std::string shiftPromptText(double dx_m, double dy_m, double dz_m)
{
    return mx::platform::format("%.2lf %.2lf %.2lf", dx_m, dy_m, dz_m);
}

int readShiftAnswer(const std::string& answer, double shift_m[3])
{
    double values[3];
    const int n = mx::core::leadingNumbers(answer, values, 3);
    // Only the n values read are copied, so an answer with one number changes x and leaves y and z
    // as the caller set them.
    std::copy_n(values, n, shift_m);
    return n;
}

TurnAnswer readTurnAnswer(const std::string& answer)
{
    TurnAnswer a;
    double values[4] = {0, 0, 0, 0};
    const int n = mx::core::leadingNumbers(answer, values, 4);
    if (n > 0)
        a.dx_m = static_cast<float>(values[0]);
    if (n > 1)
        a.dy_m = static_cast<float>(values[1]);
    if (n > 2)
        a.dz_m = static_cast<float>(values[2]);
    // The bound keeps the conversion within int, where a larger double would be undefined; an
    // angle beyond it stays 0 while the shifts are still taken.
    if (n > 3 && std::abs(values[3]) < 1e9)
        a.angle_deg = static_cast<int>(values[3]); // "90." turns by 90
    return a;
}

bool writeShiftedCopy(const std::string& model, const std::string& output, const Vector3& shift_m,
                      ObjRewriteReport& report, std::string& error, const ObjProgress& progress)
{
    ObjTransform shift;
    shift.offset = shift_m;
    shift.minimumDecimals = shiftDecimals(shift_m);
    ObjRewrite job;
    job.input = model;
    job.output = output;
    job.transform = shift;
    job.firstLine = kShiftedCopyFirstLine;
    job.normals = NormalsInCopy::LeftOut;
    return rewriteObj(job, report, error, progress);
}

ObjTransform turnAboutCentre(double clockwise_deg, const Vector3& centre, const Vector3& shift_m)
{
    // p' = R (p - c) + c + d, R clockwise seen from above.
    ObjTransform t;
    t.linear = Matrix3::rotationZ(-clockwise_deg);
    // Multiplying out gives p' = R p + (c - R c + d). With c = (10, 0, 0), 90 degrees and no
    // shift, R c is (0, -10, 0) and the offset (10, 10, 0), which maps c back onto itself.
    t.offset = centre - t.linear * centre + shift_m;
    t.fixedDecimals = 6;
    return t;
}

bool writeTurnedCopy(const std::string& model, const std::string& output, double clockwise_deg,
                     const Vector3& shift_m, ObjRewriteReport& report, std::string& error,
                     const ObjProgress& progress)
{
    // Checked before the first pass, so an unsuitable output name fails without reading the whole
    // model.
    if (!isSeparateOutput(model, output, error))
        return false;
    // The 40 matches percentFrom below: the rewrite's progress starts where this pass's share
    // ends.
    const auto centre = meanObjVertex(model, error, progress, 40);
    if (!centre)
        return false;
    ObjRewrite job;
    job.input = model;
    job.output = output;
    job.transform = turnAboutCentre(clockwise_deg, *centre, shift_m);
    job.normals = NormalsInCopy::LeftOut;
    job.percentFrom = 40;
    return rewriteObj(job, report, error, progress);
}

} // namespace mx::models
