/*
 * Turns the lines of OPK.TXT, each an image name with a position and three angles, into a text
 * list and a CSV list that add a second point on the camera axis, azimuth and pitch.
 * droneListOrientation runs first: it finds the first line whose photo exists and the rotation to
 * use for the whole list. convertDroneList then leaves out the lines before that one and computes
 * the rest. Both skip two header lines and read with parsePosition, so they agree on which lines
 * are readable.
 */
#include "photos/DronePhotoList.h"

#include "core/Numbers.h"
#include "platform/ExistingFile.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "core/Geometry.h"

#include <algorithm>
#include <cmath>

namespace mx::photos
{

namespace
{
// One readable line of "OPK.TXT".
struct DronePosition
{
    std::string image;
    double x = 0, y = 0, z = 0;
    double omega_deg = 0, phi_deg = 0, kappa_deg = 0;
};

// The results are views into line and hold only as long as its text lives. Carriage return counts
// as a blank, so Windows line endings leave no stray character on the last field.
std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> result;
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            result.push_back(line.substr(start, i - start));
    }
    return result;
}

// A whole word that is a finite number with "." decimals.
bool parseNumber(std::string_view word, double& value)
{
    const auto number = mx::core::parseNumber(word);
    if (number)
        value = *number;
    return number.has_value();
}

// False, with problem set, for a line that is short or holds a field that is not a number.
bool parsePosition(std::string_view line, DronePosition& position, std::string& problem)
{
    const auto fields = words(line);
    if (fields.size() < 7)
    {
        problem = "holds " + std::to_string(fields.size()) + " of the 7 fields image X Y Z omega phi kappa";
        return false;
    }
    double* const values[] = {&position.x,         &position.y,       &position.z,
                              &position.omega_deg, &position.phi_deg, &position.kappa_deg};
    for (size_t i = 0; i < 6; ++i)
        if (!parseNumber(fields[i + 1], *values[i]))
        {
            problem =
                "field " + std::to_string(i + 2) + " \"" + std::string(fields[i + 1]) + "\" is not a number";
            return false;
        }
    position.image = std::string(fields[0]);
    return true;
}

bool isBlank(std::string_view line)
{
    return words(line).empty();
}
} // namespace

std::string dronePhotoFile(const std::string& photoFolder, const std::string& image)
{
    // Only the name counts: a name with folders in it never leads out of the photo folder.
    const std::string name = mx::platform::fileNameOf(image);
    if (name.empty() || name == "." || name == "..")
        return {};
    // Appending comes first so that a dot inside the name is not taken for an extension: A.1 is
    // tried as A.1.jpg and only then as A.jpg.
    for (const std::string& candidate : {name + ".jpg", mx::platform::changeExtension(name, ".jpg")})
    {
        // Folder and name are joined as they are, so photoFolder must end with its separator.
        const std::string found = mx::platform::existingFileNoCase(photoFolder + candidate);
        if (!found.empty())
            return found;
    }
    return {};
}

// Tries the same names in the same order as the overload above, but against an index made once,
// which suits the loop over a whole list.
std::string dronePhotoFile(const mx::platform::FolderIndex& photos, const std::string& image)
{
    const std::string name = mx::platform::fileNameOf(image);
    if (name.empty() || name == "." || name == "..")
        return {};
    for (const std::string& candidate : {name + ".jpg", mx::platform::changeExtension(name, ".jpg")})
    {
        const std::string found = photos.find(candidate);
        if (!found.empty())
            return found;
    }
    return {};
}

int rotationFromOrientation(int orientation)
{
    switch (orientation)
    {
    case 6:
        return 90;
    case 3:
        return 180;
    case 8:
        return 270;
    default:
        return 0;
    }
}

DroneOrientation droneListOrientation(const std::vector<std::string>& lines, const std::string& photoFolder,
                                      const OrientationReader& orientationOf,
                                      const std::function<bool()>& keepGoing)
{
    DroneOrientation found;
    found.firstLine = lines.size(); // no photo: every line is left out
    const mx::platform::FolderIndex photos(photoFolder);
    int asked = 0;
    for (size_t i = 2; i < lines.size(); ++i)
    {
        if (keepGoing && i % 4096 == 0 && !keepGoing())
            break;
        DronePosition position;
        std::string problem;
        if (isBlank(lines[i]) || !parsePosition(lines[i], position, problem))
            continue;
        const std::string photo = dronePhotoFile(photos, position.image);
        if (photo.empty())
            continue;
        // Lines come in rising order, so the first photo found fixes this value; later photos are
        // asked only for their orientation and leave it alone.
        found.firstLine = std::min(found.firstLine, i);
        // Without a reader, or after kMaxOrientationAsks photos that gave no answer, the search
        // ends with firstLine set and the rotation left at its default.
        if (!orientationOf || asked >= kMaxOrientationAsks)
            break;
        ++asked;
        // A photo whose orientation cannot be told does not stand for all: the next one is asked.
        const int orientation = orientationOf(photo);
        if (orientation < 0)
            continue;
        found.rotation_deg = rotationFromOrientation(orientation);
        found.photo = photo;
        break;
    }
    return found;
}

DroneListConversion convertDroneList(const std::vector<std::string>& lines, const std::string& photoFolder,
                                     const OrientationReader& orientationOf)
{
    return convertDroneList(lines, droneListOrientation(lines, photoFolder, orientationOf));
}

DroneListConversion convertDroneList(const std::vector<std::string>& lines,
                                     const DroneOrientation& orientation,
                                     const std::function<bool(int percent)>& progress)
{
    DroneListConversion result;
    result.hasLines = !lines.empty();
    // An empty list gives no output at all, not even the CSV header; a list without usable lines
    // still gets the header.
    if (!result.hasLines)
        return result;

    // Lines left out are named one by one up to this count, then counted.
    constexpr size_t kProblemsNamed = 10;
    std::vector<DronePosition> positions;
    for (size_t i = 2; i < lines.size(); ++i) // the first two lines are headers
    {
        if (isBlank(lines[i]))
            continue;
        DronePosition position;
        std::string problem;
        if (parsePosition(lines[i], position, problem))
        {
            // If no photo was found, firstLine equals the number of lines, so each readable line
            // is counted here and none is converted.
            if (i < orientation.firstLine)
                ++result.beforeFirstPhoto;
            else
                positions.push_back(std::move(position));
        }
        else if (++result.unreadLines <= static_cast<int>(kProblemsNamed))
            result.problems.push_back("OPK.TXT line " + std::to_string(i + 1) + " left out: it " + problem);
    }
    // With 12 unreadable lines, 10 are named and this entry reports 2 more.
    if (result.unreadLines > static_cast<int>(kProblemsNamed))
        result.problems.push_back("OPK.TXT: " + std::to_string(result.unreadLines - kProblemsNamed) +
                                  " more lines left out that could not be read");
    result.rotation_deg = orientation.rotation_deg;
    result.orientationPhoto = orientation.photo;

    constexpr double kFpc = 1.0; // the axis point one unit of height from the camera
    result.csvLines.push_back(kDroneCsvHeader);
    for (size_t i = 0; i < positions.size(); ++i)
    {
        // With 8192 positions, progress gets 0 and then 50 at position 4096; when it returns
        // false, the rows made so far are kept.
        if (progress && i % 4096 == 0 && !progress(static_cast<int>(100 * i / positions.size())))
            break;
        const DronePosition& p = positions[i];
        double x2 = 0, y2 = 0, z2 = 0;
        XYZFromOPK(p.x, p.y, p.z, p.omega_deg, p.phi_deg, p.kappa_deg, kFpc, x2, y2, z2);
        const double dx = x2 - p.x, dy = y2 - p.y, dz = z2 - p.z;
        // Horizontal distance only. It is 0 when the camera looks straight down or up; no azimuth
        // exists then, so the position is counted and left out.
        const double dist = distance(p.x, p.y, x2, y2);
        if (dist == 0)
        {
            ++result.flatLines;
            continue;
        }
        double pitch_deg = 0;
        const double azimuth_deg = AzimuthFromXYZ(p.x, p.y, p.z, x2, y2, z2, pitch_deg);
        const char* name = p.image.c_str();
        // Azimuth and pitch are rounded to whole degrees (123.6 becomes 124). The name goes in
        // raw: it was split off at blanks, so it cannot add a field to this blank-separated line.
        result.opkLines.push_back(mx::platform::format(
            "%s %lf %lf %lf %lf %lf %lf %.0lf %.0lf %.2lf   %.2lf %.2lf %.2lf %.2lf %d", name, p.x, p.y, p.z,
            x2, y2, z2, azimuth_deg, pitch_deg, kFpc, dx, dy, dz, dist, result.rotation_deg));
        // The image name is outside text: a spreadsheet must show it, never calculate it.
        const std::string cell = mx::platform::csvTextCell(p.image);
        // Carries the same values in the same order as the text line; the order must stay in step
        // with kDroneCsvHeader.
        result.csvLines.push_back(mx::platform::format(
            "%s ,%lf, %lf, %lf, %lf, %lf, %lf, %.0lf, %.0lf, %.2lf ,  %.2lf ,%.2lf ,%.2lf ,%.2lf,%d",
            cell.c_str(), p.x, p.y, p.z, x2, y2, z2, azimuth_deg, pitch_deg, kFpc, dx, dy, dz, dist,
            result.rotation_deg));
    }
    return result;
}

} // namespace mx::photos
