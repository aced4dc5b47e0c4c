/*
 * Answers two questions about a clicked point: which photos show it, and which oblique cameras
 * have a free line to it. StretchOblique takes the view from currentView, then ranks the
 * candidates in GotO8 or, for a model with drone positions, filters the lines in TSOPK. Either way
 * the chosen records land in OOO with their number in relevants, and the photo window is told
 * through searchUi. CountRelevantObliques starts from the same candidates but tests each line of
 * sight and returns text, leaving OOO and relevants alone. Ranking, drone filtering and line
 * formatting get their data as arguments; the functions after them supply the shared state.
 */
#include "photos/ObliquePhotos.h"

#include "core/Geometry.h"
#include "core/Numbers.h"
#include "photos/FootprintSets.h"
#include "photos/PhotosState.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/StatusTexts.h"
#include "view/ViewState.h"

#include <algorithm>
#include <cmath>

namespace mx::photos
{

namespace
{

// Not owned: it is never deleted here, so whoever hands it in must keep it alive or set nullptr
// again.
ObliqueSearchUi* searchUi = nullptr;
PhotoSearchOptions searchOptions;

// Field counts of a drone photo line: the image name and 14 numbers.
constexpr int kDroneNumbers = 14;
// Horizontal reach from the clicked point; a photo at exactly this distance is kept.
constexpr float kDroneReach_m = 15.0f;
// Compared with a difference already cut to whole degrees, so 10.9 degrees off still passes and
// 11.0 does not.
constexpr int kDroneAngle_deg = 10;
constexpr int kObliqueAngle_deg = 40;
constexpr int kSteepIncl_deg = 80;

// The returned views point into line's own characters, so line must outlive them. A line of blanks
// gives an empty list.
std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size())
    {
        // The cast matters: std::isspace is undefined for negative values, which a plain char can
        // hold for non-ASCII letters.
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        // Trailing blanks bring i to the end with nothing after start; the test keeps that from
        // becoming an empty word.
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

} // namespace

void setObliqueSearchUi(ObliqueSearchUi* ui)
{
    searchUi = ui;
}

ObliqueSearchUi* obliqueSearchUi()
{
    return searchUi;
}

PhotoSearchOptions& photoSearchOptions()
{
    return searchOptions;
}

bool isRelevant(const OBLIQUE& photo, const SearchView& view)
{
    const int dif =
        static_cast<int>(GetAngleBetweenAzimuths(static_cast<float>(photo.Azimuth), view.viewAzimuth_deg));
    // Shifts of 4000 and -3000 add up to 7000, which counts as local; the absolute values keep
    // opposite signs from cancelling out.
    const bool localModel = static_cast<float>(std::fabs(view.shiftX) + std::fabs(view.shiftY)) < 10000.0f;
    return view.flipped || dif < kObliqueAngle_deg || view.show360 || localModel ||
           photo.Incl >= kSteepIncl_deg;
}

// Each hit becomes a text key of distance and index; the sorted keys are then read back into
// indexes of the candidates array, which must hold at least count records.
std::vector<int> rankObliques(const OBLIQUE* candidates, int count, double x, double y, float z,
                              const SearchView& view)
{
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i)
    {
        const OBLIQUE& photo = candidates[i];
        if (!platform::isExistingFile(photo.Proj) || !isRelevant(photo, view))
            continue;
        double px = 0, py = 0;
        if (!Ob_World2Pic(x, y, z, photo, px, py))
            continue; // behind the camera, or a record without a camera model
        // A frame of 0 to 4000 by -3000 to 0 has its centre at (2000, -1500); a point at pixel
        // (2300, -1100) is then 500 pixels off.
        const float cx = (photo.Xmin + photo.Xmax) / 2, cy = (photo.Ymin + photo.Ymax) / 2;
        if (std::fabs(px - cx) > (photo.Xmax - photo.Xmin) / 2 ||
            std::fabs(py - cy) > (photo.Ymax - photo.Ymin) / 2)
            continue;
        const int d = static_cast<int>(distance(px, py, cx, cy));
        // The zero padding makes text order equal to numeric order for the distances: 500 pixels
        // for candidate 7 gives "00000500 7". The index is not padded, so at equal distance 10
        // comes before 2.
        keys.push_back(platform::format("%08d %d", d, i));
    }
    // Sorted as texts: by distance, then by the index's decimal text.
    std::sort(keys.begin(), keys.end());
    std::vector<int> order;
    // The index starts at position 9, after eight digits and the blank; a change to the key format
    // must change this too.
    for (const std::string& key : keys)
        order.push_back(std::stoi(key.substr(9)));
    return order;
}

std::vector<OBLIQUE>
dronePhotosNear(double x, double y, float viewAzimuth_deg, const std::vector<std::string>& lines,
                const std::function<std::string(const std::string& imageName)>& imagePathOf)
{
    std::vector<OBLIQUE> photos;
    for (const std::string& line : lines)
    {
        const std::vector<std::string_view> fields = words(line);
        // Extra fields at the end are ignored. Image names must not contain blanks, as a blank
        // would shift every number after it.
        if (static_cast<int>(fields.size()) < 1 + kDroneNumbers)
            continue;
        double n[kDroneNumbers];
        bool complete = true;
        // Stops at the first field that is no finite number. The rest of n is then unset, so
        // complete must be tested before n is used.
        for (int i = 0; i < kDroneNumbers && complete; ++i)
        {
            std::string_view text = fields[static_cast<std::size_t>(i + 1)];
            const auto value = core::scanNumber(text);
            complete = value.has_value() && std::isfinite(*value);
            n[i] = value.value_or(0.0);
        }
        if (!complete)
            continue;
        const float dist = static_cast<float>(distance(x, y, n[0], n[1]));
        // The direction comes from the camera and look-at positions, not from the azimuth field of
        // the line.
        const float az = static_cast<float>(azimD(n[0], n[1], n[3], n[4]));
        if (static_cast<int>(GetAngleBetweenAzimuths(az, viewAzimuth_deg)) > kDroneAngle_deg ||
            dist > kDroneReach_m)
            continue;
        // Asked only after the distance and angle tests, so no file is looked up for photos that
        // are out anyway.
        const std::string path = imagePathOf(std::string(fields[0]));
        if (path.empty())
            continue;
        OBLIQUE photo;
        photo.Proj = path;
        photo.RotationDeg = static_cast<int>(n[13]);
        photo.Qxorg = n[0];
        photo.Qyorg = n[1];
        photo.Qzorg = static_cast<float>(n[2]);
        photo.fpc = -dist;
        photo.Azimuth = static_cast<int>(az);
        photo.Incl = 0;
        photos.push_back(std::move(photo));
    }
    return photos;
}

// A 36 mm sensor 6000 pixels wide has a pitch of 0.006 mm; at 500 m with a principal distance of
// 100 mm one pixel covers 3.00 cm. Without a width or principal distance the size is printed as 0.
std::string visibilityLine(const OBLIQUE& photo, float distance_m)
{
    // The pixel pitch [mm] times the distance over the principal distance: a pixel's ground size.
    const float res = photo.Width > 0 && photo.fpc != 0
                          ? static_cast<float>(photo.QW_mm / static_cast<float>(photo.Width)) * distance_m /
                                photo.fpc * 100.0f
                          : 0.0f;
    std::string name = platform::fileNameOf(photo.Proj);
    // Drops everything up to and including the first "!"; a name without one stays whole.
    if (const std::size_t bang = name.find('!'); bang != std::string::npos)
        name.erase(0, bang + 1);
    return platform::format("%8.2f %8.2f    %s", static_cast<double>(distance_m), static_cast<double>(res),
                            name.c_str());
}

} // namespace mx::photos

namespace
{

mx::photos::SearchView currentView()
{
    mx::photos::SearchView view;
    view.viewAzimuth_deg = static_cast<float>(cameraZAngle);
    // The search expects 0 to 360, so -90 becomes 270.
    if (view.viewAzimuth_deg < 0)
        view.viewAzimuth_deg += 360;
    view.flipped = FLIPPED;
    view.show360 = mx::photos::photoSearchOptions().show360;
    view.shiftX = OC(0);
    view.shiftY = OC(1);
    return view;
}

// Fills OOO with the oblique candidates that show the point, best first.
void takeObliques(int candidates, double x, double y, float z, const mx::photos::SearchView& view)
{
    const std::vector<int> order = mx::photos::rankObliques(GotO8, candidates, x, y, z, view);
    SSetTextOv3(3, mx::platform::format(" %d Oblique images. Azimuth %.0f  %d relevants   ", candidates,
                                        static_cast<double>(view.viewAzimuth_deg),
                                        static_cast<int>(order.size())));
    // Appends at relevants, so the caller must have set it to 0 first.
    for (int index : order)
        OOO[relevants++] = GotO8[index];
}

// Fills OOO with the drone photos taken near the point.
void takeDronePhotos(double x, double y, const mx::photos::SearchView& view)
{
    const std::vector<std::string> lines(TSOPK.begin(), TSOPK.end());
    const std::vector<OBLIQUE> photos = mx::photos::dronePhotosNear(
        x, y, view.viewAzimuth_deg, lines,
        [](const std::string& name)
        {
            // The image is looked for as ".jpg" whatever extension the list gives. The empty text
            // for a missing file makes dronePhotosNear skip the line.
            const mx::photos::LocatedImage image =
                mx::photos::imageLocator().locate(DIR_OPK, mx::platform::changeExtension(name, ".jpg"));
            return image.exists ? image.path : std::string();
        });
    // Beyond the list's capacity the first photos in line order are kept, not the nearest ones.
    const int taken = std::min(static_cast<int>(photos.size()), mx::photos::kMaxPhotoList);
    for (int i = 0; i < taken; ++i)
        OOO[relevants++] = photos[static_cast<std::size_t>(i)];
    SSetTextOv3(3, mx::platform::format(" %d images. Azimuth %d  %d relevants", DezeOPK,
                                        static_cast<int>(std::lround(view.viewAzimuth_deg)), relevants));
    if (taken < static_cast<int>(photos.size()))
        ShowMessage(
            mx::platform::format("%d drone photos were taken near this point; the photo list holds the "
                                 "first %d of them.",
                                 static_cast<int>(photos.size()), mx::photos::kMaxPhotoList));
}

} // namespace

void StretchOblique(const TGIS_Point3D& ForOblipoint)
{
    mx::photos::ObliqueSearchUi* ui = mx::photos::obliqueSearchUi();
    if (ui)
        ui->forgetPointMarkers();
    const mx::photos::SearchView view = currentView();
    const double x = ForOblipoint.X, y = ForOblipoint.Y;
    const float z = static_cast<float>(ForOblipoint.Z);
    // Must run before takeObliques, which reads the candidates from GotO8.
    const int candidates = GetO8s({x, y});
    relevants = 0;
    // Drone positions take precedence: when the model has them, the oblique candidates are not
    // used.
    if (candidates != 0 && DezeOPK == 0)
        takeObliques(candidates, x, y, z, view);
    if (DezeOPK != 0)
        takeDronePhotos(x, y, view);
    // Without a connected window the photo list is still filled; only the display is left out.
    if (!ui)
        return;
    // A zoom that is not above 0 leaves the viewer's zoom unset.
    if (relevants > 0)
        ui->showObliquePhoto(0, -9.0f);
    else
        ui->closeObliquePhotoWindow();
}

std::vector<std::string> CountRelevantObliques(const TGIS_Point3D& ForOblipoint)
{
    std::vector<std::string> list{"Distance,Res (cm/pix) ,Image"};
    const int n = GetO8s({ForOblipoint.X, ForOblipoint.Y});
    const double start[3] = {ForOblipoint.X, ForOblipoint.Y, static_cast<float>(ForOblipoint.Z)};
    for (int i = 0; i < n; ++i)
    {
        const OBLIQUE& photo = GotO8[i];
        if (!mx::platform::isExistingFile(photo.Proj))
            continue;
        if (i % 5 == 0)
            SSetTextOv3W(mx::platform::format("Checking image %d out of %d", i + 1, n));
        const double camera[3] = {photo.Qxorg, photo.Qyorg, photo.Qzorg};
        double hit[3];
        // Skipping the first half metre keeps the surface the point lies on from counting as an
        // obstruction. Only the line of sight decides here: neither the photo's frame nor its
        // azimuth is tested.
        if (GetObstruction(start, camera, hit, 0.5) != 0)
            continue;
        // The slant distance, height difference included, unlike the horizontal distance used for
        // drone photos.
        const float d = static_cast<float>(
            distance(ForOblipoint.X, ForOblipoint.Y, ForOblipoint.Z, camera[0], camera[1], camera[2]));
        list.push_back(mx::photos::visibilityLine(photo, d));
    }
    return list;
}
