/*
 * Checks the two ways a place to go to comes in: text typed by the user, and an exchange file
 * holding coordinates. The text is sorted by how many numbers it has and whether they fit latitude
 * and longitude. The file is accepted only if it exists and was modified today; otherwise the
 * error names it and the reason.
 */
#include "support/TempHome.h"
#include "view/GoToPlace.h"

#include "platform/AtomicWrite.h"

#include <gtest/gtest.h>

#include <utime.h>

namespace
{

TEST(GoToPlace, AnswerKinds)
{
    using Kind = mx::view::PlaceAnswer::Kind;
    struct Case
    {
        const char* answer;
        Kind kind;
        double a, b;
    };
    // In "32.5 700000" the second number is too large for a longitude, so the pair is east and
    // north. A lone slashed answer yields just its leading 32 here, while parseLatLonTexts also
    // reads minutes and seconds.
    const Case cases[] = {
        {"-33.8 151.2", Kind::LatLon, -33.8, 151.2},    {" 700005 3550004", Kind::EastNorth, 700005, 3550004},
        {"32.5 700000", Kind::EastNorth, 32.5, 700000}, {"32/15/48.92274", Kind::LatitudeOnly, 32, 0},
        {"32.25", Kind::LatitudeOnly, 32.25, 0},        {" ", Kind::None, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        const auto p = mx::view::parsePlaceAnswer(c.answer);
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.a, c.a);
        EXPECT_EQ(p.b, c.b);
    }
    const auto dms = mx::view::parseLatLonTexts("32/15/48.92274", "34/57/2.5804");
    ASSERT_TRUE(dms);
    EXPECT_NEAR(dms->first, 32 + 15 / 60.0 + 48.92274 / 3600, 1e-9);
    EXPECT_NEAR(dms->second, 34 + 57 / 60.0 + 2.5804 / 3600, 1e-9);
    EXPECT_FALSE(mx::view::parseLatLonTexts("95", "34"));
}

TEST(GoToPlace, ExchangeFileOnlyFromToday)
{
    test::TempHome home;
    const std::string file = home.path() + "Zelto.xyz";
    std::string error;
    EXPECT_FALSE(mx::view::readExchangeFile(file, std::time(nullptr), error));
    EXPECT_EQ(error, file + "\nNot found");
    ASSERT_TRUE(mx::platform::writeAtomically(file, "700005.5 3550004.25 3.0\nignored\n", error));
    const auto p = mx::view::readExchangeFile(file, std::time(nullptr), error);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->x, 700005.5);
    EXPECT_EQ(p->y, 3550004.25);
    // 36 hours back falls on an earlier date at any time of day; 12 hours could still be today.
    const std::time_t yesterday = std::time(nullptr) - 36 * 3600;
    const utimbuf times{yesterday, yesterday};
    ASSERT_EQ(utime(file.c_str(), &times), 0);
    EXPECT_FALSE(mx::view::readExchangeFile(file, std::time(nullptr), error));
    EXPECT_EQ(error, file + "\nNot from today");
}

} // namespace
