// The drawing CSV: how lines are classified and split, how numbers, colours and page settings
// are read, and the mounting side view written in it.
#include "panels/DrawingCsv.h"
#include "panels/MountingDrawing.h"

#include "panels/PanelsTestSupport.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using mx::panels::DrawingLine;
using mx::panels::DrawingRow;

// The expected row kind and field count are compared only for Data lines; the zeros given for the
// other kinds are placeholders.
struct RowCase
{
    const char* line;
    DrawingLine kind;
    DrawingRow row;
    size_t fields;
    long colour; // of a polygon row
};

// Red sits in the lowest byte of a colour, so RGB(255,0,0) is 255 and green 128 is 128 * 256 =
// 32768. Commas inside RGB(...) do not split, which keeps that row at 6 fields. One empty field at
// the end is dropped, but an empty one in the middle counts, giving 8. A colour with a part
// missing still makes a polygon and reads 0.
const RowCase kRows[] = {
    {"0.00, 40.00, 100.00, 40.00, 3.00, 16711680, 1", DrawingLine::Data, DrawingRow::Polygon, 7, 16711680},
    {"0.00, 40.00, 0.00, 0.00", DrawingLine::Data, DrawingRow::Dimension, 4, 0},
    {"10, 0, 50, 0, 2, RGB(255,0,0)", DrawingLine::Data, DrawingRow::Polygon, 6, 255},
    {"10, 0, 50, 0, 2, rgb(0,128,0), -1", DrawingLine::Data, DrawingRow::Polygon, 7, 128 * 256},
    {"10, 0, 50, 0, 0, Beam A", DrawingLine::Data, DrawingRow::Dimension, 6, 0},
    {"10, 0, 50, 0, 1, 120", DrawingLine::Data, DrawingRow::Polygon, 6, 120},
    {"10, 0, 50, 0, 2, 255, abc", DrawingLine::Data, DrawingRow::Polygon, 7, 255},
    {"10, 0, 50, 0, 2, 255,", DrawingLine::Data, DrawingRow::Polygon, 6, 255}, // empty last field
    {"10, 0, 50, 0, 2, 255,,x", DrawingLine::Data, DrawingRow::Polygon, 8, 255},
    {"10, 0, 50, 0, 2, RGB(1,2)", DrawingLine::Data, DrawingRow::Polygon, 6, 0},
    {"# note", DrawingLine::Comment, DrawingRow::Ignored, 0, 0},
    {"// note, with, commas, here", DrawingLine::Comment, DrawingRow::Ignored, 0, 0},
    {"@ Page = a3 , margin_mm=5,foo,bar=1", DrawingLine::Meta, DrawingRow::Ignored, 0, 0},
    {"12, 5, 7", DrawingLine::Data, DrawingRow::Ignored, 3, 0},
    {"", DrawingLine::Blank, DrawingRow::Ignored, 0, 0},
};

TEST(DrawingCsv, LinesAreClassifiedAndSplitAsTheFormatSays)
{
    std::vector<std::string> fields;
    for (const RowCase& c : kRows)
    {
        SCOPED_TRACE(c.line);
        // Padding on both sides shows that classification and splitting work on the trimmed line.
        const std::string trimmed = mx::panels::trimDrawingLine(std::string("  ") + c.line + "\t\r");
        EXPECT_EQ(mx::panels::drawingLineKind(trimmed), c.kind);
        if (c.kind != DrawingLine::Data)
            continue;
        // The same vector serves every case, so the split has to replace its contents; appending
        // would make the counts grow from row to row.
        CSVU_SplitCSV(trimmed, fields);
        EXPECT_EQ(fields.size(), c.fields);
        EXPECT_EQ(mx::panels::drawingRowKind(fields), c.row);
        if (c.row == DrawingRow::Polygon)
        {
            EXPECT_EQ(CSVU_ParseRGB(fields[5]), c.colour);
        }
    }
}

// Reading is lenient: a number followed by other text gives the number, and text without one gives
// 0. The integer test is stricter, so \"1.0\" reads as 1 but does not pass as an integer.
TEST(DrawingCsv, NumbersIntegersAndTheIntegerTest)
{
    EXPECT_DOUBLE_EQ(CSVU_D(" 12.5cm"), 12.5);
    EXPECT_DOUBLE_EQ(CSVU_D("-3.25"), -3.25);
    EXPECT_DOUBLE_EQ(CSVU_D("abc"), 0);
    EXPECT_EQ(CSVU_I("1.0"), 1);
    EXPECT_EQ(CSVU_I("-7"), -7);
    EXPECT_TRUE(CSVU_IsInt("+12"));
    EXPECT_TRUE(CSVU_IsInt("-")); // a sign alone passes and reads 0
    EXPECT_FALSE(CSVU_IsInt("1.0"));
    EXPECT_FALSE(CSVU_IsInt(""));
    // Colour tokens are recognised by their prefix, whatever the case of the letters.
    EXPECT_TRUE(IsRGBToken("Rgb(1,2,3)"));
    EXPECT_TRUE(CSVU_SW("RGB(1,2,3)", "rgb("));
}

TEST(DrawingCsv, MetaLinesSetThePageAndIgnoreTheRest)
{
    CSVU_Meta meta;
    // Settings are separated by commas, and spaces around names and values do not matter. \"foo\"
    // has no value and \"bar\" is no known name; both are passed over without stopping the line.
    // A3 is taken in landscape, 420 by 297 mm.
    mx::panels::applyMetaLine("@ Page = a3 , margin_mm=5,foo,bar=1", meta);
    EXPECT_EQ(meta.pageWmm, 420);
    EXPECT_EQ(meta.pageHmm, 297);
    EXPECT_EQ(meta.margin, 5);
    // The same meta goes through a second line, so settings add up and a later line changes only
    // what it names and understands.
    mx::panels::applyMetaLine("@page=Letter, dim_factor=10, interactive=0, rotate_deg=90, dim_offset_mm=50",
                              meta);
    EXPECT_EQ(meta.pageWmm, 420); // an unknown page keeps the size
    EXPECT_EQ(meta.dimFactor, 10);
    EXPECT_EQ(meta.interactive, 0);
    EXPECT_EQ(meta.rotateDeg, 90);
    EXPECT_EQ(meta.dimOffsetMm, 50);
}

// The worked example of the single landscape panel, byte for byte.
TEST(MountingDrawing, SingleLandscapePanelGivesTheWorkedExample)
{
    // Sizes go in as millimetres and come out as centimetres. The heights build on each other: the
    // panel's centre line is at 40, its underside at 38.5, the upper span's top 5 lower at 33.5
    // and its centre at 31. From below, the blocks reach 23, so the lower span's centre is at
    // 25.5, and the posts run from 23 to 33.5. The comment lines belong to the compared text too,
    // so rewording one in the writer fails here.
    const std::string expected =
        "// ===================== CSV for CSV2SVG =====================\r\n"
        "@page=A4, margin_mm=10, dim_offset_mm=50, dim_factor=1, dim_dec=1, rotate_deg=0, interactive=1\r\n"
        "\r\n// Panel 1 (3.00 cm), MEASURE=1\r\n"
        "0.00, 40.00, 100.00, 40.00, 3.00, 16711680, 1\r\n"
        "\r\n// Left edge measure-only line to roof (4 cols)\r\n"
        "0.00, 40.00, 0.00, 0.00\r\n"
        "\r\n// Right edge measure-only line to roof (4 cols)\r\n"
        "100.00, 40.00, 100.00, 0.00\r\n"
        "\r\n// Upper span (BELOW panels), landscape single panel, 100 cm fixed length; 5 cm thick; net gap "
        "panel bottom ? span top = 5 cm\r\n"
        "0.00, 31.00, 100.00, 31.00, 5.00, 8421504\r\n"
        "\r\n// Lower span (horizontal), same length as upper span; sits on blocks (bottom at "
        "y=blockHeight); 5 "
        "cm thick\r\n"
        "0.00, 25.50, 100.00, 25.50, 5.00, 8421504\r\n"
        "\r\n// Vertical span at 25% of Panel 1 (far edges), MEASURE=1\r\n"
        "2.50, 33.50, 2.50, 23.00, 3.00, 8421504, 1\r\n"
        "\r\n// Vertical span at 75% of Panel 1 (far edges), MEASURE=-1\r\n"
        "97.50, 33.50, 97.50, 23.00, 3.00, 8421504, -1\r\n"
        "\r\n// Block 1 (under left vertical at 25%)\r\n"
        "0.00, 11.50, 49.00, 11.50, 23.00, 8421504\r\n"
        "\r\n// Block 2 (under right vertical at 75%)\r\n"
        "51.00, 11.50, 100.00, 11.50, 23.00, 8421504\r\n"
        "\r\n// Lower span length measure line (under blocks)\r\n"
        "0.00, -8.00, 100.00, -8.00\r\n"
        "\r\n// Diagonal: 33% between first and second verticals, MEASURE=1\r\n"
        "33.00, 33.50, 67.00, 23.00, 3.00, 8421504, 1\r\n";
    // The second value is the second panel's size; 0 means there is only one panel.
    EXPECT_EQ(mx::panels::mountingDrawingText({1000, 0, 0, 400, 230, 490}), expected);
}

// Counts on every line, the last one too, ending in \r\n as the drawing text does, since each step
// skips those two characters.
std::vector<std::string> dataRows(const std::string& text)
{
    std::vector<std::string> rows;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = text.find("\r\n", start);
        const std::string line = text.substr(start, end - start);
        if (mx::panels::drawingLineKind(line) == DrawingLine::Data)
            rows.push_back(line);
        start = end + 2;
    }
    return rows;
}

TEST(MountingDrawing, PortraitAndDoubleRowsAndMissingBlocks)
{
    // Exactly 140 cm counts as portrait: a 160 cm span and both posts measured on the left.
    const std::string portrait = mx::panels::mountingDrawingText({1400, 0, 0, 400, 230, 490});
    EXPECT_NE(portrait.find("portrait single panel, 160 cm fixed length"), std::string::npos);
    EXPECT_EQ(portrait.find("MEASURE=-1"), std::string::npos);
    // The 160 cm span is centred under the 140 cm panel: (160 - 140) / 2 = 10 cm stands out at
    // each end, from -10 to 150.
    EXPECT_NE(portrait.find("-10.00, 31.00, 150.00, 31.00, 5.00, 8421504"), std::string::npos);

    // Two panels: both panels, four posts and four blocks.
    const std::string two = mx::panels::mountingDrawingText({1134, 1134, 15, 300, 230, 490});
    // In order: panels, edge lines to the roof, spans, posts, blocks, the length line and the
    // diagonal, 16 rows in all.
    EXPECT_EQ(dataRows(two).size(), 2u + 2 + 2 + 4 + 4 + 1 + 1);
    EXPECT_NE(two.find("// Panel 2 (3.00 cm) with 2.00 cm gap after P1, MEASURE=1"), std::string::npos);
    EXPECT_NE(two.find("// Block 4 (ends at upper span end, overlap-checked)"), std::string::npos);

    // No block height: no block rows, the lower span sits at 2.5 and the posts reach the roof.
    const std::string noBlocks = mx::panels::mountingDrawingText({1000, 0, 0, 400, 0, 490});
    // The capital B matters: the comments on the lower span and its length line mention \"blocks\"
    // in small letters even when none are drawn.
    EXPECT_EQ(noBlocks.find("Block"), std::string::npos);
    EXPECT_NE(noBlocks.find("0.00, 2.50, 100.00, 2.50, 5.00, 8421504"), std::string::npos);
    // The post keeps its top at 33.5 and now ends at 0 instead of 23.
    EXPECT_NE(noBlocks.find("2.50, 33.50, 2.50, 0.00, 3.00, 8421504, 1"), std::string::npos);
    // No block length alone: no blocks either, the lower span keeps its place.
    const std::string noLength = mx::panels::mountingDrawingText({1000, 0, 0, 400, 230, 0});
    EXPECT_EQ(noLength.find("Block"), std::string::npos);
    // The span's height comes from the block height alone: 23 + 2.5 = 25.5, with or without blocks
    // drawn.
    EXPECT_NE(noLength.find("0.00, 25.50, 100.00, 25.50"), std::string::npos);
}

TEST(MountingDrawing, WrittenIntoTheModelsReportsFolder)
{
    test::TempHome home;
    // The output folder is derived from this global path, so it must be set before Panel2CSV. Only
    // \"site\" is made here; the Reports folder comes from the call.
    GlobalModelFileName = home.makeFolder("site") + "house.obj";
    std::string error;
    const std::string path = Panel2CSV("A_L(1)", 1000, 0, 0, 400, 230, 490, error);
    EXPECT_EQ(path, home.file("site/Reports/A_L(1).csv"));
    EXPECT_EQ(test::readFile(path), mx::panels::mountingDrawingText({1000, 0, 0, 400, 230, 490}));
    // A name that leads out of the folder is refused with an empty path. From Reports,
    // \"../escape\" would end up as site/escape.csv, which is the file looked for next.
    EXPECT_EQ(Panel2CSV("../escape", 1000, 0, 0, 400, 230, 490, error), "");
    EXPECT_FALSE(test::fileExists(home.file("site/escape.csv")));
    // The global outlives the test. The checks above are EXPECT, not ASSERT, so a failed one does
    // not skip this reset.
    GlobalModelFileName.clear();
}

} // namespace
