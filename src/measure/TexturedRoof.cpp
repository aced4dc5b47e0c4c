/*
 * Builds COLLADA roof models textured with a picture and prepares the corner files that place
 * them. cornerFileStep runs the whole chain: it writes the raw corner rows with the user's area
 * and anchor, adjustCornerFile scales and moves the corners into a second CSV, and JPGandCSV2DAE
 * turns that CSV and the picture into a model, which is then opened. The CSV steps depend on line
 * positions: a header, four corners, the area, the anchor. Failures travel as empty paths or
 * false, and AdjustCSV and cornerFileStep show the messages.
 */
#include "measure/TexturedRoof.h"

#include "collada/EpsgTag.h"
#include "collada/FixedNumber.h"
#include "measure/MeasureState.h"
#include "measure/MeasureUi.h"
#include "measure/PolygonGeometry.h"
#include "platform/AtomicWrite.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "core/Geometry.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"

#include <QBuffer>
#include <QImage>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <vector>

using mx::platform::format;
using mx::platform::trim;

namespace
{

// The EPSG code put into each model that writeTaggedModel makes, whatever coordinates the corners
// hold.
constexpr int kEpsgTag = 6991;

std::string withExtension(const std::string& path, const std::string& extension)
{
    // The extension may carry a name suffix too: "roof.jpg" with "_Helper.dae" gives
    // "roof_Helper.dae".
    return std::filesystem::path(path).replace_extension().string() + extension;
}

// Splits at commas only; blanks stay inside the fields.
std::vector<std::string> commaFields(const std::string& line)
{
    // At least one field comes back, even for an empty line, and empty fields are kept: "a,,b"
    // gives three. Column numbers therefore stay fixed when a value is left blank.
    std::vector<std::string> fields;
    size_t start = 0;
    while (true)
    {
        const size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return fields;
        start = comma + 1;
    }
}

// A whole field as a decimal number ("." separator); false when it is none.
bool toNumber(const std::string& field, double& value)
{
    const std::string t = trim(field);
    if (t.empty())
        return false;
    // from_chars does not accept a leading plus sign, so it is stepped over.
    const char* first = t.c_str() + (t[0] == '+' ? 1 : 0);
    const auto r = std::from_chars(first, t.c_str() + t.size(), value);
    // The number must reach the end of the field: "12m" is refused, although value has by then
    // been set to 12.
    return r.ec == std::errc() && r.ptr == t.c_str() + t.size();
}

std::string wallAndRoofText(const std::string& jpgName, const double X[4], const double Y[4],
                            const double Z[4], const double U[4], const double V[4], double h)
{
    auto xyz = [](double x, double y, double z) { return format("%.6f %.6f %.6f", x, y, z); };
    std::string roof, wall, uv;
    // The four corners are written twice to fill the 8 points (24 numbers) that the roof's
    // position array declares; the roof face uses indices 0 to 3.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 4; ++i)
            roof += (roof.empty() ? "" : " ") + xyz(X[i], Y[i], Z[i]);
    for (int i = 0; i < 4; ++i)
        uv += (uv.empty() ? "" : " ") + format("%.6f %.6f", U[i], V[i]);
    // Both wall rings run from corner 3 down to corner 0, the lower ring first, so index i is the
    // foot of the point at i + 4: corner 3 sits at 0 and 4. Each foot lies h below its own corner,
    // so a sloping roof gets an equally sloping lower edge.
    for (int i = 3; i >= 0; --i)
        wall += (wall.empty() ? "" : " ") + xyz(X[i], Y[i], Z[i] - h);
    for (int i = 3; i >= 0; --i)
        wall += " " + xyz(X[i], Y[i], Z[i]);

    // The head declares the picture, two effects and their materials. The picture's name is
    // escaped because a character such as an ampersand would break the XML. UVSET0 is just a name
    // here; the scene part has to bind it to the texture coordinates.
    std::string s =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
        "  <asset>\n    <unit name=\"meter\" meter=\"1\"/>\n    <up_axis>Z_UP</up_axis>\n  </asset>\n"
        "  <library_images>\n    <image id=\"roof_tex\" name=\"roof_tex\">\n      <init_from>" +
        mx::collada::xmlEscape(jpgName) +
        "</init_from>\n    </image>\n  </library_images>\n"
        "  <library_effects>\n    <effect id=\"roof_effect\">\n      <profile_COMMON>\n"
        "        <newparam sid=\"roofTex-surface\">\n          <surface type=\"2D\">\n"
        "            <init_from>roof_tex</init_from>\n          </surface>\n        </newparam>\n"
        "        <newparam sid=\"roofTex-sampler\">\n          <sampler2D>\n"
        "            <source>roofTex-surface</source>\n          </sampler2D>\n        </newparam>\n"
        "        <technique sid=\"common\">\n          <phong>\n            <diffuse>\n"
        "              <texture texture=\"roofTex-sampler\" texcoord=\"UVSET0\"/>\n"
        "            </diffuse>\n          </phong>\n        </technique>\n      </profile_COMMON>\n"
        "    </effect>\n    <effect id=\"wall_effect\">\n      <profile_COMMON>\n"
        "        <technique sid=\"common\">\n          <phong>\n"
        "            <diffuse><color>0.7 0.7 0.7 1</color></diffuse>\n"
        "            <specular><color>0.1 0.1 0.1 1</color></specular>\n"
        "            <shininess><float>5.0</float></shininess>\n          </phong>\n"
        "        </technique>\n      </profile_COMMON>\n    </effect>\n  </library_effects>\n"
        "  <library_materials>\n    <material id=\"roof\" name=\"roof\">\n"
        "      <instance_effect url=\"#roof_effect\"/>\n    </material>\n"
        "    <material id=\"wall\" name=\"wall\">\n      <instance_effect url=\"#wall_effect\"/>\n"
        "    </material>\n  </library_materials>\n  <library_geometries>\n";
    // The counts are fixed text and must agree with the loops above: 24 numbers for 8 positions, 8
    // numbers for 4 texture points. In the face list each pair holds a position index and a
    // texture index, following the input offsets 0 and 1.
    s +=
        "    <geometry id=\"roof_geometry\" name=\"roof_geometry\">\n      <mesh>\n"
        "        <source id=\"roof_positions\">\n          <float_array id=\"roof_positions_array\" "
        "count=\"24\">" +
        roof +
        "</float_array>\n          <technique_common>\n"
        "            <accessor source=\"#roof_positions_array\" count=\"8\" stride=\"3\">\n"
        "              <param name=\"X\" type=\"float\"/>\n              <param name=\"Y\" type=\"float\"/>\n"
        "              <param name=\"Z\" type=\"float\"/>\n            </accessor>\n"
        "          </technique_common>\n        </source>\n        <source id=\"roof_uv\">\n"
        "          <float_array id=\"roof_uv_array\" count=\"8\">" +
        uv +
        "</float_array>\n          <technique_common>\n"
        "            <accessor source=\"#roof_uv_array\" count=\"4\" stride=\"2\">\n"
        "              <param name=\"S\" type=\"float\"/>\n              <param name=\"T\" type=\"float\"/>\n"
        "            </accessor>\n          </technique_common>\n        </source>\n"
        "        <vertices id=\"roof_vertices\">\n          <input semantic=\"POSITION\" "
        "source=\"#roof_positions\"/>\n"
        "        </vertices>\n        <polylist count=\"1\" material=\"roof\">\n"
        "          <input semantic=\"VERTEX\" source=\"#roof_vertices\" offset=\"0\"/>\n"
        "          <input semantic=\"TEXCOORD\" source=\"#roof_uv\" offset=\"1\" set=\"0\"/>\n"
        "          <vcount>4</vcount>\n          <p>0 0 1 1 2 2 3 3</p>\n        </polylist>\n      </mesh>\n"
        "    </geometry>\n";
    // Two triangles make each of the four sides: 0 1 5 and 0 5 4 join the foot points 0 and 1 with
    // the upper points 5 and 4. The 8 triangles leave out the top, which is the roof's own
    // geometry, and the bottom.
    s +=
        "    <geometry id=\"wall_geometry\" name=\"wall_geometry\">\n      <mesh>\n"
        "        <source id=\"wall_positions\">\n          <float_array id=\"wall_positions_array\" "
        "count=\"24\">" +
        wall +
        "</float_array>\n          <technique_common>\n"
        "            <accessor source=\"#wall_positions_array\" count=\"8\" stride=\"3\">\n"
        "              <param name=\"X\" type=\"float\"/>\n              <param name=\"Y\" type=\"float\"/>\n"
        "              <param name=\"Z\" type=\"float\"/>\n            </accessor>\n"
        "          </technique_common>\n        </source>\n        <vertices id=\"wall_vertices\">\n"
        "          <input semantic=\"POSITION\" source=\"#wall_positions\"/>\n        </vertices>\n"
        "        <triangles count=\"8\" material=\"wall\">\n"
        "          <input semantic=\"VERTEX\" source=\"#wall_vertices\" offset=\"0\"/>\n"
        "          <p>0 1 5  0 5 4  1 2 6  1 6 5  2 3 7  2 7 6  3 0 4  3 4 7</p>\n        </triangles>\n"
        "      </mesh>\n    </geometry>\n  </library_geometries>\n";
    // Each node binds the material symbol used in its mesh to a material id. The roof's extra
    // binding ties UVSET0 to TEXCOORD set 0; without it the name used by the texture would refer
    // to nothing.
    s += "  <library_visual_scenes>\n    <visual_scene id=\"Scene\">\n"
         "      <node id=\"roof_node\" name=\"roof_node\">\n        <instance_geometry "
         "url=\"#roof_geometry\">\n"
         "          <bind_material>\n            <technique_common>\n"
         "              <instance_material symbol=\"roof\" target=\"#roof\">\n"
         "                <bind_vertex_input semantic=\"UVSET0\" input_semantic=\"TEXCOORD\" "
         "input_set=\"0\"/>\n"
         "              </instance_material>\n            </technique_common>\n          </bind_material>\n"
         "        </instance_geometry>\n      </node>\n      <node id=\"wall_node\" name=\"wall_node\">\n"
         "        <instance_geometry url=\"#wall_geometry\">\n          <bind_material>\n"
         "            <technique_common>\n              <instance_material symbol=\"wall\" "
         "target=\"#wall\"/>\n"
         "            </technique_common>\n          </bind_material>\n        </instance_geometry>\n"
         "      </node>\n    </visual_scene>\n  </library_visual_scenes>\n"
         "  <scene>\n    <instance_visual_scene url=\"#Scene\"/>\n  </scene>\n</COLLADA>\n";
    return s;
}

// Writes the model and tags it; the path, or empty on failure.
std::string writeTaggedModel(const std::string& path, const std::string& texture, const double X[4],
                             const double Y[4], const double Z[4], const double U[4], const double V[4],
                             double wallHeight)
{
    // The model names the texture by bare file name, so the picture has to lie in the model's
    // folder. JPGandCSV2DAE keeps to this by deriving both paths from the same picture path.
    if (!WriteDAE_RoofAndWalls(path, std::filesystem::path(texture).filename().string(), X, Y, Z, U, V,
                               wallHeight, true))
        return {};
    std::string error;
    // The tag goes into the file just written, so this must follow the write; a failed tag counts
    // as a failed model.
    if (!EmbedEPSGInDAE(path, kEpsgTag, error))
        return {};
    return path;
}

} // namespace

std::string EnsureUpscaledJPG_VCL(const std::string& inPath, int minMaxSidePx, int targetLongSidePx,
                                  int jpegQuality, const std::string& suffix)
{
    // Each way out other than success returns inPath, so the caller can go on with the original
    // picture when enlarging is not needed or not possible.
    std::error_code ec;
    if (!std::filesystem::exists(inPath, ec))
        return inPath;
    QImage picture(QString::fromStdString(inPath));
    if (picture.isNull())
        return inPath;
    const int w = picture.width(), h = picture.height(), maxSide = std::max(w, h);
    if (maxSide >= minMaxSidePx || maxSide <= 0)
        return inPath;
    // With a limit of 500 and a target of 2000, a 400 x 300 picture gets scale 5 and becomes 2000
    // x 1500. The lower bound of 1 keeps a very narrow side from rounding to 0 when the target is
    // small.
    const double scale = static_cast<double>(targetLongSidePx) / maxSide;
    const int wt = std::max(1, static_cast<int>(std::floor(w * scale + 0.5)));
    const int ht = std::max(1, static_cast<int>(std::floor(h * scale + 0.5)));
    const QImage larger = picture.convertToFormat(QImage::Format_RGB888)
                              .scaled(wt, ht, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The target size is part of the name: with the suffix "_upscaled", "roof.jpg" becomes
    // "roof_upscaled_2000.jpg" beside the original.
    const std::string out = withExtension(inPath, suffix + "_" + std::to_string(targetLongSidePx) + ".jpg");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    std::string error;
    if (!larger.save(&buffer, "JPG", std::clamp(jpegQuality, 1, 100)) ||
        !mx::platform::writeAtomically(out, std::string(bytes.constData(), static_cast<size_t>(bytes.size())),
                                       error))
        return inPath;
    return out;
}

bool WriteDAE_RoofAndWalls(const std::string& daePath, const std::string& jpgName, const double X[4],
                           const double Y[4], const double Z[4], const double U[4], const double V[4],
                           double wallHeight, bool /*vFlip*/)
{
    std::string error;
    return mx::platform::writeAtomically(daePath, wallAndRoofText(jpgName, X, Y, Z, U, V, wallHeight), error);
}

bool ReadXYZUVL(const std::string& CSV, double X[4], double Y[4], double Z[4], double U[4], double V[4])
{
    const std::vector<std::string> lines = mx::platform::readTextLines(CSV);
    int corners = 0;
    for (size_t i = 1; i < lines.size() && i <= 4; ++i)
    {
        const std::string line = trim(lines[i]);
        if (line.empty())
            continue;
        const std::vector<std::string> f = commaFields(line);
        double v[5];
        if (f.size() < 6)
            return false;
        // Column 0 holds the corner's name and columns 1 to 5 hold X, Y, Z, U and V; further
        // columns are ignored. After a false result the arrays may be partly filled.
        for (int k = 0; k < 5; ++k)
            if (!toNumber(f[k + 1], v[k]))
                return false;
        X[corners] = v[0];
        Y[corners] = v[1];
        Z[corners] = v[2];
        U[corners] = v[3];
        V[corners] = v[4];
        ++corners;
    }
    return corners == 4;
}

std::string JPGandCSV2DAE(const std::string& jpgPath, const std::string& csvPath)
{
    const std::string texture = EnsureUpscaledJPG_VCL(jpgPath, 500, 2000, 95, "_upscaled");
    double X[4], Y[4], Z[4], U[4], V[4];
    std::error_code ec;
    if (!csvPath.empty() && std::filesystem::exists(csvPath, ec))
    {
        // A corner file that exists but cannot be used ends the call with an empty path; the
        // helper model below does not stand in for it.
        if (!ReadXYZUVL(csvPath, X, Y, Z, U, V))
            return {};
        return writeTaggedModel(withExtension(jpgPath, ".dae"), texture, X, Y, Z, U, V, 10.0);
    }
    // Without a corner file the result is a flat helper model at 0.01 units per pixel: a 2000 x
    // 1500 picture becomes 20 by 15, with walls 1 high. The size is that of the texture in use, so
    // an enlarged picture counts with its enlarged size.
    int w = 0, h = 0;
    if (!GetJpgSize(texture, w, h))
        return {};
    const double cornerX[4] = {0, w * 0.01, w * 0.01, 0}, cornerY[4] = {0, 0, h * 0.01, h * 0.01};
    const double zero[4] = {0, 0, 0, 0}, cornerU[4] = {0, 1, 1, 0}, cornerV[4] = {0, 0, 1, 1};
    return writeTaggedModel(withExtension(jpgPath, "_Helper.dae"), texture, cornerX, cornerY, zero, cornerU,
                            cornerV, 1.0);
}

std::string AdjustCSV(const std::string& CSV)
{
    std::string error;
    const std::string out = mx::measure::adjustCornerFile(CSV, error);
    if (out.empty())
        ShowMessage(error);
    return out;
}

namespace mx::measure
{

namespace
{

// One corner during the adjustment: x, y and z are replaced by the new place, while u and v are
// carried over unchanged, so the picture keeps its fit to the corners.
struct PtRec
{
    double x = 0, y = 0, z = 0, u = 0, v = 0;
    int srcIdx = 0;
};

double quadArea(const PtRec p[4])
{
    // The shoelace formula needs the corners in order round the outline; the absolute value makes
    // the direction irrelevant. A 20 by 10 rectangle sums to 400 and gives 200.
    double twice = 0;
    for (int i = 0; i < 4; ++i)
        twice += p[i].x * p[(i + 1) % 4].y - p[(i + 1) % 4].x * p[i].y;
    return std::fabs(twice) / 2.0;
}

bool readCorners(const std::vector<std::string>& lines, PtRec p[4], std::string& error)
{
    // The caller must have checked that these lines exist. Unlike in ReadXYZUVL, a blank corner
    // line gets an error of its own, so the user learns which corner is meant, counted from 1.
    for (int i = 0; i < 4; ++i)
    {
        const std::string line = trim(lines[i + 1]);
        const std::string n = std::to_string(i + 1);
        if (line.empty())
        {
            error = "Corner " + n + " data is empty";
            return false;
        }
        const std::vector<std::string> f = commaFields(line);
        if (f.size() < 6)
        {
            error = "Corner " + n + " must have at least 6 columns";
            return false;
        }
        double* targets[5] = {&p[i].x, &p[i].y, &p[i].z, &p[i].u, &p[i].v};
        for (int k = 0; k < 5; ++k)
            if (!toNumber(f[k + 1], *targets[k]))
            {
                error = "Invalid numeric data in corner " + n;
                return false;
            }
        p[i].srcIdx = i;
    }
    return true;
}

bool readAreaAndAnchor(const std::vector<std::string>& lines, double& target, double anchor[3],
                       std::string& error)
{
    const std::string areaLine = trim(lines[5]);
    const std::vector<std::string> area = commaFields(areaLine);
    if (areaLine.empty() || area.empty())
    {
        error = "Target area line is missing or invalid";
        return false;
    }
    if (!toNumber(area[0], target))
    {
        error = "Invalid target area value";
        return false;
    }
    // The sign is dropped, so -800 is taken as 800; 0 would shrink the roof to a point and is
    // refused.
    target = std::fabs(target);
    if (target == 0.0)
    {
        error = "Target area must be greater than zero";
        return false;
    }
    const std::vector<std::string> a = commaFields(trim(lines[6]));
    if (a.size() < 2)
    {
        error = "Anchor line must contain at least X,Y coordinates";
        return false;
    }
    // Z may be left out and is then 0, but a third field that is present must be a number, so a
    // line ending in a comma after Y is refused.
    anchor[2] = 0.0;
    for (size_t k = 0; k < 3 && k < a.size(); ++k)
        if (!toNumber(a[k], anchor[k]))
        {
            error = "Invalid anchor coordinates";
            return false;
        }
    return true;
}

} // namespace

std::string adjustCornerFile(const std::string& CSV, std::string& error)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(CSV, ec))
    {
        error = "Failed to load CSV file: " + CSV;
        return {};
    }
    const std::vector<std::string> lines = mx::platform::readTextLines(CSV);
    if (lines.size() < 7)
    {
        error = "CSV file must contain at least 7 lines (header + 4 corners + area + anchor)";
        return {};
    }
    PtRec p[4];
    double target = 0, anchor[3];
    if (!readCorners(lines, p, error) || !readAreaAndAnchor(lines, target, anchor, error))
        return {};
    // The mean of the four corners is the point that lands on the anchor.
    double cx = 0, cy = 0;
    for (const auto& c : p)
    {
        cx += c.x / 4;
        cy += c.y / 4;
    }
    const double area = quadArea(p);
    // This check also keeps the division below from a zero area.
    if (area <= 1e-9)
    {
        error = "Degenerate quadrilateral - area is too small";
        return {};
    }
    // Area grows with the square of the lengths, hence the root: from 200 to 800 gives s = 2, and
    // a 20 by 10 roof becomes 40 by 20. One factor for both axes keeps the roof's shape and
    // direction.
    const double s = std::sqrt(target / area);
    for (auto& c : p)
    {
        c.x = anchor[0] + s * (c.x - cx);
        c.y = anchor[1] + s * (c.y - cy);
        // The corners all take the anchor's height, so the adjusted roof is level and the heights
        // of the corner file are dropped.
        c.z = anchor[2];
    }
    // The names go by the position in the file, not by the coordinates: the first corner is called
    // LL wherever it lies.
    static const char* const kNames[4] = {"LL", "UL", "UR", "LR"};
    std::string text = "Corner,X,Y,Z,U,V,L\n";
    for (int i = 0; i < 4; ++i)
    {
        // The last column is the plan length of the edge to the next corner; the remainder leads
        // from the fourth corner back to the first.
        const PtRec& n = p[(i + 1) % 4];
        text += format("%s,%.6f,%.6f,%.2f,%.6f,%.6f,%.3f\n", kNames[i], p[i].x, p[i].y, p[i].z, p[i].u,
                       p[i].v, distance(p[i].x, p[i].y, n.x, n.y));
    }
    text += format("TargetArea,%.3f,AdjustedArea,%.3f\n", target, quadArea(p));
    text += format("Anchor,%.6f,%.6f,%.2f\n", anchor[0], anchor[1], anchor[2]);
    const std::string out = withExtension(CSV, "_adjusted.csv");
    std::string reason;
    if (!mx::platform::writeAtomically(out, text, reason))
    {
        error = "Failed to save output file: " + out;
        return {};
    }
    return out;
}

namespace
{

// Splits the anchor answer at commas and blanks.
std::vector<std::string> anchorFields(const std::string& answer)
{
    std::vector<std::string> fields;
    std::string current;
    // The added comma closes the last field. Empty fields are dropped, so "100, 200" gives two
    // fields and not three.
    for (char c : answer + ",")
    {
        if (c == ',' || c == ' ' || c == '\t')
        {
            if (!current.empty())
                fields.push_back(current);
            current.clear();
        }
        else
            current += c;
    }
    return fields;
}

// The corner rows of the raw corner file.
std::string cornerRows(const TGIS_Point3D corners[4])
{
    const double* mm = OriginalModelMinMax;
    std::string text = "Corner,X,Y,Z,U,V,L\n";
    for (int i = 0; i < 4; ++i)
    {
        const TGIS_Point3D& c = corners[i];
        const TGIS_Point3D& n = corners[(i + 1) % 4];
        // u runs from 0 at mm[0] to 1 at mm[1], and v from -1 at mm[2] to 0 at mm[3]: with mm[2] =
        // 0 and mm[3] = 100, a Y of 25 gives -0.75. The bounds must differ in both directions,
        // since their difference is the divisor.
        const double u = (c.X - mm[0]) / (mm[1] - mm[0]);
        const double v = (c.Y - mm[3]) / (mm[3] - mm[2]);
        text += format("%d,%.5lf,%.5lf,%.2lf,%.6lf,%.6lf,%.5lf\n", i + 1, c.X, c.Y, c.Z, u, v,
                       distance(c.X, c.Y, c.Z, n.X, n.Y, n.Z));
    }
    return text;
}

} // namespace

bool cornerFileStep(const TGIS_Point3D corners[4])
{
    std::string text = cornerRows(corners);
    std::string area = " ";
    // The area is taken as typed; readAreaAndAnchor checks later whether it is a number.
    if (!MyInputQuery("Target area", "Enter target area (from GISimage)", area))
        return false;
    text += area + "\n";
    std::string answer = area;
    std::vector<std::string> fields;
    // The user gets two tries, the second starting from the previous answer. Cancelling ends the
    // step before a file is written.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (!MyInputQuery("Anchor point (X,Y,Z)", "Enter from GIS image (e.g. 181156,653081,123)", answer))
            return false;
        fields = anchorFields(answer);
        if (fields.size() >= 2)
            break;
        if (attempt == 0)
            ShowMessage("At least 2 coordinates needed");
        else
            return false;
    }
    double anchor[3] = {0, 0, 0};
    for (int k = 0; k < 3 && k < static_cast<int>(fields.size()); ++k)
        toNumber(fields[k], anchor[k]);
    double lat = 0, lon = 0;
    GPSEastNorth2LatLon(anchor[0], anchor[1], lat, lon);
    MeasureUi& ui = measureUi();
    const std::string country = ui.locationCountry(lat, lon);
    // The check comes before the globals are set and the file is written, so a step aborted here
    // leaves both as they were.
    if (!mx::platform::equalsNoCase(country, "Israel"))
    {
        ShowMessage("Likely this is not in Israel. Aborting");
        return false;
    }
    OCENTERLat = lat;
    OCENTERLon = lon;
    ui.viewWebMap();
    // Without a third coordinate the height comes from the terrain, which needs the latitude and
    // longitude worked out above.
    if (fields.size() >= 3)
        toNumber(fields[2], anchor[2]);
    else
        anchor[2] = ui.terrainElevation(lat, lon);
    // The anchor is rounded to whole units: a height of 123.6 is written as 124.
    text += format("%.0lf,%.0lf,%.0lf\n", anchor[0], anchor[1], anchor[2]);
    const std::string cornerFile = withExtension(GlobalModelFileName, ".csv");
    std::string error;
    if (!mx::platform::writeAtomically(cornerFile, text, error))
    {
        ShowMessage("Could not write " + cornerFile + "\n" + error);
        return false;
    }
    // When the adjustment fails, AdjustCSV has shown the reason, and its empty path makes
    // JPGandCSV2DAE build the helper model. The true below means that the corner file was written,
    // not that a model came out.
    const std::string adjusted = AdjustCSV(cornerFile);
    const std::string model = JPGandCSV2DAE(JPG, adjusted);
    ui.openModel(model);
    return true;
}

} // namespace mx::measure
