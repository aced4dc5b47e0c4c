#pragma once
// A 360 degree panorama from the roaming observer: the roaming camera turns in 12 steps of 30
// degrees; at each step the engine renders the view at three times its size, the central strip
// covering exactly one step of azimuth is cut out, and the strips are joined side by side into one
// bitmap in the model's screenshots folder. The strip's width is measured on the model: mesh
// points picked along a row of the view show where the azimuth seen from the eye has turned by
// half a step.

#include <string>
#include <utility>
#include <vector>

namespace mx::view
{

constexpr double kPanoramaStep_deg = 30.0;
constexpr int kPanoramaSteps = 12;
constexpr int kPanoramaScale = 3;

// The working folder: workFolder + "PanFOV_" + the field of view in whole degrees + "/".
std::string panoramaWorkFolder(const std::string& workFolder, double fieldOfView_deg);

// The signed difference from one azimuth to another, wrapped into (-180, 180] [deg].
double azimuthTurn(double from_deg, double to_deg);

// Half the width [view pixels] of the strip that spans deltaAzimuth_deg: from the view's middle
// column rightwards along row viewHeight - 70, the first column whose picked mesh point lies more
// than half the step to the right of the heading seen from the eye; a column where the row shows
// no mesh (sky) is passed over. When no picked point gets there (the row sees sky, or the mesh
// ends first) the width follows from the roaming camera's field of view instead
// (stripHalfWidthFromFieldOfView). 0 when the roaming camera is not active. log (may be null)
// gets the "az.txt" lines.
int FindWidthOfPanorama(double deltaAzimuth_deg, int viewWidth_px, int viewHeight_px,
                        std::string* log = nullptr);

// Half the width [view pixels] of the strip that spans deltaAzimuth_deg in the panorama's frames,
// from the vertical field of view fieldOfView_deg: the frames are rendered at the view's
// proportions (its height taken as 2 x (viewHeight / 2)), so half a step lies
// (viewHeight / 2) x tan(step / 2) / tan(field of view / 2) pixels right of the middle. Kept
// within 1 .. viewWidth - viewWidth / 2.
int stripHalfWidthFromFieldOfView(double deltaAzimuth_deg, double fieldOfView_deg, int viewWidth_px,
                                  int viewHeight_px);

// Writes columns np1 (included) to np2 (excluded) of the bitmap inFile, stretched to np2 - np1 + 1
// columns, as outFile. False when inFile cannot be read or outFile written.
bool CropBitmap(const std::string& inFile, const std::string& outFile, int np1, int np2);

// Joins the bitmaps left to right into panorama (each fitted into the first one's size). False
// when a strip cannot be read or the panorama written.
bool CropBitmaps(const std::vector<std::string>& strips, const std::string& panorama);

// The panorama's file in folder: a random number from 0 to 32767, the observer text and
// "_Panorama.BMP"; another number when that file exists already, so an earlier panorama is never
// replaced.
std::string panoramaFileName(const std::string& folder, const std::string& observerText);

struct PanoramaRequest
{
    std::string workFolder;        // KORVEL_T
    std::string screenshotsFolder; // the model's "Screenshots/" folder
    int viewWidth_px = 0, viewHeight_px = 0;
};

// The panorama made step by step on the window's thread (the engine renders each view): start,
// then step(0) .. step(11), then finish. Each returns false, with error set (text for the user),
// when it fails: start when the roaming camera is not active or a folder cannot be made, a step
// when the engine or a bitmap step fails, finish when the panorama cannot be written.
class PanoramaMaker
{
public:
    explicit PanoramaMaker(PanoramaRequest request) : m_request(std::move(request)) {}
    bool start(std::string& error);
    // Turns the roaming camera by one step (not before the first view), renders the view and
    // cuts its strip.
    bool step(int index, std::string& error);
    // Joins the strips; the panorama's path, empty on failure. Once the panorama is written
    // the frames and strips are removed; after a failure they stay, and error says where.
    std::string finish(std::string& error);

private:
    PanoramaRequest m_request;
    std::string m_observer;
    int m_np1 = 0, m_np2 = 0;
    std::vector<std::string> m_strips;
};

// Makes the panorama in one go; the roaming camera stands 330 degrees turned afterwards. Returns
// the panorama's path; empty, with error set, as PanoramaMaker says.
std::string makePanorama(const PanoramaRequest& request, std::string& error);

} // namespace mx::view
