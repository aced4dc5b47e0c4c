#pragma once
// Model file readers and writers of the engine. Readers fill a list of new layers in the file's
// own coordinates (double precision); nothing reaches the scene unless the whole read worked.
// Writers take the shown layers and write them through mx::platform::writeAtomically.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mx::engine
{

class Layer;
class Scene;

using LayerList = std::vector<std::unique_ptr<Layer>>;

// Format codes of reading and writing.
enum ReadCode : int
{
    kReadDxf = 0,
    kRead3ds = 6,
    kReadCob = 7,
    kReadObj = 8,
    kReadStl = 9,
    kReadDae = 42,
    kReadQmf = 52,
};
enum WriteCode : int
{
    kWriteDxf = 0,
    kWrite3ds = 8,
    kWriteCob = 10,
    kWriteObj = 12,
    kWriteStl = 13,
    kWriteDae = 39,
    kWriteQmf = 47,
};

// How a writer maps scene points to file points: multiplied by scale, then (turnBack) mapped
// (x, y, z) -> (x, z, -y).
struct WriteOptions
{
    double scale = 1.0;
    bool turnBack = false;
    std::string producer; // written where the format has a place for it
};

// Maps one scene point to the file's frame.
void toFilePoint(const double* scenePoint, const WriteOptions& options, double out[3]);

// The turn applied to OBJ files when read: (x, y, z) -> (x, -z, y), normals included.
void turnFromFile(LayerList& layers);
// Moves and scales new layers: every point p becomes p * scale + offset.
void placeLayers(LayerList& layers, double scale, const double offset[3]);

// Longest layer name the interface hands out (a 256-byte buffer with its zero).
constexpr std::size_t kMaxLayerName = 255;

// Gives new layers their scene names: prefix + "_" + name (the name alone without a prefix),
// cut to kMaxLayerName bytes at a character boundary, and made unique against the scene and each
// other with "_2", "_3", ... kept within the limit. With a prefix, the add prefixes the name
// already begins with ("P" + digits + "_", from an earlier add written out) are dropped first.
void nameNewLayers(LayerList& layers, const std::string& prefix, const Scene& scene);

// Reads by code; unknown codes read OBJ. Notes that did not stop the read (a missing texture
// or material library) go to warnings. False with error set when nothing could be read.
bool readModelFile(int code, const std::string& path, LayerList& layers, std::vector<std::string>& warnings,
                   std::string& error);
// Writes the layers by code; unknown codes write OBJ. False with error set on failure.
bool writeModelFile(int code, const std::string& path, const std::vector<const Layer*>& layers,
                    const WriteOptions& options, std::string& error);

// OBJ with its MTL library. The text form reads an OBJ held in memory; folder (ending in "/")
// is where material libraries and textures are looked for, stem names unnamed layers.
bool readObj(const std::string& path, LayerList& layers, std::vector<std::string>& warnings,
             std::string& error);
bool readObjText(std::string_view text, const std::string& folder, const std::string& stem, LayerList& layers,
                 std::vector<std::string>& warnings, std::string& error);
bool writeObj(const std::string& path, const std::vector<const Layer*>& layers, const WriteOptions& options,
              std::string& error);

// Collada 1.4 as stored (no up-axis turn, no unit scaling). Each geometry becomes a layer named
// after its id with "/" turned into "_".
bool readCollada(const std::string& path, LayerList& layers, std::vector<std::string>& warnings,
                 std::string& error);
bool readColladaText(std::string_view text, const std::string& folder, LayerList& layers,
                     std::vector<std::string>& warnings, std::string& error);
// One node per layer whose opening line holds id="<layer name>", each a leaf, plus an <asset>.
bool writeCollada(const std::string& path, const std::vector<const Layer*>& layers,
                  const WriteOptions& options, std::string& error);

// The engine's own binary mesh format, read whole: no further than the size the file claims, and a
// file claiming more than kMaxQmfFileBytes is refused unread.
bool readQmf(const std::string& path, LayerList& layers, std::string& error);
// The largest ".qmf" read: 44 bytes a vertex and 12 a triangle make it some 400 million triangles,
// more than any model a machine shows.
constexpr std::size_t kMaxQmfFileBytes = std::size_t(16) << 30;
// folder (ending in "/") is where texture names are looked for.
bool readQmfBytes(std::string_view bytes, const std::string& folder, LayerList& layers, std::string& error);
bool writeQmf(const std::string& path, const std::vector<const Layer*>& layers, const WriteOptions& options,
              std::string& error);

// 3DS, STL, COB and DXF reading and 3DS and STL writing through the Assimp library.
bool readWithAssimp(const std::string& path, LayerList& layers, std::string& error);
// Walks a binary COB file's chunks (a file of any other kind passes): false with error set when
// a chunk reaches past the end of the file, has no size, a mesh chunk's counts do not fit in it,
// or a scene node is its own parent, in a ring of parents or of id 0 (parent 0 means none). The
// importer ends the program on such files instead of refusing them. A binary COB file is read
// whole, at most kMaxCobFileBytes of it by the bytes read: a larger one is refused unread, one that
// reads on past that (a sparse file, a file of /proc) is refused there.
bool checkCobFile(const std::string& path, std::string& error);
// The most bytes of a COB model read: its meshes are of a few hundred thousand triangles at most,
// a few tens of MB, and the importer holds the whole file besides.
constexpr std::size_t kMaxCobFileBytes = std::size_t(512) << 20;
// Walks a 3DS file's chunks down to its keyframe tracks (a file of any other kind passes): false
// with error set when a track declares more keys than its chunk can hold. The importer makes room
// for every key a track declares before it reads one, so a track of 4 billion keys asked for 96 GB.
bool check3dsFile(const std::string& path, std::string& error);
bool writeWithAssimp(const std::string& path, const char* formatId, const std::vector<const Layer*>& layers,
                     const WriteOptions& options, std::string& error);

// DXF (R12 text) with one 3DFACE per triangle and one LINE per line segment.
bool writeDxf(const std::string& path, const std::vector<const Layer*>& layers, const WriteOptions& options,
              std::string& error);

// The file a model names (a material library, a texture): reference ("\" read as "/") relative to
// folder or absolute, found without regard to case, and taken only inside tree (the model's own
// folder; folder itself when tree is empty) once every link is followed; when it is not there,
// its bare name in folder (Windows paths and paths of other machines). Empty when neither is
// there; why (when given) then says what became of the name as given ("was not found", or that
// it leads outside the folder and is not read).
std::string findCompanionFile(std::string_view reference, const std::string& folder,
                              const std::string& tree = {}, std::string* why = nullptr);

} // namespace mx::engine
