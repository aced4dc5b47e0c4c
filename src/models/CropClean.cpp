/*
 * Decides which faces of an OBJ model a smaller copy keeps, and prepares the names, polygon and
 * regions that go with it. cropObj and cleanObj each build a keep test over a face's corner
 * numbers and the vertex array, and hand it to rewriteObjJudgingFaces, which reads the model and
 * writes the copy. What they test against must already be in the local frame: readCleaningRegions
 * subtracts the origin from its file's values, while digitizedPolygonInScene takes the engine's
 * points as they stand. polygonLinText goes the other way and adds the origin back.
 */
#include "models/CropClean.h"

#include "core/Geometry.h"
#include "core/Numbers.h"
#include "core/PointInPolygon.h"
#include "engine/ov3dx.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <cmath>

namespace mx::models
{

namespace
{

using mx::core::Vector3;

// The model's path without its extension.
std::string withoutExtension(const std::string& path)
{
    return mx::platform::changeExtension(path, "");
}

} // namespace

bool readCleaningRegions(const std::string& path, const double oc[3], std::vector<CLEAN>& regions,
                         int& skipped, std::string& error)
{
    // Emptied before the file is looked for, so a failed call leaves no regions of an earlier file
    // behind.
    regions.clear();
    skipped = 0;
    if (!mx::platform::isExistingFile(path))
    {
        error = "Missing\n" + path;
        return false;
    }
    std::vector<std::string> lines;
    std::string why;
    if (!mx::platform::readTextLines(path, lines, why))
    {
        error = "Can not read\n" + path + "\nIt " + why;
        return false;
    }
    for (const std::string& line : lines)
    {
        double v[5];
        // A blank line is passed over without being counted; skipped tells of lines with content
        // that gave fewer than five numbers.
        if (mx::platform::trim(line).empty())
            continue;
        if (mx::core::leadingNumbers(line, v, 5) < 5)
        {
            ++skipped;
            continue;
        }
        CLEAN c;
        c.MA = static_cast<int>(v[0]);
        // Subtract in double and narrow only the difference: near 5000123.45 a float steps by 0.5,
        // while the 123.45 left after taking off 5000000 is held to about 0.00001. The radius is a
        // length and is not shifted.
        c.X = static_cast<float>(v[1] - oc[0]);
        c.Y = static_cast<float>(v[2] - oc[1]);
        c.Z = static_cast<float>(v[3] - oc[2]);
        c.R = static_cast<float>(v[4]);
        regions.push_back(c);
    }
    return true;
}

std::vector<Vector3> digitizedPolygonOf(const std::vector<SceneItem>& items)
{
    // Gives the text between "POL_" and the next dash: "POL_12-3" gives "12". "POL_12" has no dash
    // and gives an empty text, which stands for "not a polygon item".
    const auto polygonNumber = [](const std::string& id) -> std::string
    {
        if (id.rfind("POL_", 0) != 0)
            return {};
        const std::size_t dash = id.find('-', 4);
        return dash == std::string::npos ? std::string() : id.substr(4, dash - 4);
    };
    // The place in the list decides, not the size of the number: after POL_7-0, POL_7-1 and
    // POL_2-0, last is "2".
    std::string last;
    for (const SceneItem& item : items)
        if (const std::string n = polygonNumber(item.id); !n.empty())
            last = n;
    std::vector<Vector3> polygon;
    if (last.empty())
        return polygon;
    // A second pass from the start, so the polygon's items are found even when others stand
    // between them. The numbers are compared as text.
    for (const SceneItem& item : items)
        if (polygonNumber(item.id) == last)
            polygon.push_back(item.first);
    return polygon;
}

std::vector<Vector3> digitizedPolygonInScene()
{
    std::vector<SceneItem> items;
    const int count = Ov3d_MeasureList_Get_Count();
    for (int i = 0; i < count; ++i)
    {
        char id[80] = {};
        int visible = 0, observer = 0, obstruction = 0;
        float width = 0, rgb[3];
        double v1[3], v2[3], observerPoint[3], obstructionPoint[3];
        // An item the engine answers with a negative value is passed over, so items can be shorter
        // than count. Only the id and v1 are used; the other arguments just receive what the call
        // returns.
        if (Ov3d_MeasureList_Get_Item(i, id, &visible, &observer, &obstruction, &width, rgb, v1, v2,
                                      observerPoint, obstructionPoint) < 0)
            continue;
        items.push_back({id, {v1[0], v1[1], v1[2]}});
    }
    return digitizedPolygonOf(items);
}

bool isPlainCopyName(const std::string& name, std::string& error)
{
    // Judged after trimming, because the two name builders below trim as well. An empty name is
    // accepted and leaves two underscores in a row in the cleaned copy's name.
    const std::string trimmed = mx::platform::trim(name);
    if (trimmed.find_first_of("/\\") != std::string::npos || trimmed.find("..") != std::string::npos)
    {
        error = "The name may not hold a folder: the copy is written beside the model.\n" + trimmed;
        return false;
    }
    // A line break or another control character would end up in the file name and in every list
    // that shows it.
    if (std::any_of(trimmed.begin(), trimmed.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
    {
        error = "The name may not hold line breaks, tabs or other control characters: please type it on one "
                "line.";
        return false;
    }
    return true;
}

std::string croppedModelName(const std::string& modelPath, const std::string& lastPolygonFile,
                             const std::string& name)
{
    const std::string polygon =
        lastPolygonFile.empty() ? "" : withoutExtension(mx::platform::fileNameOf(lastPolygonFile));
    return withoutExtension(modelPath) + "_" + polygon + "_" + mx::platform::trim(name) + "_Cropped.obj";
}

std::string cleanedModelName(const std::string& modelPath, const std::string& name)
{
    return withoutExtension(modelPath) + "_" + mx::platform::trim(name) + "_Cleaned.obj";
}

std::string polygonLinText(const std::vector<Vector3>& localPolygon, const double oc[3])
{
    std::string text;
    if (localPolygon.empty())
        return text;
    std::vector<Vector3> closed = localPolygon;
    closed.push_back(localPolygon.front());
    for (const Vector3& p : closed)
        text += mx::platform::format("%20.1lf%10.1lf%10.2lf%3d%3d\r\n", p.x + oc[0], p.y + oc[1], p.z + oc[2],
                                     11, 59);
    return text;
}

bool cropObj(const CropRequest& request, ObjRewriteReport& report, std::string& error,
             const ObjProgress& progress)
{
    const auto& polygon = request.localPolygon;
    // One or two points are refused, but none at all is a valid request: it selects the margin
    // crop in keep.
    if (!polygon.empty() && polygon.size() < 3)
    {
        error = "The polygon in the scene has fewer than 3 points: nothing to crop to.";
        return false;
    }
    std::vector<double> xs, ys;
    double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
    for (const Vector3& p : polygon)
    {
        xs.push_back(p.x);
        ys.push_back(p.y);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Closes the ring for PointInPolygon by repeating the first point. The check is needed because
    // front() must not be called on the empty polygon of a margin crop.
    if (!polygon.empty())
    {
        xs.push_back(polygon.front().x);
        ys.push_back(polygon.front().y);
    }
    const mx::core::PointInPolygon area(xs.data(), ys.data(), static_cast<int>(xs.size()));
    const auto inside = [&](const Vector3& v)
    {
        // The bounding box spares the polygon test for corners far away. The whole condition is
        // negated because comparisons with NaN are false; asking v.x < minX and so on instead
        // would let NaN through to locate.
        if (!(v.x >= minX && v.x <= maxX && v.y >= minY && v.y <= maxY)) // NaN is outside too
            return false;
        return area.locate(v.x, v.y) == 0; // a corner on an edge counts as outside
    };
    const auto keep = [&](std::span<const std::uint32_t> corners, const std::vector<Vector3>& v)
    {
        // One corner inside is enough, so a face across the border is kept whole and not cut at
        // it.
        if (!polygon.empty())
            return std::any_of(corners.begin(), corners.end(), [&](std::uint32_t c) { return inside(v[c]); });
        double dx = 0, dy = 0;
        // Compares neighbouring corners, the modulo leading from the last back to the first.
        // Corners (0,0), (8,0), (8,9) give dx 8 and dy 9, so the face stays although its slanted
        // edge is about 12 long.
        for (std::size_t i = 0; i < corners.size(); ++i)
        {
            const Vector3& a = v[corners[i]];
            const Vector3& b = v[corners[(i + 1) % corners.size()]];
            dx = std::max(dx, std::abs(a.x - b.x));
            dy = std::max(dy, std::abs(a.y - b.y));
        }
        return std::max(dx, dy) <= kMaxFaceLength_m;
    };
    return rewriteObjJudgingFaces(request.model, request.output, request.localOrigin, keep, report, error,
                                  progress);
}

bool cleanObj(const CleanRequest& request, ObjRewriteReport& report, std::string& error,
              const ObjProgress& progress)
{
    const auto keep = [&](std::span<const std::uint32_t> corners, const std::vector<Vector3>& v)
    {
        // Counts pairs of corner and region, not corners: one corner inside two overlapping
        // regions reaches 2 just as two corners inside one region do.
        int hits = 0;
        for (const std::uint32_t c : corners)
            for (const CLEAN& r : request.regions)
            {
                const Vector3& p = v[c];
                const double dx = p.x - r.X, dy = p.y - r.Y;
                // The rim belongs to the region: with centre (0,0) and R 5, a corner at (3,4) is a
                // hit. If MA is 2 and Z is 10, it is one only from height 10 up; any other MA
                // ignores the height.
                if (std::sqrt(dx * dx + dy * dy) <= r.R && (r.MA != 2 || r.Z <= p.z))
                    ++hits;
            }
        return hits < 2;
    };
    return rewriteObjJudgingFaces(request.model, request.output, request.localOrigin, keep, report, error,
                                  progress);
}

} // namespace mx::models
