#pragma once
// Looking into a vector file (shapefile, DXF, KML): a text listing of its extent, every shape with
// its attribute values and vertices, and the plan of bringing its geometry into the 3D scene as
// measure lines and point markers.

#include "core/PanelStruct.h"
#include "gis/FeatureLayer.h"
#include "shell/LongJob.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Writes the listing of layer (named layerName) to KORVEL_T + layerName + ".txt", replacing an
// earlier one, and opens it in the desktop's text viewer. A listing that cannot be written is
// named in a message.
void ReadShapeFileTatuk(const mx::gis::FeatureLayer& layer, const std::string& layerName);

// File > "List shape file": asks for a shapefile, DXF or KML file and lists it (ReadShapeFileTatuk)
// under its file name with the extension replaced by one blank ("roof.shp" is listed as "roof .txt").
// The file is read and listed as a long job with Cancel. A file that cannot be opened is named in a
// message with the reason.
void ReadShapeFileTatukAskForFile();

namespace mx::photos
{

// A listing stops at this size, with a note where: a larger text only burdens the viewer.
constexpr std::size_t kListingMaxBytes = 8 * 1024 * 1024;
// An import draws at most this many lines and points: more would hold the window for long and
// fill the view beyond use.
constexpr std::size_t kImportMaxItems = 20000;

// The listing's text, lines ended by "\n": "Comments: " when the layer has comments; the header
// with the path (or " NO PATH") and the extent, at seven decimals when XMin is below 1000 (degrees)
// and two otherwise; "Name is "; then per shape its uid, type, length, area and hidden mark, one
// line per field ("name value tag", the field types tagged in the block of uid 1 only; whole
// numbers without decimals, "CameraLat" and "CameraLon" also in degrees) and one line per vertex
// (its index within its part, X, Y, Z, M), at seven or two decimals by the shape's own extent.
// A shape whose block would take the text past maxBytes is not listed: a note says where the
// listing stops and how many shapes it leaves out. progress gets the share of shapes listed
// [percent]; false from it stops the listing.
std::string shapeListing(const gis::FeatureLayer& layer, const std::string& layerName,
                         const std::string& path, const std::function<bool(int percent)>& progress = {},
                         std::size_t maxBytes = kListingMaxBytes);

// Opens the vector file and hands it to work, both on a worker as a long job with Cancel (a
// file of millions of lines takes long to read). work returns false, with error set, on
// failure. Failed, with error set, when the file cannot be opened.
mx::shell::JobEnd withVectorFileInJob(
    const std::string& title, const std::string& file, std::string& error,
    const std::function<bool(const gis::FeatureLayer& layer, mx::shell::JobControl& job)>& work);

// One thing to put into the 3D scene: a measure line from p0 to p1, or a point marker at p0.
struct ImportItem
{
    bool isLine = true;
    std::string name; // a line's id, a point marker's label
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
// first part as blue lines of width 3 named "1", "2", ... per shape; a point as a red marker
// labelled with its own record's name (its "Name" field, any case, else its uid), joined to the
// point before it by a red line of width 1 named uid + 1; other kinds nothing. The vertices are
// converted from the file's coordinate system into modelSystem when both are known and differ
// (heights unchanged), and taken as project coordinates otherwise. At most maxItems items; the
// notice says when the file holds more. progress gets the share of shapes read [percent]; false
// from it stops the plan.
ImportPlan planShapeImport(const gis::FeatureLayer& layer, const gis::CoordinateSystem& modelSystem,
                           const std::function<bool(int percent)>& progress = {},
                           std::size_t maxItems = kImportMaxItems);

} // namespace mx::photos
