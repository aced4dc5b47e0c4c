#pragma once
// The tactical grid: named cells of a "TacticalG.shp" beside the model, used to name the cell
// under a clicked point and to centre the view on a cell given by name.

#include "core/PanelStruct.h"

#include <string>

// Loads the grid file TacticalG when it exists: the cells, HebrewGrid, and "English" or " HEBREW "
// + " Tactical grid loaded" in the engine's status strip. Returns true when a grid was loaded; a
// missing file changes nothing, a file that is no grid of lines or polygons is refused with a
// message and keeps the earlier grid.
bool TryToLoadtacticalGrid();

// The name of the first named cell whose extent holds P (project coordinates); empty without a
// grid or when no cell does.
std::string GetGridName(double X, double Y);

// The centre of the first cell named Name_in (trimmed, case ignored): X between its first two
// vertices, Y of the first, Z its "Terrain" value; (0, 0, 0) when not found.
TGIS_Point3D GetGridCenter(const std::string& Name_in);

namespace mx::measure
{

// The grid file of a model: its folder + "TacticalG.shp".
std::string tacticalGridPath(const std::string& modelPath);

// Copies a chosen grid file and its companions (".shx", ".prj", ".dbf", ".cpg", ".shp.ini",
// ".shp.fld"; a missing one skipped) to TacticalG, each through a temporary file, and loads it.
// False, after a message, when a link stands at a name of the set (nothing is copied then) or the
// grid file itself could not be copied.
bool importTacticalGrid(const std::string& chosen);

// Centres the orbit camera on the surface at the cell named name (upper-cased) and labels it;
// the cell's "X Y" is put on the clipboard. False when no such cell exists or nothing lies under
// it.
bool centerToGridCell(const std::string& name);

} // namespace mx::measure
