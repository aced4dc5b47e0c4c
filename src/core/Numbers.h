#pragma once
// Numbers in the program's own files and in web requests: "." as the decimal separator whatever
// the user's locale, read the way "%lf" and "%d" read them.

#include <optional>
#include <string>
#include <string_view>

namespace mx::core
{

// Reads the number at the front of text, as "%lf" does once the blanks before it are skipped:
// an optional "+" or "-", digits with "." decimals, an optional exponent. On success removes it
// from the front of text and returns it; nullopt, with text unchanged, when no number starts
// there or it is not finite ("inf" and "nan" would travel on into a camera or a file).
std::optional<double> scanNumber(std::string_view& text);
// The same for a whole number, as "%d" reads it; nullopt also when it does not fit an int.
std::optional<int> scanInteger(std::string_view& text);

// The numbers at the front of text, separated by blanks, tabs or commas, as "%lf%lf..." reads
// them once the commas are blanks: at most `most` into out; stops at the first text that is no
// (finite) number. Returns how many were read.
int leadingNumbers(std::string_view text, double out[], int most);

// The whole text as one number (nothing before or after it); nullopt otherwise.
std::optional<double> parseNumber(std::string_view text);
std::optional<int> parseInteger(std::string_view text);

// value with exactly decimals digits after the ".", as "%.*f" writes it in the "C" locale.
std::string formatFixed(double value, int decimals);
// Appends formatFixed(value, decimals) to out. The analysis files carry millions of numbers: with
// up to 9 decimals and magnitudes below about 10^12 / 10^decimals it writes the digits itself,
// and leaves only the rest (and values that lie within a hair of a rounding tie) to the exact
// general conversion; the text is the same either way.
void appendFixed(std::string& out, double value, int decimals);

} // namespace mx::core
