#pragma once
// Where the coordinates of a Collada file written by the model export stand. The export writes
// the model file's own coordinates, which a model with an offset file keeps apart from its
// coordinate system by that offset; the file records the offset (collada/EpsgTag.h) and its EPSG
// code. A file written before the offset was recorded tells it through its panels: each panel's
// data holds its corners in project coordinates beside its shape in the file's coordinates.

#include <array>
#include <string>
#include <vector>

namespace mx::models
{

// Why an exported Collada file cannot be placed in a model of EPSG code modelEpsg: the file is
// tagged with another code (both codes known). Empty when nothing speaks against it.
std::string exportedFileRefusal(const std::string& daeFile, int modelEpsg);

// What the panels of an exported file tell of its frame.
enum class PanelFrame
{
    NoPanels,  // no panel of the file has both its shape among layers and recorded corners
    Agreed,    // most panels agree on one offset
    Disagreed, // no offset is shared by most panels
};

// Finds the offset that takes the file's coordinates into project coordinates [m] from the
// panels in daeFile: each panel's recorded corners against the extent of its layer among layers
// (named "..._N_G_geometry", not yet moved from the file's coordinates). A panel agrees with an
// offset within kFrameAgreement_m. With Agreed, offset holds the offset the panels share.
PanelFrame frameFromPanels(const std::string& daeFile, const std::vector<std::string>& layers,
                           std::array<double, 3>& offset);

// How far two panels' offsets may lie apart and still be one frame [m]: far above the
// micrometres of the written numbers, far below any offset between two frames.
constexpr double kFrameAgreement_m = 0.01;

} // namespace mx::models
