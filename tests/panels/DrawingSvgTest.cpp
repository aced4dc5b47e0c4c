// Drawing CSV to SVG page: page size, bars, dimensions and their labels, text direction, and the
// written file (byte-order mark, CR LF, well-formed, renderable).
#include "panels/DrawingSvg.h"

#include "panels/MountingDrawing.h"
#include "panels/PanelsTestSupport.h"
#include "support/TempHome.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace
{

// Cuts at each LF. A last line without LF is still taken, and a final LF adds no empty line:
// "a\nb" and "a\nb\n" both give two lines, and empty text gives none.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start)); // a CR stays and is trimmed as a drawing line is
        start = end + 1;
    }
    return lines;
}

// Renders the CSV text in memory, with no file involved, and ends every output line with LF.
// linesWith() relies on that ending to find where the last line stops.
std::string page(const std::string& csv, const std::string& header = "", const std::string& footer = "")
{
    std::string text;
    for (const std::string& line : mx::panels::renderDrawing(splitLines(csv), "t.csv", header, footer).lines)
        text += line + "\n";
    return text;
}

// The lines of the page holding needle.
std::vector<std::string> linesWith(const std::string& text, const std::string& needle)
{
    std::vector<std::string> found;
    size_t start = 0;
    while (start < text.size())
    {
        // The text must end in LF, as page() leaves it: the scan has no case for an unterminated
        // last line.
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        if (line.find(needle) != std::string::npos)
            found.push_back(line);
        start = end + 1;
    }
    return found;
}

// Reads a single-quoted numeric attribute. The space before the name keeps "x1" from matching
// inside a longer name, and the 3 skips that space, the equals sign and the quote; stod then stops
// at the closing quote. A missing attribute gives NAN, which makes every LT, GT and NEAR check on
// it fail.
double attribute(const std::string& line, const std::string& name)
{
    const auto at = line.find(" " + name + "='");
    return at == std::string::npos ? NAN : std::stod(line.substr(at + name.size() + 3));
}

TEST(DrawingSvg, PageSizeFollowsThePageSetting)
{
    // Without a page setting the page is A4 landscape, and one unit of the viewBox is one
    // millimetre.
    const std::string a4 = page("0,0,100,0\n");
    EXPECT_NE(
        a4.find(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"297mm\" height=\"210mm\" viewBox=\"0 0 297 "
            "210\">"),
        std::string::npos);
    const std::string a3 = page("@page=A3\n0,0,100,0\n");
    EXPECT_NE(a3.find("width=\"420mm\" height=\"297mm\" viewBox=\"0 0 420 297\""), std::string::npos);
    // The frame lies 5 mm inside each page edge: 420 - 10 = 410 and 297 - 10 = 287.
    EXPECT_NE(a3.find("<rect x='5.0' y='5.0' width='410.0' height='287.0'"), std::string::npos);
    // A page name that is not known leaves the A4 default in place.
    const std::string still = page("@page=B5\n0,0,100,0\n");
    EXPECT_NE(still.find("width=\"297mm\""), std::string::npos);
}

TEST(DrawingSvg, ScriptOnlyWhenInteractive)
{
    EXPECT_NE(page("0,0,100,0\n").find("<script><![CDATA["), std::string::npos);
    // With interaction off, the defs must follow the svg tag directly, so the first three lines
    // are compared by position. The size is asserted first because they are indexed.
    const std::vector<std::string> lines =
        mx::panels::renderDrawing({"@interactive=0", "0,0,100,0"}, "t.csv", "", "").lines;
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ(lines[1].rfind("<svg ", 0), 0u);
    EXPECT_EQ(lines[2], "<defs>");
}

TEST(DrawingSvg, NumericLabels)
{
    struct Case
    {
        double length, factor;
        const char* label;
    };
    // The length is multiplied by the factor, rounded to one decimal, and a zero decimal is
    // dropped: 15.23 * 10 gives 152.3, and 0.96 rounds to 1.0 and reads 1. The blanks on both
    // sides are part of the label.
    const Case cases[] = {
        {150.0, 1, " 150 "}, {152.34, 1, " 152.3 "}, {0.96, 1, " 1 "}, {15.23, 10, " 152.3 "}, {0, 1, " 0 "}};
    for (const Case& c : cases)
        EXPECT_EQ(mx::panels::buildNumericLabel(c.length, c.factor), c.label) << c.length;
}

TEST(DrawingSvg, HorizontalDimensionReadsUprightUnlessOriented)
{
    // The line runs from right to left, so text along it would stand on its head. Without a fifth
    // field the label is turned back to 0 degrees; with a fifth field of 1 it keeps the line's 180
    // degrees.
    const std::string upright = page("100,0,0,0\n");
    ASSERT_EQ(linesWith(upright, "<text x=").size(), 1u);
    EXPECT_NE(linesWith(upright, "<text x=")[0].find("transform='rotate(0.00 "), std::string::npos);
    EXPECT_NE(linesWith(upright, "<text x=")[0].find("> 100 </text>"), std::string::npos);
    const std::string along = page("100,0,0,0,1\n");
    EXPECT_NE(linesWith(along, "<text x=")[0].find("transform='rotate(180.00 "), std::string::npos);
}

TEST(DrawingSvg, BarsAreFilledAndOutlinedByColour)
{
    // The colour number holds blue in its high byte and red in its low byte: 16711680 is 0xFF0000
    // and comes out as #0000FF. 8421504 is 0x808080, the same in either order, and this grey bar
    // gets a black outline while the blue one is outlined in its own colour.
    const std::string text = page("0,0,100,0,3,8421504\n0,20,100,20,3,16711680\n0,40,100,40,3,-1\n");
    const std::vector<std::string> bars = linesWith(text, "  <polygon points='");
    ASSERT_EQ(bars.size(), 2u); // a negative colour hides the bar
    EXPECT_NE(bars[0].find("fill='#808080' stroke='#000000'"), std::string::npos);
    EXPECT_NE(bars[1].find("fill='#0000FF' stroke='#0000FF'"), std::string::npos);
    EXPECT_EQ(linesWith(text, "<text x=").size(), 0u); // six fields: no dimensions
}

TEST(DrawingSvg, MeasureSignPutsTheDimensionOnEitherSide)
{
    // A rightward bar: measure 1 puts the dimension on its left (above on the page), measure -1
    // on its right (below), read backwards.
    const std::string text = page("0,0,100,0,3,255,1\n0,0,100,0,3,255,-1\n0,-50,0,50\n");
    const std::vector<std::string> dims = linesWith(text, "marker-start='url(#arrStart)'");
    const std::vector<std::string> labels = linesWith(text, "<text x=");
    ASSERT_EQ(dims.size(), 3u);
    // The bar's middle on the page: the mean of its first and third corners' y.
    const std::string points = linesWith(text, "  <polygon")[0];
    // Each match is one "x,y" corner, and its second group is the y. The first and third of four
    // corners lie opposite each other, so their mean is the middle whichever way the bar is
    // turned.
    const std::regex corner(R"((-?[0-9.]+),(-?[0-9.]+))");
    std::vector<double> ys;
    for (std::sregex_iterator it(points.begin(), points.end(), corner), end; it != end; ++it)
        ys.push_back(std::stod((*it)[2]));
    ASSERT_EQ(ys.size(), 4u);
    const double barY = 0.5 * (ys[0] + ys[2]);
    // y grows downwards on an SVG page, so a smaller value is higher up.
    EXPECT_LT(attribute(dims[0], "y1"), barY);
    EXPECT_GT(attribute(dims[1], "y1"), barY);
    EXPECT_NE(labels[0].find("rotate(0.00 "), std::string::npos);
    EXPECT_NE(labels[1].find("rotate(180.00 "), std::string::npos);
    EXPECT_NE(labels[1].find("> 100 </text>"), std::string::npos);
}

TEST(DrawingSvg, LongLabelGapIsCutToTheLineLessTwoMillimetres)
{
    // The long row sets the scale (about 0.25 mm a unit), so the 40-unit dimension is near 10 mm
    // on the page, shorter than its label needs.
    const std::string text = page("0,0,1000,0\n0,10,40,10,0,a very long label\n");
    const std::vector<std::string> first = linesWith(text, "marker-start='url(#arrStart)'");
    const std::vector<std::string> second = linesWith(text, "marker-end='url(#arrEnd)'");
    ASSERT_EQ(first.size(), 2u);
    // A dimension line is drawn in two pieces with the label's gap between them: the first runs
    // from the start arrow to k1, the second from k2 to the end arrow. Index 1 is the short second
    // row.
    const double start = attribute(first[1], "x1"), k1 = attribute(first[1], "x2");
    const double k2 = attribute(second[1], "x1"), end = attribute(second[1], "x2");
    // One millimetre of line must remain on each side of the gap. Each coordinate is printed with
    // two decimals and can be off by 0.005, so a difference can be off by 0.01; the tolerance is
    // just above that.
    EXPECT_NEAR(k1 - start, 1.0, 0.011); // F2 rounding of both ends
    EXPECT_NEAR(end - k2, 1.0, 0.011);
    EXPECT_NE(text.find("> a very long label </text>"), std::string::npos);
}

TEST(DrawingSvg, DrawingOnOnePointStillRenders)
{
    // Every point is the same, so the drawing has no extent in x or y from which a scale could be
    // worked out. Both rows must still give their dimension, labelled 0.
    const std::string text = page("5,5,5,5\n5,5,5,5,3,255,1\n");
    EXPECT_NE(text.find("</svg>"), std::string::npos);
    EXPECT_EQ(linesWith(text, "> 0 </text>").size(), 2u);
}

TEST(DrawingSvg, RightToLeftAttributesForHebrewTextOnly)
{
    // The space after the last escape matters: a hex escape takes in every hex digit that follows,
    // so an A directly behind it would become part of the byte.
    const std::string text = page("0,0,100,0\n", "\xD7\x91\xD7\x99\xD7\xAA A & B", "Customer <1>");
    const auto header = text.find("font-size='14'");
    ASSERT_NE(header, std::string::npos);
    // Header and footer are told apart by their font sizes, 14 and 8. The direction attributes are
    // looked for only in a short stretch after each, so that one text's attributes are not taken
    // for the other's.
    EXPECT_NE(text.substr(header, 200).find("direction='rtl' unicode-bidi='embed'"), std::string::npos);
    const auto footer = text.find("font-size='8'");
    ASSERT_NE(footer, std::string::npos);
    EXPECT_EQ(text.substr(footer, 120).find("direction="), std::string::npos);
    EXPECT_NE(text.find("A &amp; B"), std::string::npos);
    EXPECT_NE(text.find("Customer &lt;1&gt;"), std::string::npos);
}

TEST(DrawingSvg, WrittenPageIsWellFormedAndRenders)
{
    test::TempHome home;
    const std::string csv = home.writeFile("Reports/A_L(1).csv",
                                           mx::panels::mountingDrawingText({1134, 1134, 15, 350, 230, 490}));
    std::string error;
    // The result is the path of the page, written beside the CSV under the same name. An empty
    // result means that no page was written.
    const std::string svg = CSV2SVG(csv, "A_L(1)     Depth: 1479.0", "Acme Solar", error);
    ASSERT_EQ(svg, home.file("Reports/A_L(1).svg")) << error;
    const std::string bytes = test::readFile(svg);
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF<?xml", 0), 0u);
    for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
        ASSERT_EQ(bytes[at - 1], '\r');
    EXPECT_NE(bytes.find("A_L(1)     Depth: 1479.0"), std::string::npos);
    EXPECT_NE(test::readFile(home.file("Reports/A_L(1).log")).find("=== CSV2SVG LOG ==="), std::string::npos);
    // xmllint and rsvg-convert must be on the path of the machine running the test. The quotes
    // around the file name are needed because the shell would otherwise interpret its parentheses.
    EXPECT_EQ(std::system(("xmllint --noout '" + svg + "'").c_str()), 0);

    const std::string png = home.file("mounting.png");
    // 1188 pixels across a 297 mm page is 4 pixels per millimetre.
    ASSERT_EQ(std::system(("rsvg-convert -w 1188 -o '" + png + "' '" + svg + "'").c_str()), 0);
    const QImage image(QString::fromStdString(png));
    ASSERT_EQ(image.width(), 1188);
    paneltest::keepPicture(png);
    int blue = 0, dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QColor c = image.pixelColor(x, y);
            // Each condition adds 0 or 1 to its count. The alpha test keeps out transparent
            // pixels, whose colour parts can be 0 and would count as dark.
            blue += c.alpha() > 200 && c.blue() > 200 && c.red() < 60;
            dark += c.alpha() > 200 && c.red() < 80 && c.green() < 80 && c.blue() < 80;
        }
    EXPECT_GT(blue, 500); // the two panels
    EXPECT_GT(dark, 500); // frame, outlines, dimension lines and text
}

TEST(DrawingSvg, NoDataRowWritesOnlyTheTrace)
{
    test::TempHome home;
    // A comment, a setting and a row of only three fields: none of them is something to draw.
    const std::string csv = home.writeFile("d.csv", "// nothing\n@page=A3\n12,5,7\n");
    std::string error;
    EXPECT_EQ(CSV2SVG(csv, "", "", error), "");
    EXPECT_FALSE(test::fileExists(home.file("d.svg")));
    EXPECT_TRUE(test::fileExists(home.file("d.log")));
    // A CSV that cannot be read also gives an empty path, and here the error text must be filled.
    EXPECT_EQ(CSV2SVG(home.file("missing.csv"), "", "", error), "");
    EXPECT_FALSE(error.empty());
}

} // namespace
