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

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// What the camera record of one footprint polygon is made of, kept for every polygon of the open
// set so that a click's search reads no file: the photo's image file found when the set was read,
// its attributes as the schema finds them (0 for a missing or non-finite number, whole numbers
// rounded as the record takes them, "Inclination" 45 when the file has none) and the first four
// points of its outer ring. Its box is the one the file's envelope index holds.
struct FootprintRecord
{
    std::string image; // the photo's image file; empty when it was not found
    double k1 = 0, k2 = 0, k3 = 0, xOrg = 0, yOrg = 0, zOrg = 0, xTarget = 0, yTarget = 0, principalX = 0,
           principalY = 0;
    double q[9] = {};
    double cornerX[4] = {}, cornerY[4] = {}, cornerZ[4] = {};
    float fpc = 0, sensorWidth = 0, zTarget = 0; // in the single precision the camera record keeps
    int rotation = 0, camera = 0, azimuth = 0, ravia = 0, width = 0, height = 0, inclination = 45;
    std::int16_t year = 0; // of "Date", with month and day; 0 when it holds no date
    std::int8_t month = 0, day = 0;
    std::int8_t cornerCount = 0;
    bool hidden = false;
};

// The record of a polygon as read from its file through the GIS drivers; its image is left empty.
FootprintRecord footprintRecordOf(const gis::GisShape& shape, const FootprintSchema& schema);
// Sets the record's attributes from the numbers of one polygon's fields, by field index (a field
// beyond numbers counts as 0): what footprintRecordOf does with the values, for readers that get
// the numbers some other way.
void setFootprintNumbers(FootprintRecord& record, const FootprintSchema& schema,
                         std::span<const double> numbers);
// Sets the record's year, month and day from a date of "Date" (years of four digits, months and
// days of two, as gis::dateOf gives them); all 0 without one.
void setFootprintDate(FootprintRecord& record, const std::optional<gis::GisDate>& date);
// The fields setFootprintNumbers takes numbers from: the schema's fields but "Proj" and "Date".
std::vector<int> footprintNumberFields(const FootprintSchema& schema);
// The camera record of one footprint polygon. box is the polygon's box; cameraCentreOffset is
// subtracted from the three camera-centre attributes, which the footprint files store with that
// constant added. Proj is the record's image; PseudoGlobalUid and PseudoIndex are -9.
OBLIQUE obliqueFromRecord(const FootprintRecord& record, const gis::Envelope& box, double cameraCentreOffset);
// The same from the polygon as read from its file, with imagePath as its image (see ImageLocator).
OBLIQUE obliqueFromShape(const gis::GisShape& shape, const FootprintSchema& schema,
                         const std::string& imagePath, double cameraCentreOffset);

struct LocatedImage
{
    std::string path; // the file found, or where it was looked for
    bool exists = false;
};

// Finds the image files that footprint files (and other photo lists) name, never outside the
// model's folder tree. A name may use "\" or "/"; letter case is ignored in every folder and file
// name. The name is taken as written: an absolute name as it stands, a relative one (".." parts
// included) below the footprint file's folder. When that file lies outside the tree (links
// followed), or does not exist (a drive-letter path from another computer), the footprint file's
// folder plus the file name is taken instead, again only inside the tree. An ".ecw" twin of the
// image takes its place when it exists and the viewer can show it. Folder listings are kept, so
// looking up many photos of one folder lists it once.
class ImageLocator
{
public:
    // The model's folder tree; empty (the start) makes each footprint file's own folder the tree.
    // Forgets the folder listings.
    void setTree(const std::string& modelFolder);
    LocatedImage locate(const std::string& footprintFolder, std::string_view text);
    // Forgets the folder listings (files may have come or gone); the tree stays.
    void clear();

private:
    std::string findInTree(const std::string& path, const std::string& tree);
    // The listing of folder (as asked) when it exists and lies in the tree; nullptr otherwise.
    const platform::FolderIndex* indexInTree(std::string_view folder, const std::string& tree);
    const platform::FolderIndex& folderIndex(const std::string& folder);
    std::string resolvedFolder(const std::string& folder);
    bool folderInTree(const std::string& folder, const std::string& tree);

    std::string m_tree;
    std::unordered_map<std::string, std::unique_ptr<platform::FolderIndex>> m_indexes;
    std::unordered_map<std::string, std::string> m_folders; // asked folder -> existing spelling ("" none)
    std::unordered_map<std::string, bool> m_inTree;         // existing folder + "|" + tree -> inside
    struct LastFolder
    {
        bool known = false;
        std::string asked, tree;
        const platform::FolderIndex* index = nullptr;
    } m_last;
    std::optional<bool> m_ecw; // whether an ".ecw" twin can be shown
};

} // namespace mx::photos
