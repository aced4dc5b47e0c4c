#pragma once
// Texture pictures of the layers. Photogrammetry atlases reach 16384 x 16384 pixels, beyond
// Qt's default allocation guard (128 MB); the guard is raised as far as the texture limit needs,
// and larger pictures are decoded scaled down where the format allows it.

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mx::engine
{

class Layer;
using LayerList = std::vector<std::unique_ptr<Layer>>;

// Readies the picture decoders for textures once (Qt's process-wide allocation guard, raised to
// what the largest texture limit needs); call on the window's thread before another thread decodes.
void prepareTextureDecoding();

// What a picture's header says, read without decoding it.
struct TextureHeader
{
    QSize declared_px;                   // invalid when the header cannot be read
    bool jpeg = false;                   // decoded scaled by libjpeg (in eighths of its size)
    int decodedBytesPerPixel = 8;        // of the image the decoder makes (8 when not known)
    std::uint64_t coefficient_bytes = 0; // what libjpeg holds for a JPEG of several passes
};
TextureHeader readTextureHeader(const std::string& file);

// What a drawn texture of the size holds: 4 bytes a pixel and a third more for its smaller levels.
std::uint64_t textureBytes(QSize size_px);
// What decoding the picture to target_px takes besides the drawn texture, at its peak: the
// coefficients of a JPEG of several passes, the pixels decoded (a JPEG at the eighths of its size
// at or above the target, another picture at its whole size, 8 bytes a pixel for 16-bit ones),
// and the picture at the target size until it is drawn.
std::uint64_t decodeTransientBytes(const TextureHeader& header, QSize target_px);

// The memory the drawn textures hold in all, over every view and offscreen picture, and the
// decodes under way: each picture is limited on its own (limit_px), and together with what their
// decodes take meanwhile they stay within this budget, so a few pictures that declare huge sizes
// cannot take the machine's memory. Process-wide; safe from any thread.
class TextureBudget
{
public:
    std::uint64_t total_bytes() const;
    // Replaces the total (the default: a quarter of the physical memory, at least 1 GB).
    void setTotal_bytes(std::uint64_t total);
    // What the drawn textures hold.
    std::uint64_t held_bytes() const;
    // What is neither held nor taken by a decode under way.
    std::uint64_t left_bytes() const;
    void hold(std::uint64_t bytes);
    void release(std::uint64_t bytes);

    // Room taken by one decode: given back when it goes, or shrunk as the decode ends.
    class Reservation
    {
    public:
        Reservation() = default;
        Reservation(Reservation&& other) noexcept;
        Reservation& operator=(Reservation&& other) noexcept;
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;
        ~Reservation();
        std::uint64_t bytes() const { return m_bytes; }
        // Keeps only bytes of the room (never more than was taken).
        void shrinkTo(std::uint64_t bytes);

    private:
        friend class TextureBudget;
        TextureBudget* m_budget = nullptr;
        std::uint64_t m_bytes = 0;
    };
    // Picks the side limit a picture with header is decoded with (see sideWithinBudget) and takes
    // the room its drawn texture and its decode need, in one step; 0 (nothing taken) when not even
    // kMinBudgetSide_px fits.
    int reserveSide(const TextureHeader& header, int limit_px, Reservation& reservation);

private:
    void giveBack(std::uint64_t bytes);
    mutable std::mutex m_lock;
    std::uint64_t m_total = defaultTotal_bytes();
    std::uint64_t m_held = 0;
    std::uint64_t m_reserved = 0;
    static std::uint64_t defaultTotal_bytes();
};
TextureBudget& textureBudget();

// The side limit [px] a picture with header is loaded with so that its drawn texture and its
// decode fit left_bytes: its own limit_px when it fits, else the largest that does (halving its
// sides); 0 when not even a picture of kMinBudgetSide_px fits.
constexpr int kMinBudgetSide_px = 256;
int sideWithinBudget(const TextureHeader& header, int limit_px, std::uint64_t left_bytes);

// The picture in file scaled down (aspect kept) to fit limit_px x limit_px. A null image with
// reason set (text for the user) when it cannot be decoded, or its decode would take more than one
// at textureLimit_px may (when larger than limit_px: the texture's own limit, for a picture the
// budget has made smaller).
QImage loadTexture(const std::string& file, int limit_px, std::string& reason, int textureLimit_px = 0);

// A picture decoded for drawing within the budget: the image (null when it is not drawn), notes
// for the user (why it is not drawn, or that it is drawn smaller for the budget), and the room it
// takes in the budget until it is drawn.
struct DecodedTexture
{
    QImage image;
    std::vector<std::string> notes;
    TextureBudget::Reservation reservation;
};
// Decodes file within limit_px and what budget has left; the reservation keeps the drawn
// texture's room and the picture's own once the decode is over. Any thread.
DecodedTexture decodeTexture(const std::string& file, int limit_px, TextureBudget& budget);

// Reads only the picture's header: true when loadTexture() can be expected to decode it; false
// with reason set when the file is not a picture Qt reads or needs more memory than the limit
// allows.
bool textureLoads(const std::string& file, int limit_px, std::string& reason);

// Adds a note to warnings for each distinct texture of the layers that would not load.
void checkTextures(const LayerList& layers, int limit_px, std::vector<std::string>& warnings);

} // namespace mx::engine
