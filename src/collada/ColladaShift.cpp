/*
 * Moves the coordinates of a Collada text file by dx, dy, dz, working line by line rather than
 * through an XML parser. shiftDae reads the file into lines, lets shiftLines change them in memory
 * and writes them back only if something changed. shiftLines passes position arrays to
 * shiftPositions and handles panel points itself or through shiftNamedPoint. An unreadable number
 * throws through these helpers to shiftDae, which gives up before the write.
 */
#include "collada/ColladaShift.h"

#include "core/Numbers.h"
#include "platform/AtomicWrite.h"
#include "platform/LineReader.h"
#include "platform/TextUtil.h"
#include "shell/ModelState.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace mx::collada
{

namespace
{

// The most of a DAE file shifted: a model of tens of millions of triangles as text, read whole.
constexpr std::size_t kMaxShiftedFileBytes = std::size_t(1) << 30;

// Throws instead of returning a default, so one bad value ends the whole shift; shiftDae catches
// it and reports the text as the error.
double number(std::string_view text)
{
    const std::optional<double> v = core::parseNumber(text);
    if (!v)
        throw std::runtime_error("not a number: '" + std::string(text) + "'");
    return *v;
}

// The value of attribute name ("x" finds x=") up to the next double quote; npos position when
// missing.
bool attribute(const std::string& line, const char* name, size_t& valueStart, std::string& value)
{
    // The leading space keeps the key from matching the tail of a longer name: x is not found in
    // max="5".
    const std::string key = std::string(" ") + name + "=\"";
    const size_t p = line.find(key);
    if (p == std::string::npos)
        return false;
    valueStart = p + key.size();
    const size_t q = line.find('"', valueStart);
    if (q == std::string::npos)
        return false;
    value = line.substr(valueStart, q - valueStart);
    return true;
}

// A point already moved by the offset. xStart is where the x value begins in the line, just past
// its opening quote, so a caller can keep the text before it.
struct Point
{
    double x, y, z;
    size_t xStart;
};

bool pointOf(const std::string& line, Point& p, float dx, float dy, float dz)
{
    size_t xs = 0, ys = 0, zs = 0;
    std::string xv, yv, zv;
    if (!attribute(line, "x", xs, xv) || !attribute(line, "y", ys, yv) || !attribute(line, "z", zs, zv))
        return false;
    p = {number(platform::trim(xv)) + dx, number(platform::trim(yv)) + dy, number(platform::trim(zv)) + dz,
         xs};
    return true;
}

std::string pointAttributes(const Point& p, int decimals)
{
    return "x=\"" + fixed15(p.x, decimals) + "\" y=\"" + fixed15(p.y, decimals) + "\" z=\"" +
           fixed15(p.z, decimals) + "\"/>";
}

// A corner or reference point line rewritten; false when the line names none of names.
bool shiftNamedPoint(std::string& line, const std::vector<const char*>& names, float dx, float dy, float dz)
{
    for (const char* name : names)
    {
        if (line.find(name) == std::string::npos)
            continue;
        Point p{};
        if (!pointOf(line, p, dx, dy, dz))
            return false;
        // The line is rebuilt from its indent, the matched name and the three values, so it has to
        // hold nothing but this one element. With dx 2, x="1" becomes x="3.000000000000000".
        line = line.substr(0, line.find('<')) + name + " " + pointAttributes(p, 15);
        return true;
    }
    return false;
}

bool blankOrControl(char c)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
    // letters would be trimmed as blanks.
    return static_cast<unsigned char>(c) <= ' ';
}

std::string trimmedControls(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && blankOrControl(s[a]))
        ++a;
    while (b > a && blankOrControl(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

// Shifts the coordinate lines after the position array at index i.
void shiftPositions(std::vector<std::string>& lines, size_t i, float dx, float dy, float dz,
                    ShiftOutcome& out, std::FILE* log)
{
    // Looks at no more than the nine lines after the tag's line, fewer at the end of the file.
    for (size_t j = i + 1; j <= i + 9 && j < lines.size(); ++j)
    {
        const std::string t = trimmedControls(lines[j]);
        if (t.empty() || t[0] == '<' || t.find_first_of("0123456789.-") == std::string::npos)
            continue;
        if (log)
            std::fprintf(log, "Processing coordinate line %zu: %s\n", j + 1, t.substr(0, 50).c_str());
        std::string joined;
        int n = 0;
        std::istringstream pieces(t);
        for (std::string piece; std::getline(pieces, piece, ' ');)
        {
            if (piece.empty())
                continue;
            // The count n restarts on each line, so a line has to begin with an x. With dx 1, dy
            // 2, dz 3 the line "10 20 30 40" becomes "11.000000 22.000000 33.000000 41.000000".
            const double offset = n % 3 == 0 ? dx : n % 3 == 1 ? dy : dz;
            if (!joined.empty())
                joined += ' ';
            joined += fixed15(number(piece) + offset, 6);
            ++n;
        }
        const size_t indent = lines[j].find_first_not_of(" \t");
        lines[j] = lines[j].substr(0, indent == std::string::npos ? 0 : indent) + joined + " ";
        out.coordinatesShifted += n;
        out.modified = true;
        if (log)
            std::fprintf(log, "Updated line %zu with %d coordinates\n", j + 1, n);
    }
}

void shiftLines(std::vector<std::string>& lines, float dx, float dy, float dz, ShiftOutcome& out,
                std::FILE* log)
{
    for (size_t i = 0; i < lines.size(); ++i)
    {
        // This reference stays good across shiftPositions, which replaces the text of later lines
        // but never adds or removes elements of the vector.
        std::string& line = lines[i];
        if (line.find("<float_array") != std::string::npos &&
            line.find("positions_array") != std::string::npos)
        {
            if (log)
                std::fprintf(log, "Found positions array at line %zu\n", i + 1);
            shiftPositions(lines, i, dx, dy, dz, out, log);
        }
        Point p{};
        // The tag is tested first, so pointOf does not parse, or throw on, the x, y and z
        // attributes of other elements.
        if (line.find("<center_point") != std::string::npos && pointOf(line, p, dx, dy, dz))
        {
            line = line.substr(0, p.xStart) + fixed15(p.x, 12) + "\" y=\"" + fixed15(p.y, 12) + "\" z=\"" +
                   fixed15(p.z, 12) + "\"/>";
            if (log)
                std::fprintf(log, "Updated center_point: (%.6f, %.6f, %.6f)\n", p.x, p.y, p.z);
            out.modified = true;
        }
        if (line.find("<corner_") != std::string::npos &&
            shiftNamedPoint(line, {"<corner_ll", "<corner_ul", "<corner_ur", "<corner_lr"}, dx, dy, dz))
            out.modified = true;
        if (line.find("<pp_") != std::string::npos &&
            shiftNamedPoint(line, {"<pp_0", "<pp_1", "<pp_2"}, dx, dy, dz))
            out.modified = true;
    }
}

} // namespace

std::string fixed15(double value, int decimals)
{
    // Rounded to 15 significant digits first, as writing "%.14e" and reading it back does.
    char buf[32];
    // One digit before the point and 14 after make 15; a long result such as
    // -1.23456789012345e-300 has 22 characters and fits the buffer.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const double rounded = core::parseNumber(std::string_view(buf, r.ptr)).value_or(value);
    std::string s = core::formatFixed(rounded, decimals);
    int significant = 0;
    for (char& c : s)
    {
        if (c < '0' || c > '9')
            continue;
        // Leading zeros do not count, but zeros after the first other digit do. 1234567.1 with 15
        // decimals has 22 digits: the first 15 stay, the last seven become 0.
        if (significant > 0 || c != '0')
            ++significant;
        if (significant > 15)
            c = '0';
    }
    return s;
}

ShiftOutcome shiftDae(const std::string& path, float dx, float dy, float dz, std::FILE* log)
{
    ShiftOutcome out;
    if (log)
        std::fprintf(log, "\n=== ShiftDAE Function Started ===\nFile: %s\nShift: dx=%.6f, dy=%.6f, dz=%.6f\n",
                     path.c_str(), static_cast<double>(dx), static_cast<double>(dy), static_cast<double>(dz));
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
    {
        if (log)
            std::fprintf(log, "ERROR: DAE file does not exist\n");
        out.error = "DAE file does not exist";
        return out;
    }
    // Read whole, no further than the file claims to hold and within a bound.
    std::string content, why;
    if (!platform::readClaimedFile(path, kMaxShiftedFileBytes, content, why))
    {
        if (log)
            std::fprintf(log, "ERROR: the DAE file %s\n", why.c_str());
        out.error = "The DAE file " + path + " " + why;
        return out;
    }
    const bool crlf = content.find("\r\n") != std::string::npos;
    std::vector<std::string> lines = platform::splitTextLines(content);
    content.clear();
    // The mark is taken off here because the write below puts one in front in any case; otherwise
    // it would stand twice.
    if (!lines.empty() && lines[0].rfind("\xEF\xBB\xBF", 0) == 0)
        lines[0].erase(0, 3);
    try
    {
        shiftLines(lines, dx, dy, dz, out, log);
    }
    catch (const std::exception& e)
    {
        if (log)
            std::fprintf(log, "ERROR in ShiftDAE: %s\n", e.what());
        // Lines before the bad one may already be shifted and counted, but only in memory; a fresh
        // outcome drops that count.
        out = ShiftOutcome{false, 0, e.what()};
        return out;
    }
    if (out.modified)
    {
        std::string text = "\xEF\xBB\xBF";
        for (const std::string& l : lines)
            text += l + (crlf ? "\r\n" : "\n");
        if (!platform::writeAtomically(path, text, out.error))
        {
            if (log)
                std::fprintf(log, "ERROR in ShiftDAE: %s\n", out.error.c_str());
            out.modified = false;
            return out;
        }
        if (log)
            std::fprintf(log, "Successfully shifted %d coordinates\nDAE file updated: %s\n",
                         out.coordinatesShifted, path.c_str());
    }
    else if (log)
        std::fprintf(log, "No coordinates found to shift\n");
    if (log)
        std::fprintf(log, "=== ShiftDAE Function Completed ===\n\n");
    return out;
}

} // namespace mx::collada

// False covers both a failure and a file with nothing to shift; a caller that must tell them apart
// needs the error text of shiftDae.
bool ShiftDAE(const std::string& daeFilePath, float dx, float dy, float dz)
{
    return mx::collada::shiftDae(daeFilePath, dx, dy, dz, SunGlobalLogfile).modified;
}
