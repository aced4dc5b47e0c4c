// The keyframe tracks of 3DS files, checked before the importer sees them.
#include "engine/io/ModelIo.h"

#include "platform/LineReader.h"
#include "platform/TextUtil.h"

#include <cstdint>
#include <cstdio>

namespace mx::engine
{

namespace
{

constexpr std::uint64_t kChunkHeaderSize = 6; // id, length (the header included)
constexpr int kDeepestChunk = 8;

// The chunks holding the keyframer's tracks: the main chunk (of a model or a project), the
// keyframer, and the node of each object, camera and light.
bool holdsTracks(unsigned id)
{
    return id == 0x4D4D || id == 0x3DC2 || id == 0xB000 || (id >= 0xB001 && id <= 0xB008);
}

// The bytes of the smallest key of a track whose count takes four bytes: frame, flags and values
// (position 3 floats, rotation 4, roll 1); 0 for any other chunk.
std::uint64_t smallestKey(unsigned id)
{
    switch (id)
    {
    case 0xB020:
        return 4 + 2 + 12;
    case 0xB021:
        return 4 + 2 + 16;
    case 0xB024:
        return 4 + 2 + 4;
    default:
        return 0;
    }
}

class Chunks
{
public:
    explicit Chunks(std::FILE* file) : m_file(file) {}

    bool readAt(std::uint64_t at, unsigned char* bytes, std::size_t size)
    {
        return ::fseeko(m_file, static_cast<off_t>(at), SEEK_SET) == 0 &&
               std::fread(bytes, 1, size, m_file) == size;
    }

    // Checks the chunks in [begin, end); a chunk that does not fit its parent ends the walk of
    // that level (the importer refuses it with its own reason).
    bool walk(std::uint64_t begin, std::uint64_t end, int depth, std::string& error)
    {
        for (std::uint64_t at = begin; depth <= kDeepestChunk && end - at >= kChunkHeaderSize;)
        {
            unsigned char header[kChunkHeaderSize];
            if (!readAt(at, header, sizeof header))
                return true;
            const unsigned id = header[0] | header[1] << 8;
            const std::uint64_t length = std::uint64_t(header[2]) | std::uint64_t(header[3]) << 8 |
                                         std::uint64_t(header[4]) << 16 | std::uint64_t(header[5]) << 24;
            if (length < kChunkHeaderSize || length > end - at)
                return true;
            if (holdsTracks(id) && !walk(at + kChunkHeaderSize, at + length, depth + 1, error))
                return false;
            if (const std::uint64_t key = smallestKey(id); key && !trackFits(id, at, length, key, error))
                return false;
            at += length;
        }
        return true;
    }

private:
    // A track: flags and two unknown words, its key count, then the keys.
    bool trackFits(unsigned id, std::uint64_t at, std::uint64_t length, std::uint64_t key, std::string& error)
    {
        constexpr std::uint64_t kBeforeKeys = 10 + 4;
        unsigned char count[4];
        if (length < kChunkHeaderSize + kBeforeKeys ||
            !readAt(at + kChunkHeaderSize + 10, count, sizeof count))
            return true; // the importer reads past the chunk and refuses it
        const std::uint64_t keys = std::uint64_t(count[0]) | std::uint64_t(count[1]) << 8 |
                                   std::uint64_t(count[2]) << 16 | std::uint64_t(count[3]) << 24;
        const std::uint64_t room = (length - kChunkHeaderSize - kBeforeKeys) / key;
        if (keys <= room)
            return true;
        error = mx::platform::format(
            "damaged 3DS file: track chunk %04X declares %llu keys, but its %llu bytes "
            "hold at most %llu",
            id, static_cast<unsigned long long>(keys), static_cast<unsigned long long>(length),
            static_cast<unsigned long long>(room));
        return false;
    }

    std::FILE* m_file;
};

} // namespace

bool check3dsFile(const std::string& path, std::string& error)
{
    std::string why;
    std::uint64_t size = 0;
    const platform::FilePtr file = platform::openRegularFile(path, why, &size);
    if (!file)
        return true; // the importer reports it
    Chunks chunks(file.get());
    unsigned char magic[2];
    if (!chunks.readAt(0, magic, sizeof magic) || !holdsTracks(magic[0] | magic[1] << 8))
        return true; // no 3DS file: the importer tells what it is
    return chunks.walk(0, size, 0, error);
}

} // namespace mx::engine
