#pragma once
// For harnesses of readers that take a file name: each input is written to a file in a folder of
// the harness's own, under a name with the extension the reader looks for.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace mx::fuzz
{

// Makes the harness's folder, points HOME at it (so the readers' trace and settings files land
// there, never in a real home) and answers every dialog as closed without a choice. Called once.
void prepareForFileInputs();

// Writes the input to "input" plus one of the extensions (picked by the input's size, so a seed
// is read byte for byte with the extension its size selects) and returns the file's path.
const std::string& writeInputFile(const std::uint8_t* data, std::size_t size,
                                  std::initializer_list<const char*> extensions);

} // namespace mx::fuzz
