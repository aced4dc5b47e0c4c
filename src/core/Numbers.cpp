/*
 * Converts between text and numbers without consulting the locale. The scanners share one template
 * over std::from_chars that shortens a string_view only on success, so calls taking the view by
 * reference can be chained along one text, while those taking it by value leave the caller's view
 * alone. Scanning skips no blanks itself; callers that allow them skip them first. Fixed-point
 * output is built from a scaled integer when the rounding direction is certain and goes to
 * std::to_chars otherwise.
 */
#include "core/Numbers.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <type_traits>

namespace mx::core
{

namespace
{

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// T selects the from_chars overload: for "12.5", double takes all four characters, int takes 12
// and leaves ".5".
template <class T> std::optional<T> scan(std::string_view& text)
{
    // from_chars takes a "-" but no "+"; a second sign after the first is refused, as by "%lf".
    std::string_view rest = text;
    const bool plus = !rest.empty() && rest.front() == '+';
    if (plus)
        rest.remove_prefix(1);
    const bool minus = !rest.empty() && rest.front() == '-';
    const std::string_view digits = minus ? rest.substr(1) : rest;
    // Checked by hand because from_chars would accept the "-5" left over from "+-5" once the plus
    // is removed. A lone sign is refused here too.
    if ((plus && minus) || digits.empty() || digits.front() == '+' || digits.front() == '-')
        return std::nullopt;
    T value{};
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    // Covers both text that is no number and a value out of range for T, so an oversized integer
    // is refused rather than clamped.
    if (ec != std::errc())
        return std::nullopt;
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value))
            return std::nullopt;
    // rest views the same buffer as text, so measuring from text.data() also removes the plus sign
    // that from_chars never saw.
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

void skipBlanks(std::string_view& text)
{
    std::size_t n = 0;
    while (n < text.size() && isBlank(text[n]))
        ++n;
    text.remove_prefix(n);
}

bool skipCharacter(std::string_view& text, char c)
{
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

// Any run of separators counts as one, so "1,,2" gives two numbers. A line break is not a
// separator and ends the reading.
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

// Pattern and text are consumed in step. With "%lf,%lf", the text "3, 4" gives 2 and "3;4" gives
// 1, because the literal comma fails after the first number is stored. A "%" that starts neither
// "%d" nor "%lf" is matched as a literal character.
int scanPattern(std::string_view text, std::string_view pattern, double numbers[], int capacity)
{
    int read = 0;
    while (!pattern.empty())
    {
        const bool whole = pattern.starts_with("%d");
        if (whole || pattern.starts_with("%lf"))
        {
            // Tested before the write, so numbers never receives more than capacity values.
            if (read >= capacity)
                return read;
            skipBlanks(text);
            std::optional<double> value;
            if (!whole)
                value = scanNumber(text);
            else if (const std::optional<int> integer = scanInteger(text))
                value = *integer;
            if (!value)
                return read;
            numbers[read++] = *value;
            pattern.remove_prefix(whole ? 2 : 3);
        }
        else if (isBlank(pattern.front()))
        {
            skipBlanks(text);
            pattern.remove_prefix(1);
        }
        else
        {
            if (!skipCharacter(text, pattern.front()))
                return read;
            pattern.remove_prefix(1);
        }
    }
    return read;
}

double leadingNumber(std::string_view text, double fallback)
{
    skipBlanks(text);
    return scanNumber(text).value_or(fallback);
}

// Counts digits itself instead of calling scanInteger, which refuses values beyond int where this
// one must clamp. "-12.5" runs through -1 to -12 and stops at the point; "3000000000" ends at
// INT_MAX.
int leadingInteger(std::string_view text, int fallback)
{
    skipBlanks(text);
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    if (text.empty() || !isDigit(text.front()))
        return fallback;
    // Counted in the negative range, which holds INT_MIN; beyond it the value stays at the limit.
    long long value = 0;
    // The bound stops the loop once the value is far outside int. The last step can at most
    // multiply about 2^40 by ten, so long long cannot overflow however many digits follow.
    for (std::size_t i = 0; i < text.size() && isDigit(text[i]) && value > -(1LL << 40); ++i)
        value = value * 10 - (text[i] - '0');
    if (!negative)
        value = -value;
    return static_cast<int>(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
}

std::optional<double> parseNumber(std::string_view text)
{
    const auto value = scanNumber(text);
    // scanNumber has already removed the number from the local view, so an empty view means
    // nothing followed it. "5 " is refused.
    return value && text.empty() ? value : std::nullopt;
}

std::optional<int> parseInteger(std::string_view text)
{
    const auto value = scanInteger(text);
    return value && text.empty() ? value : std::nullopt;
}

namespace
{

// The exact general conversion, for what the fast writer below leaves to it.
void appendFixedExactly(std::string& out, double value, int decimals)
{
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec == std::errc())
    {
        out.append(buffer, static_cast<std::size_t>(end - buffer));
        return;
    }
    // Only long numbers get here: the largest double has 309 digits before the point.
    const std::size_t at = out.size();
    // 330 covers the sign, 309 digits and the point with some to spare; the decimals are added on
    // top. The string is then cut to the written length, or back to its old length on failure.
    out.resize(at + 330 + static_cast<std::size_t>(decimals < 0 ? 0 : decimals));
    const auto [longEnd, longEc] =
        std::to_chars(out.data() + at, out.data() + out.size(), value, std::chars_format::fixed, decimals);
    out.resize(longEc == std::errc() ? static_cast<std::size_t>(longEnd - out.data()) : at);
}

// Writes the two digits of value (below 100) in front of p; returns the new front.
char* twoDigits(char* p, std::uint64_t value)
{
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    p -= 2;
    // The pair for value starts at index 2 * value: 47 reads the characters at 94 and 95. A value
    // above 99 would read past the table.
    p[0] = kPairs[2 * value];
    p[1] = kPairs[2 * value + 1];
    return p;
}

} // namespace

void appendFixed(std::string& out, double value, int decimals)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    // Below 2^40 a double's step is at most 2^-12: the product's rounding error stays far below
    // the distance that decides the rounding except next to a tie, which goes the exact way.
    constexpr double kFastBelow = 0x1p40;
    // The range test also guards the index into kPowers.
    if (decimals >= 0 && decimals <= 9 && std::isfinite(value))
    {
        const double magnitude = std::fabs(value);
        const double power = kPowers[decimals];
        const double scaled = magnitude * power;
        if (scaled < kFastBelow)
        {
            // magnitude * power is exactly scaled + error, and scaled = whole + fraction exactly.
            const double error = std::fma(magnitude, power, -scaled);
            const double whole = std::floor(scaled);
            const double fromHalf = (scaled - whole) - 0.5;
            // When the distance from one half exceeds the product's error, the true product lies
            // on the same side of the half as scaled, so rounding by fromHalf is right. 0.125 with
            // 2 decimals scales to 12.5, has distance 0 and takes the exact path.
            if (std::fabs(fromHalf) > std::fabs(error) + 1e-12)
            {
                // Digits are written from the right. For -1.239 with 2 decimals, scaled is about
                // 123.9 and digits becomes 124: "24", then ".", "1" and "-" go in front, giving
                // "-1.24".
                auto digits = static_cast<std::uint64_t>(whole) + (fromHalf > 0 ? 1 : 0);
                char buffer[40];
                char* const end = buffer + sizeof buffer;
                char* p = end;
                int left = decimals;
                // Runs on decimals, not on the remaining digits, so zeros after the point are
                // kept: 0.05 with 3 decimals gives digits 50 and the text "0.050".
                for (; left >= 2; left -= 2, digits /= 100)
                    p = twoDigits(p, digits % 100);
                if (left == 1)
                {
                    *--p = static_cast<char>('0' + digits % 10);
                    digits /= 10;
                }
                if (decimals > 0)
                    *--p = '.';
                for (; digits >= 100; digits /= 100)
                    p = twoDigits(p, digits % 100);
                if (digits >= 10)
                    p = twoDigits(p, digits);
                else
                    *--p = static_cast<char>('0' + digits);
                // "%.2f" keeps the sign of a negative value that rounds to zero ("-0.00").
                if (std::signbit(value))
                    *--p = '-';
                out.append(p, static_cast<std::size_t>(end - p));
                return;
            }
        }
    }
    appendFixedExactly(out, value, decimals);
}

std::string formatFixed(double value, int decimals)
{
    std::string text;
    appendFixed(text, value, decimals);
    return text;
}

void appendInteger(std::string& out, long long value)
{
    // The longest value, the lowest long long, takes 20 characters; to_chars adds no terminator.
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<std::size_t>((ec == std::errc() ? end : buffer) - buffer));
}

double singlePrecision(double value)
{
    // The store through volatile keeps the compiler from skipping the rounding (it may keep
    // floats in double precision otherwise).
    volatile float rounded = static_cast<float>(value);
    return rounded;
}

} // namespace mx::core
