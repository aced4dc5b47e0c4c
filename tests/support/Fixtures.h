#pragma once
// Small meshes written as OBJ text for the model readers and the engine. Coordinates are
// metres, x east, y north, z up, stored as the file's x, y, z. The numbers are chosen so
// that expected values can be worked out by hand.

#include <string>

namespace test
{

// The house: footprint x 0..10, y 0..8, eaves at z 3, ridge along x at y 4, z 6; 10 vertices
// and 14 triangles, no normals or texture coordinates.
// - group "roof" (material "roof", red): 4 triangles. The south plane rises 3 m over 4 m
//   (tilt atan(3/4) = 36.87 deg, facing azimuth 180 deg, normal (0, -0.6, 0.8), slope 5 m,
//   area 50 m2); the north plane mirrors it.
// - group "walls" (material "walls", white): 10 triangles, the four walls and both gables.
// Vertex numbers (1-based): 1 (0,0,0) 2 (10,0,0) 3 (10,8,0) 4 (0,8,0) 5 (0,0,3) 6 (10,0,3)
// 7 (10,8,3) 8 (0,8,3) 9 (0,4,6) 10 (10,4,6).
std::string houseObjText(const std::string& mtlName = "house.mtl");
std::string houseMtlText();
// Writes folder + name + ".obj" and ".mtl"; returns the OBJ path (empty, with a test failure,
// when it cannot be written).
std::string writeHouseObj(const std::string& folder, const std::string& name = "house");

// A wall: the vertical rectangle x = x_m, y from y_m - width_m / 2 to y_m + width_m / 2, z from
// base_m to base_m + height_m; two triangles in group "wall" (no material), facing -x when x_m > 0
// and +x otherwise (towards the origin).
struct WallSpec
{
    double x_m = -4.0;
    double y_m = 0.0;
    double width_m = 10.0;
    double height_m = 12.0;
    double base_m = 0.0;
};
std::string wallObjText(const WallSpec& wall);
// Writes folder + name + ".obj" (no material file); returns its path.
std::string writeWallObj(const std::string& folder, const WallSpec& wall = {},
                         const std::string& name = "wall");

// The folder of the sample house the build generates ("house.obj", "house.mtl", "house.jpg",
// "house.prj", "offset.txt"), ending with "/". Tests that change files copy it first.
std::string sampleHouseFolder();
// Copies the sample house's files (not the folders an earlier open made beside it) into folder
// (made when missing, ending with "/"); returns the path of the copied "house.obj".
std::string copySampleHouse(const std::string& folder);

// GDAL's own listing of a vector file (`ogrinfo -ro -al`), as a user would check it.
std::string ogrinfo(const std::string& path);

} // namespace test
