// The viewport file format, the shifted copy, the roaming conversion and the zoom rules, without
// a window.
#include "view/OrbitCamera.h"
#include "view/Viewports.h"

#include "support/MemoryLimit.h"
#include "support/TempHome.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>

using mx::view::Viewport;

namespace
{

Viewport sampleView()
{
    Viewport v;
    v.distance_m = 123.5;
    v.fieldOfView_deg = 30;
    v.viewPoint[0] = 700012.25;
    v.viewPoint[1] = 3550003.125;
    v.viewPoint[2] = -4.5;
    v.angles_deg[0] = 45;
    v.angles_deg[1] = 0;
    v.angles_deg[2] = -30.000001;
    return v;
}

void expectSameView(const Viewport& a, const Viewport& b)
{
    EXPECT_EQ(a.distance_m, b.distance_m);
    EXPECT_EQ(a.fieldOfView_deg, b.fieldOfView_deg);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(a.viewPoint[i], b.viewPoint[i]);
        EXPECT_EQ(a.angles_deg[i], b.angles_deg[i]);
    }
}

// Puts the process under a decimal-comma locale (C and Qt) for its lifetime.
struct DecimalCommaLocale
{
    DecimalCommaLocale() : oldC(std::setlocale(LC_ALL, nullptr)), oldQt(QLocale())
    {
        active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~DecimalCommaLocale()
    {
        std::setlocale(LC_ALL, oldC.c_str());
        QLocale::setDefault(oldQt);
    }
    std::string oldC;
    QLocale oldQt;
    bool active = false;
};

} // namespace

// Users run the program with their own locale; the files it writes and reads keep "." decimals.
TEST(ViewportFile, DecimalCommaLocaleChangesNeitherTheFileNorItsReading)
{
    DecimalCommaLocale german;
    ASSERT_TRUE(german.active) << "no de_DE.UTF-8 locale (scripts/install-deps.sh makes one)";
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 2.5);
    ASSERT_STREQ(printed, "2,5"); // the locale is really in force

    test::TempHome home;
    const std::string file = home.path() + "view.VPT", shifted = home.path() + "shifted.VPT";
    std::string error;
    ASSERT_TRUE(mx::view::writeViewportFile(file, sampleView(), error)) << error;
    EXPECT_EQ(test::readFile(file), "123.500000 30.000000\r\n"
                                    "700012.250000 3550003.125000 -4.500000\r\n"
                                    "45.000000 0.000000 -30.000001\r\n");
    const auto back = mx::view::readViewportFile(file, error);
    ASSERT_TRUE(back.has_value()) << error;
    expectSameView(*back, sampleView());

    ASSERT_TRUE(mx::view::writeShiftedViewport(file, shifted, 0.5, -1.25, 0, error)) << error;
    EXPECT_NE(test::readFile(shifted).find("\r\n700012.75 3550001.88 -4.50\r\n"), std::string::npos);
}

TEST(ViewportFile, ThreeCrLfLinesWithSixDecimals)
{
    EXPECT_EQ(mx::view::formatViewport(sampleView()), "123.500000 30.000000\r\n"
                                                      "700012.250000 3550003.125000 -4.500000\r\n"
                                                      "45.000000 0.000000 -30.000001\r\n");
}

TEST(ViewportFile, ReadsAnyLineEndAndBlanksAndIgnoresWhatFollowsTheNumbers)
{
    const char* const texts[] = {
        "123.5 30\r\n700012.25 3550003.125 -4.5\r\n45 0 -30.000001\r\n",
        "123.5 30\n700012.25 3550003.125 -4.5\n45 0 -30.000001",              // LF, no last line end
        "  123.5\t30  \n\t700012.25   3550003.125 -4.5\n+45 0 -30.000001 \n", // blanks, tabs, a "+" sign
        "123.5 30 metres\n700012.25 3550003.125 -4.5 x\n45 0 -30.000001;\nmore\n1 2 3\n", // trailing text,
                                                                                          // extra lines
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        std::string error;
        const auto v = mx::view::parseViewport(text, error);
        ASSERT_TRUE(v.has_value()) << error;
        expectSameView(*v, sampleView());
    }
}

TEST(ViewportFile, RefusesShortOrMalformedText)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"", "fewer than three lines"},
        {"100 30\r\n1 2 3\r\n", "fewer than three lines"},
        {"100\n1 2 3\n45 0 0\n", "Line 1"},
        {"100,5 30\n1 2 3\n45 0 0\n", "Line 1"}, // a decimal comma ends the first number early
        {"100 30\n1 2\n45 0 0\n", "Line 2"},
        {"100 30\nX 2 3\n45 0 0\n", "Line 2"},
        {"100 30\n1 2 nan\n45 0 0\n", "Line 2"}, // not a finite number
        {"100 30\n1 2 3\n\n45 0 0\n", "Line 3"}, // an empty line still counts as the third
        {"100 30\n1 2 3\n45 0 inf\n", "Line 3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(mx::view::parseViewport(c.text, error).has_value());
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(ViewportFile, ShiftMovesOnlyTheViewPointAndKeepsOtherLines)
{
    std::string error;
    const auto shifted = mx::view::shiftedViewportText(
        "123.500000 30.000000\n700012.254 3550003.126 -4.5 note\n45 0 -30\nextra\n", 10, -5, 0.25, error);
    ASSERT_TRUE(shifted.has_value()) << error;
    EXPECT_EQ(*shifted, "123.500000 30.000000\r\n700022.25 3549998.13 -4.25\r\n45 0 -30\r\nextra\r\n");
    EXPECT_FALSE(mx::view::shiftedViewportText("1 2\n3 4\n", 10, -5, 0, error).has_value());

    EXPECT_EQ(mx::view::parseShift("10 -5"), std::make_pair(10.0, -5.0));
    EXPECT_EQ(mx::view::parseShift(" 2.5\t3 m"), std::make_pair(2.5, 3.0));
    EXPECT_FALSE(mx::view::parseShift(" ").has_value());
    EXPECT_FALSE(mx::view::parseShift("10").has_value());
}

TEST(ViewportFile, RoamingViewsInOrbitTerms)
{
    EXPECT_EQ(mx::view::roamingViewportName("/m/Measurements/Snap.VPT"), "/m/Measurements/Snap_Roaming.VPT");
    EXPECT_EQ(mx::view::roamingViewportName("/m/v.1/A"), "/m/v.1/A_Roaming.VPT");

    // Straight down from 50 m above the target: distance 0, tilt -atan(-50 / 0.1), close to 90.
    const double eye[3] = {3, 4, 60}, below[3] = {3, 4, 10};
    const auto down = mx::view::orbitFromRoaming(eye, below);
    EXPECT_EQ(down.distance_m, 0.0);
    EXPECT_NEAR(down.tilt_deg, std::atan(500.0) * 180 / std::numbers::pi, 1e-5); // single precision
    EXPECT_GT(down.tilt_deg, 89.8);

    // Looking north-east and down over 10 m by 10 m.
    const double target[3] = {13, 14, 50};
    const auto oblique = mx::view::orbitFromRoaming(eye, target);
    EXPECT_NEAR(oblique.distance_m, std::sqrt(200.0), 1e-5);
    EXPECT_NEAR(oblique.azimuth_deg, 45.0, 1e-5);
    EXPECT_NEAR(oblique.tilt_deg, std::atan(10 / (std::sqrt(200.0) + 0.1)) * 180 / std::numbers::pi, 1e-5);
}

TEST(ZoomRules, StepsSpeedsAndShownAzimuth)
{
    EXPECT_FLOAT_EQ(mx::view::zoomStepSize(0.5, 0.45), 0.2f); // small changes count as 0.2
    EXPECT_FLOAT_EQ(mx::view::zoomStepSize(100, 90), 10.0f);
    EXPECT_FLOAT_EQ(mx::view::zoomStepSize(90, 100), 10.0f);
    EXPECT_FALSE(mx::view::zoomInAllowed(0.15, 0.2f));
    EXPECT_FALSE(mx::view::zoomInAllowed(0.202, 0.2f)); // 1.01 x step
    EXPECT_TRUE(mx::view::zoomInAllowed(0.203, 0.2f));
    EXPECT_EQ(mx::view::zoomSpeedFor(-9.0f, 0.01), 5); // not learnt yet
    EXPECT_EQ(mx::view::zoomSpeedFor(10.0f, 50.0), 5);
    EXPECT_EQ(mx::view::zoomSpeedFor(10.0f, 49.9), 3);
    EXPECT_FLOAT_EQ(mx::view::displayedAzimuth(-30), 330.0f);
    EXPECT_FLOAT_EQ(mx::view::displayedAzimuth(400), 400.0f); // not wrapped above
    EXPECT_EQ(mx::view::cameraAnglesText(45.4, 0, -30), "Camera angles: 45  0 330");
    const double viewPoint[3] = {1.4, -2.6, 3};
    EXPECT_EQ(mx::view::cameraPositionText(viewPoint, 99.5, 0.2f), "1 -3 3 Camera Distance: 100, step 0");
}

// A viewport file was read whole, as far as it went: one leading to /proc read on without end, a
// sparse one of 3 GB took 3 GB. Both are refused at the bound, in a process that could not take
// more, saying why, and the shifted copy is not written.
TEST(ViewportFile, FilePastItsBoundIsRefusedWithTheReason)
{
    test::TempHome home;
    const std::string endless = home.path() + "endless.VPT";
    std::filesystem::create_symlink("/proc/self/pagemap", endless);
    const std::string huge = home.makeSparseFile("huge.VPT", 3ULL << 30, "1 30\r\n");
    const std::string shifted = home.path() + "shifted.VPT";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test::limitAddressSpaceGrowth(std::size_t(512) << 20);
            std::string error;
            EXPECT_FALSE(mx::view::readViewportFile(endless, error).has_value());
            EXPECT_EQ(error,
                      "Can not read the viewport file\n" + endless +
                          "\nIt is too large: more than 1048576 bytes, at most 1048576 bytes are read");
            EXPECT_FALSE(mx::view::writeShiftedViewport(huge, shifted, 1, 1, 0, error));
            EXPECT_EQ(error, "Can not read the viewport file\n" + huge +
                                 "\nIt is too large: 3221225472 bytes, at most 1048576 bytes are read");
            EXPECT_FALSE(std::filesystem::exists(shifted));
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}
