// Feeds arbitrary bytes to the icon file (".BLB") reader, then checks what it accepted: every
// picture has the size its width, height and alpha give, and writing the entries and reading them
// back yields the same bytes, so a size that slipped through unchecked or a field read at the
// wrong offset shows up.
#include "measure/IconFiles.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const mx::measure::IconFileContent content = mx::measure::parseIconFile(data, size);
    std::string written;
    for (const mx::measure::IconEntry& entry : content.entries)
    {
        const BILLBOARD_DATA& r = entry.record;
        if (entry.image.size() != mx::measure::iconImageBytes(r.imageWidth, r.imageHeight, r.alphaFlag) ||
            entry.image.size() > mx::measure::kMaxIconImageBytes)
            std::abort();
        mx::measure::appendIconEntry(written, entry);
    }
    // The whole entries are read back exactly as they stood in the input.
    const size_t whole = content.damage.empty() ? size : content.damagedAt;
    if (written.size() != whole)
        std::abort();
    // Ids are cut at their zero byte, so only the bytes up to it must agree.
    const mx::measure::IconFileContent again =
        mx::measure::parseIconFile(reinterpret_cast<const unsigned char*>(written.data()), written.size());
    if (!again.damage.empty() || again.entries.size() != content.entries.size())
        std::abort();
    for (size_t i = 0; i < again.entries.size(); ++i)
        if (std::strncmp(again.entries[i].record.id, content.entries[i].record.id, 80) != 0 ||
            again.entries[i].image != content.entries[i].image)
            std::abort();
    return 0;
}
