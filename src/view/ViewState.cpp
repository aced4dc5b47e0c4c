/*
 * Defines the view's global state and puts it back to its start values. The variables are plain
 * globals that other view code reads and writes directly, as SaveViewport does when it fills the
 * camera copies from the engine. A start value that resetViewState sets stands in the variable's
 * definition too, so the two must be changed together.
 */
#include "view/ViewState.h"

#include "view/Billboards.h"
#include "view/NavigationState.h"
#include "view/SphereMarkers.h"
#include "view/ViewEvents.h"
#include "view/ViewUi.h"

#include <algorithm>

// In the local frame: SaveViewport adds OC(axis) for the file and RestoreViewport subtracts it, so
// a local 12 with an OC of 5000 is stored as 5012.
double cameraXViewpoint = 0, cameraYViewpoint = 0, cameraZViewpoint = 0;
double cameraFieldOfView = 30.0, cameraStepFOV = 1.0;
int cameraRotateSpeed = 1;
double cameraXAngle = 0, cameraYAngle = 0, cameraZAngle = 0;
double cameraStepAngle = 5.0;
int cameraXPan = 0, cameraZPan = 0, cameraStepPan = 1;
int reversePanDirectionFlag = 0, reverseZoomDirectionFlag = 0;
double cameraInitialDistance = 0, cameraDistance = 0;

float step = 0.0f;
float MaxStep = -9.0f;
double LastCameraDist = 0.0;

// Decides in SaveViewport whether the orbit view or the roaming view is stored.
int activeCameraID = 0;
char activeCameraName[kCameraNameSize] = "";
char defaultCameraName[kCameraNameSize] = "";
char roamingCameraName[kCameraNameSize] = "";
double xyzEyeArrayPtr[3] = {0, 0, 0};
double xyzCenterArrayPtr[3] = {0, 0, 0};
double roaming_Up_Rotation = 0.0;
double roaming_FieldOfView = 80.0;
double GlobalDeltaLookAtZ = 0.0;
double DeltaLookAtRotate = 0.0;

double GlobalX1 = 0, GlobalY1 = 0, GlobalZ1 = 0;
int COUNT = 0;
std::string GlobalLayerName1;
std::string GlobalLayerName;
std::vector<std::string> TDigitizedPoints;
std::string SelectedName;
double xyzArray1[3] = {}, xyzArray2[3] = {};
int hitFlag1 = 0, hitFlag2 = 0;
// -1 and not 0, since 0 could be the index of a picked item.
int SelectedIDX = -1;
double SelectedX1 = 0, SelectedY1 = 0, SelectedZ1 = 0, SelectedX2 = 0, SelectedY2 = 0, SelectedZ2 = 0;
float ObserverElevation = 0;
double xyzDeltaArrayObserver[3] = {};
int haveObserverFlag = 0;
int MEASUREOROBSERVER = 1;
std::string MeasureHelp = "\tDrag from Start to Target. Release  to finish.";
double ModelSHIFTX = 0, ModelSHIFTY = 0, ModelSHIFTZ = 0;

namespace mx::view
{

void resetViewState()
{
    // From here viewUi() gives nullptr, so an implementation must be joined again after a reset.
    joinViewUi(nullptr);
    viewEvents() = {};
    resetNavigationState();
    resetBillboardState();
    resetSphereMarkerState();
    cameraXViewpoint = cameraYViewpoint = cameraZViewpoint = 0;
    cameraFieldOfView = 30.0;
    cameraStepFOV = 1.0;
    cameraRotateSpeed = 1;
    cameraXAngle = cameraYAngle = cameraZAngle = 0;
    cameraStepAngle = 5.0;
    cameraXPan = cameraZPan = 0;
    cameraStepPan = 1;
    reversePanDirectionFlag = reverseZoomDirectionFlag = 0;
    cameraInitialDistance = cameraDistance = 0;

    step = 0.0f;
    MaxStep = -9.0f;
    LastCameraDist = 0.0;
    activeCameraID = 0;
    // A zero first character makes each an empty C string; the bytes behind it keep their old
    // values.
    activeCameraName[0] = defaultCameraName[0] = roamingCameraName[0] = '\0';
    std::fill_n(xyzEyeArrayPtr, 3, 0.0);
    std::fill_n(xyzCenterArrayPtr, 3, 0.0);
    roaming_Up_Rotation = 0.0;
    roaming_FieldOfView = 80.0;
    GlobalDeltaLookAtZ = 0.0;
    DeltaLookAtRotate = 0.0;

    GlobalX1 = GlobalY1 = GlobalZ1 = 0;
    COUNT = 0;
    GlobalLayerName1.clear();
    GlobalLayerName.clear();
    TDigitizedPoints.clear();
    SelectedName.clear();
    std::fill_n(xyzArray1, 3, 0.0);
    std::fill_n(xyzArray2, 3, 0.0);
    hitFlag1 = hitFlag2 = 0;
    SelectedIDX = -1;
    SelectedX1 = SelectedY1 = SelectedZ1 = SelectedX2 = SelectedY2 = SelectedZ2 = 0;
    ObserverElevation = 0;
    std::fill_n(xyzDeltaArrayObserver, 3, 0.0);
    haveObserverFlag = 0;
    MEASUREOROBSERVER = 1;
    ModelSHIFTX = ModelSHIFTY = ModelSHIFTZ = 0;
}

} // namespace mx::view
