#include "InputFile.h"

#include "platform/DialogScript.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace mx::fuzz
{

namespace
{

std::string& folder()
{
    static std::string path;
    return path;
}

} // namespace

void prepareForFileInputs()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "mx_fuzz_XXXXXX").string();
    if (!mkdtemp(pattern.data()))
    {
        std::perror("mkdtemp");
        std::abort();
    }
    folder() = pattern + "/";
    setenv("HOME", pattern.c_str(), 1);
    // Messages about a malformed file are the readers' answer, not a fault: they are closed
    // unanswered as a scripted dialog that was not expected.
    mx::platform::startDialogScript([](const std::string&) {});
}

const std::string& writeInputFile(const std::uint8_t* data, std::size_t size,
                                  std::initializer_list<const char*> extensions)
{
    static std::string path;
    path = folder() + "input" + extensions.begin()[size % extensions.size()];
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0)
    {
        std::perror(path.c_str());
        std::abort();
    }
    return path;
}

} // namespace mx::fuzz
