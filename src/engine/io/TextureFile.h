#pragma once
// Texture pictures of the layers. Photogrammetry atlases reach 16384 x 16384 pixels, beyond
// Qt's default allocation guard (128 MB); the guard is raised as far as the texture limit needs,
// and larger pictures are decoded scaled down where the format allows it.

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mx::engine
{

class Layer;
using LayerList = std::vector<std::unique_ptr<Layer>>;

// The memory the drawn textures hold in all, over every view and offscreen picture: each picture
// is limited on its own (limit_px), and together they stay within this budget, so a few pictures
// that declare huge sizes cannot take the machine's memory. Process-wide; user-interface thread.
class TextureBudget
{
public:
    std::uint64_t total_bytes() const { return m_total; }
    // Replaces the total (the default: a quarter of the physical memory, at least 1 GB).
    void setTotal_bytes(std::uint64_t total) { m_total = total; }
    std::uint64_t held_bytes() const { return m_held; }
    std::uint64_t left_bytes() const { return m_held < m_total ? m_total - m_held : 0; }
    void hold(std::uint64_t bytes) { m_held += bytes; }
    void release(std::uint64_t bytes) { m_held -= std::min(bytes, m_held); }

private:
    std::uint64_t m_total = defaultTotal_bytes();
    std::uint64_t m_held = 0;
    static std::uint64_t defaultTotal_bytes();
};
TextureBudget& textureBudget();

// What a drawn texture of the size holds: 4 bytes a pixel and a third more for its smaller levels.
std::uint64_t textureBytes(QSize size_px);
// The side limit [px] a picture of the declared size is loaded with so that it fits limit_px and
// left_bytes: the picture's own limit when it fits, else the largest that does (halving its
// sides); 0 when not even a picture of kMinBudgetSide_px fits.
constexpr int kMinBudgetSide_px = 256;
int sideWithinBudget(QSize declared_px, int limit_px, std::uint64_t left_bytes);

// The picture's size as its header declares it, without decoding it; an invalid size when it
// cannot be read.
QSize declaredTextureSize(const std::string& file);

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
