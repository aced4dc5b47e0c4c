/*
 * Moves an OBJ model, and the photo list that goes with it, by a fit the caller supplies. Each of
 * the three copy writers turns its fit into one linear part and one offset, v' = linear * v +
 * offset, and leaves the file work to rewriteObj. For pairs in project coordinates, inFileFrame
 * has to be applied to the fit before writeGeocodedCopy. writeMovedPhotoList and
 * writeSimilarityCopy need the same Similarity3D, or the cameras no longer match the moved model.
 */
#include "models/Geocoding.h"

#include "core/Geometry.h"
#include "core/Numbers.h"
#include "platform/AtomicWrite.h"
#include "platform/FileLookup.h"
#include "platform/LineReader.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <cmath>

namespace mx::models
{

using mx::core::Matrix3;
using mx::core::Vector3;

double templateSizeFromAnswer(const std::string& answer)
{
    std::string_view text = answer;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    const auto whole = mx::core::scanInteger(text);
    // "150" gives 1.5; dividing by 100.0 keeps the fraction. An answer of "0" gives the same 0.0
    // as one without a number.
    return whole ? *whole / 100.0 : 0.0;
}

std::string convertedModelName(const std::string& modelPath)
{
    return mx::platform::changeExtension(modelPath, "_converted.OBJ");
}

bool readRectifyPairs(const std::string& oncFile, std::vector<ControlPair>& pairs, int& lines,
                      std::string& error)
{
    pairs.clear();
    lines = 0;
    // Read within a bound: a control point file holds a few dozen lines, and one that comes with a
    // model may be anything under its name.
    std::string text, why;
    if (!mx::platform::readRegularFile(oncFile, kMaxControlPointFileBytes, text, why))
    {
        error = "Cannot open ONC file: " + oncFile + " (it " + why + ")";
        return false;
    }
    // Counts line breaks, and below one more for a last line without a break, so text of two lines
    // counts 2 either way and an empty file 0.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
            ++lines;
    if (!text.empty() && text.back() != '\n')
        ++lines;
    std::string_view rest = text;
    double v[6];
    // Ends at the first thing that is not a number or at the end of the text. Pairs read so far
    // are kept and the call still succeeds: 14 numbers give two pairs and the last two are
    // dropped. The loop relies on scanNumber to move rest past what it read.
    for (;;)
    {
        int n = 0;
        for (; n < 6; ++n)
        {
            std::size_t skip = 0;
            while (skip < rest.size() && std::isspace(static_cast<unsigned char>(rest[skip])))
                ++skip;
            rest.remove_prefix(skip);
            const auto number = mx::core::scanNumber(rest);
            if (!number)
                break;
            v[n] = *number;
        }
        if (n < 6)
            break;
        pairs.push_back({{v[0], v[1], v[2]}, {v[3], v[4], v[5]}});
    }
    return true;
}

std::string transformationAnalysisText(const ScaleOffsetFit& fit, std::size_t pairs)
{
    const double difference = std::abs(fit.scale1 - fit.scale2);
    std::string text = "Transformation Analysis:\n\n";
    text += "Control Points Read: " + std::to_string(pairs) + "\n";
    if (fit.collinear)
        text += "Warning: Control points are collinear!\nTransformation may be unreliable.\n";
    text += mx::platform::format("Scale Factor 1: %.2f\n", fit.scale1);
    text += mx::platform::format("Scale Factor 2: %.2f\n", fit.scale2);
    text += mx::platform::format("Average Scale: %.2f\n", fit.scale);
    text += mx::platform::format("Scale Difference: %.2f\n\n", difference);
    // Compares the unrounded difference: 0.012 is printed as 0.01 and still brings the warning.
    if (difference > 0.01)
        text += "WARNING: Scale factors differ significantly!\n";
    text += "Continue with transformation?";
    return text;
}

ScaleOffsetFit inFileFrame(ScaleOffsetFit fit, const Vector3& fileOffset)
{
    // scale * (file + F) + offset - F equals scale * file + offset + F * (scale - 1), so only the
    // offset changes. With scale 2, F 100 and offset 5 the new offset is 105, and a file value of
    // 10 goes to 125 by either form.
    fit.offset += fileOffset * (fit.scale - 1.0);
    return fit;
}

bool writeGeocodedCopy(const std::string& model, const std::string& output, const ScaleOffsetFit& fit,
                       ObjRewriteReport& report, std::string& error, const ObjProgress& progress)
{
    ObjTransform t;
    t.linear = Matrix3::identity() * fit.scale;
    t.offset = fit.offset;
    ObjRewrite job;
    job.input = model;
    job.output = output;
    job.transform = t;
    return rewriteObj(job, report, error, progress);
}

bool writeSimilarityCopy(const std::string& model, const std::string& output, const Similarity3D& fit,
                         ObjRewriteReport& report, std::string& error, const ObjProgress& progress)
{
    ObjTransform t;
    t.linear = fit.rotation * fit.scale;
    // Multiplies out linear * (v - fromCentre) + toCentre, so fromCentre lands exactly on
    // toCentre.
    t.offset = fit.toCentre - t.linear * fit.fromCentre;
    // Normals get the rotation without the scale, which would change their length.
    t.turn = fit.rotation;
    t.turnsNormals = true;
    ObjRewrite job;
    job.input = model;
    job.output = output;
    job.transform = t;
    return rewriteObj(job, report, error, progress);
}

int writeMovedPhotoList(const std::string& model, const std::string& copy, const Similarity3D& fit,
                        std::string& error)
{
    const std::string name = mx::platform::fileNameOf(mx::platform::changeExtension(model, ".OPK"));
    // "SLANTORS/" is appended directly, so folderOf has to return its folder with the separator at
    // the end.
    const std::string list =
        mx::platform::resolvePathNoCase(mx::platform::folderOf(model) + "SLANTORS/" + name);
    // A model without a photo list is no failure: error stays as it was.
    if (!mx::platform::isExistingFile(list))
        return 0;
    std::vector<std::string> lines;
    std::string why;
    if (!mx::platform::readTextLines(list, lines, why))
    {
        error = "The photo list " + list + " " + why;
        return -1;
    }
    std::string csv = "Image,X1,Y1,Z1,Z2,Y2,Z2,Azimuth,Pitch,fpc,DX,DY,DZ,DIST,Rotation\n", opk;
    int rows = 0;
    for (const std::string& line : lines)
    {
        std::string_view rest = line;
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
            rest.remove_prefix(1);
        const std::size_t end = rest.find_first_of(" \t");
        // A line with no blank after its first word holds no numbers and is passed over, as are
        // lines with fewer than 14 of them; neither is counted in rows.
        if (end == std::string_view::npos)
            continue;
        const std::string image(rest.substr(0, end));
        double v[14];
        if (mx::core::leadingNumbers(rest.substr(end), v, 14) < 14)
            continue;
        // The first six values are the two camera points. v[6] and v[7] are read so that the later
        // values keep their places, but not written: the new azimuth and pitch take their columns.
        const Vector3 a = fit.apply({v[0], v[1], v[2]}), b = fit.apply({v[3], v[4], v[5]});
        double pitch = 0;
        const float azimuth = AzimuthFromXYZ(a.x, a.y, a.z, b.x, b.y, b.z, pitch);
        const std::string row = mx::platform::format(
            "%s,%.6lf,%.6lf,%.6lf,%.6lf,%.6lf,%.6lf,%.1lf,%.1lf,%.2f,%.2f,%.2f,%.2f,%.2f, %d", image.c_str(),
            a.x, a.y, a.z, b.x, b.y, b.z, static_cast<double>(azimuth), pitch, v[8], v[9], v[10], v[11],
            v[12], static_cast<int>(v[13]));
        csv += row + "\n";
        std::string spaced = row;
        std::replace(spaced.begin(), spaced.end(), ',', ' ');
        opk += spaced + "\n";
        ++rows;
    }
    const std::string folder = mx::platform::folderOf(copy) + "SLANTORS/";
    const std::string base = folder + mx::platform::fileNameOf(copy);
    // The folder must exist before the files are written, and the chain stops at the first
    // failure, whose message stays in error. If no line could be used, both files are still
    // written, the CSV with its header alone, and the result is 0.
    if (!mx::platform::createFolders(folder, error) ||
        !mx::platform::writeAtomically(mx::platform::changeExtension(base, ".CSV"), csv, error) ||
        !mx::platform::writeAtomically(mx::platform::changeExtension(base, ".OPK"), opk, error))
        return -1;
    return rows;
}

bool writeSimilarity2DCopy(const std::string& model, const std::string& output, const Similarity2D& fit,
                           double zFrom, double zTo, double zScale, ObjRewriteReport& report,
                           std::string& error, const ObjProgress& progress)
{
    // x' = COSA (x - IX0) - SINA (y - IY0) + XO, y' likewise, z' = zScale (z - zFrom) + zTo.
    ObjTransform t;
    t.linear = Matrix3{{{fit.COSA, -fit.SINA, 0}, {fit.SINA, fit.COSA, 0}, {0, 0, zScale}}};
    // The formula above multiplied out: the point (IX0, IY0, zFrom) lands on (XO, YO, zTo).
    t.offset = Vector3{fit.XO, fit.YO, zTo} - t.linear * Vector3{fit.IX0, fit.IY0, zFrom};
    // COSA and SINA carry the scale as well as the angle. With 3 and 4, s is 5 and the pure turn
    // for the normals has 0.6 and 0.8.
    const double s = std::hypot(fit.COSA, fit.SINA);
    // If both are zero there is no direction to divide out, so the turn is left at its default.
    if (s > 0)
    {
        t.turn = Matrix3{{{fit.COSA / s, -fit.SINA / s, 0}, {fit.SINA / s, fit.COSA / s, 0}, {0, 0, 1}}};
        t.turnsNormals = true;
    }
    ObjRewrite job;
    job.input = model;
    job.output = output;
    job.transform = t;
    return rewriteObj(job, report, error, progress);
}

} // namespace mx::models
