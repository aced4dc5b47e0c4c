#pragma once
// Putting further files into the open model's scene: meshes (OBJ, 3DS, Collada), DXF drawings
// and vector files through their DXF copies. Each file becomes new engine layers under a prefix
// "P<n>"; the new layers are then moved into the open model's local frame.

#include "engine/ov3dx.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mx::models
{

// How the add command reads one chosen file.
struct AddFormat
{
    Ov3dReadCode readCode = OV3D_READ_OBJ;
    std::string fileToRead;       // the file itself, or the DXF copy of a vector file
    int xRotFlag = 1;             // 1 keeps an OBJ at its file coordinates
    bool vectorFile = false;      // shapefile or KML: the GIS drivers open it first
    bool openFailureEnds = false; // KML: a file the drivers cannot open ends the command
    bool projectFrame = false;    // Collada: coordinates are project coordinates (local + OC)
    // A model export's Collada file: what takes its coordinates into project coordinates (the
    // writing model's offset). Unset: the file lies in the open model's own file frame.
    std::optional<std::array<double, 3>> fileOffset;
};

// True when the Collada file was written by the model export, which writes through the engine
// under the producer name (the asset's authoring tool; PRODUCERNAME): such a file holds the model
// file's own coordinates, not project coordinates. False for an unreadable file or another tool.
bool writtenByModelExport(const std::string& daeFile, const std::string& producer);

// The row of the format table for path (extension without regard to case; anything unknown
// reads as OBJ).
AddFormat addFormatFor(const std::string& path);

// What is subtracted from every coordinate of a new layer [m]. The Collada files of the panels,
// the roof models and the shading rays hold project coordinates, so the whole shift
// OC = modelCenter + offset goes. The model export's Collada files (the panels-only files among
// them) lie in the frame of the model that wrote them, fileOffset away from project coordinates:
// they lose modelCenter + (offset - fileOffset), which is modelCenter alone for a file of the open
// model. Every other file lies in the model file's own frame and loses modelCenter alone. Sums are
// taken in double precision.
std::array<double, 3> addShiftFor(const AddFormat& format, const double modelCenter[3],
                                  const double offset[3]);

// The layer prefix of the next added file: "P" + (1 + the largest number GetFirstNumber finds in
// the layer names, 0 when none) + random (0..79).
std::string addPrefix(const std::vector<std::string>& layerNames, int random);

// True when the file is in the list already (names compared without regard to case).
bool isImported(const std::vector<std::string>& imported, const std::string& path);

// The names of the engine's layers, in engine order (not limited to the layer table's rows).
std::vector<std::string> sceneLayerNames();

// Moves a new layer into the local frame by -shift: its vertices unless its name contains
// "EXPORTED" (such layers were written in local coordinates), its line vertices always. A layer
// with line vertices is coloured red.
void moveAddedLayer(const std::string& layer, const std::array<double, 3>& shift);

// What the add needs of the open model and of the neighbouring subsystems.
struct AddContext
{
    std::array<double, 3> modelCenter{};          // OriginalobjectCenter
    std::array<double, 3> offset{};               // Offset
    std::vector<std::string>* imported = nullptr; // TSImportedFiles, extended by the add
    int epsg = 0;                                 // EPSG: an export of another system is refused
    // PRODUCERNAME: a Collada file naming it as its authoring tool is an export of a model, in the
    // model file's frame; empty: every Collada file is taken in project coordinates.
    std::string exportProducer;
    // A number from 0 to 79; empty: a generator seeded from the clock for each file.
    std::function<int()> random;
    // Reads a Collada file's panel records into the panel store; may be empty.
    std::function<void(const std::string&)> readPanels;
    // Opens a vector file with the GIS drivers; false with the drivers' message.
    std::function<bool(const std::string&, std::string&)> openVectorFile;
};

struct AddResult
{
    int filesRead = 0; // files the engine read
    std::vector<std::string> newLayers;
    std::string openFailure;           // message for a vector file that could not be opened; empty else
    std::vector<std::string> refusals; // one message per file left out, naming the file and why
};

// Why the add would leave out file, a model export's Collada file (one written under producer),
// when nothing of it would stay in the scene: its EPSG code is not epsg, or it records no frame
// and its panels show none. For the second the file is read into the scene under a prefix of its
// own and taken out again. Empty for every other file and for an export the add places. A command
// that clears the placed panels before it adds a file asks this first, so that a refusal leaves
// them where they are.
std::string exportedFileAddRefusal(const std::string& file, const std::string& producer, int epsg);

// Adds the files in order. Files already imported are skipped, as are missing files and files
// under 200 bytes (the DXF copy for vector files). A KML file the drivers cannot open stops the
// list there; the files read before it are still moved into place. A model export's Collada file
// is placed by the frame it records, or, when it records none, by the frame its panels show
// (ExportedFrame.h); one whose EPSG code is not the model's, or whose panels show no frame, is
// left out with its reason in refusals, and nothing of it stays in the scene or the store. The
// engine's no-draw bracket and the view are the caller's.
AddResult addModelsToScene(const std::vector<std::string>& files, AddContext& context);

} // namespace mx::models
