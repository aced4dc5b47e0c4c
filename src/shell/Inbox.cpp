#include "shell/Inbox.h"

#include "core/Numbers.h"
#include "platform/TextUtil.h"

#include <chrono>
#include <cstring>

std::int64_t LastTick = 0;
bool FOLDERMONITORINGBUSY = false;

namespace mx::shell
{
namespace
{

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view extensionOf(std::string_view fileName)
{
    const auto slash = fileName.find_last_of('/');
    const auto dot = fileName.find_last_of('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return fileName.substr(dot);
}

} // namespace

std::int64_t inboxClock_ms()
{
    // Started on first use and offset by the gap, so the first change of a run always counts.
    static const auto start = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() + kInboxQuietGap_ms + 1;
}

bool passesInboxGap(std::int64_t &lastTick_ms, std::int64_t now_ms)
{
    const std::int64_t delta = now_ms - lastTick_ms;
    lastTick_ms = now_ms;
    return delta >= kInboxQuietGap_ms;
}

bool isCenterViewChange(std::string_view fileName, unsigned action)
{
    if (platform::equalsNoCase(extensionOf(fileName), ".tss"))
        return false;
    if (action == kInboxRenamedOldName || action == kInboxRenamedNewName)
        return false;
    return platform::equalsNoCase(fileName, kCenterViewFileName);
}

int scanThreeNumbers(std::string_view text, double values[3])
{
    for (int i = 0; i < 3; ++i)
    {
        while (!text.empty() && isBlank(text.front()))
            text.remove_prefix(1);
        const auto value = mx::core::scanNumber(text);
        if (!value)
            return i;
        values[i] = *value;
    }
    return 3;
}

std::optional<std::array<double, 3>> readCenterViewPoint(std::FILE *file)
{
    if (!file)
        return std::nullopt;
    char line[200] = "";
    if (!std::fgets(line, sizeof line, file))
        return std::nullopt;
    std::array<double, 3> point{};
    if (scanThreeNumbers(std::string_view(line, std::strlen(line)), point.data()) != 3)
        return std::nullopt;
    return point;
}

} // namespace mx::shell
