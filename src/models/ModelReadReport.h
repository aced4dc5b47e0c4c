#pragma once
// What the open command tells about a model read: the engine's reason when the file was refused
// and the notes of a read that worked (skipped lines, missing materials and textures).

#include <string>
#include <vector>

namespace mx::models
{

// The engine's reason and notes of its last model read.
struct ModelReadReport
{
    std::string error;
    std::vector<std::string> warnings;
};
ModelReadReport lastModelReadReport();

// "Can not read the model\n" + path, and a line with the reason when there is one (without the
// path the engine puts in front of it).
std::string readFailureMessage(const std::string& modelPath, const std::string& reason);

// The status line for a read with notes: the first note, and how many more are in the
// trace. Empty without notes.
std::string readNotesStatus(const std::vector<std::string>& warnings);

// After a read: traces every note; a refused file is traced with its reason, and the message to
// show for it is returned (empty when the file was read). The notes of a read that worked, with
// those of textures that fail when first drawn, go to panel 3 of the main status bar once the
// model is drawn.
std::string reportModelRead(const std::string& modelPath, bool loaded);

} // namespace mx::models
