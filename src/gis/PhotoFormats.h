#pragma once
// Which kinds of photo files the map viewer can show, by extension.

#include <string_view>

namespace mx::gis
{

// True when the viewer has a decoder for photos with this extension (".jpg", "ecw"; the dot and
// letter case do not matter): JPEG always, other kinds when an image plugin reads them. No decoder
// for ECW photos ships with the system, so ".ecw" is false unless one is installed.
bool canShowPhotoFormat(std::string_view extension);

} // namespace mx::gis
