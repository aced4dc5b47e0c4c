#include "core/Numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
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

TEST(Numbers, LeadingNumbersReadLikeAtofAndAtoi)
{
    struct Case
    {
        const char* text;
        double number; // fallback -1
        int integer;   // fallback -1
    };
    const Case cases[] = {
        {"12.5kWh", 12.5, 12},
        {" \t\r\n+7", 7.0, 7}, // any white space before the number
        {"-0.5", -0.5, 0},
        {"1e3", 1000.0, 1},
        {"1e400", -1, 1}, // a number beyond double is no number
        {"nan", -1, -1},
        {"--5", -1, -1},
        {"+-5", -1, -1},
        {"", -1, -1},
        {"99999999999", 99999999999.0, 2147483647}, // clamped to int, as the fields hold int
        {"-99999999999", -99999999999.0, -2147483647 - 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mx::core::leadingNumber(c.text, -1), c.number);
        EXPECT_EQ(mx::core::leadingInteger(c.text, -1), c.integer);
    }
}

TEST(Numbers, ScanPatternStopsAtTheFirstPartThatDoesNotMatch)
{
    struct Case
    {
        const char* text;
        const char* pattern;
        int read;
    };
    const Case cases[] = {
        {"07-15,13:00,512.5,88.25,4", "%d-%d,%d:%d,%lf,%lf,%lf", 7},
        {"<p x=\" 1.5\" y=\"-2\"", "<p x=\"%lf\" y=\"%lf\"", 2},
        {"a  =   3", "a = %d", 1},         // a blank matches any run of white space
        {"07-15;13:00", "%d-%d,%d:%d", 2}, // a literal that differs ends the scan
        {"2.5", "%d%lf", 2},               // "%d" stops at the point, "%lf" reads ".5"
        {"12", "%d-%d", 1},                // the text ends first
        {"x", "%lf", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
        double values[7] = {};
        EXPECT_EQ(mx::core::scanPattern(c.text, c.pattern, values, 7), c.read);
    }
    double values[7];
    ASSERT_EQ(mx::core::scanPattern("07-15,13:00,512.5,88.25,4", "%d-%d,%d:%d,%lf,%lf,%lf", values, 7), 7);
    EXPECT_EQ(values[0], 7);
    EXPECT_EQ(values[4], 512.5);
    EXPECT_EQ(mx::core::scanPattern("1 2 3", "%d %d %d", values, 2), 2); // never past capacity
}

TEST(Numbers, FormatUsesAPointWhateverTheLocale)
{
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    // A decimal-comma locale where one is installed; the result must not depend on it.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(mx::core::formatFixed(3550000.5678, 2), "3550000.57");
    EXPECT_EQ(mx::core::formatFixed(-0.5, 0), "-0"); // round half to even, as printf
    EXPECT_EQ(mx::core::formatFixed(1e300, 1).size(), 303u);
    std::string appended = "x=";
    mx::core::appendFixed(appended, -1e70, 2); // longer than a short buffer
    EXPECT_EQ(appended.size(), 2u + 1 + 71 + 3);
    EXPECT_EQ(appended.find(','), std::string::npos);
    mx::core::appendInteger(appended, -42);
    EXPECT_EQ(appended.substr(appended.size() - 6), ".00-42");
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

// The analysis files' numbers must read exactly as "%.*f" writes them: ties, values a hair beside
// a tie, signs of values that round to zero, UTM coordinates, the limits of the quick path and
// what lies beyond it, and a sweep of random values of every magnitude the files carry.
TEST(Numbers, AppendFixedWritesWhatPrintfWrites)
{
    const auto printed = [](double value, int decimals)
    {
        char text[400];
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        return std::string(text);
    };
    const struct
    {
        double value;
        int decimals;
    } cases[] = {{0.125, 2},
                 {0.375, 2},
                 {2.5, 0},
                 {3.5, 0},
                 {0.995, 2},
                 {1.005, 2},
                 {-0.001, 2},
                 {-0.0, 2},
                 {0.0, 6},
                 {-0.5, 0},
                 {6012345.675, 2},
                 {6012345.6749999, 3},
                 {499999.995, 2},
                 {0.0000005, 6},
                 {0.0000015, 6},
                 {9.9999999, 6},
                 {1099511627775.5, 0},
                 {1099511627776.5, 0},
                 {1e15, 2},
                 {1e300, 1},
                 {123.456, 9},
                 {123.456, 12},
                 {-75.25, 1},
                 {4.35, 1},
                 {-3.0, 2}};
    for (const auto& c : cases)
    {
        std::string out = "x";
        mx::core::appendFixed(out, c.value, c.decimals);
        EXPECT_EQ(out, "x" + printed(c.value, c.decimals)) << c.value << " with " << c.decimals;
    }
    std::mt19937_64 random(20251217);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int k = 0; k < 400000; ++k)
    {
        const double magnitude = std::pow(10.0, -7 + 20 * unit(random));
        double value = (k % 3 == 0 ? -1 : 1) * magnitude * unit(random);
        const int decimals = k % 8;
        if (k % 5 == 0) // exactly on or next to a tie of its last digit
            value = std::nextafter((std::floor(value * 100) + 0.5) / 100, k % 2 ? 1e30 : -1e30);
        std::string out;
        mx::core::appendFixed(out, value, decimals);
        ASSERT_EQ(out, printed(value, decimals)) << value << " with " << decimals;
    }
}
