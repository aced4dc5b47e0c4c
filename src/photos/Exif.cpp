/*
 * Turns the text listing of a photo's EXIF tags into one EXIF record. GetExifTag finds single
 * values, Listing wraps it for the read functions, and exifFromListing runs these in a fixed order
 * because later steps use the model, focal length, altitude and position that earlier ones stored.
 * That core leaves the globals alone and hands its side results back in ExifFindings.
 * GetExifFromTS then copies them into the globals, and AnalyzeExif adds the reader run, the
 * notices and the optional report. photoOrientation is a separate short path that takes just one
 * tag from a fresh listing.
 */
#include "photos/Exif.h"

#include "core/Numbers.h"
#include "photos/ExifReader.h"
#include "photos/Geoid.h"
#include "photos/LeadingNumbers.h"
#include "photos/PhotosState.h"
#include "platform/AtomicWrite.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/LongJob.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellState.h"

#include <cmath>

namespace
{

// Blanks and control characters around a name or value.
std::string trimControls(std::string_view text)
{
    size_t begin = 0, end = text.size();
    // The cast matters where char is signed: bytes from 128 up, as in UTF-8 text, would otherwise
    // be negative, compare below the blank and be trimmed away.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return std::string(text.substr(begin, end - begin));
}

double numberOf(const std::string& value)
{
    return mx::photos::numberAtStart(value);
}

int integerOf(const std::string& value)
{
    return mx::photos::integerAtStart(value);
}

// The tags of one listing, read with the reading conventions of the record.
class Listing
{
public:
    explicit Listing(const std::vector<std::string>& lines) : m_lines(lines) {}
    std::string text(const char* tag) const { return GetExifTag(m_lines, tag); }
    // A tag that is listed with a blank value counts as absent, since text() returns it trimmed to
    // nothing. Every call walks the whole listing again.
    bool has(const char* tag) const { return !text(tag).empty(); }
    // Sets field to the tag's number when the tag is present.
    template <typename T> void numberIfPresent(const char* tag, T& field) const
    {
        // An absent tag leaves field as it was. The read functions build their precedence on this:
        // calls for the same field run from the weakest tag to the strongest, and a start value
        // set beforehand survives when none is present.
        const std::string value = text(tag);
        if (!value.empty())
            field = static_cast<T>(numberOf(value));
    }
    void integerIfPresent(const char* tag, int& field) const
    {
        const std::string value = text(tag);
        if (!value.empty())
            field = integerOf(value);
    }
    float number(const char* tag) const { return static_cast<float>(numberOf(text(tag))); }
    int integer(const char* tag) const { return integerOf(text(tag)); }

private:
    // Held by reference, so the vector given to the constructor must outlive this object.
    const std::vector<std::string>& m_lines;
};

// Date, time and seconds after midnight from a "date time" value ("2023:05:12 10:22:33").
void readShotTime(const std::string& value, EXIF& exif)
{
    std::vector<std::string> words;
    size_t pos = 0;
    // Takes at most two words separated by blanks, each cut to 19 characters; anything after the
    // second word is ignored. When no further blank is found, find gives npos and the minimum
    // turns that into the end of the text.
    while (words.size() < 2 && pos < value.size())
    {
        const size_t start = value.find_first_not_of(' ', pos);
        if (start == std::string::npos)
            break;
        const size_t end = std::min(value.find(' ', start), value.size());
        words.push_back(value.substr(start, std::min<size_t>(end - start, 19)));
        pos = end;
    }
    // Both texts are replaced even when a word is missing, so a second call never leaves a date
    // from one tag beside a time from another.
    exif.Date = words.empty() ? std::string() : mx::platform::trim(words[0]);
    exif.Time = words.size() < 2 ? std::string() : mx::platform::trim(words[1]);
    // Works on a copy, because exif.Time must keep its colons while the number readers need blanks
    // between the parts.
    std::string clock = exif.Time;
    for (char& c : clock)
        if (c == ':')
            c = ' ';
    std::string_view rest = clock;
    // As "%d %d %lf" reads: what is missing counts 0.
    const int hours = mx::photos::takeInteger(rest);
    const int minutes = mx::photos::takeInteger(rest);
    const double seconds = mx::photos::takeNumber(rest);
    // "10:22:33" gives 10 * 3600 + 22 * 60 + 33 = 37353.
    exif.exiftime = static_cast<float>(hours * 3600 + minutes * 60 + seconds);
}

std::string filePathOf(const Listing& tags)
{
    std::string folder;
    if (tags.has("File Path"))
        folder = tags.text("File Path");
    // Read after "File Path", so "Directory" wins when the listing has both.
    if (tags.has("Directory"))
        folder = tags.text("Directory");
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    // An empty folder gets no slash; otherwise a bare file name would become a path at the root.
    if (!folder.empty())
        folder = mx::platform::withTrailingSlash(folder);
    return folder + tags.text("File Name");
}

// 35 mm focal length of cameras whose listing does not give it, from their sensor width [mm];
// the quotient is taken in double precision from the single-precision width, as the cameras'
// own tools do.
float focal35From(float focal_mm, float sensorWidth_mm)
{
    // 36 mm is the width of the 35 mm film frame. For a width of 7.6 the factor is about 4.737, so
    // a 19 mm lens counts as about 90 mm.
    const float factor = static_cast<float>(36.0 / static_cast<double>(sensorWidth_mm));
    return focal_mm * factor;
}

// The XT2 records its height above take-off in tens of metres below 12: the relative altitude
// is taken ten times larger and the absolute altitude rises by the same difference.
bool xt2HeightInTensOfMetres(const EXIF& exif)
{
    // The start value -9999 would also pass the test below 12, so this may be asked only after a
    // relative altitude has been read.
    return mx::platform::equalsNoCase(exif.Model, "XT2") && exif.RelativeAltitude < 12.0f;
}

// Needs exif.Model, so readCamera must have run before.
void readAltitudes(const Listing& tags, EXIF& exif)
{
    exif.OriginalAbs = exif.RelativeAltitude = exif.AbsoluteAltitude = -9999;
    exif.FlightPitch = exif.FlightYaw = exif.FlightRoll = -9999;
    exif.GimbalPitch = exif.GimbalYaw = exif.GimbalRoll = -9999;
    exif.GPSAltitude = 0;
    tags.numberIfPresent("GPS Altitude", exif.GPSAltitude);
    // The GPS altitude stands in for the absolute altitude until an "Absolute Altitude" tag
    // replaces it; with neither tag the value is 0.
    exif.AbsoluteAltitude = exif.GPSAltitude;
    tags.numberIfPresent("Absolute Altitude", exif.AbsoluteAltitude);
    // Kept before the XT2 change below and before the geoid correction in exifFromListing, so the
    // report can show the altitude as it was read.
    exif.OriginalAbs = exif.AbsoluteAltitude;
    exif.RelativeAltitude = -9999;
    if (tags.has("Relative Altitude"))
    {
        exif.RelativeAltitude = tags.number("Relative Altitude");
        if (xt2HeightInTensOfMetres(exif))
        {
            // The absolute altitude must be raised first, while the relative one is still
            // unscaled. With 5 relative and 100 absolute, the absolute altitude becomes 100 + 45 =
            // 145 and the relative one 50, a rise of 45 in both.
            exif.AbsoluteAltitude += 9 * exif.RelativeAltitude;
            exif.RelativeAltitude = 10 * exif.RelativeAltitude;
        }
    }
    // These two replace the relative altitude after the XT2 scaling, so their values are taken as
    // listed. Height above ground wins over height above home.
    tags.numberIfPresent("Above Home Altitude", exif.RelativeAltitude);
    tags.numberIfPresent("Above Ground Altitude", exif.RelativeAltitude);
}

void readAngles(const Listing& tags, EXIF& exif)
{
    // For this model "Roll" goes to the gimbal roll as well as to the flight roll, which the later
    // "Roll" row fills for every model. Needs exif.Model from readCamera.
    const bool isEvo = mx::platform::equalsNoCase(exif.Model, "XT705");
    struct AngleTag
    {
        const char* tag;
        float EXIF::*field;
    };
    // In this order: of several tags for one field the last one present wins.
    const AngleTag first[] = {
        {"Gimbal Roll Degree", &EXIF::GimbalRoll},
        {"Sensor Roll", &EXIF::GimbalRoll},
        {"Camera Orientation NED Roll", &EXIF::GimbalRoll},
        {"Camera Orientation NED Pitch", &EXIF::GimbalPitch},
        {"Camera Orientation NED Yaw", &EXIF::GimbalYaw},
        {"Gimbal Roll", &EXIF::GimbalRoll},
        {"Roll", isEvo ? &EXIF::GimbalRoll : &EXIF::FlightRoll},
        {"Pitch", &EXIF::FlightPitch},
        {"Sensor Elevation", &EXIF::GimbalPitch},
        {"Yaw", &EXIF::FlightYaw},
        {"Camera Roll", &EXIF::GimbalRoll},
        {"Roll", &EXIF::FlightRoll},
        {"Gimbal Yaw Degree", &EXIF::GimbalYaw},
        {"Gimbal Yaw", &EXIF::GimbalYaw},
    };
    // The rows are applied through member pointers, so reordering a table changes which tag wins.
    // A field none of whose tags is present keeps the -9999 from readAltitudes, which therefore
    // has to run first.
    for (const AngleTag& a : first)
        tags.numberIfPresent(a.tag, exif.*a.field);
    // Sits between the tables on purpose of order: it overrides "Gimbal Yaw" from the first table
    // and gives way to "Camera Yaw" in the second. A value of 1.5708 becomes about 90 degrees.
    if (tags.has("Sensor Azimuth")) // radians
        exif.GimbalYaw =
            static_cast<float>(static_cast<double>(tags.number("Sensor Azimuth") * 180.0f) / M_PI);
    tags.numberIfPresent("GPS Img Direction", exif.ImageRotate);
    const AngleTag second[] = {
        {"Camera Yaw", &EXIF::GimbalYaw},
        {"Gimbal Pitch Degree", &EXIF::GimbalPitch},
        {"Gimbal Pitch", &EXIF::GimbalPitch},
    };
    for (const AngleTag& a : second)
        tags.numberIfPresent(a.tag, exif.*a.field);
    if (tags.has("Flight Yaw Degree"))
    {
        // The cast cuts the fraction towards zero before the shift into 0 to 359: -45.7 becomes
        // -45 and then 315. FlightYaw takes the same tag below but keeps its sign and fraction.
        exif.Heading = static_cast<int>(numberOf(tags.text("Flight Yaw Degree")));
        if (exif.Heading < 0)
            exif.Heading += 360;
    }
    // Applied last, so "Camera Pitch" wins over the other gimbal pitch tags, and the "Flight ...
    // Degree" tags win over plain "Roll", "Yaw" and "Pitch".
    const AngleTag third[] = {
        {"Camera Pitch", &EXIF::GimbalPitch},
        {"Flight Roll Degree", &EXIF::FlightRoll},
        {"Flight Yaw Degree", &EXIF::FlightYaw},
        {"Flight Pitch Degree", &EXIF::FlightPitch},
    };
    for (const AngleTag& a : third)
        tags.numberIfPresent(a.tag, exif.*a.field);
}

void readPosition(const Listing& tags, EXIF& exif)
{
    exif.GPSLat = 0;
    const std::string latitude = tags.text("GPS Latitude");
    if (!latitude.empty())
    {
        exif.GPSLat = numberOf(latitude);
        // The hemisphere letter carries the sign: "33.5 S" gives -33.5. The search is
        // case-sensitive and covers the whole text.
        if (latitude.find('S') != std::string::npos)
            exif.GPSLat = -exif.GPSLat;
    }
    exif.GPSLon = 0;
    // Longitude is read only beside a latitude, so a listing without one leaves both at 0.
    if (!latitude.empty())
    {
        const std::string longitude = tags.text("GPS Longitude");
        exif.GPSLon = numberOf(longitude);
        if (longitude.find('W') != std::string::npos)
            exif.GPSLon = -exif.GPSLon;
    }
}

void readRaster(const Listing& tags, EXIF& exif)
{
    tags.integerIfPresent("Bits Per Sample", exif.BitsPerSample);
    if (tags.has("Pixel Scale"))
    {
        double scale[2] = {};
        mx::core::leadingNumbers(tags.text("Pixel Scale"), scale, 2);
        exif.Xres = static_cast<float>(scale[0]);
        exif.Yres = static_cast<float>(scale[1]);
    }
    // The resolution tags come after "Pixel Scale" and override it, each axis on its own.
    tags.numberIfPresent("X Resolution", exif.Xres);
    tags.numberIfPresent("Y Resolution", exif.Yres);
    if (tags.has("Model Tie Point"))
    {
        double tie[5] = {};
        mx::core::leadingNumbers(tags.text("Model Tie Point"), tie, 5);
        // A GeoTIFF tie point lists the raster position I, J, K and then the model position X, Y,
        // Z, so the fourth and fifth numbers are the model X and Y.
        exif.TiePointX = static_cast<float>(tie[3]);
        exif.TiePointY = static_cast<float>(tie[4]);
    }
}

void readCamera(const Listing& tags, EXIF& exif)
{
    exif.Make = tags.text("Make");
    exif.Model = tags.text("Camera Model Name");
    // A 35 mm focal length still 0 after this function tells exifFromListing that the listing gave
    // none and that it has to be derived.
    exif.FocalLengthIn35mm = exif.FocalLength = 0;
    if (tags.has("Focal Length In 35mm Format"))
    {
        exif.FocalLengthString = tags.text("Focal Length In 35mm Format");
        exif.FocalLengthIn35mm = static_cast<float>(numberOf(exif.FocalLengthString));
    }
    // Overrides the number but not FocalLengthString, which keeps the text of the first tag.
    tags.numberIfPresent("Sensor Foc Len 35", exif.FocalLengthIn35mm);
    if (tags.has("Exif Image Width"))
        exif.Width = static_cast<int>(tags.number("Exif Image Width"));
    if (tags.has("Exif Image Height"))
        exif.Height = static_cast<int>(tags.number("Exif Image Height"));
    tags.numberIfPresent("Focal Length", exif.FocalLength);
    tags.numberIfPresent("Sensor Foc Len", exif.FocalLength);
    exif.PixelSize = 0;
}

void readFileTexts(const Listing& tags, EXIF& exif)
{
    exif.AltitudeRef = tags.text("GPS Altitude Ref");
    exif.Title = tags.text("Title");
    exif.FileModificationDateTime = exif.TrackCreateDate = tags.text("File Modification Date/Time");
    exif.FileCreationDateTime = tags.text("File Creation Date/Time");
    if (tags.has("Track Duration"))
        exif.TrackDuration = tags.text("Track Duration");
    // "Duration" wins over "Track Duration" when both are listed.
    if (tags.has("Duration"))
        exif.TrackDuration = tags.text("Duration");
    exif.FileSize = tags.text("File Size");
    exif.ImageSize = tags.text("Image Size");
    exif.FilePath = filePathOf(tags);
    if (tags.has("Date/Time Original"))
        readShotTime(tags.text("Date/Time Original"), exif);
    // Runs second, so the Sony time replaces the date, time and seconds of "Date/Time Original".
    // With neither tag the record keeps empty texts and 0 seconds.
    if (tags.has("Sony Date Time"))
        readShotTime(tags.text("Sony Date Time"), exif);
    exif.UserComment = tags.text("User Comment");
    exif.JPEGQualityEstimate = tags.integer("JPEG Quality Estimate");
    exif.Orientation = tags.integer("Orientation");
    exif.ProgressiveScans = tags.integer("Progressive Scans");
    exif.SerialNumber = tags.text("Serial Number");
    exif.GPSTime = tags.text("GPS Time Stamp");
    exif.GPSDate = tags.text("GPS Date Stamp");
}

} // namespace

std::string GetExifTag(const std::vector<std::string>& TS, const std::string& Tag)
{
    std::string best;
    for (const std::string& line : TS)
    {
        // Only the first colon separates name from value, so a value such as "2023:05:12 10:22:33"
        // stays whole.
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        if (!mx::platform::equalsNoCase(trimControls(std::string_view(line).substr(0, colon)), Tag))
            continue;
        std::string rest = line.substr(colon + 1);
        // The strict comparison keeps the first of equally long values. Lengths are compared
        // before trimming, so blanks around a value count too.
        if (rest.size() > best.size())
            best = std::move(rest);
    }
    // A Tag that starts with "..." is refused, because its empty prefix would be found in every
    // line.
    const size_t dots = Tag.find("...");
    if (best.empty() && dots != std::string::npos && dots > 0)
    {
        const std::string prefix = Tag.substr(0, dots);
        for (const std::string& line : TS)
        {
            const size_t colon = line.find(':');
            // Unlike the exact match, this search respects letter case and looks at the whole
            // line, value included. Each hit overwrites the one before it.
            if (colon != std::string::npos && line.find(prefix) != std::string::npos)
                best = line.substr(colon + 1);
        }
    }
    return trimControls(best);
}

namespace mx::photos
{

EXIF exifFromListing(const std::vector<std::string>& listing, const std::vector<std::string>& droneTable,
                     GeoidRasters& geoid, ExifFindings& findings)
{
    const Listing tags(listing);
    EXIF exif;
    // Comes first because the drone lookup, the focal length, the altitudes and the angles below
    // all depend on the model or focal length it stores.
    readCamera(tags, exif);
    readFileTexts(tags, exif);
    findings.hasModel = !exif.Model.empty();
    if (findings.hasModel)
        findings.drone = droneFromModel(exif.Model, droneTable);
    // Derived only when the listing gave no 35 mm value. The model is searched for a part of its
    // name, so "XT2" also takes the XT width; a name with both parts ends with the XT result.
    if (exif.FocalLengthIn35mm == 0)
    {
        if (exif.Model.find("Z30") != std::string::npos)
            exif.FocalLengthIn35mm = focal35From(exif.FocalLength, 9.071428f);
        if (exif.Model.find("XT") != std::string::npos)
            exif.FocalLengthIn35mm = focal35From(exif.FocalLength, 7.6f);
    }
    readAltitudes(tags, exif);
    readAngles(tags, exif);
    // Read after readCamera has set the size: "Image Width" and "Image Height" win over their
    // "Exif Image" counterparts.
    if (tags.has("Exif Image Width"))
        exif.Width = tags.integer("Exif Image Width");
    if (tags.has("Image Width"))
        exif.Width = tags.integer("Image Width");
    if (tags.has("Exif Image Height"))
        exif.Height = tags.integer("Exif Image Height");
    if (tags.has("Image Height"))
        exif.Height = tags.integer("Image Height");
    exif.ZMin = tags.number("S Min Sample Value");
    exif.ZMax = tags.number("S Max Sample Value");
    readPosition(tags, exif);
    exif.GPSDirection = tags.number("GPS Img Direction");
    exif.GPSSatellites = tags.integer("GPS Satellites");
    exif.VideoFrameRate = tags.number("Video Frame Rate");
    // -999 keeps a missing flag apart from a listed flag of 0.
    exif.RtkFlag = tags.has("Rtk Flag") ? tags.integer("Rtk Flag") : -999;
    // An accuracy below 1 replaces whatever flag was listed. The presence test keeps an absent tag
    // from being judged as a number.
    if (tags.has("GPSZ Accuracy") && tags.number("GPSZ Accuracy") < 1.0f)
        exif.RtkFlag = 50;

    // Each photo is corrected by the separation where it was taken; a listing without a
    // position has none to look up.
    findings.separation_m = 0;
    // Asks for the tag's text instead of comparing GPSLat with 0, so a photo taken on the equator
    // is still corrected. readPosition must have run before.
    if (!tags.text("GPS Latitude").empty())
    {
        const GeoidRasters::Separation separation = geoid.at(exif.GPSLat, exif.GPSLon);
        findings.separation_m = separation.value_m;
        findings.geoidProblem = separation.problem;
    }
    // With an absolute altitude of 150 and a separation of 40 the record holds 110, while
    // OriginalAbs stays 150. For the make "NV" the altitude is left as read, though
    // findings.separation_m still holds the separation looked up.
    if (!mx::platform::equalsNoCase(exif.Make, "NV"))
        exif.AbsoluteAltitude -= findings.separation_m;

    readRaster(tags, exif);
    // Last resort once the model widths have been tried: the real focal length is used as it is.
    if (exif.FocalLengthIn35mm == 0)
        exif.FocalLengthIn35mm = exif.FocalLength;
    // Looked up even without a model, so DroneName is filled although findings.drone is then left
    // at its start value.
    exif.DroneName = droneFromModel(exif.Model, droneTable).Name;
    return exif;
}

int photoOrientation(const std::string& reader, const std::string& photo, const std::function<bool()>& stop)
{
    std::vector<std::string> listing;
    std::string error;
    // -1 and 0 must stay apart: an OrientationReader answering with a negative value sends the
    // drone list on to its next photo, while 0 is an answer meaning no turn. The error text is
    // dropped, as no message may be shown here.
    if (reader.empty() || !readExifListing(reader, photo, listing, error, stop))
        return -1;
    return integerAtStart(GetExifTag(listing, "Orientation"));
}

// The separation is a parameter because the record does not hold it. Original minus separation
// need not equal the adjusted altitude, since the XT2 change and the "NV" exception also play in.
std::vector<std::string> exifReportLines(const EXIF& exif, float geoidSeparation_m)
{
    return {
        "Drone name                 ***  : " + exif.DroneName,
        mx::platform::format("Original Absolute Altitude ***  : %.2f", exif.OriginalAbs),
        mx::platform::format("Adjusted Absolute Altitude ***  : %.2f", exif.AbsoluteAltitude),
        mx::platform::format("Geoidal separation         ***  : %.2f", geoidSeparation_m),
    };
}

} // namespace mx::photos

EXIF GetExifFromTS(const std::vector<std::string>& TS)
{
    mx::photos::ExifFindings findings;
    const EXIF exif = mx::photos::exifFromListing(TS, TScam, mx::photos::geoidRasters(), findings);
    // Without a camera model the drone of an earlier call stays in GlobalDRONE.
    if (findings.hasModel)
        GlobalDRONE = findings.drone;
    if (mx::platform::endsWithNoCase(exif.FilePath, ".jpg"))
        GlobalDRONE.Width = exif.Width;
    GlobalDRONE.Height = exif.Height;
    GlobalGeoidalSeparation = findings.separation_m;
    mx::photos::tellGeoidProblem(findings.geoidProblem);
    return exif;
}

EXIF AnalyzeExif(const std::string& FN, bool display)
{
    const std::string reader = mx::photos::exifReaderPath(ROZ_Path);
    if (reader.empty())
    {
        ShowMessage(ROZ_Path + "exiftool" + "does nor exist");
        return EXIF{};
    }
    std::vector<std::string> listing;
    std::string error;
    // The reader may take a while on a large file: the window stays drawn meanwhile, and
    // Cancel stops it.
    const mx::shell::JobEnd end = mx::shell::runLongJob(
        {.title = "Reading the photo's EXIF"},
        [&](mx::shell::JobControl& job) {
            return mx::photos::readExifListing(reader, FN, listing, error,
                                               [&job] { return job.cancelled(); });
        },
        error);
    // Cancelling is the user's own choice, so it returns a new record without a notice. Like the
    // other early returns, it happens before GetExifFromTS and leaves the globals unchanged.
    if (end == mx::shell::JobEnd::Cancelled)
        return EXIF{};
    const bool read = end == mx::shell::JobEnd::Done;
    if (!read)
    {
        ShowMessage(error);
        return EXIF{};
    }
    const EXIF exif = GetExifFromTS(listing);
    if (display)
    {
        // Only the file name is kept, so "a/IMG_0012.JPG" and "b/IMG_0012.JPG" share the report
        // "IMG_0012_.TXT".
        const std::string report =
            KORVEL_T + mx::platform::fileNameOf(mx::platform::changeExtension(FN, "_.TXT"));
        std::string text;
        for (const std::string& line : listing)
            text += line + "\n";
        // GlobalGeoidalSeparation belongs to this photo only because GetExifFromTS has just set
        // it; keep that call ahead of the report.
        for (const std::string& line : mx::photos::exifReportLines(exif, GlobalGeoidalSeparation))
            text += line + "\n";
        if (mx::platform::writeAtomically(report, text, error))
            ShowKorvelTextFile(report);
        else
            ShowMessage(error);
    }
    // Returned even when the report could not be written; that failure only shows a message.
    return exif;
}
