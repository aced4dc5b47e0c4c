#include "platform/AtomicWrite.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace mx::platform
{

bool writeAtomically(const std::string &path, const std::function<bool(std::FILE *)> &write,
                     std::string &error)
{
    // The temporary name lies in the target's folder so the rename never crosses file systems;
    // the counter keeps two threads writing the same target apart.
    static std::atomic<unsigned> counter{0};
    const std::string temp = path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    std::FILE *f = std::fopen(temp.c_str(), "wb");
    if (!f)
    {
        error = "Can not write " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = write(f);
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::ferror(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok)
    {
        error = "Can not write " + path;
        std::remove(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0)
    {
        error = "Can not write " + path + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool writeAtomically(const std::string &path, const std::string &content, std::string &error)
{
    return writeAtomically(
        path,
        [&content](std::FILE *f)
        { return std::fwrite(content.data(), 1, content.size(), f) == content.size(); },
        error);
}

} // namespace mx::platform
