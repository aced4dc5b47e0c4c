#include "core/FixedText.h"

#include <cstring>

namespace mx::core
{

namespace
{

// The longest prefix of text of at most limit bytes that ends on a UTF-8 character boundary.
std::size_t characterBoundary(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    std::size_t end = limit;
    // Continuation bytes are 10xxxxxx; step back to the first byte of the cut character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

} // namespace

bool copyToField(char* field, std::size_t size, std::string_view text, FieldFit fit)
{
    if (!field || size == 0)
        return false;
    if (text.find('\0') != std::string_view::npos)
        return false;
    const bool fits = text.size() < size;
    if (!fits && fit == FieldFit::Refuse)
        return false;
    const std::size_t length = fits ? text.size() : characterBoundary(text, size - 1);
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, size - length);
    return fits;
}

std::string fieldText(const char* field, std::size_t size)
{
    if (!field)
        return {};
    const void* zero = std::memchr(field, 0, size);
    return std::string(field, zero ? static_cast<const char*>(zero) - field : size);
}

} // namespace mx::core
