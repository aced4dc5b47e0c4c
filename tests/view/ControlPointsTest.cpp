/*
 * Checks the reading of control point pairs from text, the layout of a template line, and the
 * template file made from billboards placed in a view. The first two tests work on strings alone;
 * the last needs a view session and its home folder.
 */
#include "ViewSession.h"

#include "shell/KorvelFiles.h"
#include "view/Billboards.h"
#include "view/ControlPoints.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{

TEST(ControlPoints, ThreeReadablePairsSufficeWhateverElseTheFileHolds)
{
    // A pair needs six numbers at the start of a line: the first three are the model point, the
    // last three the world point. Text after the sixth number is ignored, and the last line needs
    // no line end.
    const auto pairs = mx::view::readControlPairs("# header\r\n"
                                                  "1 2 3 4 5 6\r\n"
                                                  "\r\n"
                                                  "  7 8 9 10 11  12 trailing note\r\n"
                                                  "13 14 15 16 17\r\n"
                                                  "19 20 21 22 23 24");
    ASSERT_EQ(pairs.size(), 3u); // the line of five numbers is passed over
    EXPECT_EQ(pairs[1].world[2], 12);
    EXPECT_EQ(pairs[2].model[0], 19);
}

TEST(ControlPoints, TemplateLineIsThreeRightAlignedNumbersAndSixBlanks)
{
    const std::string text = mx::view::controlPointTemplate({{123.456, -7.5, 12.25}}, "");
    EXPECT_EQ(text, "          123.45600           -7.50000           12.25000      \r\n");
    // Three columns of 19 characters and six blanks make 63; the other two are the line end.
    EXPECT_EQ(text.size(), 63u + 2);
}

TEST(ControlPoints, TemplateOfThePlacedIconsWithTheViewPicture)
{
    test::ViewSession view;
    Offset[0] = 700000;
    const std::string folder = view.home();
    const std::string file = folder + "gcp.ONC";
    std::string error;
    const float red[3] = {1, 0, 0};
    const double a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
    MakeBillboard(a, a, "A", red, false, false);
    // One placed icon is too few, so the export fails with a message; the second icon below makes
    // it succeed.
    EXPECT_FALSE(mx::view::exportControlPointTemplate(file, folder, 64, 48, error));
    EXPECT_EQ(error, "We need minimum 2 locations");
    MakeBillboard(b, b, "B", red, false, false);
    MakeBillboard(b, b, "label", red, true, false); // a measurement's label is no placed icon
    // An empty file is enough, because the template takes only its path, as the last line.
    std::ofstream(folder + "x_OPK.TXT") << "";
    ASSERT_TRUE(mx::view::exportControlPointTemplate(file, folder, 64, 48, error)) << error;
    EXPECT_EQ(StringFromFile(file), "       700001.00000            2.00000            3.00000      \n"
                                    "       700004.00000            5.00000            6.00000      \n" +
                                        folder + "x_OPK.TXT\n");
    EXPECT_TRUE(std::filesystem::exists(folder + "gcp.bmp"));
    // The billboard state outlives the view session, so it is cleared for the tests that follow.
    mx::view::resetBillboardState();
}

} // namespace
