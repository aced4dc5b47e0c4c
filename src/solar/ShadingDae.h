#pragma once
// The ray file of a panel ("_Shading.dae"): every obstructed shading ray as a line segment from
// the test point to the point where the scene blocks it, in a Collada 1.4.1 document with one
// line geometry placed by a visual scene. Coordinates are project coordinates [m], Z up. The
// document is built in memory and written whole, so no reader ever meets half a file.

#include "core/PanelStruct.h"
#include "solar/ShadingCore.h"

#include <string>
#include <vector>

// The given ray-file interface of the user-interface thread: one file open at a time. Opening
// while open abandons the earlier file (nothing of it is written).
void BeginShadingDAE(const std::string& filename);
// Adds one ray (local frame; the model shift OC is added); a ray with a NaN coordinate is left out.
void LogShadowRay(const Vec3& orig, const Vec3& hit, double altitude, double azimuth);
// Writes the open file and closes it.
void EndDAE();
// Rays recorded in the open (or last) ray file.
int GetRayCount();

namespace mx::solar
{

class RayColladaFile
{
public:
    explicit RayColladaFile(std::string geometryName);
    // Adds a ray in project coordinates; false (nothing added) when a coordinate is NaN.
    bool addRay(const Vec3& start, const Vec3& hit);
    int rayCount() const { return m_rays; }
    // The whole document.
    std::string text() const;

private:
    std::string m_name;
    std::string m_values; // "x y z x y z ..." of every ray
    int m_rays = 0;
};

// The geometry name of a ray file: its name without folder and extension, "Panel-" removed
// ("Panel-3_A_Shading.dae" gives "3_A_Shading").
std::string rayGeometryName(const std::string& rayFilePath);

// Writes the rays (local frame, shift added) as the ray file at path. False, with error set,
// when it cannot be written; a previous file then stays. The file reaches the disk with the
// run's other files (syncRunFiles).
bool writeRayFile(const std::string& path, const std::vector<RayRecord>& rays, const double shift[3],
                  std::string& error);

} // namespace mx::solar
