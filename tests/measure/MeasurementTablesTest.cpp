// The measurement and icon tables as text, the measurement table as a shapefile read back by
// GDAL, and the workbook's exports by extension.
#include "gis/CoordinateSystem.h"
#include "gis/VectorLayer.h"
#include "measure/MeasurementShapes.h"
#include "measure/MeasurementTables.h"
#include "measure/Workbook.h"
#include "shell/ModelState.h"

#include "support/TempHome.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// Added to local coordinates to get project ones. The height part is not 0, so a table that forgot
// to shift Z would show it.
const double kShift[3] = {700000.0, 3550000.0, 100.0};

// Builds a record with local end points and a colour. Everything else is zero, including the
// observer, the obstruction and their flags, so a test sets only what it wants to see in the
// table.
MEASURE_DATA item(const char* id, double x1, double y1, double z1, double x2, double y2, double z2,
                  const float rgb[3])
{
    MEASURE_DATA d;
    std::memset(&d, 0, sizeof d);
    // Copies at most one byte less than the field holds; the zeroed last byte then always ends the
    // id.
    std::strncpy(d.id, id, sizeof d.id - 1);
    const double v1[3] = {x1, y1, z1}, v2[3] = {x2, y2, z2};
    for (int a = 0; a < 3; ++a)
    {
        d.vertex1[a] = v1[a];
        d.vertex2[a] = v2[a];
        d.rgb_Line_Array[a] = rgb[a];
    }
    return d;
}

// Splits at each line feed and drops text after the last one: "a\nb" gives only "a". A table
// therefore has to end its last row with a line feed for the row counts below to hold. Carriage
// returns stay in the lines.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

std::string fileText(const std::string& path)
{
    // Binary mode keeps "\r\n" as written on every platform, which the comparison of the exported
    // CSV depends on. A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

TEST(MeasurementTables, ColumnsNumberFormatsColoursAndObstruction)
{
    const float red[3] = {1, 0, 0}, blue[3] = {0, 0, 1};
    // The differences 3, 4 and 12 give whole lengths: 5 in the plane and 13 in space.
    MEASURE_DATA sightLine = item("Dist1", 0, 0, 0, 3, 4, 12, red);
    MEASURE_DATA blocked = item("Roof, north", 1, 1, 1, 1, 1, 3, blue);
    blocked.obstruction[0] = 2; // a point whose components add up to 0 is still an obstruction
    blocked.obstruction[1] = -2;
    // Only the height of the observer reaches the table, and without the shift: the last number
    // before the colour is 1.50, not 101.50.
    blocked.observer[2] = 1.5;
    mx::measure::LastMeasurement last;

    const auto table = lines(mx::measure::measurementTable({sightLine, blocked}, kShift, true, &last));
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0],
              "ID,Dist3D,Dist2D,DZ,Obstruction,X1,Y1,Z1,X2,Y2,Z2,ObstrX,ObstrY,ObstrZ,Observer DZ,Color");
    // Without an obstruction its three columns stay 0.00 instead of showing the bare shift. Red
    // 1.0 becomes 255 in the low byte.
    EXPECT_EQ(table[1], "Dist1,13.00,5.00,12.00,0.00, 700000.00,3550000.00,100.00, "
                        "700003.00,3550004.00,112.00, 0.00,0.00,0.00, 0.00,255");
    // The id with a comma is quoted, so its columns stay in place; blue is 255 * 65536.
    EXPECT_EQ(table[2], "\"Roof, north\",2.00,0.00,2.00,3.32, 700001.00,3550001.00,101.00, "
                        "700001.00,3550001.00,103.00, 700002.00,3549998.00,100.00, 1.50,16711680");
    // The output parameter holds the values of the last row, here the second record.
    EXPECT_NEAR(last.dist3D, 2.0, 1e-9);
    // The obstruction distance runs from vertex1: (2, -2, 0) minus (1, 1, 1) is (1, -3, -1), whose
    // length is the root of 11, printed as 3.32. From the observer's 1.5 m height it would be
    // about 3.20.
    EXPECT_NEAR(last.obstruction, std::sqrt(11.0), 1e-9);

    const auto details = lines(mx::measure::measurementTable({sightLine}, kShift, false));
    EXPECT_EQ(details[0],
              "ID,Dist3D,Dist2D,DZ,Obstruction,X1,Y1,Z1,X2,Y2,Z2,ObstrX,ObstrY,ObstrZ,Observer DZ");
    // Taking the text from the last comma shows which column ends the row; without colours that is
    // the observer's height, with the blank that precedes it.
    EXPECT_EQ(details[1].substr(details[1].rfind(',')), ", 0.00"); // no colour column

    // No measurements still give the header and its line feed, so a reader of the file always
    // finds the column names.
    EXPECT_EQ(mx::measure::measurementTable({}, kShift, true),
              "ID,Dist3D,Dist2D,DZ,Obstruction,X1,Y1,Z1,X2,Y2,Z2,ObstrX,ObstrY,ObstrZ,Observer DZ,Color\n");
}

TEST(MeasurementTables, IconTableListsBillboardsAndSignsButNoMeasurementLabels)
{
    auto billboard = [](int index, const char* id, int type, int alpha)
    {
        mx::measure::ListedBillboard b;
        b.index = index;
        std::strncpy(b.data.id, id, sizeof b.data.id - 1);
        b.data.typeFlag = type;
        b.data.alphaFlag = alpha;
        b.data.visibleFlag = 1;
        b.data.height = 2.5;
        b.data.position[0] = 1;
        return b;
    };
    // One billboard of each type: 0 is a plain one, 1 a measurement's label and 2 a sign. The
    // label is the one that must be missing from the table.
    const auto table = lines(mx::measure::billboardTable(
        {billboard(0, "Gate", 0, 1), billboard(1, "12.5m", 1, 2), billboard(2, "Crane|3", 2, 1)}, kShift));
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0], "Index,Label,Sign name,X,Y,Z,Height(m),Type,Visible");
    // A plain billboard puts its id in the Label column and leaves the sign name empty; a sign
    // does the opposite. X is the local 1 plus the shift.
    EXPECT_EQ(table[1], "0,Gate,,700001.00,3550000.00,100.00,2.50,Billboard,1");
    EXPECT_EQ(table[2], "2,,Crane|3,700001.00,3550000.00,100.00,2.50,Sign,1"); // the label's index is a gap
}

TEST(MeasurementShapes, GroupsFollowingSegmentsByNameIntoPolygonsGdalReads)
{
    test::TempHome home;
    std::string error;
    // EPSG 32636 is WGS 84 / UTM zone 36N. It is set before writing because the shapefile takes
    // its coordinate system from this global.
    GlobalCS = mx::gis::CoordinateSystem::fromEpsg(32636, error);
    // Each row contributes its first point only, so the second points can be 0 here. Rows sharing
    // the name before the dash form one polygon, with one corner per row.
    const std::string csv = home.writeFile(
        "Measurement.csv",
        "ID,Dist3D,Dist2D,DZ,Obstruction,X1,Y1,Z1,X2,Y2,Z2,ObstrX,ObstrY,ObstrZ,Observer DZ,Color\n"
        "POL_3-1,1,1,0,0, 700000.00,3550000.00,10.50, 0,0,0, 0,0,0, 0,255\n"
        "POL_3-2,1,1,0,0, 700010.00,3550000.00,10.50, 0,0,0, 0,0,0, 0,65280\n"
        "pol_3-3,1,1,0,0, 700010.00,3550010.00,10.50, 0,0,0, 0,0,0, 0,0\n"
        "POL_4-1,1,1,0,0, 700020.00,3550000.00,abc, 0,0,0, 0,0,0, 0,16711680\n"
        "POL_4-2,1,1,0,0, 700030.00,3550000.00,2, 0,0,0, 0,0,0, 0,0\n"
        "POL_4-3,1,1,0,0, 700030.00,3550010.00,2, 0,0,0, 0,0,0, 0,0\n");
    const std::string shp = home.path() + "polygons.shp";
    ASSERT_TRUE(mx::measure::writeShapesFromMeasurementCsv(csv, shp, error)) << error;
    // Written as the program writes layers: the model's system and the drawing style beside it.
    EXPECT_NE(test::ogrinfo(shp).find("UTM zone 36N"), std::string::npos);
    const std::string style = test::readFile(shp + ".ini");
    for (const char* line : {"Pattern=Clear\r\n", "Color=FIELD:Color\r\n", "OutlineColor=FIELD:Color\r\n",
                             "OutlineWidth=-2\r\n"})
        EXPECT_NE(style.find(line), std::string::npos) << line << style;
    // Other tests share this global, so the system chosen here is taken back as soon as the file
    // is written.
    GlobalCS = {};

    mx::gis::VectorLayer layer;
    ASSERT_TRUE(mx::gis::readVectorLayer(shp, layer, nullptr, error)) << error;
    ASSERT_EQ(layer.shapes.size(), 2u); // pol_3 differs from POL_3 only in case
    const int name = layer.fieldIndex("Polygon"), colour = layer.fieldIndex("Color");
    ASSERT_GE(name, 0);
    ASSERT_GE(colour, 0);
    EXPECT_EQ(layer.shapes[0].values[static_cast<size_t>(name)].text, "POL_3");
    // The rows of this group carry 255, 65280 and 0; one polygon can hold just one of them.
    EXPECT_EQ(layer.shapes[0].values[static_cast<size_t>(colour)].number, 255.0); // the first row's colour
    EXPECT_EQ(layer.shapes[1].values[static_cast<size_t>(name)].text, "POL_4");
    ASSERT_EQ(layer.shapes[1].parts.size(), 1u);
    ASSERT_EQ(layer.shapes[1].parts[0].size(), 4u); // three points and the closing one
    EXPECT_EQ(layer.shapes[1].parts[0][0].z, 0.0);  // "abc" reads as 0
    // Both the second and the third corner have this easting, so the check holds whichever way
    // round the ring is stored.
    EXPECT_EQ(layer.shapes[1].parts[0][1].x, 700030.0);
    EXPECT_NE(test::ogrinfo(shp).find("3D Measured Polygon"), std::string::npos);

    // A header alone gives an empty layer; a table that cannot be read writes nothing.
    const std::string empty = home.writeFile("Empty.csv", "ID,Dist3D\n");
    // The header here even lacks the coordinate columns, and that is no error as long as no row
    // needs them.
    ASSERT_TRUE(mx::measure::writeShapesFromMeasurementCsv(empty, home.path() + "empty.shp", error)) << error;
    ASSERT_TRUE(mx::gis::readVectorLayer(home.path() + "empty.shp", layer, nullptr, error)) << error;
    // The layer still held two shapes from the read above, so this also shows that reading
    // replaces the old content.
    EXPECT_TRUE(layer.shapes.empty());
    EXPECT_FALSE(mx::measure::writeShapesFromMeasurementCsv(home.path() + "none.csv",
                                                            home.path() + "none.shp", error));
    EXPECT_FALSE(std::filesystem::exists(home.path() + "none.shp"));
}

TEST(MeasurementShapes, GroupIsTheNameBeforeItsLastDash)
{
    // Only the last dash separates the segment number, so "a-b-c" keeps its first dash. A name
    // without a dash is its own group, and a group name is cut to 99 characters.
    EXPECT_EQ(mx::measure::measurementGroupName("POL_12-3"), "POL_12");
    EXPECT_EQ(mx::measure::measurementGroupName("a-b-c"), "a-b");
    EXPECT_EQ(mx::measure::measurementGroupName("Dist1"), "Dist1");
    EXPECT_EQ(mx::measure::measurementGroupName(std::string(150, 'x')).size(), 99u);
}

TEST(WorkbookExport, EachExtensionGetsItsFormatAndOthersNothing)
{
    test::TempHome home;
    // Three corners of one shape, while the rows below hold no coordinates at all; a polygon in
    // the shapefile can therefore only come from this file. The columns end at Z1, so a missing
    // colour must not stop the export.
    const std::string csv = home.writeFile("Measurement.csv", "ID,Dist3D,Dist2D,DZ,Obstruction,X1,Y1,Z1\n"
                                                              "POL_1-1,1,1,0,0,700000,3550000,5\n"
                                                              "POL_1-2,1,1,0,0,700010,3550000,5\n"
                                                              "POL_1-3,1,1,0,0,700010,3550010,5\n");
    const mx::measure::WorkbookRows rows = {
        {"ID", "Dist3D", "Note"}, {"POL_1-1", "12.50", "a, \"b\""}, {"Gate <1>", "3", ""}};
    std::string error;
    using mx::measure::WorkbookFile;
    auto exportTo = [&](const std::string& name)
    { return mx::measure::exportWorkbook(rows, home.path() + name, csv, error); };

    ASSERT_EQ(exportTo("t.CSV"), WorkbookFile::Done) << error;
    // A cell with a comma or a quote is quoted and its inner quotes are doubled; an empty last
    // cell leaves the comma at the end of the line.
    EXPECT_EQ(fileText(home.path() + "t.CSV"),
              "ID,Dist3D,Note\r\nPOL_1-1,12.50,\"a, \"\"b\"\"\"\r\nGate <1>,3,\r\n");

    ASSERT_EQ(exportTo("t.xml"), WorkbookFile::Done) << error;
    const std::string xml = fileText(home.path() + "t.xml");
    EXPECT_NE(xml.find("<AA>"), std::string::npos);
    // The cells of the first row become the element names of every following row, and quotes and
    // angle brackets in the values are escaped.
    EXPECT_NE(xml.find("<BB><ID>POL_1-1</ID><Dist3D>12.50</Dist3D><Note>a, &quot;b&quot;</Note></BB>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<ID>Gate &lt;1&gt;</ID>"), std::string::npos);

    // The spreadsheet, typed as ".xlsx" or chosen as ".xls", opens in GDAL's spreadsheet reader.
    for (const char* name : {"t.xlsx", "t.xls"})
    {
        SCOPED_TRACE(name);
        ASSERT_EQ(exportTo(name), WorkbookFile::Done) << error;
        const std::string listing = test::ogrinfo(home.path() + name);
        // Dist3D holds only numbers below its header, so GDAL must see a numeric column, while ID
        // stays text.
        EXPECT_NE(listing.find("Dist3D (Real) = 12.5"), std::string::npos) << listing;
        EXPECT_NE(listing.find("ID (String) = Gate <1>"), std::string::npos) << listing;
        mx::measure::WorkbookRows back;
        ASSERT_TRUE(mx::measure::readWorkbookXlsx(home.path() + name, back, error)) << error;
        // Read back by the program itself, the number keeps its written form "12.50", although
        // GDAL reports the value 12.5.
        EXPECT_EQ(back[1], (std::vector<std::string>{"POL_1-1", "12.50", "a, \"b\""}));
    }

    // The shapefile comes from the listing's own file, not from the rows.
    ASSERT_EQ(exportTo("t.SHP"), WorkbookFile::Done) << error;
    mx::gis::VectorLayer layer;
    ASSERT_TRUE(mx::gis::readVectorLayer(home.path() + "t.SHP", layer, nullptr, error)) << error;
    ASSERT_EQ(layer.shapes.size(), 1u);

    // An unknown extension is told apart from a failure: nothing is written and the result is
    // Ignored.
    EXPECT_EQ(exportTo("t.txt"), WorkbookFile::Ignored);
    EXPECT_FALSE(std::filesystem::exists(home.path() + "t.txt"));
    // The folder "missing" does not exist, so the format is known but the file cannot be created;
    // that is a failure and comes with a message.
    EXPECT_EQ(exportTo("missing/t.csv"), WorkbookFile::Failed);
    EXPECT_FALSE(error.empty());
}

TEST(WorkbookExport, XmlExportReadsBackAsTheSameRows)
{
    test::TempHome home;
    const mx::measure::WorkbookRows rows = {
        {"Sta", "Pitch", "2nd col"}, {"0.00", "-5", "x&y"}, {"20.00", "0", ""}};
    std::string error;
    const std::string path = home.path() + "t.xml";
    ASSERT_EQ(mx::measure::exportWorkbook(rows, path, "", error), mx::measure::WorkbookFile::Done);
    mx::measure::WorkbookRows back;
    ASSERT_TRUE(mx::measure::readWorkbookXml(path, back, error)) << error;
    ASSERT_EQ(back.size(), 3u);
    // An XML name may neither start with a digit nor contain a blank, so "2nd col" comes back as
    // "_2nd_col". This is the one place where the round trip changes the rows.
    EXPECT_EQ(back[0], (std::vector<std::string>{"Sta", "Pitch", "_2nd_col"})); // names fit for XML
    EXPECT_EQ(back[1], rows[1]);
    // The last cell is empty and must come back as an empty cell; were it dropped, the row would
    // be shorter than its header.
    EXPECT_EQ(back[2], rows[2]);
}
