#pragma once
// Looking into a vector file (shapefile, DXF, KML): a text listing of its extent, every shape with
// its attribute values and vertices, and the plan of bringing its geometry into the 3D scene as
// measure lines and point markers.

#include "core/PanelStruct.h"
#include "gis/FeatureLayer.h"

#include <string>
#include <vector>

// Writes the listing of layer (named layerName) to KORVEL_T + layerName + ".txt", replacing an
// earlier one, and opens it in the desktop's text viewer. A listing that cannot be written is
// named in a message.
void ReadShapeFileTatuk(const mx::gis::FeatureLayer& layer, const std::string& layerName);

// File > "List shape file": asks for a shapefile, DXF or KML file and lists it (ReadShapeFileTatuk)
// under its file name with the extension replaced by one blank ("roof.shp" is listed as "roof .txt").
// A file that cannot be opened is named in a message with the reason.
void ReadShapeFileTatukAskForFile();

namespace mx::photos
{

// The listing's text, lines ended by "\n": "Comments: " when the layer has comments; the header
// with the path (or " NO PATH") and the extent, at seven decimals when XMin is below 1000 (degrees)
// and two otherwise; "Name is "; then per shape its uid, type, length, area and hidden mark, one
// line per field ("name value tag", the field types tagged in the block of uid 1 only; whole
// numbers without decimals, "CameraLat" and "CameraLon" also in degrees) and one line per vertex
// (its index within its part, X, Y, Z, M), at seven or two decimals by the shape's own extent.
std::string shapeListing(const gis::FeatureLayer& layer, const std::string& layerName,
                         const std::string& path);

// One thing to put into the 3D scene: a measure line from p0 to p1, or a point marker at p0.
struct ImportItem
{
    bool isLine = true;
    std::string name; // a line's id
    TGIS_Point3D p0, p1;
    TColor colour = 0;
    int width = 1;
};

struct ImportPlan
{
    std::vector<ImportItem> items; // in the order they are added
    std::string notice;            // a text for the user when something could not be converted
};

// What importing layer into the scene adds, each shape by its own kind: an arc's or polygon's
// first part as blue lines of width 3 named "1", "2", ... per shape; a point as a red marker,
// joined to the point before it by a red line of width 1 named uid + 1; other kinds nothing. The
// vertices are converted from the file's coordinate system into modelSystem when both are known
// and differ (heights unchanged), and taken as project coordinates otherwise.
ImportPlan planShapeImport(const gis::FeatureLayer& layer, const gis::CoordinateSystem& modelSystem);

} // namespace mx::photos
