#pragma once
// Locale-free number text for the analysis files: appending printf-equal fixed-point numbers
// ("%.2f" and the like) without printf's cost, and reading numbers the way the C scanners do.

#include "core/Numbers.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

namespace mx::solar::detail
{

// Appends value as printf("%.*f", decimals, value) writes it.
inline void appendFixed(std::string& out, double value, int decimals)
{
    core::appendFixed(out, value, decimals);
}

inline void appendInt(std::string& out, long long value)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

// Appends value with at least width digits, zero-padded ("%02d").
inline void appendPadded(std::string& out, int value, int width)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value < 0 ? -value : value);
    if (value < 0)
        out.push_back('-');
    for (int n = static_cast<int>(r.ptr - buf); n < width; ++n)
        out.push_back('0');
    out.append(buf, r.ptr);
}

// value rounded to single precision. The store through volatile keeps the compiler from
// skipping the rounding (it may keep floats in double precision otherwise).
inline double singlePrecision(double value)
{
    volatile float rounded = static_cast<float>(value);
    return rounded;
}

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Reads a double at pos after optional white space, as "%lf" does (a leading "+" allowed);
// pos moves past it. False when no number stands there.
inline bool scanDouble(std::string_view text, size_t& pos, double& value)
{
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    size_t start = pos;
    if (start < text.size() && text[start] == '+')
        ++start;
    const auto r = std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (r.ec != std::errc())
        return false;
    pos = static_cast<size_t>(r.ptr - text.data());
    return true;
}

// Reads an int at pos after optional white space, as "%d" does.
inline bool scanInt(std::string_view text, size_t& pos, int& value)
{
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    size_t start = pos;
    if (start < text.size() && text[start] == '+')
        ++start;
    const auto r = std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (r.ec != std::errc())
        return false;
    pos = static_cast<size_t>(r.ptr - text.data());
    return true;
}

// Steps over the literal character c at pos (as a scanf format character does).
inline bool scanLiteral(std::string_view text, size_t& pos, char c)
{
    if (pos < text.size() && text[pos] == c)
    {
        ++pos;
        return true;
    }
    return false;
}

// The leading number of a text as the C library's conversion reads it; fallback when none.
inline double leadingNumber(std::string_view text, double fallback)
{
    size_t pos = 0;
    double value = 0;
    return scanDouble(text, pos, value) ? value : fallback;
}

} // namespace mx::solar::detail
