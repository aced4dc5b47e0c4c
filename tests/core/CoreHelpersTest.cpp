/*
 * Checks the fixed-size text and table helpers and the sun functions against small known values.
 * The copy and append calls report a refusal through their bool result, and the tests also look at
 * what the target holds afterwards. The sun checks range from exact dates and factors to a whole
 * position with loose bounds.
 */
#include "core/FixedTable.h"
#include "core/FixedText.h"
#include "core/SunPosition.h"

#include <gtest/gtest.h>

#include <string>

TEST(FixedText, RefusesOrCutsAtACharacterBoundary)
{
    // Six bytes hold five characters and the zero byte, so 12345 just fits.
    char field[6] = "old";
    EXPECT_FALSE(mx::core::copyToField(field, "toolong", mx::core::FieldFit::Refuse));
    EXPECT_EQ(mx::core::fieldText(field), "old"); // a refusal leaves the field as it was
    EXPECT_TRUE(mx::core::copyToField(field, "12345", mx::core::FieldFit::Refuse));
    EXPECT_EQ(mx::core::fieldText(field), "12345");
    // "abcé" is 5 bytes, "é" two of them: a 5-byte field keeps "abc", never half a character.
    char small[5];
    EXPECT_FALSE(mx::core::copyToField(small, "abc\xC3\xA9", mx::core::FieldFit::Cut));
    EXPECT_EQ(mx::core::fieldText(small), "abc");
    // The explicit length keeps the inner zero byte in the string; the copy then reports false.
    EXPECT_FALSE(mx::core::copyToField(small, std::string("a\0b", 3), mx::core::FieldFit::Cut));
}

TEST(FixedText, ReadsAFieldWithoutItsZeroByte)
{
    const char full[3] = {'a', 'b', 'c'};
    EXPECT_EQ(mx::core::fieldText(full), "abc");
}

TEST(FixedTable, AppendRefusesWhenFull)
{
    int table[2] = {};
    int count = 0;
    EXPECT_TRUE(mx::core::appendToTable(table, count, 7));
    EXPECT_TRUE(mx::core::appendToTable(table, count, 8));
    EXPECT_FALSE(mx::core::appendToTable(table, count, 9));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(table[1], 8);
    // A negative count is refused too, as it is no valid index.
    count = -1;
    EXPECT_FALSE(mx::core::appendToTable(table, count, 9));
}

TEST(SunPosition, JulianDateAndIncidenceModifier)
{
    EXPECT_DOUBLE_EQ(CalculateJulianDate(2000, 1, 1, 12.0), 2451545.0);
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_DOUBLE_EQ(IAMFactor(60), 1.0);
    EXPECT_DOUBLE_EQ(IAMFactor(75), 0.5);
    EXPECT_DOUBLE_EQ(IAMFactor(90), 0.0);
    EXPECT_DOUBLE_EQ(IAMFactor(95), 0.0);
    EXPECT_NEAR(IncidentAngle(0, 180, 90, 0), 0.0, 1e-9); // sun overhead on a flat panel
}

TEST(SunPosition, EquinoxNoonOnTheEquatorIsNearlyOverhead)
{
    double altitude = 0, azimuth = 0;
    DoSunPosition(2025, 3, 20, 12.0, 0.0, 0.0, &altitude, &azimuth);
    // Sun time lags the clock by about seven minutes on this date, nearly 2 degrees, hence 88 and
    // not 90.
    EXPECT_GT(altitude, 88.0);
    DoSunPosition(2025, 3, 20, 9.0, 0.0, 0.0, &altitude, &azimuth);
    EXPECT_NEAR(azimuth, 90.0, 2.0); // the morning sun stands in the east
}
