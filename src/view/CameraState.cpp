/*
 * Holds the camera values as plain globals, each defined with the same start value that
 * resetCameraState() gives it again, so a changed start value has to be changed in both places.
 */
#include "view/CameraState.h"

#include <algorithm>

float step = 0.0f;
float MaxStep = -9.0f;
double LastCameraDist = 0.0;

int activeCameraID = 0;
char activeCameraName[kCameraNameSize] = "";
char defaultCameraName[kCameraNameSize] = "";
char roamingCameraName[kCameraNameSize] = "";
double xyzEyeArrayPtr[3] = {0, 0, 0};
double xyzCenterArrayPtr[3] = {0, 0, 0};
double roaming_Up_Rotation = 0.0;
double roaming_FieldOfView = 80.0;

namespace mx::view
{

void resetCameraState()
{
    step = 0.0f;
    MaxStep = -9.0f;
    LastCameraDist = 0.0;
    activeCameraID = 0;
    // A zero in the first byte empties each name; the bytes after it keep their old content.
    activeCameraName[0] = defaultCameraName[0] = roamingCameraName[0] = '\0';
    std::fill_n(xyzEyeArrayPtr, 3, 0.0);
    std::fill_n(xyzCenterArrayPtr, 3, 0.0);
    roaming_Up_Rotation = 0.0;
    roaming_FieldOfView = 80.0;
}

} // namespace mx::view
