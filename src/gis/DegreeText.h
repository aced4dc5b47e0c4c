#pragma once
// Latitude and longitude as text. The formatters write degrees, minutes and seconds with two
// decimals and the hemisphere letter, e.g. 32°04'06.85"N and 35°07'07.57"E (UTF-8 degree sign).
// The parsers read what people type: decimal degrees ("32.1234567", "-34.5"), degrees, minutes
// and seconds separated by "/", ":", blanks or the signs ° ' " ("32/15/48.92274",
// "32°15'48.92\"N", "34 57 2.58"), with an optional sign or hemisphere letter (N/S, E/W, before
// or after the numbers). All angles passed in and out are radians.

#include <optional>
#include <string>
#include <string_view>

namespace mx::gis
{

// Latitude [rad] as degrees, minutes, seconds and N or S.
std::string GisLatitudeToStr(double latitude_rad);
// Longitude [rad] as degrees, minutes, seconds and E or W.
std::string GisLongitudeToStr(double longitude_rad);

// Latitude [rad] from text; std::nullopt when the text is no latitude (not a number, minutes
// or seconds of 60 or more, beyond ±90°, or an E/W letter).
std::optional<double> GisStrToLatitude(std::string_view text);
// Longitude [rad] from text; std::nullopt when the text is no longitude (beyond ±180°, or an
// N/S letter).
std::optional<double> GisStrToLongitude(std::string_view text);

} // namespace mx::gis
