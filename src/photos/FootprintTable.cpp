#include "photos/FootprintTable.h"

#include "core/Numbers.h"
#include "platform/LineReader.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace mx::photos
{

namespace
{

// Bytes read from a file at once; a record or a shape read straight must fit in it.
constexpr std::size_t kWindowBytes = std::size_t{1} << 20;
// Points of a polygon read straight; one with more is taken from the drivers.
constexpr std::uint32_t kMostPoints = 10000;
// Polygons a file may hand to the drivers one by one (several rings, an odd shape) before the
// whole file is read through them instead, which is faster then.
constexpr int kMostPolygonsAsked = 64;
// How often keepGoing is asked [polygons].
constexpr int kProgressStep = 500;

// Reads a file at any offset through a window of its bytes, refilled from the offset asked when a
// read falls outside it. The records of a footprint file are read in file order, so each byte is
// read from the file once; a read never takes more than the window, whatever the file claims.
class FileWindow
{
public:
    explicit FileWindow(const std::string& path)
    {
        std::string ignored;
        if (!path.empty())
            m_fd = platform::openRegularDescriptor(path, ignored);
    }
    ~FileWindow()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileWindow(const FileWindow&) = delete;
    FileWindow& operator=(const FileWindow&) = delete;

    bool isOpen() const { return m_fd >= 0; }

    // The count bytes at offset; nullptr when the file ends before them or they are more than the
    // window holds.
    const unsigned char* at(std::uint64_t offset, std::size_t count)
    {
        if (offset >= m_start && offset - m_start <= m_filled && count <= m_filled - (offset - m_start))
            return m_bytes.data() + (offset - m_start);
        if (m_fd < 0 || count > kWindowBytes ||
            offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) - kWindowBytes)
            return nullptr;
        m_bytes.resize(kWindowBytes);
        m_start = offset;
        m_filled = 0;
        while (m_filled < kWindowBytes)
        {
            const ssize_t got = ::pread(m_fd, m_bytes.data() + m_filled, kWindowBytes - m_filled,
                                        static_cast<off_t>(offset + m_filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            m_filled += static_cast<std::size_t>(got);
        }
        return count <= m_filled ? m_bytes.data() : nullptr;
    }

private:
    int m_fd = -1;
    std::vector<unsigned char> m_bytes;
    std::uint64_t m_start = 0;
    std::size_t m_filled = 0;
};

std::uint32_t little32(const unsigned char* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

std::uint32_t big32(const unsigned char* p)
{
    return std::uint32_t{p[3]} | std::uint32_t{p[2]} << 8 | std::uint32_t{p[1]} << 16 |
           std::uint32_t{p[0]} << 24;
}

double littleDouble(const unsigned char* p)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | p[i];
    return std::bit_cast<double>(bits);
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A companion file of the shapefile at shp, spelled with the extension in lower or in upper case
// as the drivers look for it; empty when there is none.
std::string companionOf(const std::string& shp, const char* lower, const char* upper)
{
    for (const char* extension : {lower, upper})
    {
        const std::string path = platform::changeExtension(shp, extension);
        if (::access(path.c_str(), R_OK) == 0)
            return path;
    }
    return {};
}

struct TableField
{
    std::size_t offset = 0, size = 0;
    gis::GisFieldType type = gis::GisFieldType::String;
};

// Where the attribute table's header puts its records and fields.
struct TableLayout
{
    std::uint64_t header = 0;   // bytes before the first record
    std::size_t recordSize = 0; // bytes of one record, its deletion mark included
    std::uint32_t records = 0;
    std::vector<TableField> fields;
};

// The layout of the attribute table; nullopt when its fields are not the ones the drivers found.
std::optional<TableLayout> tableLayoutOf(FileWindow& table, const gis::FeatureLayer& layer)
{
    constexpr std::size_t kHead = 32, kDescriptor = 32, kNameLength = 11;
    const unsigned char* head = table.at(0, kHead);
    if (!head)
        return std::nullopt;
    TableLayout layout;
    layout.records = little32(head + 4);
    layout.header = std::uint64_t{head[8]} | std::uint64_t{head[9]} << 8;
    layout.recordSize = std::size_t{head[10]} | std::size_t{head[11]} << 8;
    const std::vector<gis::GisField>& fields = layer.fields();
    std::size_t offset = 1; // after the deletion mark
    for (std::size_t i = 0; i <= fields.size(); ++i)
    {
        const std::uint64_t at = kHead + kDescriptor * i;
        const unsigned char* d = at + kDescriptor <= layout.header ? table.at(at, kDescriptor) : nullptr;
        if (i == fields.size())
        {
            if (d && d[0] != 0x0D) // a field the drivers did not take
                return std::nullopt;
            break;
        }
        if (!d || d[0] == 0x0D)
            return std::nullopt;
        std::string_view name(reinterpret_cast<const char*>(d), kNameLength);
        name = name.substr(0, name.find('\0'));
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        if (!platform::equalsNoCase(name, fields[i].name))
            return std::nullopt;
        layout.fields.push_back({offset, d[16], fields[i].type});
        offset += d[16];
    }
    if (offset > layout.recordSize)
        return std::nullopt;
    return layout;
}

// A field's text as the drivers take it: up to its first NUL, without the blanks around it.
std::string_view fieldText(const unsigned char* record, const TableField& field)
{
    std::string_view text(reinterpret_cast<const char*>(record) + field.offset, field.size);
    text = text.substr(0, text.find('\0'));
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// A whole number as strtoll reads it in base 10: blanks, a sign, the digits up to the first other
// character; 0 when no digit follows.
long long leadingWholeNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    unsigned long long value = 0;
    const unsigned long long limit = negative ? 0ULL - static_cast<unsigned long long>(LLONG_MIN) : LLONG_MAX;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        const unsigned digit = static_cast<unsigned>(text[i] - '0');
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    if (!negative)
        return static_cast<long long>(value);
    return value == limit ? LLONG_MIN : -static_cast<long long>(value);
}

// A number as strtod reads it in the "C" locale from a field's text; the drivers' own spellings of
// infinity and "not a number" ("1.#INF", "-1.#IND", ...) are not finite, which the record takes as 0.
double leadingRealNumber(std::string_view text)
{
    if (text.starts_with("1.#") || text.starts_with("-1.#"))
        return 0.0;
    std::string_view plain = text;
    core::skipBlanks(plain);
    if (std::all_of(plain.begin(), plain.end(),
                    [](char c) {
                        return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' ||
                               c == 'E' || c == ' ';
                    }))
        return core::leadingNumber(plain, 0.0);
    // Anything else (hexadecimal digits, "infinity", ...) as the C library reads it.
    static const locale_t c = ::newlocale(LC_NUMERIC_MASK, "C", nullptr);
    const std::string copy(text);
    return ::strtod_l(copy.c_str(), nullptr, c);
}

// A number field's value from its bytes: the usual "[-]digits[.digits]" with at most 19
// significant digits is worked out at once (exactly, when the digits fit a double's mantissa and the
// decimals a power of ten that a double holds); anything else goes through leadingRealNumber.
double realField(std::string_view raw)
{
    constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;
    std::size_t i = 0;
    const std::size_t n = raw.size();
    while (i < n && raw[i] == ' ')
        ++i;
    const bool negative = i < n && raw[i] == '-';
    if (i < n && (raw[i] == '-' || raw[i] == '+'))
        ++i;
    std::uint64_t mantissa = 0;
    int significant = 0, decimals = 0;
    bool digits = false, point = false;
    for (; i < n; ++i)
    {
        const char c = raw[i];
        if (c >= '0' && c <= '9')
        {
            digits = true;
            if (mantissa != 0 || c != '0')
                ++significant;
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            decimals += point ? 1 : 0;
        }
        else if (c == '.' && !point)
            point = true;
        else
            break;
    }
    const bool ends = i == n || raw[i] == ' ' || raw[i] == '\0';
    if (ends && !digits)
        return 0.0;
    if (!ends || significant > 19 || mantissa > kExactMantissa || decimals > 22)
    {
        std::string_view text = raw.substr(0, raw.find('\0'));
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        return leadingRealNumber(text);
    }
    const double value = static_cast<double>(mantissa) / kPowers[decimals];
    return negative ? -value : value;
}

// The number the drivers give a whole-number, real-number or text field, from its bytes.
double numberOf(std::string_view raw, gis::GisFieldType type)
{
    if (type == gis::GisFieldType::Number)
        return static_cast<double>(leadingWholeNumber(raw.substr(0, raw.find('\0'))));
    return realField(raw);
}

// The date of a date field's text when it is the plain "YYYYMMDD" a table holds (the drivers'
// text of it set when text is given); false when the drivers must read it.
bool dateOfField(std::string_view raw, std::string* text, FootprintRecord& record)
{
    if (raw == "00000000") // no date
        return true;
    if (raw.size() != 8 || !std::all_of(raw.begin(), raw.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int whole = static_cast<int>(leadingWholeNumber(raw));
    const int year = whole / 10000, month = whole / 100 % 100, day = whole % 100;
    if (year > 0 && month >= 1 && month <= 12 && day >= 1 && day <= 31)
        setFootprintDate(record, gis::GisDate{year, month, day});
    if (text)
    {
        char formatted[16];
        std::snprintf(formatted, sizeof formatted, "%04d/%02d/%02d", year, month, day);
        *text = formatted;
    }
    return true;
}

// The date of a text field.
void dateOfText(std::string_view raw, FootprintRecord& record)
{
    gis::GisValue value;
    value.isNull = raw.empty();
    value.text = raw;
    setFootprintDate(record, gis::dateOf(value));
}

// The first four corners of polygon uid straight from the shapes; false when the drivers must be
// asked: a shape other than a one-ring polygon of four points or more, or one whose points do not
// give the box the drivers found for it.
bool readCorners(FileWindow& index, FileWindow& shapes, int uid, const gis::Envelope& box,
                 FootprintRecord& record)
{
    constexpr std::uint64_t kShxHead = 100, kShxEntry = 8, kRecordHead = 8, kPolygonHead = 44;
    const unsigned char* entry =
        index.at(kShxHead + kShxEntry * static_cast<std::uint64_t>(uid - 1), kShxEntry);
    if (!entry)
        return false;
    const std::uint64_t offset = 2 * std::uint64_t{big32(entry)},
                        length = 2 * std::uint64_t{big32(entry + 4)};
    const unsigned char* content = offset >= kShxHead ? shapes.at(offset + kRecordHead, 4) : nullptr;
    if (!content)
        return false;
    const std::uint32_t type = little32(content);
    if (type == 0) // a shape without geometry
    {
        record.cornerCount = 0;
        return box.isEmpty();
    }
    if ((type != 5 && type != 15 && type != 25) || length < kPolygonHead ||
        !(content = shapes.at(offset + kRecordHead, kPolygonHead)))
        return false;
    const std::uint32_t parts = little32(content + 36), points = little32(content + 40);
    if (parts != 1 || points < 4 || points > kMostPoints)
        return false;
    const std::uint64_t xyAt = kPolygonHead + 4, zAt = xyAt + 16 * std::uint64_t{points} + 16;
    const std::uint64_t needed =
        type == 15 ? zAt + 8 * std::uint64_t{points} : xyAt + 16 * std::uint64_t{points};
    if (needed > length || !(content = shapes.at(offset + kRecordHead, needed)))
        return false;
    gis::Envelope seen{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (std::uint32_t j = 0; j < points; ++j)
    {
        const double x = littleDouble(content + xyAt + 16 * j), y = littleDouble(content + xyAt + 16 * j + 8);
        seen.XMin = std::min(seen.XMin, x);
        seen.XMax = std::max(seen.XMax, x);
        seen.YMin = std::min(seen.YMin, y);
        seen.YMax = std::max(seen.YMax, y);
        if (j < 4)
        {
            record.cornerX[j] = x;
            record.cornerY[j] = y;
            record.cornerZ[j] = type == 15 ? littleDouble(content + zAt + 8 * j) : 0.0;
        }
    }
    record.cornerCount = 4;
    return seen.XMin == box.XMin && seen.XMax == box.XMax && seen.YMin == box.YMin && seen.YMax == box.YMax;
}

// What one pass through the drivers reads of a footprint file: the schema's fields (the numbers
// without their text) and, unless geometry is false, the shapes.
gis::FeatureLayer::Reading driverReading(const FootprintSchema& schema, bool geometry)
{
    gis::FeatureLayer::Reading reading;
    reading.geometry = geometry;
    for (int field : {schema.proj, schema.date})
        if (field >= 0)
            reading.fields.push_back(field);
    if (geometry)
        for (int field : footprintNumberFields(schema))
        {
            reading.fields.push_back(field);
            reading.numbersOnly.push_back(field);
        }
    return reading;
}

std::string textOf(const gis::GisShape& shape, int field)
{
    return field >= 0 && field < static_cast<int>(shape.values.size())
               ? shape.values[static_cast<std::size_t>(field)].text
               : std::string();
}

// The images and dates of the polygons of uids (ascending) from the "Proj" and "Date" the drivers
// read, which turn the table's code page into UTF-8 and read every spelling of a date.
bool takeTextsFromDrivers(const gis::FeatureLayer& layer, const FootprintSchema& schema,
                          const FootprintImageOf& imageOf, const std::vector<int>& uids,
                          FootprintTable& table)
{
    std::size_t next = 0;
    std::string error;
    const bool read = layer.forEachShape(
        [&](const gis::GisShape& shape)
        {
            if (uids[next] == shape.uid)
            {
                const auto at = static_cast<std::size_t>(shape.uid - 1);
                table.records[at].image = imageOf(textOf(shape, schema.proj));
                setFootprintDate(table.records[at],
                                 gis::dateOf(shape.values[static_cast<std::size_t>(schema.date)]));
                if (shape.uid == 1)
                    table.firstDate = textOf(shape, schema.date);
                ++next;
            }
            return next < uids.size();
        },
        driverReading(schema, false), error);
    return read && next == uids.size();
}

// One pass over the records of a footprint shapefile straight from its own files.
class StraightReader
{
public:
    StraightReader(const gis::FeatureLayer& layer, const FootprintSchema& schema,
                   const FootprintImageOf& imageOf)
        : m_layer(layer), m_schema(schema), m_imageOf(imageOf),
          m_table(companionOf(layer.path(), ".dbf", ".DBF")),
          m_index(companionOf(layer.path(), ".shx", ".SHX")), m_shapes(layer.path())
    {
    }

    // False when the files cannot be read straight: no shapefile, or a table whose records or
    // fields are not the ones the drivers found.
    bool open()
    {
        const std::string& shp = m_layer.path();
        if (!platform::endsWithNoCase(shp, ".shp") || m_schema.proj < 0 || m_schema.date < 0 ||
            !m_table.isOpen() || !m_index.isOpen() || !m_shapes.isOpen())
            return false;
        std::optional<TableLayout> layout = tableLayoutOf(m_table, m_layer);
        if (!layout || layout->records != static_cast<std::uint32_t>(m_layer.lastUid()))
            return false;
        m_layout = std::move(*layout);
        m_numberFields = footprintNumberFields(m_schema);
        for (const int field : m_numberFields)
            if (const gis::GisFieldType type = m_layout.fields[static_cast<std::size_t>(field)].type;
                type != gis::GisFieldType::Number && type != gis::GisFieldType::Float &&
                type != gis::GisFieldType::String)
                return false; // a number in a field of another kind: the drivers know what it gives
        m_numbers.assign(m_layout.fields.size(), 0.0);
        return true;
    }

    // Adds the record of polygon uid with its image to table (and, for the first, its "Date" text);
    // false when the files cannot be read straight.
    bool add(int uid, FootprintTable& table)
    {
        FootprintRecord record;
        const unsigned char* row = m_table.at(
            m_layout.header + m_layout.recordSize * static_cast<std::uint64_t>(uid - 1), m_layout.recordSize);
        if (!row)
            return false;
        for (const int field : m_numberFields)
        {
            const TableField& f = m_layout.fields[static_cast<std::size_t>(field)];
            m_numbers[static_cast<std::size_t>(field)] =
                numberOf({reinterpret_cast<const char*>(row) + f.offset, f.size}, f.type);
        }
        setFootprintNumbers(record, m_schema, m_numbers);
        takeTexts(row, uid, record, table);
        if (!readCorners(m_index, m_shapes, uid, m_layer.boxOf(uid), record))
        {
            const auto shape = ++m_askedShapes <= kMostPolygonsAsked ? m_layer.shapeByUid(uid) : std::nullopt;
            if (!shape)
                return false;
            const FootprintRecord asRead = footprintRecordOf(*shape, m_schema);
            record.cornerCount = asRead.cornerCount;
            std::copy_n(asRead.cornerX, 4, record.cornerX);
            std::copy_n(asRead.cornerY, 4, record.cornerY);
            std::copy_n(asRead.cornerZ, 4, record.cornerZ);
        }
        table.records.push_back(std::move(record));
        return true;
    }

    // The uids whose "Proj" and "Date" the drivers must read (not plain ASCII, or an odd date); their
    // records have no image and no date yet.
    const std::vector<int>& askedTexts() const { return m_askedTexts; }

private:
    void takeTexts(const unsigned char* row, int uid, FootprintRecord& record, FootprintTable& table)
    {
        const TableField& proj = m_layout.fields[static_cast<std::size_t>(m_schema.proj)];
        const TableField& date = m_layout.fields[static_cast<std::size_t>(m_schema.date)];
        const std::string_view projText = fieldText(row, proj), dateText = fieldText(row, date);
        bool plain = isAscii(projText) && isAscii(dateText);
        if (plain && date.type == gis::GisFieldType::Date)
            plain = dateOfField(dateText, uid == 1 ? &table.firstDate : nullptr, record);
        else if (plain)
        {
            dateOfText(dateText, record);
            if (uid == 1)
                table.firstDate = dateText;
        }
        if (plain)
            record.image = m_imageOf(projText);
        else
            m_askedTexts.push_back(uid);
    }

    const gis::FeatureLayer& m_layer;
    const FootprintSchema& m_schema;
    const FootprintImageOf& m_imageOf;
    FileWindow m_table, m_index, m_shapes;
    TableLayout m_layout;
    std::vector<int> m_numberFields;
    std::vector<double> m_numbers; // by field index
    std::vector<int> m_askedTexts;
    int m_askedShapes = 0;
};

} // namespace

std::optional<FootprintTable> readFootprintTableStraight(const gis::FeatureLayer& layer,
                                                         const FootprintSchema& schema,
                                                         const FootprintImageOf& imageOf,
                                                         const FootprintProgress& keepGoing, bool& stopped)
{
    stopped = false;
    StraightReader reader(layer, schema, imageOf);
    if (!reader.open())
        return std::nullopt;
    const int total = layer.lastUid();
    FootprintTable result;
    // Each record is built where it is read and then stored, so the memory of the whole set is
    // written once.
    result.records.reserve(static_cast<std::size_t>(total));
    for (int uid = 1; uid <= total; ++uid)
    {
        if (!reader.add(uid, result))
            return std::nullopt;
        if (keepGoing && uid % kProgressStep == 0 && !keepGoing(uid, total))
        {
            stopped = true;
            return std::nullopt;
        }
    }
    if (!reader.askedTexts().empty() &&
        !takeTextsFromDrivers(layer, schema, imageOf, reader.askedTexts(), result))
        return std::nullopt;
    return result;
}

bool readFootprintTableThroughDrivers(const gis::FeatureLayer& layer, const FootprintSchema& schema,
                                      const FootprintImageOf& imageOf, FootprintTable& table,
                                      const FootprintProgress& keepGoing, bool& stopped, std::string& error)
{
    stopped = false;
    table = FootprintTable{};
    const int total = layer.lastUid();
    table.records.reserve(static_cast<std::size_t>(std::max(total, 0)));
    const bool read = layer.forEachShape(
        [&](const gis::GisShape& shape)
        {
            table.records.push_back(footprintRecordOf(shape, schema));
            table.records.back().image = imageOf(textOf(shape, schema.proj));
            if (shape.uid == 1)
                table.firstDate = textOf(shape, schema.date);
            if (keepGoing && shape.uid % kProgressStep == 0 && !keepGoing(shape.uid, total))
                stopped = true;
            return !stopped;
        },
        driverReading(schema, true), error);
    return read && !stopped;
}

bool readFootprintTable(const gis::FeatureLayer& layer, const FootprintSchema& schema,
                        const FootprintImageOf& imageOf, FootprintTable& table,
                        const FootprintProgress& keepGoing, bool& stopped, std::string& error)
{
    if (std::optional<FootprintTable> straight =
            readFootprintTableStraight(layer, schema, imageOf, keepGoing, stopped))
    {
        table = std::move(*straight);
        return true;
    }
    if (stopped)
        return false;
    return readFootprintTableThroughDrivers(layer, schema, imageOf, table, keepGoing, stopped, error);
}

} // namespace mx::photos
