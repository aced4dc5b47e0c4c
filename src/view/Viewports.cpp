/*
 * Turns a view into the three lines of a viewport file and back, and moves the view point of such
 * a file. Reading goes from readWholeFile through splitLines to parseLines, which takes its
 * numbers with readNumbers; writing builds the whole text in memory and hands it to
 * writeAtomically. The shift uses the same parser to check its input but copies the other lines as
 * text. File failures come back as an empty optional or false, with error filled for the user.
 */
#include "view/Viewports.h"

#include "core/Numbers.h"
#include "platform/AtomicWrite.h"
#include "platform/LineReader.h"
#include "platform/Paths.h"
#include "core/Geometry.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace mx::view
{

namespace
{

constexpr const char* kLineEnd = "\r\n";

// Lines of a text, LF or CR LF ended; a last line without its end counts too.
std::vector<std::string_view> splitLines(std::string_view text)
{
    // The views point into text, so the caller must keep it alive while the lines are used. Empty
    // text gives no lines, and "a\n" gives one, since nothing is left after its line end.
    std::vector<std::string_view> lines;
    while (!text.empty())
    {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Reads count numbers from the start of line the way "%lf" does (blanks skipped, a leading "+"
// allowed, text after the last number ignored). False when one is missing or not finite.
bool readNumbers(std::string_view line, double* out, int count)
{
    const char* p = line.data();
    const char* const end = line.data() + line.size();
    // When a later number is missing, the ones before it are already in out, so callers must not
    // use out after false.
    for (int i = 0; i < count; ++i)
    {
        while (p < end && isBlank(*p))
            ++p;
        std::string_view text(p, static_cast<size_t>(end - p));
        const auto number = mx::core::scanNumber(text);
        if (!number)
            return false;
        out[i] = *number;
        // scanNumber has moved text past the number, so the next round goes on from there: "120 30
        // m" gives 120 and 30.
        p = text.data();
    }
    return true;
}

void appendFixed(std::string& text, double value, int decimals)
{
    text += mx::core::formatFixed(value, decimals);
}

std::string numbersLine(const double* values, int count, int decimals)
{
    std::string line;
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            line += ' ';
        appendFixed(line, values[i], decimals);
    }
    return line + kLineEnd;
}

std::optional<Viewport> parseLines(const std::vector<std::string_view>& lines, std::string& error)
{
    if (lines.size() < 3)
    {
        error = "The viewport file has fewer than three lines.";
        return std::nullopt;
    }
    Viewport viewport;
    double first[2];
    if (!readNumbers(lines[0], first, 2))
    {
        error = "Line 1 of the viewport file does not hold the distance and the field of view.";
        return std::nullopt;
    }
    viewport.distance_m = first[0];
    viewport.fieldOfView_deg = first[1];
    if (!readNumbers(lines[1], viewport.viewPoint, 3))
    {
        error = "Line 2 of the viewport file does not hold the view point (X Y Z).";
        return std::nullopt;
    }
    if (!readNumbers(lines[2], viewport.angles_deg, 3))
    {
        error = "Line 3 of the viewport file does not hold the three camera angles.";
        return std::nullopt;
    }
    return viewport;
}

// The most of a viewport file read: it is three lines of numbers, and one that comes with a model
// may be anything under that name.
constexpr std::size_t kMaxViewportFileBytes = std::size_t(1) << 20;

// The file's text; nullopt, with error saying why, when it cannot be read or passes the bound.
std::optional<std::string> readWholeFile(const std::string& path, std::string& error)
{
    std::string text, why;
    if (!mx::platform::readRegularFile(path, kMaxViewportFileBytes, text, why))
    {
        // The reason in why is worded to follow "It ".
        error = "Can not read the viewport file\n" + path + "\nIt " + why;
        return std::nullopt;
    }
    return text;
}

} // namespace

std::string formatViewport(const Viewport& viewport)
{
    const double first[2] = {viewport.distance_m, viewport.fieldOfView_deg};
    return numbersLine(first, 2, 6) + numbersLine(viewport.viewPoint, 3, 6) +
           numbersLine(viewport.angles_deg, 3, 6);
}

std::optional<Viewport> parseViewport(std::string_view text, std::string& error)
{
    return parseLines(splitLines(text), error);
}

std::optional<Viewport> readViewportFile(const std::string& path, std::string& error)
{
    // An error from here names the path already; a parse error does not, so the path is put before
    // that one below.
    const std::optional<std::string> text = readWholeFile(path, error);
    if (!text)
        return std::nullopt;
    std::optional<Viewport> viewport = parseViewport(*text, error);
    if (!viewport)
        error = path + "\n" + error;
    return viewport;
}

bool writeViewportFile(const std::string& path, const Viewport& viewport, std::string& error)
{
    return mx::platform::writeAtomically(path, formatViewport(viewport), error);
}

std::optional<std::string> shiftedViewportText(std::string_view text, double dx_m, double dy_m, double dz_m,
                                               std::string& error)
{
    const std::vector<std::string_view> lines = splitLines(text);
    // Checks the first three lines, so a text that is no viewport file is refused before any
    // output is built.
    const std::optional<Viewport> viewport = parseLines(lines, error);
    if (!viewport)
        return std::nullopt;
    const double shifted[3] = {viewport->viewPoint[0] + dx_m, viewport->viewPoint[1] + dy_m,
                               viewport->viewPoint[2] + dz_m};
    std::string result;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        if (i == 1)
            result += numbersLine(shifted, 3, 2);
        else
            result.append(lines[i]).append(kLineEnd);
    }
    return result;
}

bool writeShiftedViewport(const std::string& source, const std::string& target, double dx_m, double dy_m,
                          double dz_m, std::string& error)
{
    const std::optional<std::string> text = readWholeFile(source, error);
    if (!text)
        return false;
    const std::optional<std::string> shifted = shiftedViewportText(*text, dx_m, dy_m, dz_m, error);
    if (!shifted)
    {
        error = source + "\n" + error;
        return false;
    }
    return mx::platform::writeAtomically(target, *shifted, error);
}

std::optional<std::pair<double, double>> parseShift(std::string_view answer)
{
    // "10 -5 m" gives 10 and -5; a lone "10" gives nullopt.
    double shift[2];
    if (!readNumbers(answer, shift, 2))
        return std::nullopt;
    return std::make_pair(shift[0], shift[1]);
}

std::string roamingViewportName(const std::string& name)
{
    // SaveViewport skips this call for an empty name, which has to stay empty to mean that no file
    // is written.
    return mx::platform::changeExtension(name, "_Roaming.VPT");
}

OrbitTerms orbitFromRoaming(const double eye[3], const double centre[3])
{
    OrbitTerms terms;
    terms.azimuth_deg = static_cast<float>(azimD(eye[0], eye[1], centre[0], centre[1]));
    terms.distance_m = static_cast<float>(distance(eye[0], eye[1], centre[0], centre[1]));
    // Uses the distance set above, already rounded to float, so it must come after it. Eye (0, 0,
    // 10) and centre (0, 9.9, 0) give -atan(-10 / 10), a tilt of 45; straight down from 10 m gives
    // atan(100), about 89.4. A centre above the eye gives a negative tilt.
    terms.tilt_deg = static_cast<float>(-std::atan((centre[2] - eye[2]) / (terms.distance_m + 0.1)) * 180.0 /
                                        std::numbers::pi);
    return terms;
}

} // namespace mx::view
