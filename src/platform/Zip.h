#pragma once
// ZIP archives. Unpacking never writes outside its target folder: an archive holding an entry
// with "..", an absolute path, a drive letter or a link is refused as a whole.

#include <cstdint>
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

// Writes the entries as a new archive at zipPath (deflated), replacing the old file only when
// the archive is complete. False, with error set, on any failure.
bool packZip(const std::string &zipPath, const std::vector<ZipEntry> &entries, std::string &error);

// True when an entry of this name may be unpacked: relative, no ".." component, no drive letter.
bool isSafeEntryName(const std::string &name);

// Unpacks every entry of zipPath into destFolder (made when missing), keeping the stored folder
// structure. Each file reaches its place complete or not at all. False, with error set, for a
// damaged or unsafe archive; an unsafe archive writes nothing. written receives the paths made.
bool unpackZip(const std::string &zipPath, const std::string &destFolder, std::string &error,
               std::vector<std::string> *written = nullptr);

} // namespace mx::platform
