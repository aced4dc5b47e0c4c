#pragma once
// A new file that must never replace another: its name is taken exclusively (the file is
// created empty, failing when anything of that name exists, a link included), and the content
// is then renamed onto it.

#include <string>

namespace mx::platform
{

// Creates path as an empty file, only when nothing of that name exists. False, with error set
// (naming the file), when it exists already or cannot be created.
bool reserveNewFile(const std::string& path, std::string& error);

} // namespace mx::platform
