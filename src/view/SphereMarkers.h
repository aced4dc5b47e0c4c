#pragma once
// Sphere and crane markers: placed from code, brought back from the model's
// "SpheresAndCranes.csv" (project coordinates) and listed with the model's centring shift.

#include "core/PanelStruct.h"

#include <optional>
#include <string>

extern bool CENTERSPHEREVISIBLE; // a marker was placed by AddSphere since the last hide
// The centre of the photo cameras' footprint (project coordinates), from the "*convexhull.shp"
// beside the open model; nullopt when the model has none.
extern std::optional<TGIS_Point3D> ConvexHullCenterPoint;

// Adds a marker named "S" + a run counter at the project point, of Diameter [m] in TC (TColor).
void AddSphere(double East, double North, double Z, float Diameter, unsigned TC);

namespace mx::view
{

// The least margin [m] around the model's plan extent within which a marker counts as the model's.
constexpr double kMarkerMargin_m = 50.0;
// The engine point of a marker whose file line holds stored: the file holds project coordinates
// (this program writes them, so that derived models with other centres share the file), unless
// only the engine's frame (which other programs write) puts the marker near the model, that is
// within the plan extent localMinMax (min/max pairs of x, y, z in engine coordinates) grown by
// half its larger side and at least kMarkerMargin_m. True when the engine's frame was taken.
bool markerCentreFromFile(const double stored[3], const double oc[3], const double localMinMax[6],
                          double centre[3]);

// Adds the markers of the file, each line in the frame markerCentreFromFile finds for it; returns
// the number of lines read, -1 with error set when the file cannot be read (a pipe, a device or a
// file of more than kStringFromFileLimit bytes included). Lines that do not hold a marker are
// skipped.
int importSphereMarkers(const std::string& file, std::string& error);
// "Name,X,Y,Z" and one line "%s,%.2lf,%.2lf,%.2lf" per engine marker: its centre plus the
// model's centring shift OriginalobjectCenter (not the offset), lines ending in CR LF.
std::string sphereMarkerListing();

// The middle of the extent of every point of the vector file (project coordinates); nullopt,
// with error set, when the file cannot be read or holds no point.
std::optional<TGIS_Point3D> footprintCentre(const std::string& file, std::string& error);

// The main window's caption with the marker count: from its last "!" 99 characters are dropped
// (fewer where it ends sooner), then "! ", the count and " Spheres and Cranes" are appended.
std::string markerCountCaption(const std::string& caption, int count);

// "Show/Hide cameras center": with a marker placed since the last hide, deletes every sphere
// marker; otherwise puts a red ball of 0.5 m on the model surface under the footprint's centre.
// Nothing without a footprint.
void toggleCameraCentre();

void resetSphereMarkerState();

} // namespace mx::view
