/*
 * Reads a panel back from its Collada file by searching the text for known markers instead of
 * parsing the XML. streamCaptures runs through the file in chunks and cuts out up to four pieces,
 * and BlockReader then looks up single elements inside the panel_info piece. ReadPanelDAE starts
 * from a record with defaults, fills it from these pieces and returns it in every case, so a
 * missing file or block shows only in the log and in the defaults left standing. The markers and
 * attribute orders have to agree with what the writer of the block produces.
 */
#include "collada/PanelFileReader.h"

#include "collada/FixedNumber.h"
#include "collada/detail/TextScan.h"
#include "core/FixedText.h"
#include "core/Numbers.h"
#include "platform/Paths.h"
#include "shell/KorvelFiles.h"
#include "shell/ModelState.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

using mx::core::copyToField;
using mx::core::FieldFit;
using mx::core::leadingInteger;
using mx::core::leadingNumber;

// 1 << 20 is 1,048,576 bytes.
constexpr size_t kChunk_bytes = 1 << 20;
// A capture that grows past this without its end is given up (no panel block is that long).
constexpr size_t kMaxCapture_bytes = 8u << 20;

// One piece of text between an opening and a closing marker, found while the file streams by.
struct Capture
{
    // The markers are kept as views and not copied, so their text must outlive the capture; string
    // literals do.
    Capture(std::string_view o, std::string_view c) : open(o), close(c) {}
    std::string_view open, close;
    // done ends the search, found says that value holds the text. A capture given up for its
    // length has done set and found not set.
    bool done = false, found = false;
    size_t start = std::string::npos; // position of the opening marker in the window
    std::string value;
};

void logLine(const std::string& line)
{
    if (SunGlobalLogfile)
        std::fprintf(SunGlobalLogfile, "%s\n", line.c_str());
}

// The read size for file: kChunk_bytes, or less when the rest of the file is smaller (a panel file
// of a few kilobytes needs no megabyte buffer cleared for every read).
size_t chunkFor(std::FILE* file)
{
    const long at = std::ftell(file);
    if (at < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return kChunk_bytes;
    // A failed ftell returns -1, which is below at and leads to the full chunk size. The position
    // is put back before the size is used, so the caller reads on from where it was. The lower
    // bound of 1 keeps the buffer from being empty for an empty file.
    const long end = std::ftell(file);
    std::fseek(file, at, SEEK_SET);
    return end < at ? kChunk_bytes : std::clamp<size_t>(static_cast<size_t>(end - at), 1, kChunk_bytes);
}

// Streams the file once, filling the captures (first occurrence of each), and stops when the
// captures that end the read are done.
void streamCaptures(std::FILE* file, std::vector<Capture*> captures,
                    const std::vector<Capture*>& stopWhenDone, size_t& bytesRead)
{
    // Holds the part of the file still needed: each round appends a chunk, searches it and cuts
    // off the front.
    std::string window;
    std::vector<char> chunk(chunkFor(file));
    size_t longestOpen = 0;
    for (const Capture* c : captures)
        longestOpen = std::max(longestOpen, c->open.size());
    bytesRead = 0;
    while (true)
    {
        const size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
        if (got == 0)
            break;
        bytesRead += got;
        window.append(chunk.data(), got);
        for (Capture* c : captures)
        {
            if (c->done)
                continue;
            // The opening marker is searched once and its position kept, so later rounds look only
            // for the closing one. That is how a piece longer than a chunk grows until its end
            // arrives.
            if (c->start == std::string::npos)
            {
                const auto at = window.find(c->open);
                if (at == std::string::npos)
                    continue;
                c->start = at;
            }
            const size_t from = c->start + c->open.size();
            const auto end = window.find(c->close, from);
            if (end != std::string::npos)
            {
                c->value = window.substr(from, end - from);
                c->done = c->found = true;
            }
            else if (window.size() - c->start > kMaxCapture_bytes)
                c->done = true;
        }
        // Captures outside stopWhenDone do not hold the read open: they are filled only if their
        // text has arrived by the time the others are done. A capture given up counts as done
        // here.
        bool stop = true;
        for (const Capture* c : stopWhenDone)
            stop = stop && c->done;
        if (stop)
            break;
        // Keep the text an open capture still needs, and enough to find a marker split by the chunk.
        size_t keep = window.size() > longestOpen ? window.size() - longestOpen : 0;
        // keep is the index where the kept text begins, so it is also the number of bytes dropped.
        // With a longest marker of 36 bytes and a window of 1,048,576, the first 1,048,540 go and
        // the last 36 stay. An open capture pulls keep back to its opening marker.
        for (const Capture* c : captures)
            if (!c->done && c->start != std::string::npos)
                keep = std::min(keep, c->start);
        window.erase(0, keep);
        // The kept positions count from the start of the window, so they move with the text cut
        // off in front. Without this step the next search would begin too far on.
        for (Capture* c : captures)
            if (!c->done && c->start != std::string::npos)
                c->start -= keep;
    }
}

// Reads the elements of one panel_info block.
class BlockReader
{
public:
    // Only a reference is stored, so the block must outlive the reader.
    explicit BlockReader(const std::string& block) : m_block(block) {}

    // Searches the whole block without regard to nesting, so energy values are found directly
    // under panel_info as well as inside energy_data. When the element is missing, value stays
    // unchanged and the result is false.
    bool text(const char* tag, std::string& value) const
    {
        std::string raw;
        if (!mx::collada::detail::between(m_block, std::string("<") + tag + ">",
                                          std::string("</") + tag + ">", raw))
            return false;
        value = mx::collada::xmlUnescape(raw);
        return true;
    }
    // A missing element gives 0, which a caller cannot tell from a stored 0.
    int integer(const char* tag) const
    {
        std::string v;
        return text(tag, v) ? leadingInteger(v) : 0;
    }
    double number(const char* tag) const
    {
        std::string v;
        return text(tag, v) ? leadingNumber(v) : 0.0;
    }
    // Compares the start only and minds the case: "true" sets the flag, while "True", "1" or a
    // leading blank does not.
    bool flag(const char* tag) const
    {
        std::string v;
        return text(tag, v) && v.rfind("true", 0) == 0;
    }
    // A point element by its scanf pattern; coordinates not read stay as they were.
    void point(const char* pattern, TGIS_Point3D& p) const
    {
        const std::string_view pat(pattern);
        // The pattern up to its first quote, such as <center_point x=", locates the element; the
        // scan then runs from there with the whole pattern.
        const auto at = m_block.find(pat.substr(0, pat.find('"') + 1));
        if (at == std::string::npos)
            return;
        double values[3];
        const int read = mx::core::scanPattern(std::string_view(m_block).substr(at), pat, values, 3);
        double* fields[3] = {&p.X, &p.Y, &p.Z};
        // Only the coordinates actually read are set: if the scan stops after two, X and Y change
        // and Z stays.
        for (int k = 0; k < read; ++k)
            *fields[k] = values[k];
    }
    void colour(const char* pattern, TColor& colour) const
    {
        const std::string_view pat(pattern);
        const auto at = m_block.find(pat.substr(0, pat.find('"') + 1));
        double v[3];
        // Unlike a point, a colour is taken whole or not at all.
        if (at == std::string::npos ||
            mx::core::scanPattern(std::string_view(m_block).substr(at), pat, v, 3) < 3)
            return;
        // Keeps the low 8 bits, so 300 becomes 44. Red goes to the lowest byte: 153, 102 and 51
        // give 153 + 26112 + 3342336 = 3368601, which is 0x336699.
        auto byte = [](double x) { return static_cast<std::uint32_t>(static_cast<long long>(x)) & 0xFF; };
        colour = static_cast<TColor>(byte(v[0]) + 256 * byte(v[1]) + 65536 * byte(v[2]));
    }

private:
    const std::string& m_block;
};

void readValues(const BlockReader& r, PANEL& p)
{
    std::string text;
    // The only value here that keeps its earlier content when its element is missing; the numbers
    // and flags below become 0 or false. A type too long for the field is cut to fit.
    if (r.text("module_type", text))
        copyToField(p.ModuleType, text, FieldFit::Cut);
    p.Length = r.integer("length");
    p.Width = r.integer("width");
    p.Thickness = r.integer("thickness");
    p.DTilt = r.number("tilt");
    p.DAzimuth = r.number("azimuth");
    p.Lift = r.number("lift");
    p.Landscape = r.flag("landscape");
    p.Opacity = r.integer("opacity");
    p.Gapmm = r.integer("gap_mm");
    p.Repeat = r.integer("repeat");
    p.Active = r.flag("active");
    p.RoofType = r.integer("roof_type");
    p.PanelPowerratingKW = r.number("power_rating_stc");
    p.Efficiency = r.number("efficiency");
    p.MaxPowerNOCT_W = r.number("power_rating_noct");
    p.TempCoeff_Pmax_PercentPercent = r.number("temp_coeff_pmax_percent_per_c");
    p.NOCT_C = r.number("noct_temperature");
    p.BifacialFactor_Percent = r.number("bifacial_factor_percent");
    p.AnnualDegradation = r.number("annual_degradation");
    p.Cleaningfactor = r.number("cleaning_factor");
    p.Weight_kg = r.number("weight_kg");
    p.EPSG = r.integer("epsg");
    p.CenterLat = r.number("center_lat");
    p.CenterLon = r.number("center_lon");
    p.RawEnergy = r.number("raw_energy_kwh");
    p.AdjustedEnergy = r.number("adjusted_energy_kwh");
    p.Shaded_Hours = r.integer("shaded_hours");
    // Values outside the range are replaced by 0 and not moved to the nearer bound: 5000 becomes
    // 0, not 4360.
    if (p.Shaded_Hours < 0 || p.Shaded_Hours > 4360)
    {
        logLine("  shaded_hours " + std::to_string(p.Shaded_Hours) + " outside 0..4360: set to 0");
        p.Shaded_Hours = 0;
    }
    p.Shading_Percent = r.number("shading_percent");
}

void readMonths(const std::string& block, PANEL& p)
{
    std::string months;
    if (!mx::collada::detail::between(block, "<monthly_radiation>", "</monthly_radiation>", months))
        return;
    for (int m = 1; m <= 12; ++m)
    {
        // The closing bracket belongs to the search text, since "<month_1" alone would also hit
        // month_10, month_11 and month_12.
        const std::string open = "<month_" + std::to_string(m) + ">";
        const auto at = months.find(open);
        if (at == std::string::npos)
            continue;
        const auto from = at + open.size();
        const auto end = months.find("</", from);
        // Accepts values of 1 to 31 characters. An empty or longer one leaves the month as it was,
        // which is 0 in a fresh record, and the other months are still read.
        if (end != std::string::npos && end - from >= 1 && end - from <= 31)
            p.MonthlyRadiation[m - 1] = leadingNumber(std::string_view(months).substr(from, end - from));
    }
}

// The slots follow the order in which the writer numbers them, corner_ll as 0 to corner_lr as 3. A
// point that is not found keeps its zeros.
void readPoints(const BlockReader& r, PANEL& p)
{
    r.point("<center_point x=\"%lf\" y=\"%lf\" z=\"%lf\"", p.CenterPoint);
    r.point("<corner_ll x=\"%lf\" y=\"%lf\" z=\"%lf\"", p.Corners[0]);
    r.point("<corner_ul x=\"%lf\" y=\"%lf\" z=\"%lf\"", p.Corners[1]);
    r.point("<corner_ur x=\"%lf\" y=\"%lf\" z=\"%lf\"", p.Corners[2]);
    r.point("<corner_lr x=\"%lf\" y=\"%lf\" z=\"%lf\"", p.Corners[3]);
    r.point("<pp_0 x=\"%lf\" y=\"%lf\" z=\"%lf\"", p.PP[0]);
    r.point("<pp_1 x=\"%lf\" y=\"%lf\" z=\"%lf\"", p.PP[1]);
    r.point("<pp_2 x=\"%lf\" y=\"%lf\" z=\"%lf\"", p.PP[2]);
    r.colour("<color1 r=\"%d\" g=\"%d\" b=\"%d\"", p.Color1);
    r.colour("<color2 r=\"%d\" g=\"%d\" b=\"%d\"", p.Color2);
}

// The texture as a bare file name; a name too long for the field is left out (and traced).
void setTexture(PANEL& p, const std::string& texture)
{
    const std::string bare = mx::platform::fileNameOf(texture);
    if (!copyToField(p.TextureName, bare, FieldFit::Refuse))
        logLine("  texture name longer than 255 bytes not kept: " + bare);
}

} // namespace

PANEL ReadPanelDAE(const std::string& DAE)
{
    // The braces zero the record, so texts are empty and numbers 0 until something is read.
    PANEL p{};
    copyToField(p.ModuleType, "UnknownType", FieldFit::Cut);
    // A path that does not fit is refused and not cut, because a shortened path would name another
    // file.
    if (!copyToField(p.Filename, DAE, FieldFit::Refuse))
        logLine("  ReadPanelDAE: path longer than 255 bytes not kept: " + DAE);
    // These four defaults last only when the file cannot be opened or has no panel_info block.
    // Otherwise readValues sets all four from the block.
    p.Opacity = 100;
    p.Repeat = 1;
    p.Active = true;
    p.RoofType = 1;
    logLine("ReadPanelDAE: " + DAE);

    std::FILE* file = KORVELfopen(DAE, "rb");
    if (!file)
    {
        logLine("  file missing or unreadable");
        return p;
    }
    // Takes the first node of the file and needs id as its first attribute, written just like
    // this.
    Capture node("<node id=\"", "\"");
    Capture image("<init_from>", "</init_from>");
    Capture meta("<technique profile=\"panel_metadata\">", "</technique>");
    Capture info("<panel_info>", "</panel_info>");
    size_t bytesRead = 0;
    // The read ends once the node and the block are settled; the image and the metadata are
    // optional extras and do not prolong it.
    streamCaptures(file, {&node, &image, &meta, &info}, {&node, &info}, bytesRead);
    std::fclose(file);
    logLine("  bytes read: " + std::to_string(bytesRead));
    if (!info.found)
    {
        logLine("  no panel_info block");
        return p;
    }

    // The panel's name comes from the node id and not from the block's name element. It must be
    // shorter than the field, which leaves room for the closing zero; a longer one leaves the name
    // empty.
    const std::string name = mx::collada::xmlUnescape(node.value);
    if (node.found && name.size() < sizeof p.Name)
        copyToField(p.Name, name, FieldFit::Refuse);
    const BlockReader reader(info.value);
    readValues(reader, p);
    std::string picture;
    // The first source that is present wins: the block's picture, then a texture_filename with
    // content, then the first init_from of the file. A picture element that is found ends the
    // search whatever it holds.
    if (reader.text("picture", picture))
        setTexture(p, picture);
    else if (reader.text("texture_filename", picture) && !picture.empty())
        setTexture(p, picture);
    else if (image.found)
        setTexture(p, mx::collada::xmlUnescape(image.value));
    readMonths(info.value, p);
    // This path is only traced; p.Filename keeps the path the file was read from.
    std::string shownPath;
    if (meta.found &&
        mx::collada::detail::between(meta.value, "<original_path>", "</original_path>", shownPath))
        logLine("  original_path in the file: " + mx::collada::xmlUnescape(shownPath) + " (read from " + DAE +
                ")");
    readPoints(reader, p);
    logLine("  name " + mx::core::fieldText(p.Name) + " module " + mx::core::fieldText(p.ModuleType));
    return p;
}
