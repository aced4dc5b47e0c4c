#include "core/Numbers.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <type_traits>

namespace mx::core
{

namespace
{

template <class T> std::optional<T> scan(std::string_view& text)
{
    // from_chars takes a "-" but no "+"; a second sign after the first is refused, as by "%lf".
    std::string_view rest = text;
    const bool plus = !rest.empty() && rest.front() == '+';
    if (plus)
        rest.remove_prefix(1);
    const bool minus = !rest.empty() && rest.front() == '-';
    const std::string_view digits = minus ? rest.substr(1) : rest;
    if ((plus && minus) || digits.empty() || digits.front() == '+' || digits.front() == '-')
        return std::nullopt;
    T value{};
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (ec != std::errc())
        return std::nullopt;
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value))
            return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

} // namespace

std::optional<double> scanNumber(std::string_view& text)
{
    return scan<double>(text);
}

std::optional<int> scanInteger(std::string_view& text)
{
    return scan<int>(text);
}

std::optional<double> parseNumber(std::string_view text)
{
    const auto value = scanNumber(text);
    return value && text.empty() ? value : std::nullopt;
}

std::optional<int> parseInteger(std::string_view text)
{
    const auto value = scanInteger(text);
    return value && text.empty() ? value : std::nullopt;
}

std::string formatFixed(double value, int decimals)
{
    // The largest double has 309 digits before the point.
    std::string text(330 + static_cast<std::size_t>(decimals < 0 ? 0 : decimals), '\0');
    const auto [end, ec] =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    text.resize(ec == std::errc() ? static_cast<std::size_t>(end - text.data()) : 0);
    return text;
}

int leadingNumbers(std::string_view text, double out[], int most)
{
    int n = 0;
    while (n < most)
    {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == ','))
            text.remove_prefix(1);
        const std::optional<double> value = scanNumber(text);
        if (!value)
            break;
        out[n++] = *value;
    }
    return n;
}

} // namespace mx::core
