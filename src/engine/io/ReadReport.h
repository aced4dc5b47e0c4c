#pragma once
// What a model read leaves for the user: the reason a file was refused and the notes of a read
// that worked (skipped lines, missing materials and textures).

#include <string>
#include <vector>

namespace mx::engine
{

// The last read's outcome. Textures that fail later, when drawn or picked, add their notes here.
struct ReadReport
{
    std::string error;                 // why the last read was refused; empty when it worked
    std::vector<std::string> warnings; // notes of the last read, in the order they arose

    void clear()
    {
        error.clear();
        warnings.clear();
    }
    // Adds a note unless the same note is there already; true when it was added.
    bool note(const std::string& text);
    // The notes, one per line.
    std::string warningLines() const;
};

} // namespace mx::engine
