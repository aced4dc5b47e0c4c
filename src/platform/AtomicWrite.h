#pragma once
// Output files are written to a temporary name beside the target and renamed into place, so a
// failed write never leaves a half-written file in place of a good one. The temporary name is
// unique per process and thread, so concurrent writers of one file never share it, and the data
// is synced to the disk before the rename.

#include <cstdio>
#include <functional>
#include <string>

namespace mx::platform
{

// Writes content to path. False, with error set to a text for the user, when the file cannot
// be written; the old file (if any) is then unchanged.
bool writeAtomically(const std::string &path, const std::string &content, std::string &error);

// Lets write() fill the temporary file through a FILE*; write returns false to abandon the
// output. The target is replaced only when write succeeds and the data reached the disk.
bool writeAtomically(const std::string &path, const std::function<bool(std::FILE *)> &write,
                     std::string &error);

} // namespace mx::platform
