#pragma once
// Where the open model lies in the world: the shift between the engine's local frame and the
// project frame, project positions as latitude and longitude through the model's coordinate
// system (GlobalCS; the conversions themselves are core/Geodesy.h), and the height of the model
// surface under a plan position. These read the model state and never write it.

#include <string>

// OriginalobjectCenter[axis] + Offset[axis]: add it to a local coordinate to get the project
// coordinate (axis 0 east, 1 north, 2 up). 0.0 for an axis outside 0..2.
double OC(int axis);

// Latitude and longitude [deg] of a project position in the geographic system of GlobalCS;
// both 0 when the model has no coordinate system or the position cannot be converted.
void GPSEastNorth2LatLon(double East, double North, double& Lat, double& Lon);
// The reverse: project position of a latitude and longitude [deg]; both 0 without a system.
void GPSLatLon2EastNorth(double Lat, double Lon, double& East, double& North);
// The position's latitude and longitude as one text, latitude first, separated by one blank
// ("32°04'06.85"N 35°07'07.57"E"); latitude and longitude 0 without a coordinate system.
std::string EastNorth2String(double East, double North);

// The largest coordinate the program takes from outside (offset files, the inbox, the clipboard)
// [m]: far beyond any projected or geographic system, so a larger value is a mistake.
constexpr double kLargestPlausibleCoordinate = 1e9;
// True for a finite value within +-kLargestPlausibleCoordinate.
bool isPlausibleCoordinate(double value);

// The value the height look-ups give where there is no surface.
constexpr double kNoSurfaceZ = -9999.0;

// Height [project z] of the highest model surface at the project plan position (X, Y), found
// by a vertical segment from local z +9999 down to -9999; kNoSurfaceZ when none is met.
double GetZFromXY(double X, double Y);
// Height [local z] of the lowest model surface at the local plan position (X, Y), found by a
// segment from local z -9999 up to +9999; kNoSurfaceZ when none is met.
double GetZFromXYLocal(double X, double Y);
