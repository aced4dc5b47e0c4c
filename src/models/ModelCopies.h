#pragma once
// Moved copies of an OBJ model beside it: a copy shifted by a constant vector, and a copy turned
// clockwise about the vertical through the model's mean vertex and then shifted. Neither copy
// holds normals: the "vn" lines are left out and the faces written as vertex/texture indices
// ("1/1/1" as "1/1", "1//1" as "1"). The shifted copy's vertices keep the digits they were written
// with; the turned copy writes every vertex with six decimals. Texture coordinates and every other
// line keep their place, so every vertex and texture reference stays valid. The model is never
// changed.

#include "core/VectorMath.h"
#include "models/ObjRewrite.h"

#include <string>

namespace mx::models
{

// The comment that opens a shifted copy.
constexpr const char* kShiftedCopyFirstLine = "# Shifted copy written by Modelux 3D";

// The shifted copy's name: the model path with "_Shifted_%.0lf_%.0lf_%.0lf.OBJ" in place of its
// extension, filled with the shift in centimetres.
std::string shiftedCopyName(const std::string& modelPath, const double shift_m[3]);
// The shifted and turned copy's name: "_Shifted_%.0lf_%.0lf_%.0lf_%d.OBJ" with the shift in
// centimetres (products in single precision) and the angle in whole degrees.
std::string turnedCopyName(const std::string& modelPath, float dx_m, float dy_m, float dz_m, int angle_deg);

// The prompt of "Shift the model": three values "%.2lf %.2lf %.2lf".
std::string shiftPromptText(double dx_m, double dy_m, double dz_m);
// Reads up to three numbers of answer into shift_m in order; a value the answer does not give
// keeps its previous content. Returns how many were read.
int readShiftAnswer(const std::string& answer, double shift_m[3]);

// The answer of "Shif/Rotate the model": dx dy dz [m] and the clockwise angle [whole degrees];
// values not given are 0, and an angle written with a "." gives its whole part.
struct TurnAnswer
{
    float dx_m = 0, dy_m = 0, dz_m = 0;
    int angle_deg = 0;
};
TurnAnswer readTurnAnswer(const std::string& answer);

// Writes the copy of model shifted by shift_m. False, with error set and no file left, when the
// model cannot be read, the copy cannot be written, or progress stopped it.
bool writeShiftedCopy(const std::string& model, const std::string& output, const mx::core::Vector3& shift_m,
                      ObjRewriteReport& report, std::string& error, const ObjProgress& progress = {});

// Writes the copy of model turned clockwise (seen from above) by clockwise_deg about the vertical
// through its mean vertex, then shifted by shift_m, every vertex as "v %f %f %f" (vertex colours
// after them). Two passes.
bool writeTurnedCopy(const std::string& model, const std::string& output, double clockwise_deg,
                     const mx::core::Vector3& shift_m, ObjRewriteReport& report, std::string& error,
                     const ObjProgress& progress = {});

// The turn and shift as a transform about centre.
ObjTransform turnAboutCentre(double clockwise_deg, const mx::core::Vector3& centre,
                             const mx::core::Vector3& shift_m);

} // namespace mx::models
