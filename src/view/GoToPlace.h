#pragma once
// Going to a place: the point of the sibling 2D program ("Zelto.xyz", valid on the day it was
// written), a typed place as latitude and longitude (decimal or degrees/minutes/seconds) or as
// east and north, and the camera move that brings a project point to the centre of the view.

#include <ctime>
#include <optional>
#include <string>

namespace mx::view
{

// The first line's X Y Z of the exchange point file. nullopt, with error set to the file's name
// and "\nNot found" or "\nNot from today" (or a note that it holds no point), otherwise.
struct ProjectPoint
{
    double x = 0, y = 0, z = 0;
};
std::optional<ProjectPoint> readExchangeFile(const std::string& file, std::time_t now, std::string& error);

// What a typed place answer holds.
struct PlaceAnswer
{
    enum class Kind
    {
        None,         // no number
        LatLon,       // two numbers below 200: latitude, longitude [deg]
        EastNorth,    // two numbers, one of them 200 or more: project east, north
        LatitudeOnly, // one number or a degrees/minutes/seconds text: the longitude is asked next
    } kind = Kind::None;
    double a = 0, b = 0;
};
PlaceAnswer parsePlaceAnswer(const std::string& answer);

// Latitude and longitude [deg] of two typed texts in decimal degrees or as degrees/minutes/
// seconds ("32/15/48.92274"); nullopt when either is not an angle.
std::optional<std::pair<double, double>> parseLatLonTexts(const std::string& latitude,
                                                          const std::string& longitude);

} // namespace mx::view

// Brings the project point (X, Y, Z) to the centre of the view: the orbit camera moves by the
// difference to the model point at the centre (the camera's view point when the centre shows no
// model), its distance and angles kept.
void Markez(double X, double Y, double Z);
