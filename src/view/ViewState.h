#pragma once
// The view's state: the program's copies of the orbit camera, the zoom step of the last zoom and
// the roaming camera (eye, target, field of view) as last read from the engine. Only the
// user-interface thread touches it.

#include <string>
#include <vector>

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

// ---- The clicked point and the look-at's points ------------------------------------------------
// The point of the last click in the view (project coordinates after a plain click, engine
// coordinates after one with a modifier key or while digitizing); measuring's first point too.
extern double GlobalX1, GlobalY1, GlobalZ1;
extern int COUNT;                    // clicks in the view since start
extern std::string GlobalLayerName1; // engine layer under the first pick of the last click
extern std::string GlobalLayerName;  // engine layer under its second pick (measuring's first point)
extern std::vector<std::string> TDigitizedPoints; // one line per right click on the read-out path
// The name of the billboard or measurement being made, or of the item picked last.
extern std::string SelectedName;
// The look-at's observer and target [local m], as the rubber band's points 1 and 2 leave them,
// with their hit flags (2: on the mesh).
extern double xyzArray1[3], xyzArray2[3];
extern int hitFlag1, hitFlag2;
// The picked measure item (-1 none) and its two vertices [local m].
extern int SelectedIDX;
extern double SelectedX1, SelectedY1, SelectedZ1, SelectedX2, SelectedY2, SelectedZ2;
// The observer's height above point 1 [m], never below 0; the engine's observer offset (only
// the third entry set) and whether it is on.
extern float ObserverElevation;
extern double xyzDeltaArrayObserver[3];
extern int haveObserverFlag;
// 1: a finished rubber band only aims the look-at view; 0: it becomes a measurement.
extern int MEASUREOROBSERVER;
extern std::string MeasureHelp; // "\tDrag from Start to Target. Release  to finish."
// The model shift "Find model shift" found last [m]; "Shift the model" proposes it.
extern double ModelSHIFTX, ModelSHIFTY, ModelSHIFTZ;

namespace mx::view
{

// Gives the state above its values at program start (the first zoom-in is learnt again).
void resetViewState();

} // namespace mx::view
