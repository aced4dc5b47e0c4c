#pragma once
// The placed panels kept apart from the model: saved as one Collada file of the panel layers alone
// ("Panels_" + date and time beside the model, the panels' data on their nodes), restored from such
// a file, and all panels deleted from scene and store.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace mx::panels
{

// model's folder + "Panels_" + "%04d%02d%02d_%02d%02d%02d" of the local time; when a panels-only
// file of that second is there already (as written, with or without the writer's "_(N)" count,
// extension in any case), "_2", "_3", ... follow the time.
std::string panelsOnlyFileName(const std::string& modelPath, const std::tm& localTime);

// The restore dialog's filter: panels-only files with their extension in either case.
constexpr const char* kPanelsOnlyFilter = "Panels model file | Panels_*.DAE;Panels_*.dae";

// A fingerprint of the stored panels: every field of every record (texts up to their end), the
// same whatever the order of the records, so sorting the store leaves it. 0 for an empty store.
std::uint64_t panelStoreFingerprint();
// The store as it is now counts as kept in a file (saved, restored, or read with the model).
void markPanelsKept();
// True when the store holds panels placed, changed or added since it was last kept in a file.
bool panelsUnsaved();
// The question asked before unsaved panels would be dropped; count is the number of panels.
std::string unsavedPanelsQuestion(int count);

// Writes the panel layers alone through exportScene (the model export, which returns the name it
// wrote, empty on failure): every other layer is kept out of the export and shown again as it was.
// Returns the written file, after which the store counts as kept; empty, with error set, when there
// are no panels or nothing was written.
std::string savePanelsOnly(const std::function<std::string(const std::string& file)>& exportScene,
                           const std::tm& localTime, std::string& error);

} // namespace mx::panels

// Deletes every panel layer of the layer table from the engine, removes the panel labels, empties
// the store, the holding store and the list of imported files. Returns the layers deleted. The
// panels' files stay on disk.
int DeleteAllPanels();
