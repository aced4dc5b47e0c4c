#pragma once
// Deleting panels (one, or a whole construction group) and duplicating a panel along its row.
// A delete removes the panel's engine layer and its record; its Collada file gets the extension
// ".DA-" and stays on disk. A duplicate is an exact copy moved to a new centre under a new name,
// written to its own file, stored, and added to the scene.

#include "core/PanelStruct.h"

#include <functional>
#include <string>
#include <vector>

namespace mx::panels
{

// Adds files to the scene (the main window's model adding, without a dialog).
using SceneAdder = std::function<void(const std::vector<std::string>& files)>;

struct DuplicateResult
{
    std::string file;                  // the new panel's file; empty when no copy was made
    int index = -1;                    // the copy's index in the store
    std::vector<std::string> messages; // why no copy was made
};

// The name of a copy of source: the next free number and the group ((g + 555) mod 988) + 1 of the
// source's group number g (0 when it has none).
std::string duplicateName(const PANEL& source);

// Copies panels[source] to the centre target (project coordinates) under duplicateName, writes its
// file (named after the new name) and appends it to the store.
DuplicateResult duplicatePanel(int source, const TGIS_Point3D& target);

struct DuplicateChain
{
    std::vector<std::string> files;    // written and added, in order
    std::vector<std::string> messages; // for the user, in order
};

// Copies the panel at source into each centre in turn, each copy made from the one before it,
// and adds every file to the scene through add. Stops at the first copy that cannot be made.
DuplicateChain duplicateAlongRow(int source, const std::vector<TGIS_Point3D>& centres, const SceneAdder& add);

} // namespace mx::panels

// Deletes the panel of layer (panelOrGroup 1), or it and every panel of its group letter (2): layers
// from the engine, records from the store (files renamed to ".DA-"). A panel in no group is deleted
// alone. A roof polygon's layer goes with no record changed. Then drops the panels read from files
// and not yet merged and removes the panel labels and snap markers. True when something was deleted.
bool DeletePanels(int panelOrGroup, const std::string& layer);

// duplicatePanel for callers that want the path only ("" when no copy was made).
std::string DuplicatePanel(int sourcePanelIndex, double targetX, double targetY, double targetZ);
