#pragma once
// The two module pictures the panel files use as texture: "PDEF.JPG" (blue cells, silver frame)
// and "PNEG.JPG" (black cells, black frame), drawn here and saved beside the panel files.

#include <QImage>

#include <string>

namespace mx::panels
{

// The picture for a picture file name ("PNEG.JPG" gives the black one, anything else the blue).
QImage modulePicture(const std::string& pictureName);

// Saves the picture for path's file name as a JPEG at path unless a file is there already.
// False, with error set, when it cannot be written.
bool ensureModulePicture(const std::string& path, std::string& error);

} // namespace mx::panels
