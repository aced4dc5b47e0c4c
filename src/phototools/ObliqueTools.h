#pragma once
// The arithmetic and files behind the oblique photo window and its tools, callable without a
// window: the window's title and its fit to a photo, the drawing order of a viewer's layers, the
// browse step, the measurement between two model points, the report file and the checks of the
// save and export tools.

#include "core/PanelStruct.h"
#include "photos/ObliqueCamera.h"

#include <optional>
#include <string>
#include <vector>

namespace mx::phototools
{

// The window title of a photo: " Az %d Incl %d [%d] %s" (azimuth, inclination, the number of
// photos found, the image's file name), or for a drone photo record "Az %d  DIST %.1f [%d] %s"
// with its distance; then " ROT %.0f" when the photo is shown turned.
std::string obliqueTitle(const OBLIQUE& photo, int photosFound);

// The window's outer size for a photo of aspect factor (width / height) fitted into the box the
// user gave the window: one side of the box shrinks to the photo's aspect, so showing photo after
// photo never makes the window smaller than the box.
struct WindowSize
{
    int width = 0, height = 0;
};
WindowSize fitToPhoto(WindowSize box, float factor);

// The browse position after a press at x on the arrows of width px: the right half steps forward,
// the left half back, wrapping at both ends.
int browseStep(int serial, int relevants, int x, int width);

// One layer of a viewer as the drawing order sees it.
struct ZORDER
{
    std::string Name;
    int layer = -1;    // the layer's index in the viewer
    int ZOrder = 0;    // its stacking position before the reordering (0 = on top)
    int NewZOrder = 0; // its drawing key: lower keys end up higher in the stack
};
enum class LayerKind
{
    Pixel,          // a photo
    ClearPolygons,  // a vector layer whose first shape is a polygon drawn as its outline
    FilledPolygons, // ... a filled polygon
    OtherShapes,    // ... any other shape, or none
};
// The drawing key of a layer: "perif" 3, "Gridp" 2, "GridL" 1, "pplot" -4444, "Loops" 5 (names
// without regard to case), else its stacking position plus 2000 for a photo, 300 for filled
// polygons, 200 for outlines and 100 for any other vector layer.
int zOrderKey(const std::string& name, LayerKind kind, int zOrder);
// -1, 0 or 1 as ps1's key is below, equal to or above ps2's.
int ZO_compare(const ZORDER& ps1, const ZORDER& ps2);

// The last measurement between two model points (project coordinates), as the measuring of the
// 3D view leaves it.
struct Measurement
{
    double Dist3D = 0, Dist2D = 0, DDZ = 0, AzimuthToTarget = 0;
};
Measurement measureBetween(const TGIS_Point3D& p1, const TGIS_Point3D& p2);

// The five numbers a report starts with: "%.1lf,%.1lf,%.1f,%.0lf,%.0lf," of the model point and
// the photo point (x, then y, 0 at the top edge, negative downwards).
std::string reportNumbers(double wx, double wy, float wz, double photoX, double photoY);

// A field of the report as a CSV field: quoted (with its quotes doubled) when it holds a comma, a
// quote or a line break, else as it is.
std::string csvField(const std::string& text);

// Appends the report line numbers + remark + "," + image to the report file (UTF-8, lines ended
// by CR LF, fields quoted where needed), starting a new file with the header
// "East,North,Elev,N,M,Remark,Image". The file is replaced whole only when written completely.
// False, with error set, when it cannot be read or written.
bool appendReport(const std::string& reportFile, const std::string& numbers, const std::string& remark,
                  const std::string& image, std::string& error);

// The picture type of a chosen output file: "JPG" or "BMP" by its extension (any case); empty,
// with error set to the message for the user, for any other.
std::string pictureTypeOf(const std::string& path, std::string& error);

// Where the export copies an image: folder (with a final "/" added when missing) + the image's
// file name.
std::string exportTarget(const std::string& folder, const std::string& image);

} // namespace mx::phototools
