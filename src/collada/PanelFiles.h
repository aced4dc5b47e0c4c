#pragma once
// Where a panel's Collada file lives. A panel file is always named from the panel's name inside
// the open model's "PANELS/" folder; a path found inside a Collada file is shown, never written.

#include <string>

namespace mx::collada
{

// The panel name with every "/" replaced by "_" ("12/345" gives "12_345").
std::string panelSafeName(const std::string& panelName);

// panelsFolder + "Panel-" + panelSafeName(panelName) + ".dae"; empty when the folder or the
// name is empty or the name could leave the folder (a separator or "..").
std::string panelFilePath(const std::string& panelsFolder, const std::string& panelName);

// The highest panel number N among the panel files in the folder, "Panel-N_G" with any extension
// and letter case (".dae", a set-aside ".DA-", a file being written); 0 when there is none or the
// folder cannot be read. A new panel's number lies above it, so it never takes an earlier file's name.
long highestPanelFileNumber(const std::string& panelsFolder);

// True when path names an entry directly inside folder (lexically, "." and ".." resolved, links
// not followed). False for an empty folder or path.
bool isInsideFolder(const std::string& path, const std::string& folder);

// The date this program was built, as the panel files carry it: "2025-10-17T00:00:00".
std::string colladaBuildDate();

} // namespace mx::collada
