#pragma once
// The view saved as a picture six times its size, under a name that records the date, the
// camera's position and its direction, in the model's screenshots folder; a picture the engine
// did not write is reported, never opened.

#include <QDateTime>

#include <string>

namespace mx::view
{

// The proposed name: folder + "dd-MM-yyyy_hh-mm-ss" + " %.0lf %.0lf %.1lf D %.0lf " (the view
// point in project coordinates and the camera distance) + "Az %.0lf Pitch %.0f" (the azimuth in
// single precision, plus 360 when negative, and the tilt) + "_SC.jpg".
std::string screenshotName(const std::string& folder, const QDateTime& now, const double projectViewPoint[3],
                           double cameraDistance_m, double azimuth_deg, double tilt_deg);

// Six times the view's size, computed in single precision and truncated.
void screenshotSize(int viewWidth_px, int viewHeight_px, int& width_px, int& height_px);

// Renders the current view into file at that size through the engine and checks that the
// picture is there. False, with error set (text for the user), when the engine failed or left no
// picture.
bool saveViewPicture(const std::string& file, int width_px, int height_px, std::string& error);

// A bitmap of the view panel's size rounded down to a multiple of 4 in each direction.
void viewBitmapSize(int clientWidth_px, int clientHeight_px, int& width_px, int& height_px);

} // namespace mx::view
