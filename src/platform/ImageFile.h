#pragma once
// Picture files by their content, and paths kept as the bytes the file system holds.

#include <QByteArray>
#include <QFile>
#include <QImage>

#include <string>

namespace mx::platform
{

// Opens the file at path for reading into file, its name taken as the bytes the file system holds
// (a QString name would turn bytes that are not UTF-8 into replacement characters and miss the
// file). False when it cannot be opened.
bool openForReading(QFile& file, const std::string& path);
// The image format of an open file: told by its content, else by path's extension ("jpg"); the
// content wins when the two differ, as for a PNG picture named ".jpg".
QByteArray imageFormatOf(QFile& file, const std::string& path);

// Decodes the picture file at path, its name taken as the bytes the file system holds (a folder
// name that is not valid UTF-8 included). A picture larger than maxSide_px (when above 0) is
// scaled down to fit; autoTransform applies the picture's own orientation. A null image when
// the file cannot be read or decoded.
QImage readImageFile(const std::string& path, int maxSide_px = 0, bool autoTransform = false);

// True when the file starts like a picture the program reads (JPEG, PNG, BMP, GIF, TIFF, WebP,
// DDS, or a TGA with a plausible header); false for any other file or one that cannot be read.
bool isPictureFile(const std::string& path);

// True when path lies inside folder once every link on the way is followed; false when either
// cannot be resolved.
bool liesInFolderTree(const std::string& path, const std::string& folder);

} // namespace mx::platform
