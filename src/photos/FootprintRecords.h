#pragma once
// Building the camera record of one oblique photo from its footprint polygon, and finding the
// photo's image file from the path text the polygon carries.
//
// A footprint file holds one polygon per photo; its attributes carry the camera model. Required
// attributes: "Proj", "Date", "RotationAngle", "Azimuth", "Ravia", "Width", "Height", "fpc",
// "QW_mm", "Qxorg", "Qyorg", "Qzorg", "Qxtarg", "Qytarg", "Qztarg", "PrincipalXOffset",
// "PrincipalYOffset" and "q11" .. "q33". Optional: "Camera" (0), "K1", "K2", "K3" (all 0 unless
// "K1" is there) and "Inclination" (45; replaced by the angle from the camera to the target point
// whenever "Qxtarg" is not 0).

#include "gis/FeatureLayer.h"
#include "photos/ObliqueCamera.h"
#include "platform/FileLookup.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace mx::photos
{

// Where each attribute of the camera model sits in a footprint file's fields; -1 for an optional
// attribute the file lacks.
struct FootprintSchema
{
    int proj = -1, date = -1, rotation = -1, camera = -1, k1 = -1, k2 = -1, k3 = -1, azimuth = -1, ravia = -1,
        width = -1, height = -1, fpc = -1, sensorWidth = -1, xOrg = -1, yOrg = -1, zOrg = -1, xTarget = -1,
        yTarget = -1, zTarget = -1, inclination = -1, principalX = -1, principalY = -1;
    int q[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// The schema of a footprint file. False, with error set to a text for the user that names the file
// and every required attribute it lacks, when one is missing.
bool footprintSchemaOf(const gis::FeatureLayer& layer, FootprintSchema& schema, std::string& error);

// What the camera record of one footprint polygon is made of: its attributes as the schema finds
// them (0 for a missing or non-finite number, "Inclination" 45 when the file has none), the first
// four points of its outer ring and its box. Read once, when the footprint file is analysed, and
// kept, so that a click's search reads no file.
struct FootprintRecord
{
    std::string proj; // the "Proj" text: the photo's image as the file names it
    std::optional<gis::GisDate> date;
    bool hidden = false;
    double rotation = 0, camera = 0, k1 = 0, k2 = 0, k3 = 0, azimuth = 0, ravia = 0, width = 0, height = 0,
           fpc = 0, sensorWidth = 0, xOrg = 0, yOrg = 0, zOrg = 0, xTarget = 0, yTarget = 0, zTarget = 0,
           inclination = 0, principalX = 0, principalY = 0;
    double q[9] = {};
    gis::GisPoint3 corners[4] = {};
    int cornerCount = 0;
    gis::Envelope extent;
};

// What a pass over a footprint file reads for footprintRecordOf: the schema's fields (the numbers
// without their text) and the geometry.
gis::FeatureLayer::Reading footprintReading(const FootprintSchema& schema);
FootprintRecord footprintRecordOf(const gis::GisShape& shape, const FootprintSchema& schema);

// The camera record of one footprint polygon. imagePath is the photo's image file (see
// ImageLocator); cameraCentreOffset is subtracted from the three camera-centre attributes, which
// the footprint files store with that constant added. PseudoGlobalUid and PseudoIndex are -9.
OBLIQUE obliqueFromRecord(const FootprintRecord& record, const std::string& imagePath,
                          double cameraCentreOffset);
// The same from the polygon as read from its file.
OBLIQUE obliqueFromShape(const gis::GisShape& shape, const FootprintSchema& schema,
                         const std::string& imagePath, double cameraCentreOffset);

struct LocatedImage
{
    std::string path; // the file found, or where it was looked for
    bool exists = false;
};

// Finds the image files that footprint files name. A name may use "\" or "/"; letter case is
// ignored in every folder and file name. A relative name lies below the footprint file's folder;
// an absolute name, or one that climbs with "..", is taken as the footprint file's folder plus its
// file name, so a footprint file never makes the program reach outside its own folder tree. An
// ".ecw" twin of the image takes its place when it exists and the viewer can show it. Folder
// listings are kept, so looking up many photos of one folder lists it once.
class ImageLocator
{
public:
    LocatedImage locate(const std::string& footprintFolder, std::string_view text);
    // Forgets the folder listings (files may have come or gone).
    void clear();

private:
    std::string findNoCase(const std::string& folder, const std::string& relative);
    const platform::FolderIndex& folderIndex(const std::string& folder);
    std::string resolvedFolder(const std::string& folder, const std::string& relativeFolder);

    std::unordered_map<std::string, std::unique_ptr<platform::FolderIndex>> m_indexes;
    std::unordered_map<std::string, std::string> m_folders; // asked folder -> existing spelling ("" none)
};

} // namespace mx::photos
