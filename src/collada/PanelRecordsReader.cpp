/*
 * Reads panel records from a Collada file by looking for known tags on trimmed lines, not by
 * parsing XML, so an element and its value must share a line. One Reader goes through the file
 * twice: the first pass collects image names and notes whether a panel_info block exists, the
 * second reads either those blocks or the node layout. In both layouts startRecord sets the
 * presets, applyTag and applyPoint fill m_temp, and commit checks the record and appends it to the
 * caller's table. The image pass has to come first, because textures are looked up in the list it
 * builds.
 */
#include "collada/PanelRecordsReader.h"

#include "collada/FixedNumber.h"
#include "collada/PanelFiles.h"
#include "collada/detail/TextScan.h"
#include "core/FixedTable.h"
#include "core/FixedText.h"
#include "core/Numbers.h"
#include "core/PanelStore.h"
#include "platform/LineReader.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/ModelState.h"
#include "shell/Trace.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

namespace mx::collada
{

namespace
{

using core::leadingInteger;
using core::leadingNumber;

// Images after the hundredth are dropped, so a panel whose image comes later finds no texture by
// name.
constexpr int kMaxImages = 100;
// A UTF-16 file is decoded whole: far beyond any panel file written so.
constexpr std::size_t kMaxUtf16Bytes = std::size_t(256) << 20;

// One library image: its id as written in the file and its bare file name. The list keeps file
// order, which textureFor and the fallback texture depend on.
struct ImageMapping
{
    std::string imageId;
    std::string filename;
};

// The value between the first "<tag>" and the first "</tag>" after it on the line, unescaped;
// empty when either is missing.
std::string tagValue(const std::string& line, const std::string& tag)
{
    std::string raw;
    if (!detail::between(line, "<" + tag + ">", "</" + tag + ">", raw))
        return {};
    return xmlUnescape(raw);
}

// The value of the first attribute key="..." on the line, unescaped; empty when missing.
std::string attributeValue(const std::string& line, const std::string& key)
{
    std::string raw;
    if (!detail::between(line, key + "=\"", "\"", raw))
        return {};
    return xmlUnescape(raw);
}

// The extension may stand anywhere in the name and in any letter case, so both "ROOF.JPG" and
// "roof.jpg?v=2" count as images.
bool isImageFilename(const std::string& name)
{
    const std::string lower = platform::toLowerAscii(name);
    for (const char* ext : {".jpg", ".jpeg", ".png", ".bmp", ".tif", ".tiff", ".gif", ".webp"})
        if (lower.find(ext) != std::string::npos)
            return true;
    return false;
}

std::string stripFileScheme(const std::string& text)
{
    return platform::toLowerAscii(text.substr(0, 7)) == "file://" ? text.substr(7) : text;
}

// Every line of the file, trimmed, to visit; false when the file cannot be read. UTF-16 files
// (byte-order mark) are decoded whole; others are streamed.
bool forEachLine(const std::string& path, const std::function<void(const std::string&)>& visit)
{
    std::FILE* probe = std::fopen(path.c_str(), "rb");
    if (!probe)
        return false;
    unsigned char bom[2] = {0, 0};
    const size_t got = std::fread(bom, 1, 2, probe);
    std::fclose(probe);
    // FF FE marks little-endian UTF-16 and FE FF big-endian. A file too short to hold a mark takes
    // the streamed path below.
    if (got == 2 && ((bom[0] == 0xFF && bom[1] == 0xFE) || (bom[0] == 0xFE && bom[1] == 0xFF)))
    {
        std::string bytes, why;
        if (!platform::readClaimedFile(path, kMaxUtf16Bytes, bytes, why) || bytes.size() < 2)
            return false;
        // Starts after the two mark bytes; the division drops an odd last byte, which could not
        // form a whole unit.
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data() + 2),
                                                static_cast<qsizetype>((bytes.size() - 2) / 2));
        QString decoded = text;
        // The units were read as little-endian, so big-endian text needs its bytes swapped: "<"
        // arrives as 0x3C00 and becomes 0x003C. This must happen before the split, or no line
        // break would be recognised.
        if (bom[0] == 0xFE)
            for (QChar& c : decoded)
                c = QChar(static_cast<char16_t>((c.unicode() >> 8) | (c.unicode() << 8)));
        // The pair "\r\n" stands first in the pattern so that it counts as one break and not as
        // two with an empty line between.
        for (const QString& line : decoded.split(QRegularExpression("\r\n|\n|\r")))
            visit(platform::trim(line.toStdString()));
        return true;
    }
    detail::LineReader reader(path);
    if (!reader.isOpen())
        return false;
    std::string line;
    while (reader.next(line))
        visit(platform::trim(line));
    return true;
}

// Keeps what must survive from one line to the next. The table and the count are references to the
// caller's own, so a committed record shows up there at once, and both must outlive the Reader.
class Reader
{
public:
    Reader(std::string path, std::string panelsFolder, PANEL (&table)[MAX_PANELS], int& count)
        : m_path(std::move(path)), m_panelsFolder(std::move(panelsFolder)), m_table(table), m_count(count)
    {
    }

    void imageLine(const std::string& line);
    void panelInfoLine(const std::string& line);
    void nodeLine(const std::string& line);
    // Set during the image pass and read once afterwards to choose the layout of the second pass.
    bool sawPanelInfo = false;
    PanelsFromDae result;

private:
    void startRecord();
    void commit(bool defaultName);
    void applyPoint(const std::string& line);
    bool applyTag(const std::string& line, const std::string& tag);
    std::string textureFor(const std::string& id) const;
    void warn(const std::string& text) { result.warnings.push_back(text); }

    std::string m_path, m_panelsFolder;
    PANEL (&m_table)[MAX_PANELS];
    int& m_count;
    std::vector<ImageMapping> m_images;
    bool m_inLibrary = false;
    // The id of an image whose init_from has not been reached yet; empty when no image is waiting.
    std::string m_pendingImage;

    PANEL m_temp{};
    std::string m_name, m_texture; // kept apart until the record is committed
    // True from startRecord until commit. Outside that span m_temp still holds the previous record
    // and must not be filled.
    bool m_open = false;
    // Node layout state.
    bool m_inNode = false, m_inTech = false;
    // The profile tells which tag list applies inside a technique; id and name come from the
    // node's opening line and serve as the panel name and the key for its texture.
    std::string m_profile, m_nodeId, m_nodeName;
};

// Pairs an image id with the next init_from inside library_images, whether on the same line or a
// later one.
void Reader::imageLine(const std::string& line)
{
    // Tested before the library state, so a panel_info block is noticed wherever it stands in the
    // file.
    if (line.find("<panel_info>") != std::string::npos)
        sawPanelInfo = true;
    if (line.find("<library_images>") != std::string::npos)
    {
        m_inLibrary = true;
        return;
    }
    if (line.find("</library_images>") != std::string::npos)
    {
        m_inLibrary = false;
        return;
    }
    if (!m_inLibrary)
        return;
    // The id is taken before init_from is looked for, which lets a whole image element on one line
    // work.
    if (line.find("<image") != std::string::npos && line.find("id=") != std::string::npos)
        m_pendingImage = attributeValue(line, "id");
    if (line.find("<init_from>") != std::string::npos && !m_pendingImage.empty())
    {
        const std::string file = tagValue(line, "init_from");
        if (!file.empty())
        {
            const std::string base = platform::fileNameOf(stripFileScheme(file));
            if (isImageFilename(base) && static_cast<int>(m_images.size()) < kMaxImages)
                m_images.push_back({m_pendingImage, base});
        }
        // Cleared even when the file name was not accepted, so a later init_from without an id of
        // its own cannot be tied to this image.
        m_pendingImage.clear();
    }
}

// An id matches when it contains the safe form of the name: "12/345" is searched as "12_345" and
// is found in "img_12_345". The first match in file order wins, even if a later id is an exact
// match.
std::string Reader::textureFor(const std::string& id) const
{
    const std::string pattern = panelSafeName(id);
    // An empty pattern would be found in any id and return the first image, so it is turned away
    // here.
    if (pattern.empty())
        return {};
    for (const ImageMapping& image : m_images)
        if (image.imageId.find(pattern) != std::string::npos)
            return image.filename;
    return {};
}

// Wipes the record, the name and the texture together, so an element absent from this panel cannot
// inherit the value of the one before. The presets that follow hold until a tag overwrites them.
void Reader::startRecord()
{
    m_temp = PANEL{};
    m_name.clear();
    m_texture.clear();
    m_temp.Opacity = 100;
    m_temp.Repeat = 1;
    m_temp.Active = true;
    m_temp.RoofType = 1;
    m_open = true;
}

// Closes the record whatever the outcome, then checks name, texture, path and table space in that
// order. A name or path that does not fit, or a full table, refuses the whole record and adds to
// refused; a texture that does not fit costs only a warning.
void Reader::commit(bool defaultName)
{
    m_open = false;
    if (m_name.empty() && defaultName)
        m_name = "PANEL";
    // Refused rather than cut, because two long names with the same beginning would otherwise end
    // up as the same panel name.
    if (!core::copyToField(m_temp.Name, m_name, core::FieldFit::Refuse))
    {
        ++result.refused;
        warn("Panel \"" + m_name + "\" in " + m_path + " not read: the name is longer than 9 bytes");
        return;
    }
    if (!m_texture.empty() && !core::copyToField(m_temp.TextureName, m_texture, core::FieldFit::Refuse))
        warn("Panel " + m_name + " in " + m_path + ": texture name longer than 255 bytes not kept");
    // The record's file is its own file in the open model's panel folder, never a path read here.
    const std::string own =
        m_panelsFolder.empty() || m_name.empty() ? m_path : panelFilePath(m_panelsFolder, m_name);
    // The path can be empty even with a folder and a name set, since panelFilePath returns nothing
    // for a name holding a backslash or "..".
    if (!core::copyToField(m_temp.Filename, own, core::FieldFit::Refuse))
    {
        ++result.refused;
        warn("Panel " + m_name + " in " + m_path + " not read: its file path is longer than 255 bytes");
        return;
    }
    // Appending comes last, so a record refused by the checks above leaves the table and the count
    // as they were.
    if (!core::appendToTable(m_table, m_count, m_temp))
    {
        ++result.refused;
        warn("Panel " + m_name + " in " + m_path + " not read: the panel store holds " +
             std::to_string(MAX_PANELS) + " panels");
        return;
    }
    ++result.added;
}

// Takes one colour or one point from the line. The tags end in a space, so they match only an
// opening tag followed by attributes, not a closing tag.
void Reader::applyPoint(const std::string& line)
{
    // The colours: r, g and b in the bytes 0, 1 and 2 of the colour; all three or none.
    const char* colours[] = {"<color1 ", "<color2 "};
    TColor* colour[] = {&m_temp.Color1, &m_temp.Color2};
    for (int k = 0; k < 2; ++k)
        if (line.find(colours[k]) != std::string::npos)
        {
            // Built up apart from the record: r 255, g 128, b 0 gives 255 + 128 * 256 = 33023, or
            // 0x0080FF.
            std::uint32_t value = 0;
            // The leading space makes the search start at an attribute's beginning, so an
            // attribute whose name merely ends in "r" is not taken for red.
            const char* channels[] = {" r", " g", " b"};
            for (int c = 0; c < 3; ++c)
            {
                const std::string channel = attributeValue(line, channels[c]);
                // Leaving before the assignment keeps the colour the record had.
                if (channel.empty())
                    return;
                // The clamp keeps a channel within its byte: 300 becomes 255 and -5 becomes 0, so
                // neither spills into the neighbouring channel.
                value |= static_cast<std::uint32_t>(std::clamp(leadingInteger(channel), 0, 255)) << (8 * c);
            }
            *colour[k] = static_cast<TColor>(value);
            return;
        }
    TGIS_Point3D* target = nullptr;
    if (line.find("<center_point ") != std::string::npos)
        target = &m_temp.CenterPoint;
    else
    {
        // The corners, then the roof's reference points, which moves and snaps need.
        const char* points[] = {"<corner_ll ", "<corner_ul ", "<corner_ur ", "<corner_lr ",
                                "<pp_0 ",      "<pp_1 ",      "<pp_2 "};
        // Indexes 0 to 3 go to the corners and 4 to 6 to PP, so "<pp_1 " at index 5 fills PP[1].
        // The order of the list must match these arrays.
        for (int k = 0; k < 7 && !target; ++k)
            if (line.find(points[k]) != std::string::npos)
                target = k < 4 ? &m_temp.Corners[k] : &m_temp.PP[k - 4];
    }
    if (!target)
        return;
    // A missing or empty attribute gives 0 for that coordinate.
    target->X = leadingNumber(attributeValue(line, "x"));
    target->Y = leadingNumber(attributeValue(line, "y"));
    target->Z = leadingNumber(attributeValue(line, "z"));
    target->M = 0;
}

// Fills the field of tag from the line; false when the line holds no non-empty value for it.
bool Reader::applyTag(const std::string& line, const std::string& tag)
{
    // An empty element counts as absent, so "<opacity></opacity>" leaves the preset 100 in place.
    const std::string v = tagValue(line, tag);
    if (v.empty())
        return false;
    PANEL& p = m_temp;
    // Only "true", in any letter case, switches a flag on; other text such as "1" or "yes"
    // switches it off.
    auto flag = [&v] { return platform::toLowerAscii(v) == "true"; };
    if (tag == "name")
        m_name = v;
    else if (tag == "module_type")
        core::copyToField(p.ModuleType, v, core::FieldFit::Cut);
    else if (tag == "picture")
        m_texture = platform::fileNameOf(v);
    else if (tag == "original_filename" || tag == "original_path")
        shell::trace("  " + tag + " in " + m_path + ": " + v + " (shown only)");
    else if (tag == "length")
        p.Length = leadingInteger(v);
    else if (tag == "width")
        p.Width = leadingInteger(v);
    else if (tag == "thickness")
        p.Thickness = leadingInteger(v);
    else if (tag == "weight_kg")
        p.Weight_kg = leadingNumber(v);
    else if (tag == "tilt")
        p.DTilt = leadingNumber(v);
    else if (tag == "azimuth")
        p.DAzimuth = leadingNumber(v);
    else if (tag == "lift")
        p.Lift = leadingNumber(v);
    else if (tag == "landscape")
        p.Landscape = flag();
    else if (tag == "opacity")
        p.Opacity = leadingInteger(v);
    else if (tag == "gap_mm")
        p.Gapmm = leadingInteger(v);
    else if (tag == "repeat")
        p.Repeat = leadingInteger(v);
    else if (tag == "active")
        p.Active = flag();
    else if (tag == "roof_type")
        p.RoofType = leadingInteger(v);
    else if (tag == "power_rating_stc")
        p.PanelPowerratingKW = leadingNumber(v);
    else if (tag == "efficiency")
        p.Efficiency = leadingNumber(v);
    else if (tag == "power_rating_noct")
        p.MaxPowerNOCT_W = leadingNumber(v);
    else if (tag == "noct_temperature")
        p.NOCT_C = leadingNumber(v);
    else if (tag == "temp_coeff_pmax_percent_per_c")
        p.TempCoeff_Pmax_PercentPercent = leadingNumber(v);
    else if (tag == "bifacial_factor_percent")
        p.BifacialFactor_Percent = leadingNumber(v);
    else if (tag == "annual_degradation")
        p.AnnualDegradation = leadingNumber(v);
    else if (tag == "cleaning_factor")
        p.Cleaningfactor = leadingNumber(v);
    else if (tag == "epsg")
        p.EPSG = leadingInteger(v);
    else if (tag == "center_lat")
        p.CenterLat = leadingNumber(v);
    else if (tag == "center_lon")
        p.CenterLon = leadingNumber(v);
    else if (tag == "raw_energy_kwh")
        p.RawEnergy = leadingNumber(v);
    else if (tag == "adjusted_energy_kwh")
        p.AdjustedEnergy = leadingNumber(v);
    else if (tag == "shaded_hours")
        p.Shaded_Hours = leadingInteger(v);
    else if (tag == "shading_percent")
        p.Shading_Percent = leadingNumber(v);
    else if (tag.rfind("month_", 0) == 0)
    {
        // The text after "month_" is the number: "month_12" gives 12 and fills index 11. The range
        // check keeps the index inside the twelve months.
        const int month = leadingInteger(tag.substr(6));
        if (month >= 1 && month <= 12)
            p.MonthlyRadiation[month - 1] = leadingNumber(v);
    }
    // Also reached for a tag without a branch above, so a name added to a tag list needs its own
    // branch here or its value is dropped without notice.
    return true;
}

// Tags tried on a line of a panel_info block; the first with a value claims the line. The search
// includes the closing bracket, so "month_1" does not pick up a "month_12" element.
const char* const kPanelInfoTags[] = {"name",
                                      "module_type",
                                      "picture",
                                      "original_filename",
                                      "original_path",
                                      "length",
                                      "width",
                                      "thickness",
                                      "weight_kg",
                                      "tilt",
                                      "azimuth",
                                      "lift",
                                      "landscape",
                                      "opacity",
                                      "gap_mm",
                                      "repeat",
                                      "active",
                                      "roof_type",
                                      "power_rating_stc",
                                      "efficiency",
                                      "power_rating_noct",
                                      "noct_temperature",
                                      "temp_coeff_pmax_percent_per_c",
                                      "bifacial_factor_percent",
                                      "annual_degradation",
                                      "cleaning_factor",
                                      "epsg",
                                      "center_lat",
                                      "center_lon",
                                      "raw_energy_kwh",
                                      "adjusted_energy_kwh",
                                      "shaded_hours",
                                      "shading_percent",
                                      "month_1",
                                      "month_2",
                                      "month_3",
                                      "month_4",
                                      "month_5",
                                      "month_6",
                                      "month_7",
                                      "month_8",
                                      "month_9",
                                      "month_10",
                                      "month_11",
                                      "month_12"};

// Handles the block layout, one record per block, and ignores lines outside a block. An opening
// tag met while a record is still open starts afresh and discards what was gathered.
void Reader::panelInfoLine(const std::string& line)
{
    if (line.find("<panel_info>") != std::string::npos)
    {
        startRecord();
        // The first image is only the fallback. A picture element replaces it, and an image whose
        // id contains the panel's name replaces both when the block closes.
        if (!m_images.empty())
            m_texture = m_images.front().filename;
        return;
    }
    if (line.find("</panel_info>") != std::string::npos)
    {
        if (m_open)
        {
            // Looked up only now because the name element may stand anywhere in the block. A
            // nameless panel searches for "PANEL", the same name commit then gives it.
            const std::string byName = textureFor(m_name.empty() ? "PANEL" : m_name);
            if (!byName.empty())
                m_texture = byName;
            commit(true);
        }
        return;
    }
    if (!m_open)
        return;
    for (const char* tag : kPanelInfoTags)
        if (applyTag(line, tag))
            return;
    // Reached only when no tag had a value on this line, so a line gives either one tag value or
    // one colour or point.
    applyPoint(line);
}

// Tags read inside a solar_panel_specs technique. A filled name element here replaces the name
// taken from the node's attributes.
const char* const kSpecsTags[] = {"module_type", "original_filename", "original_path", "name"};
// Tags read inside a solar_panel_data technique. The months are in neither node list, so
// MonthlyRadiation keeps its starting values in this layout.
const char* const kDataTags[] = {"length",
                                 "width",
                                 "thickness",
                                 "weight_kg",
                                 "tilt",
                                 "azimuth",
                                 "lift",
                                 "landscape",
                                 "opacity",
                                 "gap_mm",
                                 "repeat",
                                 "active",
                                 "roof_type",
                                 "power_rating_stc",
                                 "efficiency",
                                 "power_rating_noct",
                                 "temp_coeff_pmax_percent_per_c",
                                 "noct_temperature",
                                 "bifacial_factor_percent",
                                 "annual_degradation",
                                 "cleaning_factor",
                                 "epsg",
                                 "center_lat",
                                 "center_lon",
                                 "raw_energy_kwh",
                                 "adjusted_energy_kwh",
                                 "shaded_hours",
                                 "shading_percent",
                                 "picture",
                                 "original_filename",
                                 "original_path"};

// Moves between three states: outside a node, inside a node, and inside a panel technique. A node
// gives at most one record, committed at the first closing node tag; a node opened within it does
// not start a record of its own.
void Reader::nodeLine(const std::string& line)
{
    if (!m_inNode)
    {
        if (line.find("<node") != std::string::npos)
        {
            m_inNode = true;
            m_nodeId = attributeValue(line, "id");
            m_nodeName = attributeValue(line, "name");
        }
        return;
    }
    if (!m_inTech)
    {
        // This also finds "<technique_common>", which without a matching profile leaves m_inTech
        // false, so its contents are passed over like those of other profiles.
        if (line.find("<technique") != std::string::npos)
        {
            m_profile = attributeValue(line, "profile");
            if (m_profile == "solar_panel_data" || m_profile == "solar_panel_specs")
            {
                m_inTech = true;
                // Data and specs may be two techniques of the same node. The second adds to the
                // open record; starting again would lose what the first one filled in.
                if (!m_open)
                {
                    startRecord();
                    core::copyToField(m_temp.ModuleType, "UnknownType", core::FieldFit::Cut);
                    // The node's name is preferred and its id is the substitute, whereas the
                    // texture is searched by id alone. A picture element read later replaces that
                    // texture.
                    m_name = m_nodeName.empty() ? m_nodeId : m_nodeName;
                    m_texture = textureFor(m_nodeId);
                }
            }
        }
    }
    else if (line.find("</technique>") != std::string::npos)
    {
        m_inTech = false;
        m_profile.clear();
    }
    else
    {
        // Colours and points are self-closing elements with attributes, so other lines skip the
        // search.
        if (line.find("/>") != std::string::npos)
            applyPoint(line);
        // Unlike the block layout, the loops do not stop at the first hit, so several different
        // elements on one line are all read.
        if (m_profile == "solar_panel_specs")
            for (const char* tag : kSpecsTags)
                applyTag(line, tag);
        else
            for (const char* tag : kDataTags)
                applyTag(line, tag);
    }
    // Checked in whichever state the node is, so a closing tag on the same line as other elements,
    // or after a technique left unclosed, still ends the record.
    if (line.find("</node>") != std::string::npos)
    {
        if (m_open)
            commit(false); // a node without name or id stays nameless; the merge skips it
        // Reset even when the node held no panel data, so its id and name cannot pass to the next
        // node.
        m_inNode = m_inTech = false;
        m_nodeId.clear();
        m_nodeName.clear();
        m_profile.clear();
    }
}

} // namespace

// Appends to the table after the records already there and raises count. A file that cannot be
// opened gives an empty result and leaves both untouched.
PanelsFromDae readPanelsFromDae(const std::string& filename, const std::string& panelsFolder,
                                PANEL (&table)[MAX_PANELS], int& count)
{
    // The same Reader serves both passes, because the image list from the first is needed in the
    // second.
    Reader reader(filename, panelsFolder, table, count);
    if (!forEachLine(filename, [&reader](const std::string& line) { reader.imageLine(line); }))
        return {};
    // A single panel_info tag anywhere selects the block layout for the whole file, and panel
    // techniques in its nodes are then not read.
    if (reader.sawPanelInfo)
        forEachLine(filename, [&reader](const std::string& line) { reader.panelInfoLine(line); });
    else
        forEachLine(filename, [&reader](const std::string& line) { reader.nodeLine(line); });
    return reader.result;
}

} // namespace mx::collada

// Reads into the shared table panelsT and advances NumPanelsCreatedT. The return value counts only
// added panels, so 0 can mean an unreadable file, no panel data or only refused records; refusals
// show up in the trace alone.
int GetPanelsFromDae(const std::string& filename)
{
    const mx::collada::PanelsFromDae result =
        mx::collada::readPanelsFromDae(filename, PANELSFOLDER, panelsT, NumPanelsCreatedT);
    for (const std::string& warning : result.warnings)
        mx::shell::trace(warning);
    return result.added;
}
