#pragma once
// ZIP archives. Unpacking never writes outside its target folder: an archive holding an entry
// with "..", an absolute path, a drive letter or a link is refused as a whole.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mx::platform
{

struct ZipEntry
{
    std::string name;       // name inside the archive, "/" separated; a trailing "/" makes a folder
    std::string sourcePath; // file whose bytes are stored; when empty, content is stored
    std::string content;
    std::uint32_t unixMode = 0; // file type and permission bits to record (0: none recorded)
};

// Long work reports its progress [percent]; returning false stops it.
using ZipProgress = std::function<bool(int percent)>;

// Writes the entries as a new archive at zipPath, replacing the old file only when the archive
// is complete. Pictures compressed already (JPEG, PNG, GIF, WebP, JPEG 2000, ECW by the entry's
// extension) are stored, everything else is deflated at the usual level. False, with error set, on any
// failure or when progress stopped it (error "Cancelled"); no archive is left then.
bool packZip(const std::string& zipPath, const std::vector<ZipEntry>& entries, std::string& error,
             const ZipProgress& progress = {});

// True when an entry of this name may be unpacked: relative, no ".." component, no drive letter.
bool isSafeEntryName(const std::string& name);

// What an archive holds, found without unpacking it.
struct ZipContents
{
    std::uint64_t unpackedBytes = 0; // the sum of the entries' stored sizes
    std::uint64_t files = 0;
    std::uint64_t folders = 0; // folder entries and the folders the entries' names make, each once
    // What unpacking takes on a file system of the block size inspectZip was given: each file its
    // size in whole blocks, each folder one block.
    std::uint64_t diskBytes = 0;
};

// Checks every entry as unpackZip does and adds up their sizes, counting whole blocks of
// blockBytes for the space they take on the disk. False, with error set, for a damaged archive or
// one holding an unsafe entry.
bool inspectZip(const std::string& zipPath, ZipContents& contents, std::string& error,
                std::uint64_t blockBytes = 4096);

// Unpacks every entry of zipPath into destFolder (made when missing; a link in its place is
// refused), keeping the stored folder structure. Each file reaches its place complete or not at
// all, and no entry may unpack to more bytes than the archive states for it. False, with error
// set, for a damaged or unsafe archive, or when progress stopped the work; an unsafe archive
// writes nothing. written receives the paths made.
bool unpackZip(const std::string& zipPath, const std::string& destFolder, std::string& error,
               std::vector<std::string>* written = nullptr, const ZipProgress& progress = {});

// Unpacks zipPath into a new folder parentFolder + prefix + six random characters, made for this
// unpack alone (see makeUniqueFolder). While it runs, a record in workFolder names the folder, so
// that a run killed meanwhile leaves nothing behind for good (removeUnfinishedUnpacks). Returns
// the folder ending with "/"; empty, with error set and nothing left behind, on failure.
std::string unpackZipIntoNewFolder(const std::string& zipPath, const std::string& parentFolder,
                                   const std::string& prefix, const std::string& workFolder,
                                   std::string& error, const ZipProgress& progress = {});

// Removes the folders of unpacks that a killed run left unfinished, as their records in
// workFolder name them, with the records. An unpack still running in another process is left
// alone. Returns the number of folders removed.
int removeUnfinishedUnpacks(const std::string& workFolder);

} // namespace mx::platform
