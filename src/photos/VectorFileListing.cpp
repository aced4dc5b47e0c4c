/*
 * Turns the shapes of a vector layer into a text listing or into a plan of lines and markers for
 * the 3D scene; the plan is only returned, nothing is drawn here. Both walk the layer with
 * forEachShape, whose callback returns false to stop early. For a file picked by the user, the job
 * opens the layer on a worker, builds the text, changes its line ends and writes it to disk. The
 * viewer or the error message follows on the calling side once the job has ended.
 */
#include "photos/VectorFileListing.h"

#include "platform/AtomicWrite.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellState.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mx::photos
{

namespace
{

// The order must follow the values of GisShapeType, because typeName uses the value as index. A
// further kind needs its name here and a higher bound there.
constexpr const char* kShapeTypeNames[] = {"Unknown", "Deleted", "Point",      "MultiPoint", "Arc",
                                           "Polygon", "Complex", "MultiPatch", "Null"};
// A TColor holds blue in its highest byte and red in its lowest, the reverse of the usual RGB
// notation.
constexpr TColor kImportLineColour = 0xFF0000;  // blue
constexpr TColor kImportPointColour = 0x0000FF; // red

std::string typeName(gis::GisShapeType type)
{
    const int i = static_cast<int>(type);
    return i >= 0 && i < 9 ? kShapeTypeNames[i] : "Unknown";
}

// Text that does not parse as a date is shown as stored. The short format follows the system's
// locale, so the same file can list differently on two machines.
std::string shortDate(const gis::GisValue& value)
{
    const auto date = gis::dateOf(value);
    if (!date)
        return value.text;
    return QLocale::system()
        .toString(QDate(date->year, date->month, date->day), QLocale::ShortFormat)
        .toStdString();
}

std::string numberText(const std::string& fieldName, double value)
{
    // The range tests must come before the cast, since converting a double outside the 32-bit
    // range is undefined. NaN fails them too and is printed as a float. So 3.0 gives "3", 2.5
    // gives "2.500000" and 3e9 gives "3000000000.000000".
    const bool isInt = value >= std::numeric_limits<std::int32_t>::min() &&
                       value <= std::numeric_limits<std::int32_t>::max() &&
                       value == static_cast<double>(static_cast<std::int32_t>(value));
    if (isInt)
        return platform::format("%d", static_cast<std::int32_t>(value));
    // These two fields are taken as radians and get the degrees as a second number: 0.5 becomes
    // "0.500000 28.647890".
    if (platform::equalsNoCase(fieldName, "CameraLat") || platform::equalsNoCase(fieldName, "CameraLon"))
        return platform::format("%lf %lf", value, value * 180.0 / 3.141592653589793);
    return platform::format("%lf", value);
}

std::string fieldLine(const gis::GisField& field, const gis::GisValue& value, bool firstShape)
{
    // The blanks remain for Boolean and Color fields, so such a field still gets a line with its
    // name but shows no value or tag.
    std::string v = " ", t = " ";
    switch (field.type)
    {
    case gis::GisFieldType::String:
        v = value.text;
        t = firstShape ? "STRING" : " ";
        break;
    case gis::GisFieldType::Date:
        v = shortDate(value);
        t = firstShape ? "DATE" : " ";
        break;
    case gis::GisFieldType::Number:
    case gis::GisFieldType::Float:
        v = numberText(field.name, value.number);
        t = firstShape ? (field.type == gis::GisFieldType::Number ? "NUMBER" : "FLOAT") : " ";
        break;
    case gis::GisFieldType::Boolean:
    case gis::GisFieldType::Color:
        break;
    }
    return field.name + " " + v + " " + t + "\n";
}

std::string shapeBlock(const gis::FeatureLayer& layer, const gis::GisShape& shape)
{
    std::string text =
        platform::format("\n UID  %6d %s Length %.2f Area=%.2f %s\n", shape.uid, typeName(shape.type).c_str(),
                         static_cast<double>(static_cast<float>(shape.length)),
                         static_cast<double>(static_cast<float>(shape.area)), shape.hidden ? "Hidden" : " ");
    // Ends at the shorter of the two lists, so a record with fewer values than the layer has
    // fields is not read past its end.
    for (std::size_t f = 0; f < layer.fields().size() && f < shape.values.size(); ++f)
        text += fieldLine(layer.fields()[f], shape.values[f], shape.uid == 1);
    // An X below 1000 is taken to mean degrees, where the seventh decimal is about a centimetre on
    // the ground. An XMin of 5.1 gives seven decimals, 155000 gives two. An empty extent counts as
    // 0 and so as degrees.
    const bool degrees = 1000.0 > (shape.extent.isEmpty() ? 0.0 : shape.extent.XMin);
    for (const auto& part : shape.parts)
        for (std::size_t j = 0; j < part.size(); ++j)
        {
            // The index restarts at 0 for each part, which is the only sign in the listing that a
            // new part begins.
            const gis::GisPoint3& p = part[j];
            text += degrees ? platform::format("%8d%16.7lf %16.7lf %10.2lf %10.2lf \n", static_cast<int>(j),
                                               p.x, p.y, p.z, p.m)
                            : platform::format("%8d%12.2lf %10.2lf %10.2lf %10.2lf \n", static_cast<int>(j),
                                               p.x, p.y, p.z, p.m);
        }
    return text;
}

TGIS_Point3D pointOf(const gis::GisPoint3& p)
{
    return {p.x, p.y, p.z, p.m};
}

} // namespace

std::string shapeListing(const gis::FeatureLayer& layer, const std::string& layerName,
                         const std::string& path, const std::function<bool(int percent)>& progress,
                         std::size_t maxBytes)
{
    std::string text;
    if (!layer.comments().empty())
        text += "Comments: " + layer.comments() + "\n";
    // An empty extent has no usable limits, so zeros stand in for them, and the header then takes
    // the seven-decimal form.
    const gis::Envelope e = layer.extent();
    const double xMin = e.isEmpty() ? 0 : e.XMin, xMax = e.isEmpty() ? 0 : e.XMax;
    const double yMin = e.isEmpty() ? 0 : e.YMin, yMax = e.isEmpty() ? 0 : e.YMax;
    const std::string pathText = path.empty() ? " NO PATH" : path;
    text += 1000.0 > xMin
                ? platform::format("\n File %s  Xmin,Xmax,Ymin,YMax  Extremes %.7lf %.7lf %.7lf %.7lf \n",
                                   pathText.c_str(), xMin, xMax, yMin, yMax)
                : platform::format("\n File %s           Extremes %.2lf %.2lf %.2lf %.2lf \n",
                                   pathText.c_str(), xMin, xMax, yMin, yMax);
    text += "Name is " + layerName + "\n";
    const int shapes = layer.lastUid();
    std::string error;
    // When the walk reports a failure its text is appended, so the shapes listed up to that point
    // are kept.
    if (!layer.forEachShape(
            [&](const gis::GisShape& shape)
            {
                // The block is built whole before its size is tested, so a shape is never listed
                // in part. If shape 501 of 2000 does not fit, the note says 1 to 500 are listed
                // and 2000 - 501 + 1 = 1500 are left out. The note itself is added without a size
                // test.
                std::string block = shapeBlock(layer, shape);
                if (text.size() + block.size() > maxBytes)
                {
                    text += platform::format(
                        "\n*** The listing stops here: it would grow beyond %zu MB. Shapes 1 to "
                        "%d of %d are listed above; the other %d are left out. ***\n",
                        maxBytes / (1024 * 1024), shape.uid - 1, shapes, shapes - shape.uid + 1);
                    return false;
                }
                text += block;
                // Progress is asked once per 256 shapes to keep its cost low; in between, or
                // without a callback, the walk simply goes on. Shape 512 of 2000 reports 25
                // percent.
                return !progress || shape.uid % 256 != 0 || progress(100 * shape.uid / std::max(shapes, 1));
            },
            error))
        text += "\n" + error + "\n";
    return text;
}

mx::shell::JobEnd withVectorFileInJob(
    const std::string& title, const std::string& file, std::string& error,
    const std::function<bool(const gis::FeatureLayer& layer, mx::shell::JobControl& job)>& work)
{
    return mx::shell::runLongJob(
        {.title = title},
        [&](mx::shell::JobControl& job)
        {
            job.status("Reading " + file);
            // The layer is a local of the job's function, so work must copy out what it needs
            // later. Opening polls the cancel state, which lets the user stop while a large file
            // is still being read.
            const auto layer = gis::FeatureLayer::open(file, error, [&job] { return !job.cancelled(); });
            // The order matters: work runs only with an opened layer, and the cancel state is
            // tested last, so a cancel during work also makes the result false.
            return layer && work(*layer, job) && !job.cancelled();
        },
        error);
}

namespace
{
// A point's label: its record's "Name" (any case) when it has one, else its uid.
std::string pointLabel(const gis::FeatureLayer& layer, const gis::GisShape& shape)
{
    const int field = layer.fieldIndex("Name");
    // Three cases fall through to the uid: no such field, a record too short to hold it, and a
    // name of blanks only.
    if (field >= 0 && static_cast<std::size_t>(field) < shape.values.size())
        if (std::string name = platform::trim(shape.values[static_cast<std::size_t>(field)].text);
            !name.empty())
            return name;
    return std::to_string(shape.uid);
}
} // namespace

ImportPlan planShapeImport(const gis::FeatureLayer& layer, const gis::CoordinateSystem& modelSystem,
                           const std::function<bool(int percent)>& progress, std::size_t maxItems)
{
    ImportPlan plan;
    const gis::CoordinateSystem& fileSystem = layer.coordinateSystem();
    // With either system unknown there is nothing to convert between, and equal systems skip the
    // detour through WGS84, which would only add rounding.
    const bool convert = fileSystem && modelSystem && !fileSystem.isSame(modelSystem);
    int unconverted = 0;
    // Converts in two steps, file system to WGS84 to model system, and either can fail. A failure
    // is counted for the notice and gives no point, so callers must test the result before using
    // it.
    auto place = [&](const gis::GisPoint3& p) -> std::optional<TGIS_Point3D>
    {
        if (!convert)
            return pointOf(p);
        const auto wgs84 = fileSystem.toWgs84({p.x, p.y});
        const auto model = wgs84 ? modelSystem.fromWgs84(*wgs84) : std::nullopt;
        if (!model)
        {
            ++unconverted;
            return std::nullopt;
        }
        return TGIS_Point3D{model->x, model->y, p.z, p.m};
    };
    const int shapes = layer.lastUid();
    int cutAt = 0; // the uid of the first shape left out for the item limit
    // Refuses an item once the plan is full and notes the uid of the shape it came from; the false
    // result ends the walk.
    auto add = [&](ImportItem item, int uid)
    {
        if (plan.items.size() >= maxItems)
        {
            cutAt = uid;
            return false;
        }
        plan.items.push_back(std::move(item));
        return true;
    };
    std::optional<TGIS_Point3D> previousPoint;
    std::string error;
    layer.forEachShape(
        [&](const gis::GisShape& shape)
        {
            if (progress && shape.uid % 256 == 0 && !progress(100 * shape.uid / std::max(shapes, 1)))
                return false;
            if (shape.parts.empty())
                return true;
            const auto& part = shape.parts.front();
            if (shape.type == gis::GisShapeType::Arc || shape.type == gis::GisShapeType::Polygon)
            {
                // Writing j + 1 < size rather than j < size - 1 keeps an empty part from wrapping
                // the unsigned size. Four vertices give three lines, "1" to "3".
                for (std::size_t j = 0; j + 1 < part.size(); ++j)
                {
                    // A segment with an end that cannot be converted is skipped and the walk
                    // continues, which leaves a gap in the line but keeps the numbering by vertex.
                    const auto a = place(part[j]), b = place(part[j + 1]);
                    if (a && b &&
                        !add({true, std::to_string(j + 1), *a, *b, kImportLineColour, 3}, shape.uid))
                        return false;
                }
            }
            else if (shape.type == gis::GisShapeType::Point && !part.empty())
            {
                // A point that cannot be converted leaves previousPoint as it is, so the next good
                // point is joined to the last good one.
                const auto p = place(part.front());
                if (!p)
                    return true;
                // A marker and the line that joins it to the point before it go in together.
                if (plan.items.size() + (previousPoint ? 2 : 1) > maxItems)
                {
                    // With 19999 of 20000 places taken, a point that needs its joining line asks
                    // for two and is left out whole, although its marker alone would fit.
                    cutAt = shape.uid;
                    return false;
                }
                // The room for both items was tested just above, so the results of add need no
                // check here.
                add({false, pointLabel(layer, shape), *p, *p, kImportPointColour, 0}, shape.uid);
                if (previousPoint)
                    add({true, std::to_string(shape.uid + 1), *previousPoint, *p, kImportPointColour, 1},
                        shape.uid);
                // Only points change this, so two points are joined even when arcs or polygons lie
                // between them in the file.
                previousPoint = p;
            }
            return true;
        },
        error);
    // A reading error comes first in the notice; the messages below are put on lines of their own
    // after it. The items planned before the error stay in the plan.
    if (!error.empty())
        plan.notice = error;
    // Uids start at 1, so 0 means the limit was not reached.
    if (cutAt > 0)
        plan.notice +=
            (plan.notice.empty() ? "" : "\n") +
            platform::format("Only the first %zu lines and points are drawn: the file holds more. Shapes "
                             "%d to %d are left out.",
                             maxItems, cutAt, shapes);
    if (unconverted > 0)
        plan.notice += (plan.notice.empty() ? "" : "\n") +
                       platform::format("%d points of the file could not be converted into the model's "
                                        "coordinate system and were left out.",
                                        unconverted);
    return plan;
}

} // namespace mx::photos

namespace
{
// The listing with CR LF line ends, written to KORVEL_T + layerName + ".txt"; its path, empty
// (error set) when it cannot be written.
std::string writeListing(const std::string& text, const std::string& layerName, std::string& error)
{
    const std::string listing = KORVEL_T + layerName + ".txt";
    std::string crlf;
    // Allows for one added character per 16, so that the string seldom has to grow while it is
    // filled.
    crlf.reserve(text.size() + text.size() / 16);
    for (char c : text)
    {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    // The empty path is the failure signal both callers test for.
    return mx::platform::writeAtomically(listing, crlf, error) ? listing : std::string();
}
} // namespace

// Runs on the calling thread without progress or cancel, so the default size limit is what bounds
// the work. The title serves both as the name in the text and as the file name.
void ReadShapeFileTatuk(const mx::gis::FeatureLayer& layer, const std::string& layerTitle)
{
    std::string error;
    const std::string listing =
        writeListing(mx::photos::shapeListing(layer, layerTitle, layer.path()), layerTitle, error);
    if (listing.empty())
    {
        ShowMessage(error);
        return;
    }
    ShowKorvelTextFile(listing);
}

void ReadShapeFileTatukAskForFile()
{
    // A dismissed dialog and a path that names no existing file both end here without a message.
    std::string file;
    if (!KorvelOpenFile(file, "", "Vector file(*.SHP;*.DXF;*.KML)|*.SHP;*.dxf;*.kml",
                        "Open the vector file(input)", "") ||
        !mx::platform::isExistingFile(file))
        return;
    const std::string listedName = mx::platform::changeExtension(mx::platform::fileNameOf(file), " ");
    // The worker fills both through references; they are read only after the job call has
    // returned.
    std::string listing, error;
    const mx::shell::JobEnd end = mx::photos::withVectorFileInJob(
        "List shape file", file, error,
        [&](const mx::gis::FeatureLayer& layer, mx::shell::JobControl& job)
        {
            job.status("Listing " + file);
            const std::string text = mx::photos::shapeListing(
                layer, listedName, layer.path(), [&job](int percent) { return job.progress(percent); });
            // A cancel stops the listing partway, so this test keeps a cut-off text from replacing
            // an earlier listing on disk.
            if (job.cancelled())
                return false;
            listing = writeListing(text, listedName, error);
            return !listing.empty();
        });
    // A cancelled job matches neither test and ends silently. Message and viewer are started here
    // rather than in the job, which runs on a worker.
    if (end == mx::shell::JobEnd::Failed)
        ShowMessage(error);
    if (end == mx::shell::JobEnd::Done)
        ShowKorvelTextFile(listing);
}
