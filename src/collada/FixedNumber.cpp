/*
 * Turns doubles into decimal text that does not depend on the locale, and converts text to and
 * from its XML-escaped form. fixedNumber rounds once to the significant digits, reads the decimal
 * exponent from that result and picks the layout by it. The unescaping walks its input once and
 * rebuilds numeric references as UTF-8 bytes. No call leaves state behind for the next.
 */
#include "collada/FixedNumber.h"

#include "platform/TextUtil.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace mx::collada
{

namespace
{

std::string toChars(double value, std::chars_format format, int digits)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, digits);
    // to_chars writes no terminating null, so result.ptr marks where the text ends.
    return std::string(buffer, result.ptr);
}

// "-0.00" and "-0" lose their sign.
std::string withoutNegativeZero(std::string text)
{
    if (!text.empty() && text[0] == '-' && text.find_first_of("123456789") == std::string::npos)
        text.erase(0, 1);
    return text;
}

// Puts the code point into one to four bytes, six low bits in each byte after the first. 0x20AC
// takes the third branch and gives E2 82 AC.
void appendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80)
        out += static_cast<char>(code);
    else if (code < 0x800)
    {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

std::string fixedNumber(double value, int precision, int decimals)
{
    precision = std::max(precision, 1);
    decimals = std::max(decimals, 0);
    // Infinity and NaN have no exponent part, so they must leave before the search for 'e' below.
    if (!std::isfinite(value))
        return toChars(value, std::chars_format::general, 6);
    if (value == 0.0)
        return decimals == 0 ? "0" : "0." + std::string(static_cast<size_t>(decimals), '0');

    // The value rounded to `precision` significant digits: mantissa digits and decimal exponent.
    const std::string scientific = toChars(value, std::chars_format::scientific, precision - 1);
    const auto e = scientific.find('e');
    // Read after rounding, so a carry is already counted: 9.99 at precision 2 is "1.0e+01" with
    // exponent 1.
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    if (exponent + 1 > precision)
        return scientific;

    // Rounding to `decimals` places is the coarser of the two: the fixed form does it alone.
    if (precision - 1 - exponent >= decimals)
        return withoutNegativeZero(toChars(value, std::chars_format::fixed, decimals));

    // Fewer than `decimals` places are significant here, so the text is put together from the
    // rounded digits. 12345.678 with precision 6 and decimals 4 gives "1.23457e+04", whole 12345,
    // fraction 7 and the result 12345.7000.
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (scientific[i] >= '0' && scientific[i] <= '9')
            digits += scientific[i];
    std::string whole, fraction;
    if (exponent >= 0)
    {
        whole = digits.substr(0, static_cast<size_t>(exponent) + 1);
        fraction = digits.substr(static_cast<size_t>(exponent) + 1);
    }
    else
    {
        whole = "0";
        fraction = std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    // This only lengthens: the fraction has precision - 1 - exponent digits, which the test above
    // found to be fewer than decimals.
    fraction.resize(static_cast<size_t>(decimals), '0');
    return withoutNegativeZero((value < 0 ? "-" : "") + whole + "." + fraction);
}

std::string xmlEscape(std::string_view text)
{
    return mx::platform::escapeMarkup(text, "&apos;");
}

std::string xmlUnescape(std::string_view text)
{
    static const std::pair<std::string_view, char> kNamed[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        if (text[i] != '&')
        {
            out += text[i++];
            continue;
        }
        bool done = false;
        for (const auto& [entity, c] : kNamed)
            if (text.substr(i, entity.size()) == entity)
            {
                out += c;
                i += entity.size();
                done = true;
                break;
            }
        if (done)
            continue;
        const auto semicolon = text.find(';', i);
        // The longest reference in range, hexadecimal 10FFFF, has its semicolon 9 places after the
        // ampersand; the limit keeps a distant semicolon from counting as the end.
        if (text.substr(i, 2) == "&#" && semicolon != std::string_view::npos && semicolon - i <= 10)
        {
            const bool hex = i + 2 < text.size() && (text[i + 2] == 'x' || text[i + 2] == 'X');
            const char* first = text.data() + i + (hex ? 3 : 2);
            const char* last = text.data() + semicolon;
            std::uint32_t code = 0;
            const auto parsed = std::from_chars(first, last, code, hex ? 16 : 10);
            // All characters up to the semicolon must be digits of the base. When the reference is
            // refused, only the ampersand is copied below and the scan goes on right after it.
            if (parsed.ec == std::errc() && parsed.ptr == last && first != last && code > 0 &&
                code <= 0x10FFFF)
            {
                appendUtf8(out, code);
                i = semicolon + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

} // namespace mx::collada
