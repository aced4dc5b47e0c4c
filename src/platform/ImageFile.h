#pragma once
// Picture files by their content, and paths kept as the bytes the file system holds.

#include <string>

namespace mx::platform
{

// True when the file starts like a picture the program reads (JPEG, PNG, BMP, GIF, TIFF, WebP,
// DDS, or a TGA with a plausible header); false for any other file or one that cannot be read.
bool isPictureFile(const std::string &path);

// True when path lies inside folder once every link on the way is followed; false when either
// cannot be resolved.
bool liesInFolderTree(const std::string &path, const std::string &folder);

} // namespace mx::platform
