#pragma once
// The facade photo records as the photo window walks them: the record nearest a clicked point,
// the next or previous record, the highlight of the shown photo's line in the 3D view, and the
// view point that looks at the photographed spot. The sight line of the photo shown last lives
// in Facade1X .. Facade2Z (photos/PhotosState.h).

#include "core/ObserverList.h"
#include "core/PanelStruct.h"

#include <string>
#include <vector>

// The photo of the record whose hit point lies nearest P (project coordinates), the last of
// equally near ones; "" when there is no record. Sets the sight line (camera height = hit
// height), DistXY to the horizontal camera-to-hit distance and DistZ to the hit's height [m].
std::string FindRelevantFacade(const TGIS_Point3D& P, float& DistXY, float& DistZ);

// Highlights the facade line of photo JPG (red, width 12) and turns the one highlighted before
// back to blue, width 2. A line is matched by its whole id; nothing changes when none matches.
void SelectLine(const std::string& JPG);

// Gives measure item I the colour TC (0x00BBGGRR) and width 12 when TC is red, else 2; the rest
// of the item stays. Returns the engine's result.
int SetLineColor(int I, TColor TC);

// The photo of the record Add (+1 or -1) steps from the shown photo THE_JPG, cyclically, with
// idx its index; sets the sight line as recorded. "" (nothing changed) without records; the
// shown photo itself when it is not among the records.
std::string FindNextFacade(int Add, int& idx);

namespace mx::photos
{

// What the facade photos tell the photo window above them.
struct FacadeEvents
{
    // A photo search at a point (project coordinates) has run: the facade step follows.
    mx::core::ObserverList<const TGIS_Point3D&> photoSearched;
};
FacadeEvents& facadeEvents();

// FindNextFacade, stepping on past records whose photo file is missing (each named in missing)
// until one exists; "" when none does. The sight line is then that photo's.
std::string nextExistingFacade(int add, int& idx, std::vector<std::string>& missing);

// Shows or hides the facade lines of the last load; other measure-list items keep their state.
void setFacadeLinesVisible(bool visible);

// The three lines of the viewport file that shows the current sight line from 30 m behind the
// camera, 3 m above it, looking from the camera towards the hit point with the field of view
// fov_deg: "7.0 fov", "x y z+3", "0 0 azimuth". A sight line without a horizontal direction
// keeps the azimuth keepAzimuth_deg (the view's current one); when camera and hit point lie at
// one place the view point is the camera point.
std::vector<std::string> facadeViewportLines(double fov_deg, double keepAzimuth_deg);

} // namespace mx::photos
