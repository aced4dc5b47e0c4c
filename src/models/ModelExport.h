#pragma once
// Writing the open model to another file through the engine's writers. The engine holds the model
// Z-up and centred; an export turns and shifts it into the frame of the file it writes, writes,
// and puts the scene back. Around the write: the model's ".prj" beside the output, the EPSG tag
// in Collada output, the panel data hook, and the layer and panel textures.

#include "core/PanelStruct.h"
#include "engine/ov3dx.h"

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace mx::models
{

// The save dialog of the export: the formats the engine writes (it reads COB files but writes
// none, so COB is not offered).
constexpr const char* kExportFilter = "OBJ file|*.obj|3DS  file|*.3ds|QMFJ file |*.qmf|DXF file|*.dxf|"
                                      "COLLADA  file |*.dae|STL file|*.stl";
constexpr const char* kExportTitle = "Define the output file. Use save as type  for different formats";
constexpr int kExportColladaFilter = 5;

// The write code of an output name (extension without regard to case; unknown ones write OBJ).
Ov3dWriteCode exportWriteCode(const std::string& output);

// The name the dialog proposes: the model path without its extension + "_exported".
std::string proposedExportName(const std::string& modelPath);
// Collada output carries the number of placed panels: the extension becomes "_(%d).DAE".
std::string colladaExportName(const std::string& output, int panelCount);
// The localized copy: the model path with "_Localized.obj" in place of its extension.
std::string localizedModelName(const std::string& modelPath);
// True for a model that already is a localized copy (its path holds "_Localized.obj").
bool isLocalizedModel(const std::string& modelPath);

// Copies the model's ".prj" (found without regard to case) to output with ".prj" (an existing
// ".prj" of another spelling there is overwritten instead). True when copied; false when the model
// has none (error empty) or the copy failed (error set).
bool copyPrjBesideOutput(const std::string& modelPath, const std::string& output, std::string& error);

struct ExportRequest
{
    std::string output;                  // the chosen file
    std::string modelPath;               // GlobalModelFileName: source of the ".prj"
    bool localized = false;              // engine (local) coordinates, written as OBJ
    std::array<double, 3> modelCenter{}; // OCENTER: the model's centre in its file frame, Z-up
    int panelCount = 0;                  // NumPanelsCreated, part of a Collada name
    int epsg = 0;                        // EPSG, tagged into Collada output that has no tag
    // What takes the file frame's coordinates into the project's (the model's offset), recorded
    // in Collada output so it can be placed in a model of another frame.
    std::array<double, 3> projectOffset{};
    std::string producer; // PRODUCERNAME
    // Called with a Collada output before it takes its final name, so the placed panels' data
    // can be added (the form hands it to the colladaWritten observers); may be empty.
    std::function<int(const std::string&)> embedPanels;
};

// True when an export may copy texture beside its output: a picture file in the model folder's
// tree (links followed). Otherwise false, with why set to the reason shown to the user.
bool isExportableTexture(const std::string& texture, const std::string& modelFolder, std::string& why);

// The file an export writes: request.output, or for Collada the name with the panel count.
std::string exportTargetName(const ExportRequest& request);

// Writes the shown layers to request.output by its write code and returns the written name (for
// Collada the name with the panel count). Frames: OBJ, QMF and unknown extensions are turned
// back to the stored orientation and shifted to the file frame (a localized OBJ is turned back but
// not shifted); Collada and DXF are shifted, not turned; 3DS and STL, which store single
// precision, are written in local coordinates. The scene is put back afterwards. Collada output
// is written under a temporary name, tagged with the EPSG code when it has none (and a code is
// known) and with the frame of its coordinates (projectOffset), given the panel data and then
// renamed. The ".prj" is copied once the write succeeded,
// under the name of the file written (for Collada the one with the panel count).
// A layer texture that is no exportable texture of the model (see isExportableTexture) is kept
// out of the written material.
// Empty, with error set (text for the user), when nothing could be written; no file is left then.
std::string exportModel(const ExportRequest& request, std::string& error);

// The texture files of the shown engine layers, each once, in layer order.
std::vector<std::string> shownLayerTextures();

// Copies each exportable texture of the model in modelFolder into targetFolder under its own file
// name unless a file of that name (any case) is there already. Every other texture is left out
// and added to leftOut as "file (reason)". Returns the number copied.
int copyLayerTextures(const std::vector<std::string>& textures, const std::string& targetFolder,
                      const std::string& modelFolder, std::vector<std::string>& leftOut);

// The message listing the textures an export left out, one per line.
std::string leftOutTexturesText(const std::vector<std::string>& leftOut);

// The texture a panel Collada file names: the text between "<init_from>" and "</init_from>" of
// the first line that holds both with some text between; empty when none or unreadable.
std::string panelTextureFromDae(const std::string& daeFile);

// Copies the textures of the placed panels into targetFolder, each texture name once (any case),
// tracing every step into log when it is not null (flushed after each panel). A missing source is
// looked for in the panel folder's parent and in modelFolder. Only exportable textures of the
// model are copied; the others are traced and added to leftOut when it is not null.
void copyPanelTextures(const PANEL* panelList, int count, const std::string& targetFolder,
                       const std::string& modelFolder, std::FILE* log,
                       std::vector<std::string>* leftOut = nullptr);

} // namespace mx::models
