#pragma once
// Numbers and texts as the panel Collada files hold them.

#include <string>
#include <string_view>

namespace mx::collada
{

// The fixed-point form "Fp.d": value rounded to at most `precision` significant digits and at
// most `decimals` digits after the point, written with exactly `decimals` digits after a "."
// (zeros added; no point when decimals is 0), a "-" when negative (never "-0"), at least one digit
// before the point. A value whose integer part needs more than `precision` digits is written in
// exponent notation ("1.2345679e+08"). Independent of every locale setting.
std::string fixedNumber(double value, int precision, int decimals);

// Text for an XML element or attribute value: & < > " ' as entities.
std::string xmlEscape(std::string_view text);
// The reverse: the five named entities and numeric references (&#65; &#x41;) become their
// characters (UTF-8); anything else, an unknown entity included, stays as it is.
std::string xmlUnescape(std::string_view text);

} // namespace mx::collada
