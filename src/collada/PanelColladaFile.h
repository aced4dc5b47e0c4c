#pragma once
// The panel Collada file: one placed module as a Collada 1.4.1 document in project coordinates,
// coloured or textured, with the panel's data in its node. Two writers make it: the one for a
// panel just placed, and the re-save that rewrites a panel's file from its record after a move,
// a copy or an analysis. Both write only to the panel's own file inside the model's "PANELS/"
// folder, through a temporary file and a rename, with CR LF line ends.

#include "core/PanelStruct.h"

#include <cstdio>
#include <string>

namespace mx::collada
{

// What the placement writer needs besides the store entry.
struct PanelFileRequest
{
    std::string DAE;            // target path; must be the panel's own file in panelsFolder
    std::string panelsFolder;   // PANELSFOLDER of the open model
    bool createBox = false;     // eight-vertex box with the module's texture; else a coloured quad
    TColor Color1 = 0;          // colour of the panel's material
    int Opacity = 100;          // [%]
    int panelIndex = -1;        // entry of panels
    std::string texturePicture; // module picture (existing file); its bare name is the texture
    std::FILE* logFile = nullptr;
    std::string timestamp; // export time stamp of the data block; empty: now
};

// Builds the placement file of panels[request.panelIndex] (byte-order mark, CR LF lines) into
// text and records the texture in the store entry: a box's bare texture name, or no texture for
// a quad. False, with error set and nothing changed, when the index, the target path or the
// texture name is not acceptable.
bool buildPanelColladaFile(const PanelFileRequest& request, std::string& text, std::string& error);

// The re-save form of panel: no byte-order mark, the data block alone in the node, a box when
// Thickness > 0, a texture when TextureName is set. An EPSG of 0 takes modelEpsg.
std::string resavedPanelFileText(const PANEL& panel, int modelEpsg, const std::string& timestamp = {});

// Writes a panel's file again at panelFilePath(panelsFolder, Name) from the record, whatever
// path the record holds. False, with error set and the old file unchanged, when the panel has no
// usable name, no model is open or the file cannot be written.
bool savePanelFile(const PANEL& panel, const std::string& panelsFolder, int modelEpsg, std::string& error);

// Writes a new panel's file as savePanelFile does, but only where nothing stands under its name:
// the name is taken together with the whole file, never before it. False, with error set, when
// anything stands there (it stays as it was) or the file cannot be written.
bool createPanelFile(const PANEL& panel, const std::string& panelsFolder, int modelEpsg, std::string& error);

} // namespace mx::collada

// Writes the placement file of panels[request.panelIndex] at request.DAE (see
// buildPanelColladaFile). False, with error set, when it was not written; a file already there
// is then unchanged.
bool WritePanelColladaFile(const mx::collada::PanelFileRequest& request, std::string& error);

// Rewrites the panel's own file in PANELSFOLDER from the record (the open model's EPSG for a
// record without one). False when it could not be written; the reason goes to the comprehensive
// log.
bool SaveThePanel(const PANEL& panel);
