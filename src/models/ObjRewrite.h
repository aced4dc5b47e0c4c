#pragma once
// Writes an edited copy of an OBJ model in one streaming pass: vertex lines moved by a transform
// (normals turned with it, or left out), faces left out by a filter (and written without their
// normal indices where the copy asks), every other line copied as it stands. No vertex or texture
// line is renumbered or dropped, so every vertex and texture reference of the copy stays what it
// was. A vertex line that cannot be read is copied unchanged and counted; so is a face line a
// filter cannot judge. The copy is written to a temporary name and renamed, so a failure or a
// cancel leaves no file behind.

#include "core/VectorMath.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mx::models
{

// Long work reports progress [percent]; returning false stops it.
using ObjProgress = std::function<bool(int percent)>;

// What a pass met.
struct ObjRewriteReport
{
    std::uint64_t lines = 0;
    std::uint64_t vertices = 0; // vertex lines, readable or not
    std::uint64_t faces = 0;    // face lines
    std::uint64_t facesLeftOut = 0;
    std::uint64_t unreadableVertices = 0; // copied unchanged
    std::uint64_t unreadableFaces = 0;    // kept unchanged: a filter could not judge them
    std::uint64_t firstUnreadableLine = 0;
    bool cancelled = false;
};

// The user's text about the unreadable lines of a report; empty when there were none.
std::string unreadableLinesText(const ObjRewriteReport& report);

// p' = linear p + offset for every vertex. Normals are turned by `turn` (and made unit length)
// when turnsNormals; a transform without a turn leaves their lines as they are.
struct ObjTransform
{
    mx::core::Matrix3 linear = mx::core::Matrix3::identity();
    mx::core::Vector3 offset;
    mx::core::Matrix3 turn = mx::core::Matrix3::identity();
    bool turnsNormals = false;
    // A written coordinate has the digits after the "." of the most precise number of its input
    // line, and at least this many (so a shift of 0.25 m is not rounded away).
    int minimumDecimals = 0;
    // 0 to 9: every coordinate is written with exactly this many digits instead.
    int fixedDecimals = -1;
};

// What a copy does with the normals.
enum class NormalsInCopy
{
    Kept,                // "vn" lines (turned where the transform turns) and faces as they are
    FacesWithoutNormals, // "vn" lines kept; faces written without their normal indices
    LeftOut,             // no "vn" line; faces written without their normal indices
};

// Judges a face by its number (0-based, counted over the face lines in file order); true keeps it.
using ObjFaceFilter = std::function<bool(std::uint64_t face)>;

// The corners of every face line as vertex numbers (0-based, in file order, negative indices
// resolved), gathered by a first pass so that faces can be judged before the copy is written.
struct ObjFaces
{
    std::vector<std::uint32_t> corners;
    std::vector<std::uint64_t> ends; // face i has corners[ends[i - 1] .. ends[i])

    std::size_t count() const { return ends.size(); }
    std::span<const std::uint32_t> face(std::size_t i) const
    {
        const std::uint64_t begin = i ? ends[i - 1] : 0;
        return {corners.data() + begin, static_cast<std::size_t>(ends[i] - begin)};
    }
    // Marks the corners of a face that names no vertex of the model.
    static constexpr std::uint32_t kNoVertex = 0xFFFFFFFFu;
    // False for a face line whose corners could not be read or that names no vertex.
    bool judgeable(std::size_t i) const
    {
        const std::uint64_t begin = i ? ends[i - 1] : 0;
        return ends[i] > begin && corners[begin] != kNoVertex;
    }
};

struct ObjRewrite
{
    std::string input;
    std::string output;
    std::optional<ObjTransform> transform;
    ObjFaceFilter keepFace; // empty: every face is kept
    std::string firstLine;  // written before the input's lines when not empty (a comment)
    NormalsInCopy normals = NormalsInCopy::Kept;
    int percentFrom = 0, percentTo = 100;
};

// Writes job.output from job.input. False, with error set (text for the user), when the input
// cannot be read, the output cannot be written or progress stopped it (report.cancelled); no
// output file is left then.
bool rewriteObj(const ObjRewrite& job, ObjRewriteReport& report, std::string& error,
                const ObjProgress& progress = {});

// The vertices of an OBJ model in file order, unreadable ones as NaN so that numbers still match
// the file's, and with faces the corners of every face line. The report counts the unreadable
// vertex and face lines. False, with error set, when the file cannot be read or progress stopped
// it.
bool readObjModel(const std::string& path, std::vector<mx::core::Vector3>& vertices, ObjFaces* faces,
                  ObjRewriteReport& report, std::string& error, const ObjProgress& progress = {},
                  int percentFrom = 0, int percentTo = 100);

// Judges a face by its corners: vertex numbers (0-based, in file order) into vertices, which hold
// the model's vertices less a local origin (NaN for unreadable ones); true keeps the face.
using ObjFaceJudge = std::function<bool(std::span<const std::uint32_t> corners,
                                        const std::vector<mx::core::Vector3>& vertices)>;

// Writes output from input without the faces judge leaves out, the kept ones without their
// normal indices; everything else is copied line for line. One pass while faces name only
// vertices above them (as OBJ writers do); a face that names a vertex further down makes it start
// over with a first pass that reads every vertex. Faces that cannot be read are kept and counted.
// False, with error set and no file left, as rewriteObj.
bool rewriteObjJudgingFaces(const std::string& input, const std::string& output,
                            const mx::core::Vector3& localOrigin, const ObjFaceJudge& judge,
                            ObjRewriteReport& report, std::string& error, const ObjProgress& progress = {});

// Adds the unreadable lines a first pass found to the report of the copy.
void addUnreadable(ObjRewriteReport& report, const ObjRewriteReport& firstPass);

// The mean of the readable vertices (0, 0, 0 without any). nullopt, with error set, when the file
// cannot be read or progress stopped it.
std::optional<mx::core::Vector3> meanObjVertex(const std::string& path, std::string& error,
                                               const ObjProgress& progress = {}, int percentTo = 100);

// The digits after the "." that value needs to be written exactly (at most 6).
int decimalsNeeded(double value);

// False, with error set, when output names the same file as input (a copy must never replace
// the model it was made from).
bool isSeparateOutput(const std::string& input, const std::string& output, std::string& error);

} // namespace mx::models
