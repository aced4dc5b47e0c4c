#include "collada/EpsgTag.h"

#include "core/Numbers.h"
#include "platform/AtomicWrite.h"
#include "platform/LineReader.h"
#include "platform/TextUtil.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

namespace
{

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The most of a Collada file read whole for its tags: a model of tens of millions of triangles as
// text, more than a model shown in full takes.
constexpr std::size_t kMaxTaggedFileBytes = std::size_t(1) << 30;

bool readWholeFile(const std::string& path, std::string& text, std::string& error)
{
    // Read no further than the file claims to hold, so a name that leads to an endless file (of
    // /proc) costs nothing.
    std::string why;
    if (!mx::platform::readClaimedFile(path, kMaxTaggedFileBytes, text, why))
    {
        error = "Can not read " + path + ": it " + why;
        return false;
    }
    return true;
}

// The file's lines without their line ends (and without a leading byte-order mark).
std::vector<std::string> splitLines(std::string_view text)
{
    if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom)
        text.remove_prefix(kUtf8Bom.size());
    std::vector<std::string> lines;
    while (!text.empty())
    {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// The whole text converted to an int (no blanks, no trailing characters).
bool toInt(std::string_view text, int& value)
{
    const auto number = mx::core::parseInteger(text);
    if (number)
        value = *number;
    return number.has_value();
}

// ---- Writer: positions in the raw text, so every byte outside the tag stays as it was ----------

size_t lineStart(const std::string& text, size_t pos)
{
    const size_t newline = pos == 0 ? std::string::npos : text.rfind('\n', pos - 1);
    return newline == std::string::npos ? 0 : newline + 1;
}

// True when only blanks lie between the start of pos's line and pos.
bool onlyBlanksBefore(const std::string& text, size_t pos)
{
    for (size_t i = lineStart(text, pos); i < pos; ++i)
        if (text[i] != ' ' && text[i] != '\t')
            return false;
    return true;
}

// The end of pos's line including its line break, when only blanks follow pos on it; npos
// otherwise.
size_t restOfLineIfBlank(const std::string& text, size_t pos)
{
    size_t i = pos;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r'))
        ++i;
    if (i == text.size())
        return i;
    return text[i] == '\n' ? i + 1 : std::string::npos;
}

// Removes the first tag <extra id="id"> between from and to (the asset's extent); returns the
// number of characters removed.
size_t removeEarlierTag(std::string& text, size_t from, size_t to, const std::string& id = "epsg_data")
{
    const size_t idPos = text.find("id=\"" + id + "\"", from);
    if (idPos == std::string::npos || idPos >= to)
        return 0;
    const size_t open = text.rfind("<extra", idPos);
    // The id must belong to the <extra ...> element itself.
    if (open == std::string::npos || open < from || text.find('>', open) < idPos)
        return 0;
    size_t end = std::string::npos;
    int depth = 1;
    for (size_t pos = open + 1; pos < to;)
    {
        const size_t nextOpen = text.find("<extra", pos);
        const size_t nextClose = text.find("</extra>", pos);
        if (nextClose == std::string::npos || nextClose >= to)
            break;
        if (nextOpen != std::string::npos && nextOpen < nextClose)
        {
            ++depth;
            pos = nextOpen + 1;
            continue;
        }
        if (--depth == 0)
        {
            end = nextClose + std::string_view("</extra>").size();
            break;
        }
        pos = nextClose + 1;
    }
    // An unclosed tag: only its opening element goes.
    if (end == std::string::npos)
    {
        const size_t openEnd = text.find('>', idPos);
        end = openEnd == std::string::npos || openEnd >= to ? idPos : openEnd + 1;
    }
    size_t first = open, last = end;
    // Whole lines go with their line breaks; a tag sharing a line with other text goes alone.
    if (onlyBlanksBefore(text, open))
    {
        const size_t lineEnd = restOfLineIfBlank(text, end);
        if (lineEnd != std::string::npos)
        {
            first = lineStart(text, open);
            last = lineEnd;
        }
    }
    text.erase(first, last - first);
    return last - first;
}

// Inserts block (whole lines, each ending in eol) so it stands on lines of its own before pos.
void insertLinesBefore(std::string& text, size_t pos, const std::string& block, const std::string& eol)
{
    if (onlyBlanksBefore(text, pos))
        text.insert(lineStart(text, pos), block);
    else
        text.insert(pos, eol + block);
}

std::string tagLines(int code, const std::string& eol)
{
    const std::string c = std::to_string(code);
    return "    <extra id=\"epsg_data\">" + eol + "      <technique profile=\"GIS\">" + eol +
           "        <epsg_code>" + c + "</epsg_code>" + eol + "        <description>EPSG:" + c +
           "</description>" + eol + "      </technique>" + eol + "    </extra>" + eol;
}

// The code of the first EPSG tag in text, the whole of DAEfile, as scanEpsgTag gives it.
int scanEpsgText(const std::string& text, const std::string& DAEfile, std::string& note);

// The code of the file's first EPSG tag, -1 without one; note receives the lines that
// GetEPSGFromDAE prints.
int scanEpsgTag(const std::string& DAEfile, std::string& note)
{
    std::error_code ec;
    if (!std::filesystem::exists(DAEfile, ec))
    {
        note = mx::platform::format("Error: DAE file not found: %s\n", DAEfile.c_str());
        return -1;
    }
    std::string text, error;
    if (!readWholeFile(DAEfile, text, error))
    {
        note = mx::platform::format("Error reading DAE file: %s\n", error.c_str());
        return -1;
    }
    return scanEpsgText(text, DAEfile, note);
}

int scanEpsgText(const std::string& text, const std::string& DAEfile, std::string& note)
{
    const std::vector<std::string> lines = splitLines(text);
    bool isCollada = false;
    for (const auto& line : lines)
        isCollada = isCollada || contains(line, "<COLLADA");
    if (!isCollada)
    {
        note = "Error: Not a valid COLLADA file\n";
        return -1;
    }

    int result = -1;
    bool inExtra = false, inTechnique = false;
    for (const auto& rawLine : lines)
    {
        const std::string line = mx::platform::trim(rawLine);
        if (contains(line, "<extra") && contains(line, "id=\"epsg_data\""))
        {
            inExtra = true;
            continue;
        }
        if (!inExtra)
            continue;
        if (contains(line, "<technique") && contains(line, "profile=\"GIS\""))
        {
            inTechnique = true;
            continue;
        }
        const size_t open = line.find("<epsg_code>");
        if (inTechnique && open != std::string::npos)
        {
            const size_t valueStart = open + std::string_view("<epsg_code>").size();
            const size_t close = line.find("</epsg_code>", valueStart);
            if (close != std::string::npos)
            {
                const std::string value = line.substr(valueStart, close - valueStart);
                int code = 0;
                if (toInt(mx::platform::trim(value), code))
                {
                    result = code;
                    note = mx::platform::format("Found EPSG code: %d\n", code);
                }
                else
                    note = mx::platform::format("Error: Invalid EPSG code format: %s\n", value.c_str());
                break;
            }
        }
        if (contains(line, "</extra>"))
            inExtra = inTechnique = false;
        else if (contains(line, "</technique>"))
            inTechnique = false;
    }
    if (result == -1)
        note += mx::platform::format("No EPSG code found in %s\n", DAEfile.c_str());
    return result;
}

} // namespace

int GetEPSGFromDAE(const std::string& DAEfile)
{
    std::string note;
    const int code = scanEpsgTag(DAEfile, note);
    std::fputs(note.c_str(), stdout);
    return code;
}

namespace mx::collada
{

int epsgCodeOf(const std::string& daeFile)
{
    std::string note;
    return scanEpsgTag(daeFile, note);
}

} // namespace mx::collada

namespace
{

// Puts the EPSG tag into text, the whole of DAEfile, as EmbedEPSGInDAE does to the file.
bool embedEpsgInText(std::string& text, const std::string& DAEfile, int epsgCode, std::string& error)
{
    const size_t root = text.find("<COLLADA");
    if (root == std::string::npos)
    {
        std::printf("Error: Not a valid COLLADA file\n");
        error = "Not a valid COLLADA file: " + DAEfile;
        return false;
    }
    const std::string eol = contains(text, "\r\n") ? "\r\n" : "\n";
    const std::string tag = tagLines(epsgCode, eol);

    // The asset, or the place for a new one: whichever of <asset, <library_ and <scene comes
    // first after the root.
    const size_t asset = text.find("<asset", root);
    const size_t library = std::min(text.find("<library_", root), text.find("<scene", root));
    if (asset != std::string::npos && asset < library)
    {
        size_t assetEnd = text.find("</asset>", asset);
        if (assetEnd == std::string::npos)
        {
            // An asset that never closes leaves no sound place for the tag.
            std::printf("Error: COLLADA asset is not closed\n");
            error = "The <asset> of " + DAEfile + " is not closed";
            return false;
        }
        assetEnd -= removeEarlierTag(text, asset, assetEnd);
        insertLinesBefore(text, assetEnd, tag, eol);
    }
    else
    {
        const std::string block = "  <asset>" + eol + tag + "  </asset>" + eol;
        if (library != std::string::npos)
            insertLinesBefore(text, library, block, eol);
        else
        {
            // Right after the root element's start tag, which may span several lines.
            const size_t rootEnd = text.find('>', root);
            if (rootEnd == std::string::npos)
            {
                std::printf("Error: Not a valid COLLADA file\n");
                error = "The <COLLADA> element of " + DAEfile + " is not closed";
                return false;
            }
            const size_t after = restOfLineIfBlank(text, rootEnd + 1);
            if (after != std::string::npos)
                text.insert(after, (after == text.size() && text.back() != '\n' ? eol : "") + block);
            else
                text.insert(rootEnd + 1, eol + block);
        }
    }
    return true;
}

} // namespace

bool EmbedEPSGInDAE(const std::string& DAEfile, int epsgCode, std::string& error)
{
    std::string text;
    return readWholeFile(DAEfile, text, error) && embedEpsgInText(text, DAEfile, epsgCode, error) &&
           mx::platform::writeAtomically(DAEfile, text, error);
}

namespace mx::collada
{

namespace
{

constexpr const char* kFrameTagId = "frame_data";
// The asset of a file the model export wrote stands at its start, well within this.
constexpr std::size_t kAssetSearch_bytes = 64 * 1024;

std::string frameTagLines(const std::array<double, 3>& offset, const std::string& eol)
{
    std::string numbers;
    for (int k = 0; k < 3; ++k)
    {
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, offset[k] == 0 ? 0.0 : offset[k]).ptr;
        numbers += (k ? " " : "") + std::string(buffer, end);
    }
    return "    <extra id=\"" + std::string(kFrameTagId) + "\">" + eol + "      <technique profile=\"GIS\">" +
           eol + "        <project_offset>" + numbers + "</project_offset>" + eol +
           "        <description>project coordinates = file coordinates + project_offset</description>" +
           eol + "      </technique>" + eol + "    </extra>" + eol;
}

// Puts the frame tag into text, the whole of daeFile, as embedFrameTag does to the file.
bool embedFrameInText(std::string& text, const std::string& daeFile,
                      const std::array<double, 3>& projectOffset, std::string& error)
{
    const size_t asset = text.find("<asset");
    size_t assetEnd = asset == std::string::npos ? asset : text.find("</asset>", asset);
    if (assetEnd == std::string::npos)
    {
        error = "The Collada file " + daeFile + " has no <asset> to record its frame in";
        return false;
    }
    const std::string eol = contains(text, "\r\n") ? "\r\n" : "\n";
    assetEnd -= removeEarlierTag(text, asset, assetEnd, kFrameTagId);
    insertLinesBefore(text, assetEnd, frameTagLines(projectOffset, eol), eol);
    return true;
}

} // namespace

bool embedFrameTag(const std::string& daeFile, const std::array<double, 3>& projectOffset, std::string& error)
{
    std::string text;
    return readWholeFile(daeFile, text, error) && embedFrameInText(text, daeFile, projectOffset, error) &&
           mx::platform::writeAtomically(daeFile, text, error);
}

bool tagExportedCollada(const std::string& daeFile, int epsgCode, const std::array<double, 3>& projectOffset,
                        std::string& error)
{
    std::string text, note;
    if (!readWholeFile(daeFile, text, error))
        return false;
    if (epsgCode > 0 && scanEpsgText(text, daeFile, note) < 0 &&
        !embedEpsgInText(text, daeFile, epsgCode, error))
        return false;
    return embedFrameInText(text, daeFile, projectOffset, error) &&
           mx::platform::writeAtomically(daeFile, text, error);
}

std::optional<std::array<double, 3>> projectOffsetOf(const std::string& daeFile)
{
    std::ifstream in(daeFile, std::ios::binary);
    std::string head(kAssetSearch_bytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    const size_t assetEnd = head.find("</asset>");
    const size_t tag = head.find("<extra id=\"" + std::string(kFrameTagId) + "\"");
    if (assetEnd == std::string::npos || tag == std::string::npos || tag > assetEnd)
        return std::nullopt;
    const std::string open = "<project_offset>";
    const size_t start = head.find(open, tag), end = head.find("</project_offset>", tag);
    if (start == std::string::npos || end == std::string::npos || start > end || end > assetEnd)
        return std::nullopt;
    std::string_view value = std::string_view(head).substr(start + open.size(), end - start - open.size());
    std::array<double, 3> offset{};
    for (double& coordinate : offset)
    {
        core::skipBlanks(value);
        const std::optional<double> number = core::scanNumber(value);
        if (!number)
            return std::nullopt;
        coordinate = *number;
    }
    core::skipBlanks(value);
    if (!value.empty())
        return std::nullopt;
    return offset;
}

} // namespace mx::collada

void EmbedEPSGInDAE(const std::string& DAEfile, int epsgCode)
{
    std::string error;
    if (!EmbedEPSGInDAE(DAEfile, epsgCode, error))
        std::printf("Error writing EPSG code: %s\n", error.c_str());
}
