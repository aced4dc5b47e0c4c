/*
 * Builds the Collada text of one panel, in a placement form and a re-save form, and puts it on
 * disk. Both forms go through fileText, which collects header, geometry and scene in one list of
 * lines, with a FileStyle carrying the choices between them. The placement path takes the panel
 * from the global store, checks the target, builds the text and then records the texture name in
 * the store; the re-save path works on a copy of the record and leaves the store alone. Ids
 * defined in the header and geometry are referred to again in the scene, so their spellings must
 * change together.
 */
#include "collada/PanelColladaFile.h"

#include "collada/FixedNumber.h"
#include "collada/PanelDataBlock.h"
#include "collada/PanelFiles.h"
#include "core/FixedText.h"
#include "core/PanelStore.h"
#include "platform/AtomicWrite.h"
#include "platform/Paths.h"
#include "shell/ModelState.h"

#include <array>
#include <cmath>
#include <vector>

namespace mx::collada
{

namespace
{

// The author element shows which of the two writers made a file: this one for a placement, the
// next for a re-save.
constexpr const char* kPlacementAuthor = "Modelux64 Panel Writer";
constexpr const char* kResaveAuthor = "Exported by SavePanel";
constexpr const char* kColladaNamespace = "http://www.collada.org/2005/11/COLLADASchema";

// Faces of the box as vertex indices; a quad is the first face alone.
constexpr std::array<std::array<int, 4>, 6> kFaces = {
    {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}}};

// Filled in by the two builders before the first line is made and only read afterwards. The resave
// flag picks the author, the spacing of the number lists, the texture coordinates, the scene name,
// the placement extras and the byte-order mark.
struct FileStyle
{
    bool resave = false;
    bool box = false;
    std::string texture; // bare file name; empty: coloured
    TColor colour = 0;
    int opacity = 100;
    // When empty, the local time at which the scene part is built is used.
    std::string timestamp;
};

std::string pad(int indent)
{
    return std::string(static_cast<size_t>(indent), ' ');
}

// Cuts one byte out of the colour and scales 0..255 to 0.00..1.00. A byte of 0x80 gives 128 / 255,
// written as 0.50.
std::string channel(std::uint32_t colour, int shift)
{
    const float value = static_cast<float>((colour >> shift) & 0xFF) / 255.0f;
    return fixedNumber(value, 4, 2);
}

// The lowest byte comes first, as red, then green and blue; the fourth number is a constant alpha.
// 0x336699 gives "0.60 0.40 0.20 1.0". The panel's opacity is not in here but in the effect's
// transparency element.
std::string colourText(TColor colour)
{
    const auto c = static_cast<std::uint32_t>(colour);
    return channel(c, 0) + " " + channel(c, 8) + " " + channel(c, 16) + " 1.0";
}

// The corners as vertices 0..3: LL, LR, UR, UL.
std::array<TGIS_Point3D, 4> vertexOrder(const PANEL& p)
{
    return {p.Corners[0], p.Corners[3], p.Corners[2], p.Corners[1]};
}

// A box lists the same four corners twice, so vertices 4 to 7 have the coordinates of 0 to 3. Both
// forms give six decimals for coordinates below 1e12: there the exponent is at most 11, and 18 - 1
// - 11 still leaves six places after the point.
std::string positionLines(const PANEL& p, const FileStyle& s)
{
    std::string line = pad(12);
    if (s.resave)
    {
        for (const TGIS_Point3D& v : vertexOrder(p))
            line +=
                fixedNumber(v.X, 40, 6) + " " + fixedNumber(v.Y, 40, 6) + " " + fixedNumber(v.Z, 40, 6) + " ";
        // In this form a space follows each number, the last one included, and a box repeats the
        // whole line with its indent after a CR LF.
        return s.box ? line + "\r\n" + line : line;
    }
    for (int copy = 0; copy < (s.box ? 2 : 1); ++copy)
        for (const TGIS_Point3D& v : vertexOrder(p))
        {
            // Twelve is the length of the indent, so only the first vertex goes without a
            // separating space.
            if (line.size() > 12)
                line += " ";
            line += fixedNumber(v.X, 18, 6) + " " + fixedNumber(v.Y, 18, 6) + " " + fixedNumber(v.Z, 18, 6);
        }
    return line;
}

double distance3(const TGIS_Point3D& a, const TGIS_Point3D& b)
{
    return std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) + (a.Z - b.Z) * (a.Z - b.Z));
}

std::string textureCoordinates(const PANEL& p, const FileStyle& s)
{
    if (s.resave)
        return pad(12) + "0.0 0.0  1.0 0.0  1.0 1.0  0.0 1.0 ";
    // T runs along the module's longer edge; equal edges count as portrait.
    const bool landscape = distance3(p.Corners[0], p.Corners[3]) > distance3(p.Corners[0], p.Corners[1]);
    // The pairs follow the vertex order LL, LR, UR, UL. With a lower edge of 2.0 and a side edge
    // of 1.0 the panel is landscape: LL gets 1 0 and LR gets 1 1, so T grows along the lower edge.
    return pad(12) + (landscape ? "1.0 0.0 1.0 1.0 0.0 1.0 0.0 0.0" : "0.0 0.0 1.0 0.0 1.0 1.0 0.0 1.0");
}

// Makes the content of the p element: one index per face corner, or two when there is a texture,
// matching the inputs with offset 0 and 1 that appendGeometry declares.
std::string indexList(const FileStyle& s)
{
    const bool textured = !s.texture.empty();
    const size_t faces = s.box ? kFaces.size() : 1;
    std::string list;
    for (size_t f = 0; f < faces; ++f)
    {
        std::string face;
        for (const int v : kFaces[f])
        {
            if (!face.empty())
                face += " ";
            face += std::to_string(v);
            // There are only four texture pairs, so vertices 4 to 7 share those of 0 to 3. The
            // face 7 6 5 4 becomes 7 3 6 2 5 1 4 0.
            if (textured)
                face += " " + std::to_string(v % 4);
        }
        // The forms differ in spacing only: a placement has one space between faces, a re-save
        // two. The textured box of a re-save also ends in two spaces, its other lists in one,
        // which is added after the loop.
        if (!s.resave)
            list += (list.empty() ? "" : " ") + face;
        else if (textured && s.box)
            list += face + "  ";
        else
            list += (list.empty() ? "" : "  ") + face;
    }
    if (s.resave && !(textured && s.box))
        list += " ";
    return list;
}

// The id goes into attributes as it stands, so it must arrive already escaped. The effect and
// material ids made from it here are used again by the polylist and the scene.
void appendHeader(std::vector<std::string>& out, const FileStyle& s, const std::string& id)
{
    // Fetched once, so that the created and modified elements carry the same text.
    const std::string date = colladaBuildDate();
    out.push_back("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    out.push_back(std::string("<COLLADA xmlns=\"") + kColladaNamespace + "\" version=\"1.4.1\">");
    out.push_back("  <asset>");
    out.push_back(std::string("    <contributor><author>") + (s.resave ? kResaveAuthor : kPlacementAuthor) +
                  "</author></contributor>");
    out.push_back("    <created>" + date + "</created>");
    out.push_back("    <modified>" + date + "</modified>");
    out.push_back("    <unit name=\"meter\" meter=\"1.0\"/>");
    out.push_back("    <up_axis>Z_UP</up_axis>");
    out.push_back("  </asset>");
    const bool textured = !s.texture.empty();
    if (textured)
    {
        out.push_back("  <library_images>");
        out.push_back("    <image id=\"solar_panel_texture\" name=\"solar_panel_texture\">");
        out.push_back("      <init_from>" + xmlEscape(s.texture) + "</init_from>");
        out.push_back("    </image>");
        out.push_back("  </library_images>");
    }
    out.push_back("  <library_effects>");
    out.push_back("    <effect id=\"" + id + "_effect\">");
    out.push_back("      <profile_COMMON>");
    // The diffuse texture is reached in steps: the sampler names the surface, the surface names
    // the image id in library_images. A change to one of these names has to be made at both ends.
    if (textured)
    {
        out.push_back("        <newparam sid=\"solar_panel_texture_surface\">");
        out.push_back("          <surface type=\"2D\"><init_from>solar_panel_texture</init_from></surface>");
        out.push_back("        </newparam>");
        out.push_back("        <newparam sid=\"solar_panel_texture_sampler\">");
        out.push_back("          <sampler2D><source>solar_panel_texture_surface</source></sampler2D>");
        out.push_back("        </newparam>");
    }
    // The colour also serves a textured panel, as emission and ambient; only the diffuse part is
    // then taken from the picture.
    const std::string colour = colourText(s.colour);
    out.push_back("        <technique sid=\"common\">");
    out.push_back("          <phong>");
    out.push_back("            <emission><color>" + colour + "</color></emission>");
    out.push_back("            <ambient><color>" + colour + "</color></ambient>");
    if (textured)
        out.push_back("            <diffuse><texture texture=\"solar_panel_texture_sampler\" "
                      "texcoord=\"UVSET\"/></diffuse>");
    else
        out.push_back("            <diffuse><color>" + colour + "</color></diffuse>");
    out.push_back("            <specular><color>0.1 0.1 0.1 1.0</color></specular>");
    // The percentage becomes a fraction with two decimals: an opacity of 85 is written as 0.85.
    out.push_back("            <transparency><float>" +
                  fixedNumber(static_cast<float>(s.opacity) / 100.0f, 4, 2) + "</float></transparency>");
    out.push_back("          </phong>");
    out.push_back("        </technique>");
    out.push_back("      </profile_COMMON>");
    out.push_back("    </effect>");
    out.push_back("  </library_effects>");
    out.push_back("  <library_materials>");
    out.push_back("    <material id=\"" + id + "_material\" name=\"" + id + "_material\">");
    out.push_back("      <instance_effect url=\"#" + id + "_effect\"/>");
    out.push_back("    </material>");
    out.push_back("  </library_materials>");
}

// The counts written here must agree with what positionLines, textureCoordinates and indexList
// produce. A box has 8 vertices, 24 numbers and 6 faces of four corners; a quad has 4 vertices, 12
// numbers and 1 face.
void appendGeometry(std::vector<std::string>& out, const PANEL& p, const FileStyle& s, const std::string& id)
{
    const bool textured = !s.texture.empty();
    out.push_back("  <library_geometries>");
    out.push_back("    <geometry id=\"" + id + "_geometry\" name=\"" + id + "_geometry\">");
    out.push_back("      <mesh>");
    out.push_back("        <source id=\"" + id + "_positions\">");
    out.push_back("          <float_array id=\"" + id + "_positions_array\" count=\"" +
                  (s.box ? "24" : "12") + "\">");
    out.push_back(positionLines(p, s));
    out.push_back("          </float_array>");
    out.push_back("          <technique_common>");
    out.push_back("            <accessor source=\"#" + id + "_positions_array\" count=\"" +
                  (s.box ? "8" : "4") + "\" stride=\"3\">");
    out.push_back("              <param name=\"X\" type=\"float\"/>");
    out.push_back("              <param name=\"Y\" type=\"float\"/>");
    out.push_back("              <param name=\"Z\" type=\"float\"/>");
    out.push_back("            </accessor>");
    out.push_back("          </technique_common>");
    out.push_back("        </source>");
    // Quad and box both get four S T pairs, hence the fixed counts of 8 and 4; indexList maps the
    // box's upper vertex numbers onto them.
    if (textured)
    {
        out.push_back("        <source id=\"" + id + "_uv\">");
        out.push_back("          <float_array id=\"" + id + "_uv_array\" count=\"8\">");
        out.push_back(textureCoordinates(p, s));
        out.push_back("          </float_array>");
        out.push_back("          <technique_common>");
        out.push_back("            <accessor source=\"#" + id + "_uv_array\" count=\"4\" stride=\"2\">");
        out.push_back("              <param name=\"S\" type=\"float\"/>");
        out.push_back("              <param name=\"T\" type=\"float\"/>");
        out.push_back("            </accessor>");
        out.push_back("          </technique_common>");
        out.push_back("        </source>");
    }
    out.push_back("        <vertices id=\"" + id + "_vertices\">");
    out.push_back("          <input semantic=\"POSITION\" source=\"#" + id + "_positions\"/>");
    out.push_back("        </vertices>");
    out.push_back("        <polylist count=\"" + std::string(s.box ? "6" : "1") + "\" material=\"" + id +
                  "_material\">");
    out.push_back("          <input semantic=\"VERTEX\" source=\"#" + id + "_vertices\" offset=\"0\"/>");
    // This input tells a reader that each corner in p has a second index. It must be present
    // exactly when indexList writes that index, or the whole list is read out of step.
    if (textured)
        out.push_back("          <input semantic=\"TEXCOORD\" source=\"#" + id +
                      "_uv\" offset=\"1\" set=\"0\"/>");
    out.push_back(std::string("          <vcount>") + (s.box ? "4 4 4 4 4 4" : "4") + "</vcount>");
    out.push_back("          <p>" + indexList(s) + "</p>");
    out.push_back("        </polylist>");
    out.push_back("      </mesh>");
    out.push_back("    </geometry>");
    out.push_back("  </library_geometries>");
}

// The three node extras of a newly placed panel's file.
void appendPlacementExtras(std::vector<std::string>& out, const PANEL& p)
{
    out.push_back("        <extra>");
    out.push_back("          <technique profile=\"solar_panel_specs\">");
    out.push_back("            <module_type>" + xmlEscape(core::fieldText(p.ModuleType)) + "</module_type>");
    out.push_back("          </technique>");
    out.push_back("        </extra>");
    out.push_back("        <extra>");
    out.push_back("          <technique profile=\"panel_metadata\">");
    out.push_back("            <epsg>" + std::to_string(p.EPSG) + "</epsg>");
    // The path comes from the record's Filename, not from the target of the request, so the record
    // has to hold it before the file is built.
    out.push_back("            <path>" + xmlEscape(core::fieldText(p.Filename)) + "</path>");
    out.push_back("          </technique>");
    out.push_back("        </extra>");
    out.push_back("        <extra>");
    out.push_back("          <technique profile=\"panel_specs\">");
    // The first part of each pair becomes the element name unescaped, so it must be a valid XML
    // name. The values are written with up to 12 significant digits and exactly six decimals.
    const std::pair<const char*, double> specs[] = {
        {"Efficiency", p.Efficiency},
        {"PanelPowerratingKW", p.PanelPowerratingKW},
        {"Weight_kg", p.Weight_kg},
        {"MaxPowerNOCT_W", p.MaxPowerNOCT_W},
        {"TempCoeff_Pmax_PercentPercent", p.TempCoeff_Pmax_PercentPercent},
        {"NOCT_C", p.NOCT_C},
        {"BifacialFactor_Percent", p.BifacialFactor_Percent},
        {"AnnualDegradation", p.AnnualDegradation},
        {"Annual_kWh", p.Annual_kWh},
        {"Shadingloss_kWh", p.Shadingloss_kWh}};
    for (const auto& [tag, value] : specs)
        out.push_back(std::string("            <") + tag + ">" + fixedNumber(value, 12, 6) + "</" + tag +
                      ">");
    out.push_back("          </technique>");
    out.push_back("        </extra>");
}

// Closes the document, so it must be the last part appended. The node refers by url to the
// geometry and the material that the earlier parts defined under the same id.
void appendScene(std::vector<std::string>& out, const PANEL& p, const FileStyle& s, const std::string& id)
{
    out.push_back("  <library_visual_scenes>");
    out.push_back(s.resave ? "    <visual_scene id=\"scene\" name=\"Solar Panel\">"
                           : "    <visual_scene id=\"scene\" name=\"Solar Panel Array\">");
    out.push_back("      <node id=\"" + id + "\" name=\"" + id + "\">");
    if (!s.resave)
        appendPlacementExtras(out, p);
    // Both forms carry this data block; in a placement it follows the three extras, in a re-save
    // it stands in the node without them.
    EmbedPanelDataInCollada(&out, p, s.timestamp.empty() ? localTimestampText() : s.timestamp);
    out.push_back("        <instance_geometry url=\"#" + id + "_geometry\">");
    out.push_back("          <bind_material>");
    out.push_back("            <technique_common>");
    out.push_back("              <instance_material symbol=\"" + id + "_material\" target=\"#" + id +
                  "_material\">");
    // Ties the name UVSET, which the effect's diffuse texture asks for, to the TEXCOORD input of
    // set 0 in the polylist. The names and the set number must agree in all three places for the
    // picture to find its coordinates.
    if (!s.texture.empty())
        out.push_back("                <bind_vertex_input semantic=\"UVSET\" input_semantic=\"TEXCOORD\" "
                      "input_set=\"0\"/>");
    out.push_back("              </instance_material>");
    out.push_back("            </technique_common>");
    out.push_back("          </bind_material>");
    out.push_back("        </instance_geometry>");
    out.push_back("      </node>");
    out.push_back("    </visual_scene>");
    out.push_back("  </library_visual_scenes>");
    out.push_back("  <scene>");
    out.push_back("    <instance_visual_scene url=\"#scene\"/>");
    out.push_back("  </scene>");
    out.push_back("</COLLADA>");
}

std::string fileText(const PANEL& p, const FileStyle& s)
{
    // The name is escaped once here and handed on in that form. Escaping it again further down
    // would turn the ampersand of each entity into another entity.
    const std::string id = xmlEscape(core::fieldText(p.Name));
    std::vector<std::string> lines;
    lines.reserve(200);
    appendHeader(lines, s, id);
    appendGeometry(lines, p, s, id);
    appendScene(lines, p, s, id);
    // Only a placement starts with the three bytes of the UTF-8 byte-order mark; they stand before
    // the XML declaration, with no line end between.
    std::string text = s.resave ? "" : "\xEF\xBB\xBF";
    // Line ends are added here, after the last line too, so entries must not end in one. The two
    // position lines of a re-saved box are a single entry that brings its inner CR LF along.
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Without a log this does nothing, so callers need no test of their own. The flush hands each line
// over at once instead of leaving it in the stream's buffer.
void logLine(std::FILE* log, const std::string& line)
{
    if (log)
    {
        std::fprintf(log, "%s\n", line.c_str());
        std::fflush(log);
    }
}

// The target must be the panel's own file in the panel folder.
bool checkTarget(const std::string& target, const std::string& panelsFolder, const std::string& name,
                 std::string& error)
{
    // The target is compared as text with the path made from the panel's name, so a different
    // spelling of the same file is refused as well.
    const std::string own = panelFilePath(panelsFolder, name);
    if (own.empty() || target != own || !isInsideFolder(target, panelsFolder))
    {
        error = "The panel file " + target + " is not the file of panel " + name + " in " + panelsFolder;
        return false;
    }
    // The path must be shorter than the record's Filename field, which leaves a byte for the
    // terminator; a length equal to the field size is already refused.
    if (target.size() >= sizeof(PANEL::Filename))
    {
        error = "The panel file path is longer than 255 bytes: " + target;
        return false;
    }
    return true;
}

} // namespace

// Whatever can be refused is checked before the store entry changes. The entry is assigned only
// after the whole text exists, so a refusal leaves both the store and text as they were.
bool buildPanelColladaFile(const PanelFileRequest& request, std::string& text, std::string& error)
{
    if (request.panelIndex < 0 || request.panelIndex >= NumPanelsCreated)
    {
        error = "No panel at index " + std::to_string(request.panelIndex);
        return false;
    }
    PANEL& entry = panels[request.panelIndex];
    const std::string name = core::fieldText(entry.Name);
    if (!checkTarget(request.DAE, request.panelsFolder, name, error))
        return false;

    // Colour, opacity and the choice of box or quad come from the request here, while a re-save
    // takes them from the record.
    FileStyle style;
    style.box = request.createBox;
    style.colour = request.Color1;
    style.opacity = request.Opacity;
    style.timestamp = request.timestamp;
    // Only a box carries the module's texture, under its bare file name beside the panel files.
    if (request.createBox && !request.texturePicture.empty())
        style.texture = platform::fileNameOf(request.texturePicture);
    // The texture name goes into a copy first, since the text is built from the record with its
    // new name. For a quad the name is empty, which replaces an earlier one. A name that does not
    // fit is refused rather than cut, because a cut name would point to another picture.
    PANEL copy = entry;
    if (!core::copyToField(copy.TextureName, style.texture, core::FieldFit::Refuse))
    {
        error = "The texture name is longer than 255 bytes: " + style.texture;
        return false;
    }
    logLine(request.logFile, "WritePanelColladaFile: panel " + std::to_string(request.panelIndex) + " " +
                                 name + " -> " + request.DAE +
                                 (style.texture.empty() ? "" : " texture " + style.texture));
    text = fileText(copy, style);
    entry = copy;
    return true;
}

// Derives the style from the record alone, so what a re-save shows is what the record holds at
// that moment. Nothing is written to disk or to the store here.
std::string resavedPanelFileText(const PANEL& panel, int modelEpsg, const std::string& timestamp)
{
    // The model's EPSG is filled into a copy, so the caller's record keeps its 0.
    PANEL copy = panel;
    if (copy.EPSG == 0)
        copy.EPSG = modelEpsg;
    FileStyle style;
    style.resave = true;
    style.box = copy.Thickness > 0;
    // Any folder in the stored name is dropped, so the file refers to a picture beside it. Unlike
    // in a placement, a quad may be textured here too.
    style.texture = platform::fileNameOf(core::fieldText(copy.TextureName));
    style.colour = copy.Color1;
    style.opacity = copy.Opacity;
    style.timestamp = timestamp;
    return fileText(copy, style);
}

namespace
{

// The panel's own file in panelsFolder; empty, with error set, when it has none.
std::string ownPanelFile(const PANEL& panel, const std::string& panelsFolder, std::string& error)
{
    const std::string name = core::fieldText(panel.Name);
    const std::string target = panelFilePath(panelsFolder, name);
    // An empty path can come from a missing folder or from the name. The folder is looked at
    // first, so that without an open model the message does not blame the name.
    if (target.empty())
    {
        error = panelsFolder.empty() ? "No model is open: the panel " + name + " has no panel folder"
                                     : "The panel name \"" + name + "\" cannot name a panel file";
        return {};
    }
    // The target was just made from the same folder and name, so what this check adds is that it
    // lies inside the folder and is short enough.
    return checkTarget(target, panelsFolder, name, error) ? target : std::string();
}

} // namespace

// Without a target the && stops before any text is built, and error already holds the reason. No
// time stamp is passed, so the data block gets the current local time.
bool savePanelFile(const PANEL& panel, const std::string& panelsFolder, int modelEpsg, std::string& error)
{
    const std::string target = ownPanelFile(panel, panelsFolder, error);
    return !target.empty() &&
           platform::writeAtomically(target, resavedPanelFileText(panel, modelEpsg), error);
}

// Differs from savePanelFile only in the last call. There is no separate test for an existing
// file, because another program could take the name between such a test and the write.
bool createPanelFile(const PANEL& panel, const std::string& panelsFolder, int modelEpsg, std::string& error)
{
    const std::string target = ownPanelFile(panel, panelsFolder, error);
    return !target.empty() &&
           platform::createAtomically(target, resavedPanelFileText(panel, modelEpsg), error);
}

} // namespace mx::collada

bool WritePanelColladaFile(const mx::collada::PanelFileRequest& request, std::string& error)
{
    // The build also checks request.DAE against the panel's own path, so it must succeed before
    // anything is written there.
    std::string text;
    if (!mx::collada::buildPanelColladaFile(request, text, error))
        return false;
    // By now the store entry holds the texture name of this build. A failed write is logged as
    // well as returned, while a refusal by the build is only returned in error.
    if (!mx::platform::writeAtomically(request.DAE, text, error))
    {
        mx::collada::logLine(request.logFile, "ERROR: WritePanelColladaFile: " + error);
        return false;
    }
    return true;
}

// Takes the folder, the EPSG code and the log from the globals of the open model, for callers that
// have only the record at hand.
bool SaveThePanel(const PANEL& panel)
{
    std::string error;
    const bool written = mx::collada::savePanelFile(panel, PANELSFOLDER, EPSG, error);
    const std::string name = mx::core::fieldText(panel.Name);
    // Without a log the reason for a failure is dropped and only the result tells of it. The
    // strings made for the message live until the fprintf call has ended, so their c_str()
    // pointers stay valid in it.
    if (SunGlobalLogfile)
        std::fprintf(SunGlobalLogfile, "%s\n",
                     written ? ("SaveThePanel: " + mx::collada::panelFilePath(PANELSFOLDER, name) +
                                " texture " + mx::core::fieldText(panel.TextureName))
                                   .c_str()
                             : ("ERROR: SaveThePanel: " + error).c_str());
    return written;
}
