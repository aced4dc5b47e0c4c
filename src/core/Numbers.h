#pragma once
// Numbers in the program's own files and in web requests: "." as the decimal separator whatever
// the user's locale, read the way "%lf" and "%d" read them. Every reader and writer of numbers
// in text goes through these.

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

// Removes the white space at the front of text (blank, tab, CR, LF, VT, FF), as a "%lf", "%d" or
// a blank in a scanf pattern skips it.
void skipBlanks(std::string_view& text);
// Removes c from the front of text; false, with text unchanged, when text does not start with c.
bool skipCharacter(std::string_view& text, char c);

// The numbers at the front of text, separated by blanks, tabs or commas, as "%lf%lf..." reads
// them once the commas are blanks: at most `most` into out; stops at the first text that is no
// (finite) number. Returns how many were read.
int leadingNumbers(std::string_view text, double out[], int most);

// Reads text from its start with a scanf-like pattern of literal characters, "%lf" (a number)
// and "%d" (a whole number); a blank in the pattern matches any run of white space, and each
// number skips the white space before it. The values go to numbers in order, at most capacity.
// Returns how many were read before the first part that did not match.
int scanPattern(std::string_view text, std::string_view pattern, double numbers[], int capacity);

// The number at the front of text as atof reads it ("12.5kWh" gives 12.5, blanks before it
// skipped); fallback when none starts there or it is not finite.
double leadingNumber(std::string_view text, double fallback = 0.0);
// The whole number at the front of text as atoi reads it ("12.5" gives 12, blanks before it
// skipped); values beyond int are clamped to its range; fallback when no digit starts there.
int leadingInteger(std::string_view text, int fallback = 0);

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
// value appended as "%lld" writes it.
void appendInteger(std::string& out, long long value);

// value rounded to single precision, as a float field stores it: files whose values went through
// float fields are reproduced with it.
double singlePrecision(double value);

} // namespace mx::core
