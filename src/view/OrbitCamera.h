#pragma once
// The program's copies of the orbit camera: the zoom step routine used by the wheel, the mouse,
// the keys and the zoom buttons, the camera texts of the main status bar, and the refresh of the
// copies from the engine. The engine decides how far one zoom step goes; the program reads the
// distance before and after and slows the zoom down near the view point.

#include <string>

namespace mx::view
{

// The step a zoom recorded: |after - before| in single precision, raised to 0.2 [m].
float zoomStepSize(double before_m, double after_m);
// True when a zoom-in may go on: the camera is farther than 1.01 x step from its view point,
// so that one step never carries it through the view point.
bool zoomInAllowed(double distance_m, float step_m);
// The engine zoom speed for the next steps: 3 once the camera has come within five first
// zoom-in steps of its view point, else 5 (also while maxStep is not learnt, i.e. negative).
int zoomSpeedFor(float maxStep_m, double distance_m);

// The azimuth as the status texts show it: in single precision, plus 360 when negative.
float displayedAzimuth(double azimuth_deg);
// Status panel 0: "%.0lf %.0lf %.0lf Camera Distance: %.0lf, step %.0f" (view point in the
// engine frame).
std::string cameraPositionText(const double viewPoint[3], double distance_m, float step_m);
// Status panel 2: "Camera angles: %.0lf  %.0f %.0f" (tilt, roll, shown azimuth).
std::string cameraAnglesText(double tilt_deg, double roll_deg, double azimuth_deg);

// Reads the orbit camera's angles and view point into the copies and shows them in status
// panels 0 and 2; does nothing while the roaming camera is active.
void refreshCameraAngles();

// Reads the whole orbit camera into the copies: view point, field of view, angles (as
// refreshCameraAngles) and distance. A value the engine cannot give keeps its copy.
void readCameraData();

} // namespace mx::view

// One engine zoom step: towards the view point when direction > 0, else away from it (only the
// sign counts). Keeps step, MaxStep, LastCameraDist, cameraDistance and cameraStepPan, sets the
// zoom speed and refreshes the camera texts. A zoom-in that would pass the view point does
// nothing but refresh the texts.
void MyZoomIn(double direction);
