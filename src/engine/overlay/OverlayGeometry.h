#pragma once
// Where overlay items stand in the scene, shared by drawing and picking.

#include "engine/camera/Cameras.h"
#include "engine/overlay/Overlay.h"

namespace mx::engine
{

// Corners of a billboard's picture in the local frame: bottom-left, bottom-right, top-right,
// top-left. A facing billboard turns with the camera; a static one is turned by its rotation.
void billboardCorners(const Billboard& billboard, const ViewPose& pose, double corners[4][3]);

} // namespace mx::engine
