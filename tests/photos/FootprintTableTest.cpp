// The footprint records of a shapefile read straight from its files give what the GIS drivers give
// for the same files: written by the drivers, then edited byte by byte into the odd texts and shapes
// that other producers write.
#include "photos/FootprintTable.h"

#include "photos/ObliqueScene.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace
{

using test::footprintPhotoAt;
using test::kShiftEast_m;
using test::kShiftNorth_m;

// Overwrites the whole file. The temporary stream closes at the end of the statement, so the next
// read of path sees all the bytes. Binary mode keeps line-end bytes in the tables from being
// translated.
void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Reads two bytes, low byte first: 0x01 0x02 gives 0x0201, which is 513. The casts to unsigned
// char keep bytes from 0x80 up from turning negative. The caller makes sure that at + 1 lies
// inside bytes.
std::size_t little16(const std::string& bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]) |
           static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

// Where record uid (from 1) of the attribute table of shp begins, and the table's bytes.
std::size_t recordAt(const std::string& bytes, int uid)
{
    // The header holds its own length at byte 8 and the length of one record at byte 10. With a
    // header of 193 bytes and records of 50, record 3 begins at 193 + 2 * 50 = 293. The result
    // points at the record's deletion mark, not at its first field, and uid must be at least 1.
    return little16(bytes, 8) + little16(bytes, 10) * static_cast<std::size_t>(uid - 1);
}

// Puts text into field name (at most 10 characters) of record uid, filled with blanks to the
// field's width, on the right as numbers are written or on the left as texts are.
void setField(const std::string& shp, int uid, const std::string& name, const std::string& text,
              bool right = true)
{
    const std::string dbf = mx::platform::changeExtension(shp, ".dbf");
    std::string bytes = test::readFile(dbf);
    // Byte 0 of a record is its deletion mark, so the first field starts at 1.
    std::size_t offset = 1;
    // Field descriptors take 32 bytes each, follow the 32-byte header and end at a 0x0D byte.
    // Adding up the widths of the fields passed gives the place of the wanted one within a record.
    for (std::size_t d = 32; d + 32 <= bytes.size() && bytes[d] != '\x0D'; d += 32)
    {
        const std::size_t width = static_cast<unsigned char>(bytes[d + 16]);
        // The name is padded with zero bytes in its 11-byte slot; strnlen stops at the first of
        // them or at the slot's end.
        if (mx::platform::equalsNoCase(std::string(bytes.data() + d, strnlen(bytes.data() + d, 11)), name))
        {
            // Keeps the unsigned subtraction below from wrapping. A failure here leaves only this
            // helper: the test is marked failed, but its caller runs on.
            ASSERT_LE(text.size(), width) << name;
            const std::string blanks(width - text.size(), ' ');
            // Exactly width bytes are exchanged for width bytes, so all later fields and records
            // stay where they were.
            bytes.replace(recordAt(bytes, uid) + offset, width, right ? blanks + text : text + blanks);
            writeBytes(dbf, bytes);
            return;
        }
        offset += width;
    }
    FAIL() << "no field " << name;
}

// Gives the shape of uid in shp another shape type (its points stay where they are).
void setShapeType(const std::string& shp, int uid, unsigned char type)
{
    const std::string shx = test::readFile(mx::platform::changeExtension(shp, ".shx"));
    std::string bytes = test::readFile(shp);
    // The index file has a 100-byte header and then 8 bytes per shape, the first four being the
    // shape's offset in the .shp file.
    const std::size_t entry = 100 + 8 * static_cast<std::size_t>(uid - 1);
    std::size_t offset = 0;
    // The offset is stored high byte first and counts 16-bit words, hence the doubling below. A
    // first shape at word 50 begins at byte 100; its own 8-byte header comes before the type,
    // which is therefore at byte 108.
    for (int i = 0; i < 4; ++i)
        offset = offset << 8 | static_cast<unsigned char>(shx[entry + static_cast<std::size_t>(i)]);
    bytes[2 * offset + 8] = static_cast<char>(type);
    writeBytes(shp, bytes);
}

// Every value of every record, one line each, with every digit.
std::vector<std::string> linesOf(const mx::photos::FootprintTable& table)
{
    std::vector<std::string> lines{"first date " + table.firstDate};
    for (const mx::photos::FootprintRecord& r : table.records)
    {
        std::string line =
            r.image + mx::platform::format(" | %d %d %d %d | %d %d %d %d %d %d %d |", r.year, r.month, r.day,
                                           int(r.hidden), r.rotation, r.camera, r.azimuth, r.ravia, r.width,
                                           r.height, r.inclination);
        // Seventeen significant digits tell any two different doubles apart, so equal lines mean
        // equal values. Text also separates -0 from 0, which a comparison with == would not.
        const double numbers[] = {r.k1,   r.k2,      r.k3,      r.fpc,     r.sensorWidth, r.xOrg,      r.yOrg,
                                  r.zOrg, r.xTarget, r.yTarget, r.zTarget, r.principalX,  r.principalY};
        for (double v : numbers)
            line += mx::platform::format(" %.17g", v);
        for (double v : r.q)
            line += mx::platform::format(" %.17g", v);
        line += mx::platform::format(" | %d", r.cornerCount);
        // All four corners are printed whatever cornerCount says, so the readers must also agree
        // on what they leave in unused ones.
        for (int j = 0; j < 4; ++j)
            line += mx::platform::format(" (%.17g %.17g %.17g)", r.cornerX[j], r.cornerY[j], r.cornerZ[j]);
        lines.push_back(line);
    }
    return lines;
}

// One variation of the four-record layer. Either function may be empty, and that step is then
// skipped.
struct TableCase
{
    const char* what;
    std::function<void(mx::gis::VectorLayer&)> layer;  // changes the layer before it is written
    std::function<void(const std::string& shp)> files; // edits the written files
    bool straight;                                     // read straight, not by the drivers
};

const TableCase kTableCases[] = {
    {"as the drivers write it", {}, {}, true},
    {"odd number texts",
     {},
     [](const std::string& shp)
     {
         setField(shp, 2, "Qyorg", "6012345.67890123456"); // more digits than a double holds
         setField(shp, 2, "Qxorg", "-700001.25");
         setField(shp, 2, "fpc", "1.5E+02");
         setField(shp, 2, "q11", "-0.000000000000000");
         setField(shp, 2, "QW_mm", "");
         setField(shp, 2, "PrincipalX", "**********");
         setField(shp, 2, "q12", "1.#INF");
         setField(shp, 2, "q13", "0x1A");
         setField(shp, 2, "q21", ".5");
         setField(shp, 2, "q22", "5.");
         setField(shp, 2, "q23", "1e400");
         setField(shp, 2, "q31", "12abc");
         // Left-aligned, so the number begins the field and a blank, a second number and padding
         // follow it.
         setField(shp, 2, "q32", "+0.25 7", false);
         setField(shp, 2, "Width", "  640.7");
         setField(shp, 2, "Height", "-12abc", false);
         setField(shp, 2, "Azimuth", "+45");
         setField(shp, 3, "Ravia", "");
         setField(shp, 3, "q33", "9007199254740993"); // the first whole number a double cannot hold
     },
     true},
    {"odd dates",
     {},
     [](const std::string& shp)
     {
         setField(shp, 1, "Date", "00000000");
         setField(shp, 2, "Date", "");
         // Seven digits in an eight-character field: the default right alignment puts a blank in
         // front.
         setField(shp, 3, "Date", "2023051");
         setField(shp, 4, "Date", "20231345");
     },
     true},
    {"dates as text",
     [](mx::gis::VectorLayer& layer)
     {
         // The field's type and the values must change together. The four texts go to the four
         // shapes by index, so a fifth shape would read past dates.
         layer.fields[1].type = mx::gis::FieldType::String;
         const char* dates[] = {"12.05.2023", "2023-05-13 10:00", "May 2023", ""};
         for (std::size_t i = 0; i < layer.shapes.size(); ++i)
             layer.shapes[i].values[1] = mx::gis::FieldValue::of(std::string(dates[i]));
     },
     {},
     true},
    {"a name that is not ASCII",
     {},
     [](const std::string& shp)
     {
         // A table in the Windows code page, as its header says: its texts become UTF-8.
         std::filesystem::remove(mx::platform::changeExtension(shp, ".cpg"));
         const std::string dbf = mx::platform::changeExtension(shp, ".dbf");
         std::string bytes = test::readFile(dbf);
         bytes[29] = 0x57;
         // Must be written before the setField calls: they read the file anew, and writing this
         // copy after them would undo their edits.
         writeBytes(dbf, bytes);
         setField(shp, 1, "Proj", "caf\xE9.jpg", false);
         // The literal is split because a hex escape takes in every hex digit after it, and
         // \xB0512 would be one oversized character. The text has 8 bytes here but 9 in UTF-8,
         // where the degree sign needs two.
         setField(shp, 3, "Date",
                  "2023\xB0"
                  "512",
                  false);
     },
     true},
    {"a footprint with a hole",
     [](mx::gis::VectorLayer& layer)
     {
         // A copy, not a reference: push_back may move the parts in memory while the new ring is
         // still being taken from outer.
         const auto outer = layer.shapes[1].parts.front();
         layer.shapes[1].parts.push_back({{outer[0].x + 10, outer[0].y + 10, 0, 0},
                                          {outer[0].x + 10, outer[0].y + 20, 0, 0},
                                          {outer[0].x + 20, outer[0].y + 20, 0, 0},
                                          {outer[0].x + 20, outer[0].y + 10, 0, 0}});
     },
     {},
     true},
    {"plain and measured polygons",
     {},
     [](const std::string& shp)
     {
         // Type 5 is a polygon without heights and 25 one with measures. Only these two records
         // change, so the file mixes shape types.
         setShapeType(shp, 2, 5);
         setShapeType(shp, 3, 25);
     },
     true},
    {"a deleted record",
     {},
     [](const std::string& shp)
     {
         const std::string dbf = mx::platform::changeExtension(shp, ".dbf");
         std::string bytes = test::readFile(dbf);
         // The first byte of a record is its deletion mark: a blank for a live record, an asterisk
         // for a deleted one.
         bytes[recordAt(bytes, 2)] = '*';
         writeBytes(dbf, bytes);
     },
     false},
};

} // namespace

// Each case writes a fresh layer, edits its files and reads them through the drivers, straight,
// and through the general entry point. The drivers' table is the reference for the last. An ASSERT
// that fails in the loop ends the whole test, so later cases do not run.
TEST(FootprintTable, StraightReadingGivesWhatTheDriversGive)
{
    for (const TableCase& c : kTableCases)
    {
        SCOPED_TRACE(c.what);
        test::TempHome home;
        std::vector<test::FootprintPhoto> photos;
        // The uneven steps give every photo its own coordinates with many decimals, so lost digits
        // or mixed-up records show.
        for (int i = 0; i < 4; ++i)
            photos.push_back(footprintPhotoAt(kShiftEast_m + 0.123456 * i, kShiftNorth_m - 7.654321 * i,
                                              "img_" + std::to_string(i) + ".jpg"));
        mx::gis::VectorLayer layer = test::footprintLayer(photos, 1000.0);
        for (auto& shape : layer.shapes) // corners at heights of their own
            for (std::size_t j = 0; j < shape.parts[0].size(); ++j)
                shape.parts[0][j].z = 12.5 + static_cast<double>(j);
        if (c.layer)
            c.layer(layer);
        const std::string shp = home.file("set/slantorslantor.shp");
        home.makeFolder("set/");
        std::string error;
        ASSERT_TRUE(mx::gis::writeVectorLayer(shp, layer, mx::gis::CoordinateSystem{}, error)) << error;
        // The edits need the written files and must be done before the layer is opened below.
        if (c.files)
            c.files(shp);
        const auto opened = mx::gis::FeatureLayer::open(shp, error);
        ASSERT_TRUE(opened) << error;
        mx::photos::FootprintSchema schema;
        ASSERT_TRUE(mx::photos::footprintSchemaOf(*opened, schema, error)) << error;

        // The image of each record is its "Proj" text as read.
        const auto imageOf = [](std::string_view proj) { return "<" + std::string(proj) + ">"; };
        // The angle brackets that imageOf adds make blanks at either end of the text visible in
        // the compared lines.
        mx::photos::FootprintTable byDrivers, used;
        bool stopped = false;
        ASSERT_TRUE(mx::photos::readFootprintTableThroughDrivers(*opened, schema, imageOf, byDrivers, {},
                                                                 stopped, error))
            << error;
        // Checks which way was taken; comparing the tables alone would also pass if every case
        // fell back to the drivers.
        EXPECT_EQ(mx::photos::readFootprintTableStraight(*opened, schema, imageOf, {}, stopped).has_value(),
                  c.straight);
        ASSERT_TRUE(mx::photos::readFootprintTable(*opened, schema, imageOf, used, {}, stopped, error))
            << error;
        const std::vector<std::string> expected = linesOf(byDrivers), got = linesOf(used);
        // Guards the indexing in the loop below when the record counts differ.
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], expected[i]);
    }
}
