#include "core/Numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace
{

struct ScanCase
{
    const char* text;
    std::optional<double> number;
    const char* rest; // what is left after a successful scan
};

const ScanCase kScans[] = {
    {"12.5 rest", 12.5, " rest"},
    {"+3", 3.0, ""},
    {"-0.25e2,", -25.0, ","},
    {"7.", 7.0, ""},
    {".5", 0.5, ""},
    {"1,5", 1.0, ",5"}, // a comma never counts as a decimal separator
    {"+-5", std::nullopt, nullptr},
    {"--5", std::nullopt, nullptr},
    {"inf", std::nullopt, nullptr},
    {"nan", std::nullopt, nullptr},
    {"1e400", std::nullopt, nullptr},
    {"", std::nullopt, nullptr},
    {" 5", std::nullopt, nullptr}, // the caller skips the blanks it allows
    {"x", std::nullopt, nullptr},
};

} // namespace

TEST(Numbers, ScanReadsOneNumberAtTheFrontLikePercentLf)
{
    for (const ScanCase& c : kScans)
    {
        SCOPED_TRACE(c.text);
        std::string_view text = c.text;
        const auto number = mx::core::scanNumber(text);
        ASSERT_EQ(number.has_value(), c.number.has_value());
        if (number)
        {
            EXPECT_EQ(*number, *c.number);
            EXPECT_EQ(text, c.rest);
        }
        else
            EXPECT_EQ(text, c.text); // untouched
    }
}

TEST(Numbers, WholeTextsAndIntegers)
{
    EXPECT_EQ(mx::core::parseInteger("+32636"), 32636);
    EXPECT_EQ(mx::core::parseInteger("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(mx::core::parseInteger("2147483648"), std::nullopt);
    EXPECT_EQ(mx::core::parseInteger("12 "), std::nullopt);
    EXPECT_EQ(mx::core::parseInteger("1.5"), std::nullopt);
    EXPECT_EQ(mx::core::parseNumber("700000.125"), 700000.125);
    EXPECT_EQ(mx::core::parseNumber("700000.125m"), std::nullopt);
}

TEST(Numbers, FormatUsesAPointWhateverTheLocale)
{
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    // A decimal-comma locale where one is installed; the result must not depend on it.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(mx::core::formatFixed(3550000.5678, 2), "3550000.57");
    EXPECT_EQ(mx::core::formatFixed(-0.5, 0), "-0"); // round half to even, as printf
    EXPECT_EQ(mx::core::formatFixed(1e300, 1).size(), 303u);
    std::string_view text = "12.75";
    EXPECT_EQ(mx::core::scanNumber(text), 12.75);
    if (comma)
    {
        char printed[32];
        std::snprintf(printed, sizeof printed, "%.2f", 1.5);
        EXPECT_STREQ(printed, "1,50"); // the locale really is in force
    }
    std::setlocale(LC_NUMERIC, old.c_str());
}
