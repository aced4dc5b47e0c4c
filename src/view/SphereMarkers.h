#pragma once
// Sphere and crane markers: placed from code, brought back from the model's
// "SpheresAndCranes.csv" (project coordinates) and listed with their project coordinates.

#include <string>

extern bool CENTERSPHEREVISIBLE; // a marker was placed by AddSphere since the last hide

// Adds a marker named "S" + a run counter at the project point, of Diameter [m] in TC (TColor).
void AddSphere(double East, double North, double Z, float Diameter, unsigned TC);

namespace mx::view
{

// Adds the markers of the file (project coordinates); returns the number of lines read, -1 with
// error set when the file cannot be read. Lines that do not hold a marker are skipped.
int importSphereMarkers(const std::string &file, std::string &error);
// "Name,X,Y,Z" and one line "%s,%.2lf,%.2lf,%.2lf" per engine marker in project coordinates,
// lines ending in CR LF.
std::string sphereMarkerListing();

void resetSphereMarkerState();

} // namespace mx::view
