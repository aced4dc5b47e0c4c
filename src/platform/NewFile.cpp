#include "platform/NewFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace mx::platform
{

bool reserveNewFile(const std::string& path, std::string& error)
{
    // O_EXCL also refuses a link of that name, wherever it points.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        error = errno == EEXIST ? "The file " + path + " exists already and is not replaced."
                                : "Can not create " + path + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

} // namespace mx::platform
