/*
 * Turns photo records, window sizes, layers and points into titles, sizes, sort keys and text, and
 * adds lines to a report file. A report line is built in two steps: reportNumbers formats the
 * leading numbers and ends them with a comma, then appendReport joins the remark and image to them
 * through csvField and rewrites the file. No state is kept between calls.
 */
#include "phototools/ObliqueTools.h"

#include "core/Geometry.h"
#include "platform/AtomicWrite.h"
#include "platform/LineReader.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace mx::phototools
{

namespace
{

// The first five columns match the order of reportNumbers; changing one means changing the other.
constexpr const char* kReportHeader = "East,North,Elev,N,M,Remark,Image";
// The largest report file added to: some hundred thousand reported points.
constexpr std::size_t kMaxReportFileBytes = std::size_t(64) << 20;

std::string upperExtension(const std::string& path)
{
    // The folder is cut off first, so a dot in a folder name is not taken for the start of an
    // extension.
    const std::string name = platform::fileNameOf(path);
    const std::size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    // toupper needs a non-negative value, hence the unsigned char for bytes above 127 in UTF-8
    // names.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
    return ext;
}

} // namespace

std::string obliqueTitle(const OBLIQUE& photo, int photosFound)
{
    const std::string name = platform::fileNameOf(photo.Proj);
    // A negative fpc marks a drone record and holds its distance with the sign turned: -35.5 is
    // shown as "DIST 35.5".
    std::string title = photo.fpc < 0
                            ? platform::format("Az %d  DIST %.1f [%d] %s", photo.Azimuth,
                                               std::fabs(double(photo.fpc)), photosFound, name.c_str())
                            : platform::format(" Az %d Incl %d [%d] %s", photo.Azimuth, photo.Incl,
                                               photosFound, name.c_str());
    if (photo.RotationDeg != 0)
        title += platform::format(" ROT %.0f", double(photo.RotationDeg));
    return title;
}

WindowSize fitToPhoto(WindowSize box, float factor)
{
    // Written as a negation so that a NaN factor is refused along with zero and negative ones; the
    // box then comes back unchanged.
    if (!(factor > 0) || box.width <= 0 || box.height <= 0)
        return box;
    WindowSize fitted = box;
    // The box is too wide for the photo, so the width gives way: 800 x 600 with factor 1.0 becomes
    // 600 x 600. With factor 1.5 the height shrinks instead, to 533.
    if (static_cast<float>(box.width) / static_cast<float>(box.height) > factor)
        fitted.width = static_cast<int>(static_cast<float>(box.height) * factor);
    else
        fitted.height = static_cast<int>(static_cast<float>(box.width) / factor);
    // An extreme factor can truncate a side to 0: 10 x 10 with factor 100 gives height 0, raised
    // here to 1.
    fitted.width = std::max(fitted.width, 1);
    fitted.height = std::max(fitted.height, 1);
    return fitted;
}

int browseStep(int serial, int relevants, int x, int width)
{
    if (relevants <= 0)
        return 0;
    const int step = x > width / 2 ? 1 : -1;
    // The remainder of a negative number is negative in C++, so relevants is added before the
    // second remainder: from 0 of 5 a step back gives -1, then 4.
    return ((serial + step) % relevants + relevants) % relevants;
}

int zOrderKey(const std::string& name, LayerKind kind, int zOrder)
{
    struct Named
    {
        const char* name;
        int key;
    };
    // These names are tested before the kind, so such a layer keeps its fixed key wherever it was
    // stacked. The negative key puts "pplot" above the others.
    constexpr Named kNamed[] = {{"perif", 3}, {"Gridp", 2}, {"GridL", 1}, {"pplot", -4444}, {"Loops", 5}};
    for (const Named& n : kNamed)
        if (platform::equalsNoCase(name, n.name))
            return n.key;
    // The offsets form bands that keep the old order inside each kind: a photo at 3 gets 2003 and
    // filled polygons at 5 get 305. The vector bands stay apart only while positions are below
    // 100.
    switch (kind)
    {
    case LayerKind::Pixel:
        return zOrder + 2000;
    case LayerKind::FilledPolygons:
        return zOrder + 300;
    case LayerKind::ClearPolygons:
        return zOrder + 200;
    case LayerKind::OtherShapes:
        break;
    }
    return zOrder + 100;
}

int ZO_compare(const ZORDER& ps1, const ZORDER& ps2)
{
    // Compares instead of subtracting, so keys far apart cannot overflow.
    return ps1.NewZOrder < ps2.NewZOrder ? -1 : ps1.NewZOrder > ps2.NewZOrder ? 1 : 0;
}

Measurement measureBetween(const TGIS_Point3D& p1, const TGIS_Point3D& p2)
{
    Measurement m;
    m.Dist3D = distance(p1.X, p1.Y, p1.Z, p2.X, p2.Y, p2.Z);
    m.Dist2D = distance(p1.X, p1.Y, p2.X, p2.Y);
    m.AzimuthToTarget = azimD(p1.X, p1.Y, p2.X, p2.Y);
    // Signed, from p1 to p2: going from height 10 down to 7 gives -3.
    m.DDZ = p2.Z - p1.Z;
    return m;
}

std::string reportNumbers(double wx, double wy, float wz, double photoX, double photoY)
{
    return platform::format("%.1lf,%.1lf,%.1f,%.0lf,%.0lf,", wx, wy, double(wz), photoX, photoY);
}

std::string csvField(const std::string& text)
{
    // Line breaks count too, since an unquoted one would split the record in two.
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text)
    {
        // A quote inside the field is written twice: a "b" becomes "a ""b""".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

bool appendReport(const std::string& reportFile, const std::string& numbers, const std::string& remark,
                  const std::string& image, std::string& error)
{
    std::string content;
    std::error_code ec;
    if (std::filesystem::exists(reportFile, ec))
    {
        // Read within a bound: the file comes with the model and may be anything under its name.
        std::string why;
        if (!platform::readRegularFile(reportFile, kMaxReportFileBytes, content, why))
        {
            error = "The report file " + reportFile + " cannot be read (it " + why +
                    "); nothing was added to it.";
            return false;
        }
    }
    // A missing file and an existing empty one both get the header. A file whose last line was
    // left open gets a line end first, or the new record would run on from that line.
    if (content.empty())
        content = std::string(kReportHeader) + "\r\n";
    else if (content.back() != '\n')
        content += "\r\n";
    // No comma is added after numbers because it already ends with one.
    content += numbers + csvField(remark) + "," + csvField(image) + "\r\n";
    return platform::writeAtomically(reportFile, content, error);
}

std::string pictureTypeOf(const std::string& path, std::string& error)
{
    const std::string ext = upperExtension(path);
    // Only these two spellings pass, so "a.jpg" gives "JPG" while "a.jpeg" is refused.
    if (ext == ".JPG" || ext == ".BMP")
        return ext.substr(1);
    error = (ext.empty() ? std::string() : ext.substr(1)) +
            "is an illegal file extension\nOnly JPG and BMP are accepted";
    return {};
}

std::string exportTarget(const std::string& folder, const std::string& image)
{
    // Only the file name of the image is kept, so equally named images from different folders
    // share one target.
    return platform::withTrailingSlash(folder) + platform::fileNameOf(image);
}

} // namespace mx::phototools
