#pragma once
// Copies into the fixed-size text fields of the shared records. The fields hold UTF-8 and
// always end in a zero byte; a cut never splits a multi-byte character.

#include <cstddef>
#include <string>
#include <string_view>

namespace mx::core
{

enum class FieldFit
{
    Refuse, // a text that does not fit leaves the field unchanged
    Cut,    // a text that does not fit is cut at a character boundary
};

// Copies text into field (size bytes, the zero included). Returns true when the whole text went
// in; false when it did not fit (the field unchanged with Refuse, the cut text stored with Cut)
// or when the text holds a zero byte.
bool copyToField(char* field, std::size_t size, std::string_view text, FieldFit fit);

template <std::size_t N> bool copyToField(char (&field)[N], std::string_view text, FieldFit fit)
{
    return copyToField(field, N, text, fit);
}

// The text of a field: up to its first zero byte, never past its size.
std::string fieldText(const char* field, std::size_t size);

template <std::size_t N> std::string fieldText(const char (&field)[N])
{
    return fieldText(field, N);
}

} // namespace mx::core
