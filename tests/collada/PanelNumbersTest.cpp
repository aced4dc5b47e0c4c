#include "collada/FixedNumber.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace
{

using mx::collada::fixedNumber;

struct NumberCase
{
    double value;
    int precision, decimals;
    const char* text;
};

// The file forms Fp.d, with the examples the panel files rely on.
const NumberCase kCases[] = {
    {0.59, 8, 6, "0.590000"},
    {21, 8, 12, "21.000000000000"},
    {32.0853123, 8, 7, "32.0853120"}, // eight significant digits, then zeros
    {-0.3, 8, 3, "-0.300"},
    {590, 8, 0, "590"}, // no point without decimals
    {25.37, 8, 2, "25.37"},
    {180, 8, 2, "180.00"},
    {0.2f, 8, 6, "0.200000"}, // single-precision noise stays below the digits written
    {22.99f, 8, 2, "22.99"},
    {21.3f, 8, 12, "21.299999000000"}, // ... unless the precision reaches it
    {128 / 255.0f, 4, 2, "0.50"},
    {3549998.2, 18, 6, "3549998.200000"},
    {700002.384, 15, 6, "700002.384000"},
    {-0.0001, 8, 3, "0.000"}, // never "-0.000"
    {0, 8, 3, "0.000"},
    {99.999, 4, 1, "100.0"},            // rounding carries into a new digit
    {123456789, 8, 0, "1.2345679e+08"}, // an integer part beyond the precision
};

TEST(FixedNumber, WritesEveryPanelFileFormAsTheTableSays)
{
    for (const NumberCase& c : kCases)
    {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(fixedNumber(c.value, c.precision, c.decimals), c.text);
    }
}

TEST(FixedNumber, DecimalCommaLocaleChangesNothing)
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const bool haveComma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const NumberCase& c : kCases)
        EXPECT_EQ(fixedNumber(c.value, c.precision, c.decimals), c.text);
    if (haveComma)
    {
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 0.5);
        EXPECT_EQ(std::string(probe), "0,5"); // the locale really writes a decimal comma
    }
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_TRUE(haveComma) << "de_DE.UTF-8 is missing: scripts/install-deps.sh makes it";
}

TEST(XmlText, EscapesAndUnescapesTheFiveCharactersAndNumericReferences)
{
    const std::string raw = "A&B <\"x\"> 'y'";
    EXPECT_EQ(mx::collada::xmlEscape(raw), "A&amp;B &lt;&quot;x&quot;&gt; &apos;y&apos;");
    EXPECT_EQ(mx::collada::xmlUnescape(mx::collada::xmlEscape(raw)), raw);
    EXPECT_EQ(mx::collada::xmlUnescape("&#65;&#x42;&#xE9; &unknown; & alone"),
              "AB\xC3\xA9 &unknown; & alone");
}

} // namespace
