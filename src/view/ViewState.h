#pragma once
// The view's state: the program's copies of the orbit camera, the zoom step of the last zoom and
// the roaming camera (eye, target, field of view) as last read from the engine. Only the
// user-interface thread touches it.

// ---- Orbit camera copies ---------------------------------------------------------------------
extern double cameraXViewpoint, cameraYViewpoint, cameraZViewpoint; // view point [local m]
extern double cameraFieldOfView, cameraStepFOV;                     // [deg], 30 and 1 at start
extern int cameraRotateSpeed;
extern double cameraXAngle, cameraYAngle, cameraZAngle; // tilt, roll, azimuth [deg]
extern double cameraStepAngle;                          // [deg], 5 at start
extern int cameraXPan, cameraZPan, cameraStepPan;
extern int reversePanDirectionFlag, reverseZoomDirectionFlag;
extern double cameraInitialDistance, cameraDistance; // [m]

// ---- Zoom steps ------------------------------------------------------------------------------
extern float step;            // change of the camera distance by the last zoom step [m]; >= 0.2 after one
extern float MaxStep;         // the first zoom-in step of the run [m]; negative until it is learnt
extern double LastCameraDist; // camera distance before the last zoom step [m]

// ---- Roaming camera --------------------------------------------------------------------------
constexpr int kCameraNameSize = 128;
extern int activeCameraID;                             // 0 while the orbit camera is active
extern char activeCameraName[kCameraNameSize];         // the engine camera in use
extern char defaultCameraName[kCameraNameSize];        // the orbit camera's engine name
extern char roamingCameraName[kCameraNameSize];        // "R1"
extern double xyzEyeArrayPtr[3], xyzCenterArrayPtr[3]; // roaming eye and target [local m]
extern double roaming_Up_Rotation;                     // [deg], 0 at start
extern double roaming_FieldOfView;                     // [deg], 80 at start
// The height change [m] and turn [deg] the keys add to the look-at observer; 0 at every look-at.
extern double GlobalDeltaLookAtZ;
extern double DeltaLookAtRotate;

namespace mx::view
{

// Gives the state above its values at program start (the first zoom-in is learnt again).
void resetViewState();

} // namespace mx::view
