/*
 * The take functions advance the caller's view, while the AtStart ones run them on their own copy
 * and leave the caller's text untouched.
 */
#include "photos/LeadingNumbers.h"

#include "core/Numbers.h"

namespace mx::photos
{

namespace
{
void skipBlanks(std::string_view& text)
{
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
        text.remove_prefix(1);
}
} // namespace

double takeNumber(std::string_view& text)
{
    skipBlanks(text);
    // A text such as "abc" gives 0.0 just as "0" does, so callers cannot tell them apart.
    return mx::core::scanNumber(text).value_or(0.0);
}

int takeInteger(std::string_view& text)
{
    skipBlanks(text);
    return mx::core::scanInteger(text).value_or(0);
}

double numberAtStart(std::string_view text)
{
    return takeNumber(text);
}

int integerAtStart(std::string_view text)
{
    return takeInteger(text);
}

} // namespace mx::photos
