#pragma once
// Numbers read from the start of a text as atof and atoi read them, locale-free: blanks before
// the number skipped, as far as the text forms a number, 0 when it forms none.

#include <string_view>

namespace mx::photos
{

double numberAtStart(std::string_view text);
int integerAtStart(std::string_view text);

// The same, leaving text after the number read (after the blanks when there is none).
double takeNumber(std::string_view& text);
int takeInteger(std::string_view& text);

} // namespace mx::photos
