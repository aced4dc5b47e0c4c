/*
 * Copies an OBJ file line by line while moving vertices, leaving out faces or removing normals,
 * and can also load its geometry or average its vertices. A copy is made in a callback given to
 * writeAtomically, which returns false to give up. rewriteObjJudgingFaces first judges faces while
 * copying; if a face names a vertex further down, it loads the model with readObjModel and copies
 * with rewriteObj instead. The verdicts pass between those two by face number, so both must count
 * every face line, readable or not.
 */
#include "models/ObjRewrite.h"

#include "models/ObjStream.h"
#include "platform/AtomicWrite.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

namespace mx::models
{

namespace
{

using mx::core::Vector3;

// Lets the pointer close the file on every way out of a function, early returns included.
struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr openInput(const std::string& path, std::uint64_t& size, std::string& error)
{
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file)
    {
        error = "Can not read " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    // The size only serves progress and reserving memory, so failing to get it gives 0 and not an
    // error.
    std::error_code ec;
    size = std::filesystem::file_size(path, ec);
    if (ec)
        size = 0;
    return file;
}

// Asks progress every 64Ki lines; false when it stopped the work.
class PassProgress
{
public:
    // Maps the share of bytes read onto a part of the bar: halfway through a pass from 50 to 100
    // gives 75. The progress function is held by reference and must outlive this object.
    PassProgress(const ObjProgress& progress, std::uint64_t size, int from, int to)
        : m_progress(progress), m_size(size), m_from(from), m_to(to)
    {
    }
    bool tick(std::uint64_t line, std::uint64_t bytes) const
    {
        if (!m_progress || (line & 0xFFFF) != 0)
            return true;
        // With an unknown size the share stays 0, and the bar rests at its starting percentage.
        const double share = m_size ? double(bytes) / double(m_size) : 0.0;
        return m_progress(m_from + static_cast<int>(share * (m_to - m_from)));
    }

private:
    const ObjProgress& m_progress;
    std::uint64_t m_size;
    int m_from, m_to;
};

void noteUnreadable(ObjRewriteReport& report, std::uint64_t line)
{
    // 0 means none so far. Lines are met in rising order within a pass, so the first one noted is
    // the lowest.
    if (report.firstUnreadableLine == 0)
        report.firstUnreadableLine = line;
}

// The rest of the line follows z directly, with no blank added, so it must bring its own
// separator.
void writeTriple(ObjWriter& writer, const char* keyword, const Vector3& p, int decimals,
                 std::string_view rest)
{
    writer.append(keyword);
    writer.appendFixed(p.x, decimals);
    writer.append(' ');
    writer.appendFixed(p.y, decimals);
    writer.append(' ');
    writer.appendFixed(p.z, decimals);
    writer.append(rest);
}

} // namespace

std::string unreadableLinesText(const ObjRewriteReport& report)
{
    // Stays empty when every line was readable. The closing sentence covers both kinds: its line
    // number is the earliest of either.
    std::string text;
    if (report.unreadableVertices)
        text += std::to_string(report.unreadableVertices) +
                " vertex lines could not be read; they were copied unchanged.\n";
    if (report.unreadableFaces)
        text += std::to_string(report.unreadableFaces) +
                " face lines name no vertex of the model or could not be read; they were kept unchanged.\n";
    if (!text.empty())
        text += "The first of them is line " + std::to_string(report.firstUnreadableLine) + ".";
    return text;
}

// Tries 0 to 5 decimals until the scaled value is whole: 0.25 gives 0.25, 2.5, then 25, so 2. The
// tolerance absorbs binary rounding and also makes a value below 1e-6 count as whole. One third,
// or NaN, ends at 6.
int decimalsNeeded(double value)
{
    for (int d = 0; d < 6; ++d)
    {
        const double scaled = value * std::pow(10.0, d);
        if (std::abs(scaled - std::round(scaled)) < 1e-6)
            return d;
    }
    return 6;
}

bool isSeparateOutput(const std::string& input, const std::string& output, std::string& error)
{
    std::error_code ec;
    // Equal text is caught even when neither file exists; equivalent finds the same file behind a
    // link or another spelling. An output that does not exist yet makes it report an error and
    // return false, which here means separate.
    if (output == input || std::filesystem::equivalent(input, output, ec))
    {
        error = "The copy would replace the model itself:\n" + output;
        return false;
    }
    return true;
}

bool rewriteObj(const ObjRewrite& job, ObjRewriteReport& report, std::string& error,
                const ObjProgress& progress)
{
    report = {};
    if (!isSeparateOutput(job.input, job.output, error))
        return false;
    std::uint64_t size = 0;
    FilePtr in = openInput(job.input, size, error);
    if (!in)
        return false;
    const PassProgress ticker(progress, size, job.percentFrom, job.percentTo);
    // Holds the reason why the callback gave up, since the callback itself can only return false
    // to writeAtomically.
    std::string readError;
    const auto write = [&](std::FILE* out)
    {
        ObjWriter writer(out);
        // This line is not counted in the report, so line numbers there refer to the input and not
        // to the copy.
        if (!job.firstLine.empty())
        {
            writer.append(job.firstLine);
            writer.endLine(false);
        }
        ObjLineReader reader(in.get());
        std::string_view line;
        ObjTriple triple;
        const ObjTransform* t = job.transform ? &*job.transform : nullptr;
        while (reader.next(line))
        {
            ++report.lines;
            switch (objLineKind(line))
            {
            case ObjLineKind::Vertex:
                ++report.vertices;
                // Without a transform the text is copied as it stands, so no digit changes. With
                // one, a fixedDecimals of 0 or more decides the digits; otherwise the larger of
                // the written and the minimum count does: 2 written and a minimum of 3 give 3.
                if (!t)
                    writer.append(line);
                else if (parseObjTriple(line, triple))
                    writeTriple(writer, "v ", t->linear * triple.p + t->offset,
                                t->fixedDecimals >= 0 ? t->fixedDecimals
                                                      : std::max(triple.decimals, t->minimumDecimals),
                                triple.rest);
                else
                {
                    // The line must still go out: faces name vertices by their position, and
                    // dropping one would shift all that follow.
                    ++report.unreadableVertices;
                    noteUnreadable(report, reader.lineNumber());
                    writer.append(line);
                }
                break;
            case ObjLineKind::Normal:
                if (job.normals == NormalsInCopy::LeftOut)
                    continue; // no line end either
                // Normals take the turn alone, not the linear part used for vertices, and are
                // brought back to unit length. One that can not be read is copied unchanged and
                // does not enter the report.
                if (t && t->turnsNormals && parseObjTriple(line, triple))
                    // Normals are directions: a turned one needs digits even when it was written
                    // as "0 0 1".
                    writeTriple(writer, "vn ", mx::core::normalized(t->turn * triple.p, triple.p),
                                std::max(triple.decimals, 6), triple.rest);
                else
                    writer.append(line);
                break;
            case ObjLineKind::Face:
                // The face number handed over starts at 0 and rises for every face line, kept or
                // not. The increment sits inside the condition and runs only when keepFace is set,
                // which is why faces are counted separately below otherwise.
                if (job.keepFace && !job.keepFace(report.faces++))
                {
                    ++report.facesLeftOut;
                    continue; // no line end either
                }
                if (!job.keepFace)
                    ++report.faces;
                // When the normals are left out of the copy, faces must lose their normal indices
                // too, or they would name normals that are not there. Texture and other lines are
                // copied as they are.
                if (job.normals == NormalsInCopy::Kept)
                    writer.append(line);
                else
                    appendFaceWithoutNormals(writer, line);
                break;
            default:
                writer.append(line);
                break;
            }
            // Each line keeps the ending it had, so a file with mixed endings stays mixed.
            writer.endLine(reader.crlf());
            if (!ticker.tick(report.lines, reader.bytesRead()))
            {
                report.cancelled = true;
                readError = "Cancelled";
                return false;
            }
        }
        // The loop ends both at the end of the file and on a read error. Without this test a
        // half-read model would be written out as a complete copy.
        if (reader.failed())
        {
            readError = "Can not read " + job.input;
            return false;
        }
        return writer.finish();
    };
    if (!mx::platform::writeAtomically(job.output, write, error))
    {
        // The callback's own reason takes precedence over whatever text writeAtomically left in
        // error.
        if (!readError.empty())
            error = readError;
        return false;
    }
    return true;
}

bool readObjModel(const std::string& path, std::vector<Vector3>& vertices, ObjFaces* faces,
                  ObjRewriteReport& report, std::string& error, const ObjProgress& progress, int percentFrom,
                  int percentTo)
{
    vertices.clear();
    if (faces)
        *faces = {};
    report = {};
    std::uint64_t size = 0;
    FilePtr in = openInput(path, size, error);
    if (!in)
        return false;
    // About 40 bytes per vertex line and 30 per face line: reserve once instead of growing
    // through copies.
    vertices.reserve(static_cast<std::size_t>(size / 120));
    // Without faces, face lines are only counted and their corners are neither parsed nor kept.
    if (faces)
    {
        faces->ends.reserve(static_cast<std::size_t>(size / 60));
        faces->corners.reserve(static_cast<std::size_t>(size / 20));
    }
    const PassProgress ticker(progress, size, percentFrom, percentTo);
    ObjLineReader reader(in.get());
    std::string_view line;
    ObjTriple triple;
    std::vector<std::uint32_t> corners;
    // Faces that name a vertex defined further down: judged once every vertex is known.
    std::vector<std::pair<std::size_t, std::uint64_t>> forward;
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    while (reader.next(line))
    {
        ++report.lines;
        const ObjLineKind kind = objLineKind(line);
        if (kind == ObjLineKind::Vertex)
        {
            ++report.vertices;
            if (parseObjTriple(line, triple))
                vertices.push_back(triple.p);
            else
            {
                // An unreadable vertex still takes its place, as NaN, so that the indices of later
                // vertices do not shift.
                vertices.push_back({kNaN, kNaN, kNaN});
                ++report.unreadableVertices;
                noteUnreadable(report, reader.lineNumber());
            }
        }
        else if (kind == ObjLineKind::Face)
        {
            ++report.faces;
            if (faces)
            {
                // The count of vertices read so far goes in, while the limit is left wide open so
                // that an index beyond that count is accepted here and checked afterwards.
                if (parseFaceVertices(line, report.vertices, std::numeric_limits<std::uint32_t>::max(),
                                      corners))
                {
                    // Corners count from 0: with 8 vertices read, corner 7 is known and corner 8
                    // is still to come. Only faces with corners enter the list, so the later check
                    // always has an element to look at.
                    if (corners.size() > 0 &&
                        *std::max_element(corners.begin(), corners.end()) >= report.vertices)
                        forward.emplace_back(faces->ends.size(), reader.lineNumber());
                    faces->corners.insert(faces->corners.end(), corners.begin(), corners.end());
                }
                else
                {
                    ++report.unreadableFaces;
                    noteUnreadable(report, reader.lineNumber());
                }
                // Added for unreadable faces too, which then have an empty range, so that entry i
                // belongs to face line i. Its corners run from ends[i - 1], or 0 for the first
                // face, up to ends[i].
                faces->ends.push_back(faces->corners.size());
            }
        }
        if (!ticker.tick(report.lines, reader.bytesRead()))
        {
            report.cancelled = true;
            error = "Cancelled";
            return false;
        }
    }
    if (reader.failed())
    {
        error = "Can not read " + path;
        return false;
    }
    for (const auto& [face, lineNumber] : forward)
    {
        const auto c = faces->face(face);
        // Now the total is known: the same corner 8 is valid if a ninth vertex turned up later,
        // and the face needs no mark.
        if (*std::max_element(c.begin(), c.end()) < vertices.size())
            continue;
        // Names no vertex of the model: kept unjudged.
        faces->corners[face ? faces->ends[face - 1] : 0] = ObjFaces::kNoVertex;
        ++report.unreadableFaces;
        // These faces are judged after the whole file was read, so a lower line number can arrive
        // late. The lowest is kept here, where noteUnreadable would keep whatever came first.
        if (report.firstUnreadableLine == 0 || lineNumber < report.firstUnreadableLine)
            report.firstUnreadableLine = lineNumber;
    }
    return true;
}

namespace
{

// The single pass of rewriteObjJudgingFaces; false with forward set when a face names a vertex
// not read yet (nothing is written then).
bool judgeInOnePass(const std::string& input, const std::string& output, const Vector3& localOrigin,
                    const ObjFaceJudge& judge, ObjRewriteReport& report, bool& forward, std::string& error,
                    const ObjProgress& progress)
{
    forward = false;
    std::uint64_t size = 0;
    FilePtr in = openInput(input, size, error);
    if (!in)
        return false;
    const PassProgress ticker(progress, size, 0, 100);
    std::vector<Vector3> vertices;
    vertices.reserve(static_cast<std::size_t>(size / 120));
    std::string stopReason;
    const auto write = [&](std::FILE* out)
    {
        ObjWriter writer(out);
        ObjLineReader reader(in.get());
        std::string_view line;
        ObjTriple triple;
        std::vector<std::uint32_t> corners;
        constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
        while (reader.next(line))
        {
            ++report.lines;
            const ObjLineKind kind = objLineKind(line);
            if (kind == ObjLineKind::Vertex)
            {
                ++report.vertices;
                // The judge sees coordinates relative to localOrigin, while the copy gets the
                // original text of the line.
                if (parseObjTriple(line, triple))
                    vertices.push_back(triple.p - localOrigin);
                else
                {
                    vertices.push_back({kNaN, kNaN, kNaN});
                    ++report.unreadableVertices;
                    noteUnreadable(report, reader.lineNumber());
                }
            }
            else if (kind == ObjLineKind::Face)
            {
                ++report.faces;
                // A face that can not be read is not put to the judge; it is counted and falls
                // through to be copied.
                if (!parseFaceVertices(line, vertices.size(), std::numeric_limits<std::uint32_t>::max(),
                                       corners))
                {
                    ++report.unreadableFaces;
                    noteUnreadable(report, reader.lineNumber());
                }
                else if (*std::max_element(corners.begin(), corners.end()) >= vertices.size())
                {
                    // Judging needs the missing vertex, so the pass is given up and the caller
                    // starts again with all vertices loaded.
                    forward = true;
                    return false;
                }
                else if (!judge(corners, vertices))
                {
                    ++report.facesLeftOut;
                    continue;
                }
            }
            // Only the faces change; the normal lines themselves stay. The two-pass way asks for
            // FacesWithoutNormals, so both ways treat normals alike.
            if (kind == ObjLineKind::Face)
                appendFaceWithoutNormals(writer, line);
            else
                writer.append(line);
            writer.endLine(reader.crlf());
            if (!ticker.tick(report.lines, reader.bytesRead()))
            {
                report.cancelled = true;
                stopReason = "Cancelled";
                return false;
            }
        }
        if (reader.failed())
        {
            stopReason = "Can not read " + input;
            return false;
        }
        return writer.finish();
    };
    if (mx::platform::writeAtomically(output, write, error))
        return true;
    // On a forward reference no reason is set, because the caller does not report that failure but
    // tries again.
    if (!stopReason.empty())
        error = stopReason;
    return false;
}

} // namespace

bool rewriteObjJudgingFaces(const std::string& input, const std::string& output, const Vector3& localOrigin,
                            const ObjFaceJudge& judge, ObjRewriteReport& report, std::string& error,
                            const ObjProgress& progress)
{
    report = {};
    if (!isSeparateOutput(input, output, error))
        return false;
    bool forward = false;
    if (judgeInOnePass(input, output, localOrigin, judge, report, forward, error, progress))
        return true;
    // Only a forward reference can be cured by a second try. Cancelling, a read error or a failed
    // write ends here with error already set.
    if (!forward)
        return false;
    // A face above its vertices: read them all first, then copy.
    report = {};
    std::vector<Vector3> vertices;
    ObjFaces faces;
    ObjRewriteReport firstPass;
    if (!readObjModel(input, vertices, &faces, firstPass, error, progress, 0, 50))
    {
        // Loading fills a report of its own, so a cancel during it has to be carried over to the
        // caller's.
        report.cancelled = firstPass.cancelled;
        return false;
    }
    for (Vector3& v : vertices)
        v -= localOrigin;
    std::vector<bool> kept(faces.count(), true);
    // Faces that can not be judged keep their starting value of true and so stay in the copy.
    for (std::size_t i = 0; i < faces.count(); ++i)
        if (faces.judgeable(i))
            kept[i] = judge(faces.face(i), vertices);
    ObjRewrite job;
    job.input = input;
    job.output = output;
    // Looks the verdict up by face number; a number beyond the list is kept. The list is captured
    // by reference and has to live until rewriteObj returns.
    job.keepFace = [&kept](std::uint64_t face) { return face >= kept.size() || kept[face]; };
    job.normals = NormalsInCopy::FacesWithoutNormals;
    job.percentFrom = 50;
    const bool ok = rewriteObj(job, report, error, progress);
    // The copying pass has no transform and parses neither vertices nor face corners here, so its
    // own unreadable counts are 0 and those of the loading pass take their place.
    addUnreadable(report, firstPass);
    return ok;
}

// Replaces the three figures, despite the name; nothing is summed. The other counts and the
// cancelled flag stay those of the later pass.
void addUnreadable(ObjRewriteReport& report, const ObjRewriteReport& firstPass)
{
    report.unreadableVertices = firstPass.unreadableVertices;
    report.unreadableFaces = firstPass.unreadableFaces;
    report.firstUnreadableLine = firstPass.firstUnreadableLine;
}

std::optional<Vector3> meanObjVertex(const std::string& path, std::string& error, const ObjProgress& progress,
                                     int percentTo)
{
    std::uint64_t size = 0;
    FilePtr in = openInput(path, size, error);
    if (!in)
        return std::nullopt;
    const PassProgress ticker(progress, size, 0, percentTo);
    ObjLineReader reader(in.get());
    std::string_view line;
    ObjTriple triple;
    Vector3 sum;
    std::uint64_t count = 0, lines = 0;
    // Summed about the first vertex, so UTM-sized coordinates lose no digits in a million additions.
    Vector3 origin;
    while (reader.next(line))
    {
        // Vertices that can not be read are left out of both the sum and the count, and are not
        // reported.
        if (objLineKind(line) == ObjLineKind::Vertex && parseObjTriple(line, triple))
        {
            if (count == 0)
                origin = triple.p;
            // With x values 500000.2 and 500000.6 the origin is 500000.2, the sum 0.4 and the mean
            // 500000.2 + 0.2 = 500000.4.
            sum += triple.p - origin;
            ++count;
        }
        if (!ticker.tick(++lines, reader.bytesRead()))
        {
            error = "Cancelled";
            return std::nullopt;
        }
    }
    if (reader.failed())
    {
        error = "Can not read " + path;
        return std::nullopt;
    }
    // A file without a readable vertex gives the zero vector, not an empty result, and avoids the
    // division by zero. An empty result means a failed read or a cancel, with error set.
    return count ? origin + sum * (1.0 / double(count)) : Vector3{};
}

} // namespace mx::models
