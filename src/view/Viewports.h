#pragma once
// Viewport files (".VPT"): one view of the orbit camera kept so it can be brought back. Three
// text lines, each ended by CR LF: distance and field of view; the view point in project
// coordinates; the camera angles (tilt, roll, azimuth). Numbers use "." decimals, written with
// six decimals. Readers accept LF or CR LF, any white space between numbers, and ignore text
// after a line's last number and lines after the third.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace mx::view
{

struct Viewport
{
    double distance_m = 0;      // camera distance from the view point
    double fieldOfView_deg = 0; // vertical field of view
    double viewPoint[3] = {};   // project coordinates [m]
    double angles_deg[3] = {};  // tilt, roll, azimuth
};

// The file's three lines.
std::string formatViewport(const Viewport& viewport);
// The view a file's text holds; nullopt, with error set, when it has fewer than three lines or a
// line does not start with its numbers (non-finite numbers count as missing).
std::optional<Viewport> parseViewport(std::string_view text, std::string& error);

// Reads a viewport file; nullopt, with error set (text for the user), when it cannot be read or
// is not a viewport file.
std::optional<Viewport> readViewportFile(const std::string& path, std::string& error);
// Writes a viewport file through a temporary file; false, with error set, when it cannot be
// written (an older file of that name is then unchanged).
bool writeViewportFile(const std::string& path, const Viewport& viewport, std::string& error);

// The text of a viewport file with its view point moved by dx, dy, dz [m], line 2 rewritten as
// "%.2lf %.2lf %.2lf" and every other line kept; nullopt, with error set, when the text is not
// a viewport file.
std::optional<std::string> shiftedViewportText(std::string_view text, double dx_m, double dy_m, double dz_m,
                                               std::string& error);
// Writes the viewport file source with its view point moved by dx, dy, dz [m] as target (see
// shiftedViewportText); source itself is not changed. False, with error set, when source cannot
// be read or is no viewport file, or target cannot be written.
bool writeShiftedViewport(const std::string& source, const std::string& target, double dx_m, double dy_m,
                          double dz_m, std::string& error);
// The two numbers of a typed shift "dx dy"; nullopt when the answer does not start with two.
std::optional<std::pair<double, double>> parseShift(std::string_view answer);

// The name a view of the roaming camera is saved under: the extension replaced by
// "_Roaming.VPT" ("Snap.VPT" gives "Snap_Roaming.VPT").
std::string roamingViewportName(const std::string& name);

// A roaming view (eye E, target C, local frame) in orbit terms, each value in single precision:
// the horizontal distance, the azimuth from E to C, and the tilt -atan((C.z - E.z) / (d + 0.1))
// [deg] (positive looking down; the 0.1 m keeps a view straight down finite).
struct OrbitTerms
{
    double distance_m = 0;
    double tilt_deg = 0;
    double azimuth_deg = 0;
};
OrbitTerms orbitFromRoaming(const double eye[3], const double centre[3]);

} // namespace mx::view

// Reads the current view from the engine into the camera copies and writes it to the named
// file (view point + OC). While the roaming camera is active the roaming view is stored, in
// orbit terms, under the "_Roaming.VPT" variant of the name. An empty name writes no file.
// False, after telling the user, when the file cannot be written.
bool SaveViewport(const std::string& name);
// Sets the orbit camera from the named file (view point - OC) under the no-draw flag, redraws
// and refreshes the camera texts. A file that cannot be read or is no viewport file is reported
// to the user and changes nothing (false).
bool RestoreViewport(const std::string& name);
