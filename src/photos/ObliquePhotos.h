#pragma once
// The photo look-ups of a clicked point: the oblique photos that show it, looking roughly the way
// the 3D view looks, best first in the oblique photo window (or, for a model with drone photo
// positions, the drone photos taken near it), and the list of every oblique photo whose camera has
// a free line of sight to it.

#include "core/PanelStruct.h"
#include "photos/ObliqueCamera.h"

#include <functional>
#include <string>
#include <vector>

namespace mx::photos
{

// What the photo search needs of the windows. The oblique photo window's library implements it and
// hands it in when the main window's commands are connected.
class ObliqueSearchUi
{
public:
    virtual ~ObliqueSearchUi() = default;
    // Shows entry index of OOO in the oblique photo window, made when it does not exist; a zoom
    // above 0 is then set on its viewer.
    virtual void showObliquePhoto(int index, float zoom) = 0;
    // Closes the oblique photo window when it exists.
    virtual void closeObliquePhotoWindow() = 0;
    // Forgets the window's point marker layer, so the next point marker starts a new one.
    virtual void forgetPointMarkers() = 0;
};

// What the menus set for the search.
struct PhotoSearchOptions
{
    // Preferences > "Show Obliques 360 deg." is checked: the view's azimuth no longer limits the
    // photos.
    bool show360 = false;
};
PhotoSearchOptions& photoSearchOptions();

// The windows' side of the search; nullptr until a main window connected its commands.
void setObliqueSearchUi(ObliqueSearchUi* ui);
ObliqueSearchUi* obliqueSearchUi();

// How the 3D view looks when the point is clicked.
struct SearchView
{
    float viewAzimuth_deg = 0;     // the orbit camera's azimuth, 0 to 360
    bool flipped = false;          // the model's file name says "Flipped"
    bool show360 = false;          // "Show Obliques 360 deg." is checked
    double shiftX = 0, shiftY = 0; // OC(0), OC(1): a model in small local coordinates shows every photo
};

// True when the photo looks the way the view looks: less than 40 degrees off its azimuth, or
// looking down at 80 degrees or more, or any photo when the view is flipped, 360 degrees are shown
// or the model lies in small local coordinates (|shiftX| + |shiftY| < 10000).
bool isRelevant(const OBLIQUE& photo, const SearchView& view);

// The order in which candidates show the point (x, y, z): the indexes of the relevant candidates on
// whose frames the point falls (edges included), by the pixel distance of the point from the
// photo's centre, truncated; equal distances in the order of their indexes' decimal texts.
std::vector<int> rankObliques(const OBLIQUE* candidates, int count, double x, double y, float z,
                              const SearchView& view);

// The drone photos taken within 15 m of (x, y) looking within 10 degrees of the view's azimuth, from
// the drone photo lines (image name, camera X Y Z, look-at X Y Z, azimuth, pitch, principal distance,
// DX, DY, DZ, distance, rotation; blanks between), in line order; each a drone photo record (fpc =
// minus its distance). imagePathOf gives a line's image file ("" when it does not exist, the line is
// then skipped). Lines with missing fields are skipped.
std::vector<OBLIQUE>
dronePhotosNear(double x, double y, float viewAzimuth_deg, const std::vector<std::string>& lines,
                const std::function<std::string(const std::string& imageName)>& imagePathOf);

// One line of the visibility list: "%8.2f %8.2f    %s" with the distance [m] from the point to the
// camera, the ground size of a pixel [cm] and the image's file name from its first "!" on.
std::string visibilityLine(const OBLIQUE& photo, float distance_m);

} // namespace mx::photos

// Shift+Alt click: fills OOO and relevants with the photos that show the point (project
// coordinates), best first, writes the counts to the status bar and shows the best photo in the
// oblique photo window, or closes the window when there is none.
void StretchOblique(const TGIS_Point3D& ForOblipoint);

// Shift+Ctrl click: the oblique photos near the point (project coordinates) that see it without
// obstruction: the header "Distance,Res (cm/pix) ,Image", then one visibilityLine per photo.
std::vector<std::string> CountRelevantObliques(const TGIS_Point3D& ForOblipoint);
