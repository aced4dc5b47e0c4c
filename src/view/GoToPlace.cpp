/*
 * Turns an exchange file or typed text into coordinates. The functions keep no state and move no
 * camera: they hand back numbers, or an empty result or Kind::None when the input does not serve,
 * and the caller acts on that.
 */
#include "view/GoToPlace.h"

#include "core/Numbers.h"
#include "gis/DegreeText.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "shell/KorvelFiles.h"
#include "shell/ShellState.h"
#include "view/ViewState.h"

#include <cmath>
#include <filesystem>
#include <numbers>
#include <sys/stat.h>

namespace mx::view
{

namespace
{

std::string dayOf(std::time_t t)
{
    // Compares local calendar days, not ages: a file written at 23:59 is out of date two minutes
    // later.
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

} // namespace

std::optional<ProjectPoint> readExchangeFile(const std::string& file, std::time_t now, std::string& error)
{
    struct stat info
    {
    };
    if (::stat(file.c_str(), &info) != 0)
    {
        error = file + "\nNot found";
        return std::nullopt;
    }
    if (dayOf(info.st_mtime) != dayOf(now))
    {
        error = file + "\nNot from today";
        return std::nullopt;
    }
    const std::string text = StringFromFile(file);
    double v[3];
    // Only the first line counts. Without a line break find gives npos, and substr then takes the
    // whole text.
    if (mx::core::leadingNumbers(text.substr(0, text.find('\n')), v, 3) < 3)
    {
        error = file + "\nholds no point";
        return std::nullopt;
    }
    return ProjectPoint{v[0], v[1], v[2]};
}

PlaceAnswer parsePlaceAnswer(const std::string& answer)
{
    double v[2];
    const int n = mx::core::leadingNumbers(answer, v, 2);
    PlaceAnswer place;
    if (n == 2)
    {
        // Degrees stay below 200, so 32.5 and 35.1 are read as latitude and longitude, while
        // 180000 and 650000 are east and north. One large number is enough for the latter.
        place.kind = v[0] < 200 && v[1] < 200 ? PlaceAnswer::Kind::LatLon : PlaceAnswer::Kind::EastNorth;
        place.a = v[0];
        place.b = v[1];
    }
    else if (n == 1)
    {
        place.kind = PlaceAnswer::Kind::LatitudeOnly;
        place.a = v[0];
    }
    return place;
}

std::optional<std::pair<double, double>> parseLatLonTexts(const std::string& latitude,
                                                          const std::string& longitude)
{
    const auto lat = mx::gis::GisStrToLatitude(mx::platform::trim(latitude));
    const auto lon = mx::gis::GisStrToLongitude(mx::platform::trim(longitude));
    if (!lat || !lon)
        return std::nullopt;
    // The parsed angles are in radians; callers expect degrees.
    return std::make_pair(*lat * 180.0 / std::numbers::pi, *lon * 180.0 / std::numbers::pi);
}

} // namespace mx::view
