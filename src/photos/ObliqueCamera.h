#pragma once
// The camera model of an oblique aerial photo, as the attribute fields of its footprint polygon
// carry it, and the geometry the photo search and the oblique photo window work with: a project
// point to a pixel of the photo, and a pixel of the photo to the model point it shows.
//
// Frames: project coordinates are metres in the model's system (X east, Y north, Z up); the engine
// works in project - OC(axis). Image-plane coordinates are millimetres on the sensor from the
// principal point, x right, y up. Pixel coordinates run x from 0 at the photo's left edge to Width
// at its right edge, and y from 0 at the top edge down to -Height at the bottom edge.
//
// Rotation: row 1 of Q gives the image x axis, row 2 the image y axis, row 3 the viewing axis, all
// applied to (X - Xorg, Y - Yorg, Zorg - Z) (note the sign of the height). A point lies in front
// of the camera when row 3 gives it a positive depth.

#include <string>

// The camera model of one oblique photo; copied by value. A new record has every number 0, both
// flags false and an empty Proj.
struct OBLIQUE
{
    double q11 = 0, q12 = 0, q13 = 0, q21 = 0, q22 = 0, q23 = 0, q31 = 0, q32 = 0, q33 = 0;
    double Qxtarg = 0, Qytarg = 0; // the target point, the ground point on the camera axis (project)
    double Qxorg = 0, Qyorg = 0;   // the camera centre (project)
    float Qztarg = 0, Qzorg = 0;
    double PrincipalXOffset = 0, PrincipalYOffset = 0; // [mm on the sensor]
    double RadialK1 = 0, RadialK2 = 0, RadialK3 = 0;   // for r^2, r^4, r^6, r in mm
    int RotationDeg = 0;                               // the photo's turn in the oblique window [deg]
    int PseudoIndex = 0;     // index in the candidate table; -9 when not made by the search
    int PseudoGlobalUid = 0; // uid across all footprint files of the set; -9 when built from a shape
    float fpc = 0;           // principal distance [mm]; a drone photo record holds minus its distance [m]
    float QW_mm = 0;         // sensor width [mm]
    float QPicX0 = 0, QPicY0 = 0;                 // principal point [px]
    float QScale = 0;                             // pixels per mm on the sensor
    float QPicX00 = 0, QPicY00 = 0;               // image centre [px]
    double FPX[4] = {}, FPY[4] = {}, FPZ[4] = {}; // the first four corners of the footprint (project)
    int Azimuth = 0;                              // viewing azimuth [deg clockwise from north]
    int Ravia = 0;                                // carried unchanged
    int Incl = 0;                                 // the axis' inclination below the horizon [deg]
    int Width = 0, Height = 0;                    // [px]
    int MMount = 0;                               // camera number within a multi-camera mount
    int Month = 0, Year = 0, Day = 0;
    float Xmin = 0, Xmax = 0, Ymin = 0, Ymax = 0; // the photo frame in pixels: 0, Width, -Height, 0
    double OX0 = 0, OX1 = 0, OY0 = 0, OY1 = 0;    // the footprint's box (project): min X, max X, min Y, max Y
    bool IsHidden = false;
    bool PrincipalXOffsetASREAD = false;
    std::string Proj; // full path of the photo's image file
};

// -1 when rr < min(r1, r2), 1 when rr > max(r1, r2), else 0 (both ends inclusive).
int limitd(double r1, double rr, double r2);

// The path with its extension changed to ".ecw" when that file exists and an ".ecw" photo can be
// shown, else FN unchanged.
std::string EcwFromJpg(const std::string& FN);

// The pixel of photo O at which the project point (wx, wy, wz) appears: collinearity, then the
// radial distortion when K1 is set and the undistorted pixel lies inside the frame shrunk by 1 % of
// its size on every side. False, with px and py unchanged, when the point cannot appear in the
// photo: behind the camera or in its plane, or a record without a usable camera model.
bool Ob_World2Pic(double wx, double wy, float wz, const OBLIQUE& O, double& px, double& py);

// The model point seen at pixel (px, py) of photo O (project coordinates) and its distance [m] from
// the camera centre: the camera's ray through the pixel cut with the model wherever it meets it,
// at any height. 0, with the outputs unchanged, when the ray meets no model surface (the sky) or
// the record has no usable camera model. The distortion is not undone.
double Pic2World(double px, double py, const OBLIQUE& O, double& wx, double& wy, float& wz);

// The distance [m] from V1 to the first point of the model mesh on the segment V1 -> V2 farther
// than skipDistance [m] from V1, with that point written to V3; V1, V2, V3 in project coordinates.
// 0, with V3 unchanged, when the segment meets nothing.
double GetObstruction(const double V1[3], const double V2[3], double V3[3], double skipDistance);

// The ground size of one pixel [cm]: 100 * distanceM * sensorWidthMm / focalLength / imageWidthPixels.
// 0 for a focal length or an image width of 0 or less.
double calculateResolutionCmPerPixel(int imageWidthPixels, double sensorWidthMm, double focalLength,
                                     double distanceM);

namespace mx::photos
{

// True when the record carries a camera model that can project: a positive principal distance, a
// positive image size and sensor width, and finite pixel constants.
bool hasCameraModel(const OBLIQUE& O);

// The picture constants of a record from its size, sensor width and principal point offsets
// (QPicX00, QPicY00, QScale, QPicX0, QPicY0, and the frame Xmin .. Ymax).
void setPictureConstants(OBLIQUE& O);

// The inclination of the camera axis below the horizon [deg, truncated toward zero] from the
// camera centre and the target point; a target nearer than 0.01 m horizontally counts as 0.01 m
// away.
int inclinationOf(double xOrg, double yOrg, float zOrg, double xTarget, double yTarget, float zTarget);

} // namespace mx::photos
