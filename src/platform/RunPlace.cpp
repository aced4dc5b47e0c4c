#include "platform/RunPlace.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace mx::platform
{
namespace
{

// Up to limit bytes of a small system file; empty when it cannot be read.
std::string readSmallFile(const char* path, std::size_t limit = 4096)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text(limit, '\0');
    const ssize_t got = ::read(fd, text.data(), limit);
    ::close(fd);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

// FNV-1a, 64 bits: short, stable between builds, and enough to tell boots and namespaces apart.
std::uint64_t hash(std::string_view text)
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : text)
    {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::string makeRunPlace()
{
    std::string identity = readSmallFile("/proc/sys/kernel/random/boot_id");
    char namespaceLink[128] = "";
    const ssize_t length = ::readlink("/proc/self/ns/pid", namespaceLink, sizeof namespaceLink - 1);
    identity += "/" + std::string(namespaceLink, length > 0 ? static_cast<std::size_t>(length) : 0);
    // Without /proc the machine's name at least tells workstations apart.
    char host[256] = "";
    ::gethostname(host, sizeof host - 1);
    identity += "/";
    identity += host;
    static const char digits[] = "0123456789abcdef";
    const std::uint64_t h = hash(identity);
    std::string place;
    for (std::size_t k = 0; k < kRunPlaceLength; ++k)
        place += digits[(h >> (4 * k)) & 0xF];
    return place;
}

struct ProcessStat
{
    bool ended = false;           // a zombie, or gone
    std::uint64_t startTicks = 0; // 0: not known
};

ProcessStat readProcessStat(long pid)
{
    ProcessStat result;
    if (pid <= 0)
        return result;
    const std::string stat = readSmallFile(("/proc/" + std::to_string(pid) + "/stat").c_str());
    // The command's name may hold blanks and parentheses: the fields are counted after the last
    // ")". The first there is field 3, the state; the start time is field 22.
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return result;
    std::vector<std::string_view> fields;
    std::string_view rest = std::string_view(stat).substr(close + 1);
    while (!rest.empty() && fields.size() < 20)
    {
        rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
        const auto end = std::min(rest.find(' '), rest.size());
        if (end > 0)
            fields.push_back(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    if (fields.empty())
        return result;
    result.ended = fields[0] == "Z" || fields[0] == "X";
    if (fields.size() == 20)
        std::from_chars(fields[19].data(), fields[19].data() + fields[19].size(), result.startTicks);
    return result;
}

} // namespace

const std::string& runPlace()
{
    static const std::string place = makeRunPlace();
    return place;
}

bool isRunPlace(std::string_view text)
{
    return text.size() == kRunPlaceLength &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::uint64_t processStartTicks(long pid)
{
    const ProcessStat stat = readProcessStat(pid);
    return stat.ended ? 0 : stat.startTicks;
}

bool processRuns(long pid, std::uint64_t startTicks)
{
    if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH))
        return false;
    // The process exists; where /proc tells more (another user's process may be hidden there),
    // a zombie has ended and another start time is another process under the same id.
    const ProcessStat stat = readProcessStat(pid);
    if (stat.ended)
        return false;
    return startTicks == 0 || stat.startTicks == 0 || stat.startTicks == startTicks;
}

} // namespace mx::platform
