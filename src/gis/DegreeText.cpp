#include "gis/DegreeText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace mx::gis
{

namespace
{

constexpr double kRadToDeg = 180.0 / std::numbers::pi;
constexpr double kDegToRad = std::numbers::pi / 180.0;

std::string formatDms(double angle_rad, char positive, char negative)
{
    const double angle_deg = angle_rad * kRadToDeg;
    if (!std::isfinite(angle_deg))
        return {};
    // Round once, in hundredths of a second, so 59.999" carries into the next minute instead
    // of printing as 60.00".
    const long long hundredths = std::llround(std::fabs(angle_deg) * 360000.0);
    const long long degrees = hundredths / 360000;
    const long long minutes = (hundredths / 6000) % 60;
    const long long seconds = (hundredths / 100) % 60;
    const long long fraction = hundredths % 100;
    const char hemisphere = (angle_deg < 0 && hundredths > 0) ? negative : positive;
    char text[64];
    std::snprintf(text, sizeof text, "%lld\xC2\xB0%02lld'%02lld.%02lld\"%c", degrees, minutes, seconds,
                  fraction, hemisphere);
    return text;
}

bool isSeparator(unsigned char c)
{
    // Bytes from 0x80 up are the degree, minute and second signs in UTF-8 (°, º, ′, ″) or in the
    // 8-bit code page (0xB0).
    return c == ' ' || c == '\t' || c == '/' || c == ':' || c == '\'' || c == '"' || c >= 0x80;
}

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Reads an angle in degrees. positive and negative are the hemisphere letters the angle may
// carry; any other letter fails.
std::optional<double> parseDegrees(std::string_view text, double limit_deg, char positive, char negative)
{
    double parts[3] = {};
    bool fractional[3] = {};
    int count = 0;
    int sign = 0; // from "+" or "-"
    char hemisphere = 0;
    bool separated = true;    // a number may start here
    bool letterEnded = false; // a letter followed the numbers: nothing more may come

    for (size_t i = 0; i < text.size();)
    {
        const char c = text[i];
        if (isSeparator(static_cast<unsigned char>(c)))
        {
            separated = true;
            ++i;
        }
        else if (c == '+' || c == '-')
        {
            if (sign != 0 || count > 0 || hemisphere)
                return std::nullopt;
            sign = c == '-' ? -1 : 1;
            ++i;
        }
        else if ((c >= '0' && c <= '9') || c == '.')
        {
            // Numbers need a separator between them; a letter after a number ends the angle.
            if (!separated || count == 3 || letterEnded)
                return std::nullopt;
            double value = 0;
            const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
            if (ec != std::errc() || !std::isfinite(value))
                return std::nullopt;
            const std::string_view number(text.data() + i, static_cast<size_t>(end - (text.data() + i)));
            fractional[count] = number.find_first_of(".eE") != std::string_view::npos;
            parts[count++] = value;
            i = static_cast<size_t>(end - text.data());
            separated = false;
        }
        else
        {
            const char letter = upper(c);
            if ((letter != positive && letter != negative) || hemisphere)
                return std::nullopt;
            hemisphere = letter;
            letterEnded = count > 0;
            separated = true;
            ++i;
        }
    }
    if (count == 0 || (sign != 0 && hemisphere))
        return std::nullopt;
    // Only the last part may have decimals; minutes and seconds stay below 60.
    for (int k = 0; k + 1 < count; ++k)
        if (fractional[k])
            return std::nullopt;
    if ((count > 1 && parts[1] >= 60.0) || (count > 2 && parts[2] >= 60.0))
        return std::nullopt;
    double degrees = parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
    if (degrees > limit_deg)
        return std::nullopt;
    if (sign < 0 || hemisphere == negative)
        degrees = -degrees;
    return degrees * kDegToRad;
}

} // namespace

std::string GisLatitudeToStr(double latitude_rad)
{
    return formatDms(latitude_rad, 'N', 'S');
}

std::string GisLongitudeToStr(double longitude_rad)
{
    return formatDms(longitude_rad, 'E', 'W');
}

std::optional<double> GisStrToLatitude(std::string_view text)
{
    return parseDegrees(text, 90.0, 'N', 'S');
}

std::optional<double> GisStrToLongitude(std::string_view text)
{
    return parseDegrees(text, 180.0, 'E', 'W');
}

} // namespace mx::gis
