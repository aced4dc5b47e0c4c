/*
 * Builds the texts for the status displays and the click trace, and decides from Planora's stored
 * extent whether the help label should return to its standing text. For that decision
 * planoraExtentLeftModel has parseLastExtent split the string through readNumber, copies the
 * numbers into the caller's array and then asks extentOverlapsModel.
 */
#include "shell/StatusTexts.h"

#include "core/Numbers.h"
#include "engine/ov3dx.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <type_traits>

void SSetTextOv3W(const std::string& text)
{
    Ov3d_StatusBar_Set_Text(text.c_str());
}

namespace mx::shell
{
namespace
{

const char* skipBlanks(const char* p, const char* end)
{
    // The cast is needed because isspace is undefined for negative char values, which bytes above
    // 127 can be.
    while (p < end && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// Reads one number as scanf would after skipping blanks; false at the end of the text or when
// no number starts here.
template <typename T> bool readNumber(const char*& p, const char* end, T& value)
{
    p = skipBlanks(p, end);
    std::string_view text(p, static_cast<std::size_t>(end - p));
    std::optional<T> number;
    if constexpr (std::is_same_v<T, int>)
        number = mx::core::scanInteger(text);
    else
        number = mx::core::scanNumber(text);
    if (!number)
        return false;
    value = *number;
    // The scan has moved the start of text past the number, so the next call goes on from there.
    // After a failure p stands at the text that could not be read and value is unchanged.
    p = text.data();
    return true;
}

} // namespace

std::string tabsToBlanks(std::string text)
{
    std::replace(text.begin(), text.end(), '\t', ' ');
    return text;
}

bool hintShowsOnStatusPanel(const std::string& hint)
{
    // The empty test must come first, as front() on an empty string is undefined.
    return !hint.empty() && hint.front() != '-';
}

std::string waitingForModelCaption(int elapsedSeconds)
{
    return mx::platform::format("Waiting for the model to be loaded: %5d seconds", elapsedSeconds);
}

PlanoraExtent parseLastExtent(const std::string& text)
{
    PlanoraExtent extent;
    const char* p = text.data();
    const char* end = p + text.size();
    // The count is tested before it serves as an index, which keeps writes within the six
    // elements. "0 10 0 5 x" ends with numbersRead 4 and flag 0, because the flag is read only
    // after six numbers.
    while (extent.numbersRead < 6 && readNumber(p, end, extent.minMax[extent.numbersRead]))
        ++extent.numbersRead;
    if (extent.numbersRead == 6 && !readNumber(p, end, extent.flag))
        extent.flag = 0;
    return extent;
}

bool extentOverlapsModel(const double planoraMinMax[6], const double modelMinMax[6])
{
    // Only x and y are compared, and touching edges count as overlap: x ranges 0 to 10 and 10 to
    // 20 are not apart.
    const bool apart = planoraMinMax[0] > modelMinMax[1] || planoraMinMax[2] > modelMinMax[3] ||
                       planoraMinMax[1] < modelMinMax[0] || planoraMinMax[3] < modelMinMax[2];
    return !apart;
}

bool planoraExtentLeftModel(const std::string& lastExtent, double projectMinMax[6],
                            const double modelMinMax[6])
{
    const PlanoraExtent extent = parseLastExtent(lastExtent);
    // The copy happens before the flag test, so projectMinMax is updated even when the result is
    // false. Elements that could not be read keep their former values.
    std::copy_n(extent.minMax, extent.numbersRead, projectMinMax);
    if (extent.flag == 0)
        return false;
    return !extentOverlapsModel(projectMinMax, modelMinMax);
}

std::string clickTraceLine(bool senderIsToolButton, const std::string& componentName, std::time_t now)
{
    std::tm local{};
    localtime_r(&now, &local);
    char time[32];
    std::strftime(time, sizeof time, "%Y-%m-%d %H:%M:%S", &local);
    if (senderIsToolButton)
        return mx::platform::format("--------TToolButton CLICK: %s at %s\n", componentName.c_str(), time);
    return mx::platform::format("-----------------TToolButton CLICK: Unknown sender at %s\n", time);
}

void writeClickTrace(std::FILE* log, bool senderIsToolButton, const std::string& componentName)
{
    if (!log)
        return;
    const std::string line = clickTraceLine(senderIsToolButton, componentName, std::time(nullptr));
    std::fputs(line.c_str(), log);
    std::fflush(log);
}

} // namespace mx::shell
