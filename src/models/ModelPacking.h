#pragma once
// Packing the open OBJ model with everything it needs into one ZIP archive beside it, so that it
// can be handed on and opened again as a ".OBJ.ZIP" model: for each OBJ its material files, the
// textures they name and its ".prj", in modes with the oblique photo sets, and the tactical grid.
// Only files inside the model's folder tree are packed, each once, under its path relative to
// the model's folder; anything named outside that tree is left out and reported.

#include "platform/Zip.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace mx::models
{

enum class PackMode
{
    SmallJpg = 0,        // textures wider than 4096 pixels scaled down
    Normal = 1,          // the model files
    WithObliques = 2,    // and every file of the oblique photo sets
    EverySecondPhoto = 3 // and every second photo of each set (by name)
};

// Textures wider than this are scaled down in PackMode::SmallJpg (to this width, and a height
// of at most this).
constexpr int kPackedTextureSize_px = 4096;
constexpr int kPackedTextureQuality = 70;

struct PackRequest
{
    std::vector<std::string>
        inputFiles; // INPUTFILES: the OBJ files of the model, the first one names the folder
    PackMode mode = PackMode::Normal;
    std::string obliqueListFile; // SLANTORSLANTORTXT: one footprint shapefile per line
    std::string tacticalGrid;    // TacticalG: "TacticalG.shp" beside the model
    std::string workFolder;      // KORVEL_T: where scaled-down textures are made
};

struct PackFile
{
    std::string source;  // the file packed
    std::string entry;   // its name in the archive, relative to the model's folder
    bool reduce = false; // a texture to scale down before it is packed
};

struct PackPlan
{
    std::string archive; // the ZIP beside the model
    std::string modelFolder;
    std::vector<PackFile> files;
    std::vector<std::string> leftOut;     // files named outside the model's folder tree
    std::vector<std::string> refusedSets; // lines of the oblique list naming a folder outside the tree
};

// Bounds of the oblique list, a received file: its lines, the length of one, and the files its
// sets may hold in all. Messages list at most kListedLeftOut names and count the rest.
constexpr std::size_t kMaxObliqueSets = 10000;
constexpr std::size_t kMaxObliqueListLine = 4096;
constexpr std::size_t kMaxObliqueFiles = 1000000;
constexpr std::size_t kListedLeftOut = 20;
// Bounds of a material library read for its textures: the length of one line and the lines.
constexpr std::size_t kMaxMaterialLine = 4096;
constexpr std::size_t kMaxMaterialLines = 1000000;

// The archive's name: the first file's folder, then every input file's name with its extension
// removed twice, then "_small.OBJ.ZIP" (small JPG) or ".OBJ.ZIP".
std::string packedArchiveName(const std::vector<std::string>& inputFiles, PackMode mode);

// The material files an OBJ names on its "mtllib" lines (each name read whole; a line naming
// several files by blanks gives each), and the textures a material file names on its "map_Kd"
// lines (read within kMaxMaterialLine and kMaxMaterialLines); names as written, quotes removed.
std::vector<std::string> materialLibrariesOf(const std::string& objFile);
std::vector<std::string> texturesOf(const std::string& materialFile);

// Gathers the files: per OBJ the OBJ, its material files and textures (a material file outside
// the model's folder tree is left out unread, with its textures), its coordinate system (its
// ".prj", else the folder's first ".prj") and its offset file ("offset.txt" or its ".zuz"); in
// the oblique modes every file of the sets the oblique list names, each set's folder walked only
// when it lies inside the model's folder tree (else named in refusedSets); the tactical grid.
// False, with error set ("Missing\n" + the name of a missing OBJ, material file or texture,
// "Missing\nMaterial file" for an OBJ that names none, more than kMaxObliqueFiles oblique files,
// or "Cancelled" when keepGoing (may be empty, asked during the walk) returned false), and no
// plan then. The walk can take long: run it as part of the packing job.
bool planPacking(const PackRequest& request, PackPlan& plan, std::string& error,
                 const std::function<bool()>& keepGoing = {});

// The message of a finished packing: the archive and "Created", then the oblique sets refused and
// the files left out, each list cut after kListedLeftOut names with the count of the rest.
std::string packingReport(const PackPlan& plan);

// Writes the archive of the plan (textures to reduce first scaled into a folder of its own under
// workFolder, removed afterwards). False, with error set and no archive left, on any failure or
// when progress stopped it.
bool packModel(const PackPlan& plan, const std::string& workFolder, std::string& error,
               const mx::platform::ZipProgress& progress = {});

// Scales a JPEG texture wider than kPackedTextureSize_px down to that width and a height of at
// most that, and writes it as a colour JPEG of quality 70. False when the texture does not decode
// or needs no reduction (nothing written then).
bool reduceTexture(const std::string& texture, const std::string& output);

} // namespace mx::models
