#pragma once
// Texture pictures of the layers. Photogrammetry atlases reach 16384 x 16384 pixels, beyond
// Qt's default allocation guard (128 MB); the guard is raised as far as the texture limit needs,
// and larger pictures are decoded scaled down where the format allows it.

#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace mx::engine
{

class Layer;
using LayerList = std::vector<std::unique_ptr<Layer>>;

// The picture in file scaled down (aspect kept) to fit limit_px x limit_px. A null image with
// reason set (text for the user) when it cannot be decoded.
QImage loadTexture(const std::string& file, int limit_px, std::string& reason);

// Reads only the picture's header: true when loadTexture() can be expected to decode it; false
// with reason set when the file is not a picture Qt reads or needs more memory than the limit
// allows.
bool textureLoads(const std::string& file, int limit_px, std::string& reason);

// Adds a note to warnings for each distinct texture of the layers that would not load.
void checkTextures(const LayerList& layers, int limit_px, std::vector<std::string>& warnings);

} // namespace mx::engine
