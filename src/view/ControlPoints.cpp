/*
 * Reads point pairs out of control-point text and writes the template from which such a file is
 * filled in. The reader is a plain function of its text, while the export walks the engine's
 * billboards, shifts them into project coordinates, has controlPointTemplate() build the text,
 * writes it and then saves a picture next to it.
 */
#include "view/ControlPoints.h"

#include "engine/ov3dx.h"
#include "platform/AtomicWrite.h"
#include "platform/FileLookup.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "view/Billboards.h"

#include <charconv>
#include <filesystem>
#include <sstream>

namespace mx::view
{

std::vector<ControlPair> readControlPairs(const std::string& text)
{
    std::vector<ControlPair> pairs;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        line = mx::platform::trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        double v[6];
        const char *p = line.data(), *end = line.data() + line.size();
        int n = 0;
        for (; n < 6; ++n)
        {
            while (p < end && (*p == ' ' || *p == '\t'))
                ++p;
            // from_chars expects a decimal point whatever the locale and accepts no leading plus
            // sign. In "1,2,3" it stops at the comma, the next round fails there, and the line is
            // dropped with n = 1.
            const auto r = std::from_chars(p, end, v[n]);
            if (r.ec != std::errc())
                break;
            p = r.ptr;
        }
        // Text after the sixth number is never looked at, so a trailing remark does no harm.
        if (n < 6)
            continue;
        pairs.push_back({{v[0], v[1], v[2]}, {v[3], v[4], v[5]}});
    }
    return pairs;
}

std::string controlPointTemplate(const std::vector<std::vector<double>>& points, const std::string& opkFile)
{
    std::string text;
    // Each point must hold at least three values; the sizes are not checked here.
    for (const auto& p : points)
        text += mx::platform::format("%19.5lf%19.5lf%19.5lf      \r\n", p[0], p[1], p[2]);
    if (!opkFile.empty())
        text += opkFile + "\r\n";
    return text;
}

bool exportControlPointTemplate(const std::string& file, const std::string& modelFolder, int viewWidth_px,
                                int viewHeight_px, std::string& error)
{
    // This count includes measurement labels, which the loop leaves out, so the template can hold
    // fewer points than n.
    const int n = Ov3d_Measure_Billboard_Get_Count();
    if (n < 2)
    {
        error = "We need minimum 2 locations";
        return false;
    }
    std::vector<std::vector<double>> points;
    for (int i = 0; i < n; ++i)
    {
        BILLBOARD_DATA b;
        const bool read = Get_Billboard_Data(i, b) != 0;
        delete[] b.imagePtr;
        // An alphaFlag of 2 marks a measurement label, which is no control point.
        if (!read || b.alphaFlag == 2)
            continue;
        // Billboard positions are in the engine frame; adding OC, component by component, gives
        // project coordinates.
        points.push_back({b.position[0] + OC(0), b.position[1] + OC(1), b.position[2] + OC(2)});
    }
    const auto opk = mx::platform::findFiles(modelFolder, "*_opk.txt", false);
    if (!mx::platform::writeAtomically(file, controlPointTemplate(points, opk.empty() ? "" : opk.front()),
                                       error))
        return false;
    // The picture comes last and its result is not looked at, so true only says that the text file
    // was written.
    const std::string picture = std::filesystem::path(file).replace_extension(".bmp").string();
    Ov3d_Save_Thumbnail_Image(picture.c_str(), viewWidth_px, viewHeight_px);
    return true;
}

std::string controlPointHelpText()
{
    return "To create an ONC rectification file:\n"
           "\n"
           "1.  Ensure your 3D model is open in Modelux64 and the orthophoto in Planora.\n"
           "2.  For each of 3 coordinate pairs:\n"
           "    a. In Modelux64, select a point and Shift+Click.\n"
           "    b. In Planora, select the matching point, place the mouse there, press F9, and choose Full "
           "format.\n"
           "3.  After the third pair, an ONC file (named after your model) will be automatically created for "
           "rectification.\n";
}

} // namespace mx::view
