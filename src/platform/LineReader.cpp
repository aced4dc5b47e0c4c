#include "platform/LineReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace mx::platform
{

bool readLines(const std::string& path, const LineLimits& limits,
               const std::function<bool(std::string_view line, size_t number)>& take, std::string& error)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
    {
        error = "cannot be read: " + std::string(std::strerror(errno));
        return false;
    }
    std::string line;
    size_t number = 0;
    bool lineOpen = false, afterCr = false;
    const auto finishLine = [&]() -> bool
    {
        ++number;
        if (number > limits.maxLines)
        {
            error = "has more than " + std::to_string(limits.maxLines) + " lines";
            return false;
        }
        const bool go = take(line, number);
        line.clear();
        lineOpen = false;
        return go;
    };
    char buffer[1 << 16];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
    {
        for (size_t i = 0; i < got; ++i)
        {
            const char c = buffer[i];
            if (c == '\n' && afterCr)
            {
                afterCr = false; // the LF of a CR LF pair
                continue;
            }
            afterCr = c == '\r';
            if (c == '\n' || c == '\r')
            {
                if (!finishLine())
                    return false;
                continue;
            }
            if (line.size() >= limits.maxLength)
            {
                error = "line " + std::to_string(number + 1) + " is longer than " +
                        std::to_string(limits.maxLength) + " characters";
                return false;
            }
            line.push_back(c);
            lineOpen = true;
        }
    }
    if (std::ferror(file.get()))
    {
        error = "cannot be read: " + std::string(std::strerror(errno));
        return false;
    }
    return !lineOpen || finishLine();
}

} // namespace mx::platform
