// Shifting a panel Collada file in place: the mesh positions and the panel data block's points
// move by the offset and read back moved; bad values and files without points are left alone.
#include "collada/ColladaShift.h"
#include "collada/PanelFileReader.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

std::string readAll(const std::string& path)
{
    // Binary mode hands over the byte-order mark and the line ends as they stand in the file; a
    // file that can not be opened gives an empty text.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string panelFile(const test::TempHome& home)
{
    std::string text = readAll(std::string(MX_TEST_DATA_DIR) + "/collada/box_panel.dae");
    const std::string folder = home.makeFolder("PANELS");
    // The search starts over from the front after each replacement, which ends only because the
    // folder path does not itself hold the 8-character placeholder.
    for (size_t p = text.find("@PANELS@"); p != std::string::npos; p = text.find("@PANELS@"))
        text.replace(p, 8, folder);
    return home.writeFile("PANELS/Panel-7_120.dae", text);
}

TEST(ColladaShift, PanelFileMovesEveryPointAndReadsBackMoved)
{
    test::TempHome home;
    const std::string path = panelFile(home);
    const PANEL before = ReadPanelDAE(path);
    // Shows that the panel was really read at its large easting; without this the differences
    // below could compare two unread records.
    ASSERT_GT(before.CenterPoint.X, 700000);

    const mx::collada::ShiftOutcome out = mx::collada::shiftDae(path, 10, 20, 0.5f, nullptr);
    ASSERT_TRUE(out.modified) << out.error;
    EXPECT_EQ(out.coordinatesShifted, 24);
    const std::string text = readAll(path);
    // rfind with position 0 can match only at the very start, so this asks whether the file begins
    // with the byte-order mark.
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u);
    // The mesh line keeps its twelve blanks and is written with six decimals, while the data block
    // below has twelve for the centre and fifteen for the corners. An x of 700001.25 becomes
    // 700011.25.
    EXPECT_NE(text.find("            700011.250000 3550016.500000 3.750000 700012.384000 "),
              std::string::npos);
    EXPECT_NE(
        text.find(
            "<center_point x=\"700011.817000000000\" y=\"3550017.350000000000\" z=\"4.345000000000\"/>"),
        std::string::npos);
    EXPECT_NE(text.find("<corner_ll x=\"700011.250000000000000\""), std::string::npos);

    const PANEL after = ReadPanelDAE(path);
    const auto moved = [](const TGIS_Point3D& a, const TGIS_Point3D& b)
    {
        EXPECT_NEAR(b.X - a.X, 10, 1e-6); // six decimals in the file
        EXPECT_NEAR(b.Y - a.Y, 20, 1e-6);
        EXPECT_NEAR(b.Z - a.Z, 0.5, 1e-6);
    };
    moved(before.CenterPoint, after.CenterPoint);
    for (int k = 0; k < 4; ++k)
        moved(before.Corners[k], after.Corners[k]);
    for (int k = 0; k < 3; ++k)
        moved(before.PP[k], after.PP[k]);
}

TEST(ColladaShift, PositionLinesRestartAtXAndKeepTheirIndentation)
{
    test::TempHome home;
    const std::string path =
        home.writeFile("a.dae", "<float_array id=\"m_positions_array\" count=\"6\">\n"
                                "\t  1 2 3 4  5 6\n</float_array>\n"
                                "<float_array id=\"n_positions_array\">7 8 9</float_array>\n");
    const mx::collada::ShiftOutcome out = mx::collada::shiftDae(path, 10, 20, 30, nullptr);
    ASSERT_TRUE(out.modified);
    EXPECT_EQ(out.coordinatesShifted, 6);
    // The offsets go round as x, y, z along the line: 1+10, 2+20, 3+30, then 4+10, 5+20, 6+30. The
    // double blank becomes a single one and a blank follows the last number.
    EXPECT_NE(readAll(path).find("\n\t  11.000000 22.000000 33.000000 14.000000 25.000000 36.000000 \n"),
              std::string::npos);
    EXPECT_NE(readAll(path).find(">7 8 9<"), std::string::npos); // numbers on the array's own line stay
}

TEST(ColladaShift, NothingToShiftOrABadValueLeavesTheFileUntouched)
{
    test::TempHome home;
    const struct
    {
        const char *name, *content;
    } cases[] = {
        {"plain.dae", "<COLLADA>\n<node id=\"a\"/>\n</COLLADA>\n"},
        {"bad.dae", "<center_point x=\"1\" y=\"2\" z=\"3\"/>\n<corner_ll x=\"abc\" y=\"2\" z=\"3\"/>\n"},
        {"empty_value.dae", "<pp_0 x=\"\" y=\"2\" z=\"3\"/>\n"},
    };
    // In bad.dae the first point is sound and only the second is not, so the unchanged text shows
    // that one bad value drops the whole shift and not just its own line.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = home.writeFile(c.name, c.content);
        EXPECT_FALSE(mx::collada::shiftDae(path, 1, 1, 1, nullptr).modified);
        EXPECT_EQ(readAll(path), c.content);
    }
    EXPECT_FALSE(ShiftDAE(home.file("missing.dae"), 1, 1, 1));
}

TEST(ColladaShift, FixedNumbersKeepFifteenSignificantDigits)
{
    // Fifteen significant digits of this value are 5800000.12345679, seven before the point and
    // eight after; zeros then fill it up to the fifteen decimals asked for.
    EXPECT_EQ(mx::collada::fixed15(5800000.123456789012, 15), "5800000.123456790000000");
    EXPECT_EQ(mx::collada::fixed15(-0.5, 6), "-0.500000");
    EXPECT_EQ(mx::collada::fixed15(3.845, 12), "3.845000000000");
}

} // namespace
