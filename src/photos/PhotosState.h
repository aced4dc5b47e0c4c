#pragma once
// The photo subsystem's counts of the open model; the model-open command sets them to 0 and
// the photo loading fills them. (The drone photo list and the oblique count are model state,
// shell/ModelState.h, because the File menu reads them.)

extern int DezeFacades;        // facade photo records of the open model
extern int DezeSlantorExtents; // footprint files in use

namespace mx::photos
{

// The counts above as at program start.
void resetPhotosState();

} // namespace mx::photos
