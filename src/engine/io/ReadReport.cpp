/*
 * Collects notes by searching the stored ones for exactly equal text before appending, and joins
 * them with a newline after each.
 */
#include "engine/io/ReadReport.h"

#include <algorithm>

namespace mx::engine
{

bool ReadReport::note(const std::string& text)
{
    if (std::find(warnings.begin(), warnings.end(), text) != warnings.end())
        return false;
    warnings.push_back(text);
    return true;
}

std::string ReadReport::warningLines() const
{
    std::string out;
    for (const auto& w : warnings)
        out += w + "\n";
    return out;
}

} // namespace mx::engine
