// Icon files ".BLB": the bytes of an entry, read field by field at their offsets, and damaged files.
#include "measure/IconFiles.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{

// Puts the number together byte by byte, so the result does not depend on the byte order of the
// machine running the test. The bytes A0 00 00 00 give 160. At most 8 bytes fit, and the range
// must lie inside the string.
std::uint64_t littleEndian(const std::string& bytes, size_t at, int size)
{
    std::uint64_t v = 0;
    for (int i = 0; i < size; ++i)
        v |= std::uint64_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

std::int32_t int32At(const std::string& bytes, size_t at)
{
    return static_cast<std::int32_t>(littleEndian(bytes, at, 4));
}

float floatAt(const std::string& bytes, size_t at)
{
    // bit_cast needs types of equal size, so the 64-bit value is narrowed to 32 bits first.
    return std::bit_cast<float>(static_cast<std::uint32_t>(littleEndian(bytes, at, 4)));
}

double doubleAt(const std::string& bytes, size_t at)
{
    return std::bit_cast<double>(littleEndian(bytes, at, 8));
}

// A sign of width x height pixels, with alpha or without.
mx::measure::IconEntry sign(const char* id, int width, int height, int alpha)
{
    mx::measure::IconEntry e;
    std::strncpy(e.record.id, id, sizeof e.record.id - 1);
    e.record.imageWidth = width;
    e.record.imageHeight = height;
    e.record.alphaFlag = alpha;
    // The stored size has to agree with the sides and the alpha flag, or parsing reports damage.
    // The damaged cases below overwrite these fields afterwards.
    e.record.imageSize = static_cast<int>(mx::measure::iconImageBytes(width, height, alpha));
    e.image.assign(static_cast<size_t>(e.record.imageSize), 0x5A);
    return e;
}

// Entries follow each other with nothing before or between them, so the first record starts at
// byte 0.
std::string bytesOf(const std::vector<mx::measure::IconEntry>& entries)
{
    std::string bytes;
    for (const auto& e : entries)
        mx::measure::appendIconEntry(bytes, e);
    return bytes;
}

mx::measure::IconFileContent parse(const std::string& bytes)
{
    // The length is passed along because records contain zero bytes, which would end a C string
    // early.
    return mx::measure::parseIconFile(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

} // namespace

TEST(IconFiles, EntryIsTheRecordFieldByFieldLittleEndianThenThePicture)
{
    mx::measure::IconEntry e = sign("TREE|1234", 10, 5, 0);
    BILLBOARD_DATA& r = e.record;
    r.pivotTypeFlag = 2;
    r.staticFlag = 1;
    r.visibleFlag = 1;
    r.oglReplaceFlag = 1;
    r.typeFlag = 2;
    r.spareFlag = 0;
    r.rgb_Line_Array[0] = 0.25f;
    r.rgb_Line_Array[1] = 0.5f;
    r.rgb_Line_Array[2] = 1.0f;
    r.lineWidth = 4.0f;
    r.height = 2.5;
    const double position[3] = {700012.125, 3550023.5, 3.75}, pivot[3] = {700012.125, 3550023.5, 5.75},
                 rotation[3] = {0, 0, -30};
    std::memcpy(r.position, position, sizeof position);
    std::memcpy(r.pivot, pivot, sizeof pivot);
    std::memcpy(r.rotationStatic, rotation, sizeof rotation);
    unsigned char scratch = 0;
    r.imagePtr = &scratch; // an address in memory must never reach the file

    const std::string bytes = bytesOf({e});
    // 10 x 5 pixels without alpha: rows of 30 bytes padded to 32, 160 bytes after the record.
    ASSERT_EQ(bytes.size(), 224u + 160u);
    EXPECT_EQ(std::string(bytes.data(), 9), "TREE|1234");
    EXPECT_EQ(bytes[9], '\0');
    // The id takes the first 80 bytes, and ten integers of 4 bytes each follow, up to byte 119:
    // picture size, width, height and alpha flag, then the flags set above.
    const struct
    {
        size_t at;
        std::int32_t value;
    } ints[] = {{80, 160}, {84, 10}, {88, 5},  {92, 0},  {96, 2},
                {100, 1},  {104, 1}, {108, 1}, {112, 2}, {116, 0}};
    for (const auto& f : ints)
    {
        SCOPED_TRACE(f.at);
        EXPECT_EQ(int32At(bytes, f.at), f.value);
    }
    EXPECT_EQ(floatAt(bytes, 120), 0.25f);
    EXPECT_EQ(floatAt(bytes, 124), 0.5f);
    EXPECT_EQ(floatAt(bytes, 128), 1.0f);
    EXPECT_EQ(floatAt(bytes, 132), 4.0f);
    EXPECT_EQ(doubleAt(bytes, 136), 2.5);
    // Three vectors of three doubles lie one after another, 24 bytes each, from 144, 168 and 192.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(doubleAt(bytes, 144 + 8 * i), position[i]);
        EXPECT_EQ(doubleAt(bytes, 168 + 8 * i), pivot[i]);
        EXPECT_EQ(doubleAt(bytes, 192 + 8 * i), rotation[i]);
    }
    // The place of the picture pointer is written as zero although imagePtr was set, and it
    // completes the 224 bytes of the record.
    EXPECT_EQ(littleEndian(bytes, 216, 8), 0u);
    EXPECT_EQ(bytes.substr(224), std::string(160, '\x5A'));

    // With alpha the same picture takes 4 bytes a pixel: 200 bytes.
    EXPECT_EQ(mx::measure::iconImageBytes(10, 5, 1), 200u);
}

TEST(IconFiles, DamagedFileKeepsOnlyTheWholeEntriesBeforeTheDamage)
{
    const std::string two = bytesOf({sign("A|1", 4, 2, 1), sign("B", 5, 3, 0)});
    // Where the second entry begins: a record of 224 bytes plus 4 x 2 pixels of 4 bytes, so 256.
    const size_t first = 224 + 32;
    mx::measure::IconEntry lying = sign("C|2", 4, 2, 1);
    lying.record.imageSize = 31; // does not match 4 x 2 pixels with alpha
    mx::measure::IconEntry huge = sign("D", 2, 2, 1);
    // These sides would need 40,000,000,000 bytes, more than the 32-bit size field can express, so
    // the entry must be refused from its record.
    huge.record.imageWidth = huge.record.imageHeight = 100000;
    huge.record.imageSize = 0x7FFFFFFF;
    mx::measure::IconEntry negative = sign("E", 2, 2, 0);
    negative.record.imageWidth = -4;
    // -4 x 2 pixels of 3 bytes make -24, so size and sides agree with each other and only their
    // sign gives the entry away.
    negative.record.imageSize = -24;

    // The second entry has a picture of 48 bytes, three rows of 15 padded to 16. The first cut
    // leaves 100 bytes of its record, the second leaves 41 bytes of its picture.
    const struct
    {
        const char* what;
        std::string bytes;
        size_t whole;
        const char* damage; // a part of the message
    } cases[] = {
        {"whole", two, 2, ""},
        {"cut in the second record", two.substr(0, first + 100), 1, "inside the record of icon 2"},
        {"cut in the last picture", two.substr(0, two.size() - 7), 1, "inside the picture of icon 2"},
        {"size not matching the picture", two.substr(0, first) + bytesOf({lying}), 1, "does not match"},
        {"picture too large", bytesOf({huge}), 0, "no picture the program makes"},
        {"negative sides", bytesOf({negative}), 0, "no picture the program makes"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto content = parse(c.bytes);
        EXPECT_EQ(content.entries.size(), c.whole);
        EXPECT_NE(content.damage.find(c.damage), std::string::npos) << content.damage;
        // An empty text is found in any message, so the check above proves nothing for the whole
        // file; this one requires that its message is empty.
        EXPECT_EQ(content.damage.empty(), std::string(c.damage).empty());
        if (!content.damage.empty())
        {
            // The reported position is the start of the damaged entry, not the byte where the data
            // ran out: 256 for the file cut at 356, and 0 when the first entry is bad.
            EXPECT_EQ(content.damagedAt, c.whole == 0 ? 0u : first);
        }
    }
}
