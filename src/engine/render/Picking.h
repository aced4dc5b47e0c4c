#pragma once
// What lies under a pixel of the 3D area (below the status strip): the nearest shown mesh point
// with its layer and colour, or the overlay item a click selects.

#include "engine/io/TextureFile.h"

#include <QImage>

#include <cstdint>
#include <map>
#include <string>

namespace mx::engine
{

class Engine;

struct MeshPick
{
    double xyz[3] = {0, 0, 0};
    std::string layer;
    float rgb[3] = {0, 0, 0};
};

// Texture pictures read for the colour of picked points, kept while their layers use them; each is
// decoded within the texture budget and holds its room there while it is kept.
class TexelCache
{
public:
    // Colour of the texture at (u, v), v = 0 at the picture's bottom; false when the picture
    // cannot be read, with reason set the first time it is tried.
    bool colourAt(const std::string& file, int limit_px, float u, float v, float rgb[3], std::string& reason);
    void clear() { m_images.clear(); }

private:
    std::map<std::string, DecodedTexture> m_images;
};

// Nearest shown mesh point under pixel (x, y) of the 3D area; false on a miss.
bool pickMesh(Engine& engine, int x_px, int y_px, MeshPick& pick);

// Pixel of the 3D area where a local point appears; false when it lies behind the camera.
bool projectToScreen(Engine& engine, const double xyz[3], int& x_px, int& y_px);

// Codes of picked overlay items as posted with message 1031.
enum : long long
{
    kPickRubberBandDone = 3,
    kPickMeasureBase = 1000,
    kPickBillboardBase = 2000,
    kPickSphereBase = 3000,
};

// Code of the overlay item under pixel (x, y): measure item i gives 1000 + i, billboard i
// 2000 + i, sphere i 3000 + i; 0 when none. Only items shown and visible count; the nearest
// along the pixel's ray wins. Measure items and billboards past 999 carry their kind times a
// million plus the index, so that they never read as an item of the next kind.
long long pickOverlayItem(Engine& engine, int x_px, int y_px);

} // namespace mx::engine
