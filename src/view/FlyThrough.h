#pragma once
// The fly-through path: waypoints read from a point shapefile (one point per waypoint, in shape
// order, with the fields "Sta", "Pitch", "SKEW", "FOV", "DeltaH" and "Traversed"), the camera
// settings interpolated at a station, the completion of the waypoints not flown, the saved path
// and the listing "FTWP.csv". Plain functions of the waypoints; the observer placement is the
// caller's.

#include "core/PanelStruct.h"
#include "gis/VectorLayer.h"

#include <optional>
#include <string>
#include <vector>

struct FLYTROUGHWAYPOINT
{
    TGIS_Point3D P{};   // the waypoint [project m]
    TGIS_Point3D POI{}; // not used
    int Index = 0;
    int Traversed = 0;
    float Sta = 0;    // station along the path [m]
    float Pitch = 0;  // [deg], negative downwards
    float FOV = 0;    // [deg]
    float Azim = 0;   // heading of the path at the waypoint [deg] clockwise from north
    float SKEW = 0;   // [deg] added to the heading
    float DeltaH = 0; // eye height above the waypoint [m]
};

namespace mx::view
{

// The waypoints of a point shapefile with their headings (a shape without a point gives none), and
// the layer as read when layer is given; false, with error set and both unchanged, when the file
// cannot be read or its first shape is no point ("The file has to be points").
bool readFlyThroughPath(const std::string& path, std::vector<FLYTROUGHWAYPOINT>& waypoints,
                        std::string& error, mx::gis::VectorLayer* layer = nullptr);
// Sets each waypoint's heading to that of the segment it starts (the last takes the last one's).
void assignHeadings(std::vector<FLYTROUGHWAYPOINT>& waypoints);
// Length of the path in the plane [m].
float flyThroughLength(const std::vector<FLYTROUGHWAYPOINT>& waypoints);
// The station step per video frame for a duration [s] at 25 frames a second; nullopt for a
// duration that is not above 0 (the step would be infinite).
std::optional<float> stationStep(float length_m, float duration_s);
// The typed duration; nullopt when the answer is no number above 0.
std::optional<float> parseDuration(const std::string& answer);

// The camera settings at station sta: the segment whose stations enclose it (either order), the
// point along it, pitch, eye height and field of view interpolated, and the heading turned
// between the ends' headings by the shorter way. The record's heading plus its SKEW is the
// interpolated heading (each skew counted once). nullopt when no segment holds the station.
std::optional<FLYTROUGHWAYPOINT> pointOnFlyThrough(const std::vector<FLYTROUGHWAYPOINT>& waypoints,
                                                   float length_m, float sta);

// Every waypoint after the first that was not flown takes the settings of the one before it;
// returns how many were completed (0, and nothing changed, when none was flown).
int completeWaypoints(std::vector<FLYTROUGHWAYPOINT>& waypoints);
// The path with its settings as a point layer "FlyTrough" (one point with Z per waypoint, in
// order, and the fields "SKEW", "Traversed", "STA", "FOV", "DeltaH", "Pitch"), for a shapefile.
mx::gis::VectorLayer flyThroughLayer(const std::vector<FLYTROUGHWAYPOINT>& waypoints);
// The layer the path was read from with each waypoint's settings set in the fields "SKEW",
// "Traversed", "STA", "FOV", "DeltaH" and "Pitch" of its shape (names matched without regard to
// case; a field the layer lacks is added). Its shapes, points and other fields stay as they are.
mx::gis::VectorLayer withWaypointSettings(const mx::gis::VectorLayer& opened,
                                          const std::vector<FLYTROUGHWAYPOINT>& waypoints);

// "FTWP.csv": "Sta,DH,Pitch,FOV,Azim,Skew,Traversed" and one line per waypoint, CR LF.
std::string waypointListing(const std::vector<FLYTROUGHWAYPOINT>& waypoints);

// The next (W, F8) and previous (S, F4) waypoint from the one at index k: the next one, when
// first reached, takes k's settings and is counted traversed. nullopt at the path's ends.
std::optional<FLYTROUGHWAYPOINT> nextWaypoint(std::vector<FLYTROUGHWAYPOINT>& waypoints, int k);
std::optional<FLYTROUGHWAYPOINT> previousWaypoint(const std::vector<FLYTROUGHWAYPOINT>& waypoints, int k);

} // namespace mx::view
