#pragma once
// Outputs that a library or an outside program writes by name (libzip, GDAL, ffmpeg) are made in a
// staging folder of the program's own, outside every model folder, and then moved into place
// through the checked target folder (moveIntoPlace, removeFile). A model's folder swapped for a
// link while they write can then never carry their output, or the removal of an older file,
// into the folder the link points to.

#include <string>

namespace mx::platform
{

// Sets the folder that staging folders are made in: the program's work folder. Until it is set,
// the system's temporary folder.
void setStagingParent(const std::string& folder);

// A new, empty folder of its own under the staging parent, removed with everything in it when the
// object goes. It is named as a temporary of this run (temporaryNameBeside), so a later run
// removes it when this one is killed before it is done.
class StagingFolder
{
public:
    StagingFolder();
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // The folder, ending in "/"; empty when it could not be made (error() says why).
    const std::string& path() const { return m_path; }
    const std::string& error() const { return m_error; }
    // Leaves the folder in place when file still lies in it: a move that failed after naming the
    // place where the new file stays. A later run removes it.
    void keepWhileHolding(const std::string& file);

private:
    std::string m_path;
    std::string m_error;
    bool m_kept = false;
};

} // namespace mx::platform
