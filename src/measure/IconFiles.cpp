/*
 * Stores billboard icons in a binary file and brings them back into the scene. An entry is a
 * fixed-size little-endian record followed directly by its raw picture bytes; the file has no
 * header and no count. Export copies the engine's billboards into entries and writes them
 * atomically, while import parses the file first, asks before replacing, and then clears the scene
 * and adds the entries one by one. Positions are stored in project coordinates and pivots in the
 * engine's frame, which is why import passes pivots through pivotFromFile. Damage ends the reading
 * but keeps the whole entries before it.
 */
#include "measure/IconFiles.h"

#include "engine/ov3dx.h"
#include "measure/MeasureFiles.h"
#include "measure/MeasureState.h"
#include "measure/MeasureUi.h"
#include "platform/AtomicWrite.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "shell/KorvelMessages.h"
#include "shell/LongJob.h"
#include "shell/ShellState.h"
#include "shell/Trace.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

using mx::platform::format;

namespace mx::measure
{

namespace
{

// Field offsets of the record.
constexpr std::size_t kIdAt = 0, kIntsAt = 80, kRgbAt = 120, kLineWidthAt = 132, kHeightAt = 136,
                      kPositionAt = 144, kPivotAt = 168, kRotationAt = 192, kAddressAt = 216;

// Shifting the value out byte by byte, lowest first, makes the file independent of the machine's
// byte order: 0x01020304 is stored as 04 03 02 01.
void putU32(unsigned char* at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(v >> (8 * i));
}

void putU64(unsigned char* at, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t getU32(const unsigned char* at)
{
    std::uint32_t v = 0;
    // The cast comes before the shift: a plain byte would be promoted to a signed int, and one of
    // 0x80 or more shifted by 24 would run into the sign bit.
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(at[i]) << (8 * i);
    return v;
}

std::uint64_t getU64(const unsigned char* at)
{
    std::uint64_t v = 0;
    // Here the cast has to be to 64 bits, since shifting a 32-bit value by 32 or more is
    // undefined.
    for (int i = 0; i < 8; ++i)
        v |= std::uint64_t(at[i]) << (8 * i);
    return v;
}

// The bit pattern is stored, not a converted number, so a value reads back exactly as it was
// written.
void putFloat(unsigned char* at, float v)
{
    putU32(at, std::bit_cast<std::uint32_t>(v));
}

void putDouble(unsigned char* at, double v)
{
    putU64(at, std::bit_cast<std::uint64_t>(v));
}

float getFloat(const unsigned char* at)
{
    return std::bit_cast<float>(getU32(at));
}

double getDouble(const unsigned char* at)
{
    return std::bit_cast<double>(getU64(at));
}

// The ten 32-bit fields from imageSize to spareFlag, in record order.
std::int32_t* intFields(BILLBOARD_DATA& r, int i)
{
    // Encoding and decoding share this table, so its order is the file layout: alphaFlag has index
    // 3 and lies at byte 80 + 4 * 3 = 92. Moving an entry would make existing files read wrongly.
    // The index is not checked and must be 0 to 9.
    std::int32_t* fields[10] = {&r.imageSize,     &r.imageWidth, &r.imageHeight, &r.alphaFlag,
                                &r.pivotTypeFlag, &r.staticFlag, &r.visibleFlag, &r.oglReplaceFlag,
                                &r.typeFlag,      &r.spareFlag};
    return fields[i];
}

void encodeRecord(const BILLBOARD_DATA& in, unsigned char out[kIconRecordSize])
{
    // Clearing the buffer first fills the bytes behind a short id with zeros, so that no leftover
    // memory gets into the file.
    std::memset(out, 0, kIconRecordSize);
    // One byte less than the array is taken, so the stored id ends in a zero even when in.id has
    // no terminator.
    const std::size_t idLength = strnlen(in.id, sizeof in.id - 1);
    std::memcpy(out + kIdAt, in.id, idLength);
    // intFields hands out writable pointers, so it works on a copy of the constant input. The copy
    // shares the picture pointer but does not use or free it.
    BILLBOARD_DATA r = in;
    for (int i = 0; i < 10; ++i)
        putU32(out + kIntsAt + 4 * i, static_cast<std::uint32_t>(*intFields(r, i)));
    for (int i = 0; i < 3; ++i)
        putFloat(out + kRgbAt + 4 * i, in.rgb_Line_Array[i]);
    putFloat(out + kLineWidthAt, in.lineWidth);
    putDouble(out + kHeightAt, in.height);
    for (int i = 0; i < 3; ++i)
    {
        putDouble(out + kPositionAt + 8 * i, in.position[i]);
        putDouble(out + kPivotAt + 8 * i, in.pivot[i]);
        putDouble(out + kRotationAt + 8 * i, in.rotationStatic[i]);
    }
    // The engine's record keeps its picture's address here; in a file it is meaningless.
    putU64(out + kAddressAt, 0);
}

BILLBOARD_DATA decodeRecord(const unsigned char* in)
{
    BILLBOARD_DATA r;
    // Also provides the id's terminator, because the copy below leaves the last byte of the array
    // alone.
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.id, in + kIdAt, sizeof r.id - 1); // the id ends at byte 79 at the latest
    for (int i = 0; i < 10; ++i)
        *intFields(r, i) = static_cast<std::int32_t>(getU32(in + kIntsAt + 4 * i));
    for (int i = 0; i < 3; ++i)
        r.rgb_Line_Array[i] = getFloat(in + kRgbAt + 4 * i);
    r.lineWidth = getFloat(in + kLineWidthAt);
    r.height = getDouble(in + kHeightAt);
    for (int i = 0; i < 3; ++i)
    {
        r.position[i] = getDouble(in + kPositionAt + 8 * i);
        r.pivot[i] = getDouble(in + kPivotAt + 8 * i);
        r.rotationStatic[i] = getDouble(in + kRotationAt + 8 * i);
    }
    // The address bytes of the file are ignored; the picture read from the file lives in
    // IconEntry::image.
    r.imagePtr = nullptr;
    return r;
}

// Why the picture of record r cannot be taken; empty when its size is sound.
std::string pictureSizeFault(const BILLBOARD_DATA& r)
{
    // The order of the checks matters. The sides are bounded before they are multiplied, then
    // imageSize must equal the computed size, so the limit on that size also bounds what
    // parseEntries allocates.
    if (r.imageWidth < 1 || r.imageHeight < 1 || r.imageWidth > kMaxIconSide_px ||
        r.imageHeight > kMaxIconSide_px)
        return format("its picture of %d x %d pixels is no picture the program makes (sides 1 to %d)",
                      r.imageWidth, r.imageHeight, kMaxIconSide_px);
    const std::size_t expected = iconImageBytes(r.imageWidth, r.imageHeight, r.alphaFlag);
    // The sign is tested before the cast, which would turn -1 into a huge size.
    if (r.imageSize < 0 || static_cast<std::size_t>(r.imageSize) != expected)
        return format("its picture size %d bytes does not match %d x %d pixels (%zu bytes)", r.imageSize,
                      r.imageWidth, r.imageHeight, expected);
    if (expected > kMaxIconImageBytes)
        return format("its picture of %zu bytes is larger than %zu MB", expected, kMaxIconImageBytes >> 20);
    return {};
}

std::string idOf(const BILLBOARD_DATA& r)
{
    // The bounded length keeps the read inside the array when the id fills it without a
    // terminator.
    return std::string(r.id, strnlen(r.id, sizeof r.id));
}

// A sign of +1 goes from the engine's frame to project coordinates, -1 the other way.
void shift(double p[3], double sign)
{
    for (int i = 0; i < 3; ++i)
        p[i] += sign * OC(i);
}

} // namespace

std::size_t iconImageBytes(int width_px, int height_px, int alpha)
{
    if (width_px < 1 || height_px < 1)
        return 0;
    const std::size_t w = static_cast<std::size_t>(width_px);
    // With alpha a pixel takes 4 bytes and rows need no padding; without it a pixel takes 3 bytes
    // and the row is rounded up to a multiple of 4. A picture of 10 x 10 pixels therefore needs 40
    // * 10 = 400 bytes with alpha, and (33 / 4 * 4) * 10 = 320 without.
    const std::size_t row = alpha != 0 ? 4 * w : (3 * w + 3) / 4 * 4;
    return row * static_cast<std::size_t>(height_px);
}

// The size of entry.image must equal record.imageSize: the reader finds the next record by that
// number, and a difference would shift everything behind it.
void appendIconEntry(std::string& out, const IconEntry& entry)
{
    unsigned char record[kIconRecordSize];
    encodeRecord(entry.record, record);
    out.append(reinterpret_cast<const char*>(record), kIconRecordSize);
    out.append(reinterpret_cast<const char*>(entry.image.data()), entry.image.size());
}

namespace
{

// Reads entries through read(dst, n), which copies up to n next bytes of the file to dst and
// returns how many it copied; the checks before each picture keep a damaged size from reading
// or allocating anything. keepGoing (may be empty) is asked after each entry with the bytes read.
IconFileContent parseEntries(const std::function<std::size_t(unsigned char*, std::size_t)>& read,
                             const std::function<bool(std::size_t)>& keepGoing)
{
    IconFileContent content;
    std::size_t at = 0;
    unsigned char record[kIconRecordSize];
    while (true)
    {
        const int number = static_cast<int>(content.entries.size()) + 1;
        const std::size_t got = read(record, kIconRecordSize);
        // With no count in the file, running out of bytes exactly between two entries is the
        // regular end. A record that is partly there is damage.
        if (got == 0)
            break;
        if (got < kIconRecordSize)
        {
            content.damage =
                format("the file ends inside the record of icon %d (%zu of its %zu bytes are there)", number,
                       got, kIconRecordSize);
            break;
        }
        IconEntry entry;
        entry.record = decodeRecord(record);
        const std::string fault = pictureSizeFault(entry.record);
        if (!fault.empty())
        {
            content.damage =
                format("icon %d (\"%s\"): %s", number, idOf(entry.record).c_str(), fault.c_str());
            break;
        }
        const std::size_t imageBytes = static_cast<std::size_t>(entry.record.imageSize);
        // The size was checked against the sides and the limit just above, so a damaged number
        // cannot cause a huge allocation.
        entry.image.resize(imageBytes);
        const std::size_t gotImage = read(entry.image.data(), imageBytes);
        if (gotImage < imageBytes)
        {
            content.damage = format("the file ends inside the picture of icon %d (\"%s\"): %zu of its %zu "
                                    "bytes are there",
                                    number, idOf(entry.record).c_str(), gotImage, imageBytes);
            break;
        }
        content.entries.push_back(std::move(entry));
        at += kIconRecordSize + imageBytes;
        // A stop asked for by keepGoing is not damage and leaves no mark in content; the caller
        // has to remember it, as readIconFile does.
        if (keepGoing && !keepGoing(at))
            break;
    }
    // The offset advances only after a whole entry, so it points at the start of the damaged one,
    // not at the byte where the data ran out.
    if (!content.damage.empty())
        content.damagedAt = at;
    return content;
}

} // namespace

IconFileContent parseIconFile(const unsigned char* bytes, std::size_t size)
{
    std::size_t at = 0;
    return parseEntries(
        [&](unsigned char* dst, std::size_t n)
        {
            // Cutting the request to what is left keeps the offset from passing size, so the
            // unsigned subtraction cannot wrap.
            const std::size_t take = std::min(n, size - at);
            std::memcpy(dst, bytes + at, take);
            at += take;
            return take;
        },
        {});
}

bool readIconFile(const std::string& path, IconFileContent& content, std::string& error,
                  const std::function<bool(int percent)>& progress)
{
    content = {};
    error.clear();
    std::uint64_t size = 0;
    const mx::platform::FilePtr file = openMeasureInput(path, size, error);
    if (!file)
        return false;
    if (size > kMaxIconFileBytes)
    {
        error = format("The icon file\n%s\nholds %llu MB, more than the %zu MB an icon file of the program "
                       "holds: it is no icon file, and no icon was imported.",
                       path.c_str(), static_cast<unsigned long long>(size >> 20), kMaxIconFileBytes >> 20);
        return false;
    }
    // Only the bytes the file held when it was opened are read, whatever it gains meanwhile.
    std::uint64_t left = size;
    bool stopped = false;
    content = parseEntries(
        [&](unsigned char* dst, std::size_t n)
        {
            // The minimum is taken in 64 bits and narrowed afterwards, when it can no longer
            // exceed n.
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, left));
            const std::size_t got = take ? std::fread(dst, 1, take, file.get()) : 0;
            left -= got;
            return got;
        },
        [&](std::size_t at)
        {
            // Called after each whole entry: 500 of 2000 bytes read gives 25 percent. Without a
            // progress function the reading is never stopped.
            stopped = progress && !progress(size ? static_cast<int>(100 * at / size) : 100);
            return !stopped;
        });
    // To parseEntries a failed read looks like a file that ends early. This check comes first so
    // that a read error is reported as such, and the entries read so far are discarded.
    if (std::ferror(file.get()))
    {
        error = "Could not read\n[" + path + "]";
        content = {};
        return false;
    }
    // A stop returns false without setting an error text, which lets ImportBillboardData end
    // without a message.
    if (stopped)
    {
        content = {};
        return false;
    }
    // A damaged file also gets here: true means that the file could be read, and content.damage
    // has to be looked at separately.
    return true;
}

// The whole file is built in memory before the write. An empty list gives an empty file, which
// reads back as no entries and no damage.
bool writeIconFile(const std::string& path, const std::vector<IconEntry>& entries, std::string& error)
{
    std::string bytes;
    for (const IconEntry& entry : entries)
        appendIconEntry(bytes, entry);
    return mx::platform::writeAtomically(path, bytes, error);
}

// Finds the frame of a stored pivot by testing which reading puts it near its icon. With the icon
// at (10, 20) and a shift of (500000, 0), a stored pivot at (500010, 20) is 500000 away as it
// stands but falls on the icon once the shift is taken off, so it counts as Project if the reach
// is smaller than that. If neither reading fits, the icon's own position is used.
PivotFrame pivotFromFile(const double localPosition[3], const double storedPivot[3], const double oc[3],
                         double pivot[3])
{
    const auto near = [&](const double p[3])
    {
        const double d = std::hypot(p[0] - localPosition[0], p[1] - localPosition[1]);
        // The distance is horizontal; the height must be finite but may differ by any amount. NaN
        // or infinite coordinates fail here and end in the fallback.
        return std::isfinite(d) && std::isfinite(p[2]) && d <= kPivotReach_m;
    };
    // Tried first, so when the shift is small enough for both readings to fit, the engine's frame
    // wins.
    if (near(storedPivot))
    {
        std::copy_n(storedPivot, 3, pivot);
        return PivotFrame::Engine;
    }
    const double unshifted[3] = {storedPivot[0] - oc[0], storedPivot[1] - oc[1], storedPivot[2] - oc[2]};
    if (near(unshifted))
    {
        std::copy_n(unshifted, 3, pivot);
        return PivotFrame::Project;
    }
    std::copy_n(localPosition, 3, pivot);
    return PivotFrame::AtPosition;
}

std::vector<IconEntry> sceneIconEntries()
{
    std::vector<IconEntry> entries;
    const int n = Ov3d_Measure_Billboard_Get_Count();
    for (int i = 0; i < n; ++i)
    {
        BILLBOARD_DATA r;
        const bool read = Get_Billboard_Data(i, r) != 0 && r.imagePtr;
        IconEntry entry;
        // Billboards with an alphaFlag of 2 are left out of the file, as are those whose data or
        // picture cannot be had.
        if (read && r.alphaFlag != 2)
        {
            PrintBillboardData(r, "Exporting billboard " + std::to_string(i));
            // The bytes are copied because the buffer is released a few lines below.
            entry.image.assign(r.imagePtr, r.imagePtr + r.imageSize);
        }
        // Runs before the skip, so the picture of a billboard that is left out is released too.
        // The pointer is then cleared so that the record kept in the entry carries no dead
        // address.
        delete[] r.imagePtr;
        r.imagePtr = nullptr;
        if (!read || r.alphaFlag == 2)
            continue;
        r.spareFlag = 0;
        // The position goes to project coordinates; the pivot stays in the engine's frame.
        shift(r.position, +1);
        entry.record = r;
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace mx::measure

// Returns the number of icons written. Both an empty scene and a failed write give 0, but only the
// failure shows a message.
int ExportBillboardData(const std::string& B)
{
    const std::vector<mx::measure::IconEntry> entries = mx::measure::sceneIconEntries();
    if (entries.empty())
        return 0;
    std::string error;
    if (!mx::measure::writeIconFile(B, entries, error))
    {
        ShowMessage("Could not open for output\n[" + B + "]\n" + error);
        return 0;
    }
    return static_cast<int>(entries.size());
}

// Returns the number of icons placed in the scene, which can be lower than the number read. Until
// the question is answered with yes the scene is untouched.
int ImportBillboardData(const std::string& B)
{
    mx::measure::IconFileContent content;
    std::string error;
    bool read = false;
    const mx::shell::JobEnd end = mx::shell::runLongJob(
        {.title = "Reading icons"},
        [&](mx::shell::JobControl& job)
        {
            read = mx::measure::readIconFile(B, content, error,
                                             [&job](int percent) { return job.progress(percent); });
            // The job itself reports success in any case; whether the file could be read is
            // carried out through read and error.
            return true;
        },
        error);
    if (end != mx::shell::JobEnd::Done || !read)
    {
        if (!error.empty())
            ShowMessage(error);
        return 0;
    }
    // The text of the inner format call lives until the whole ShowMessage statement ends, so its
    // c_str() remains valid inside the outer one.
    if (!content.damage.empty())
        ShowMessage(format("The icon file\n%s\nis damaged: %s.\n%s", B.c_str(), content.damage.c_str(),
                           content.entries.empty() ? "No icon was read from it."
                                                   : format("Only the %d whole icons before it are imported.",
                                                            static_cast<int>(content.entries.size()))
                                                         .c_str()));
    if (content.entries.empty())
        return 0;
    const int present = Ov3d_Measure_Billboard_Get_Count();
    // An empty scene is filled without asking. The default button is No, so a stray Enter replaces
    // nothing.
    if (present > 0 &&
        MyMessageBox(format("The %d icons and labels in the scene are replaced by the %d icons of\n%s\n\n"
                            "Replace them?",
                            present, static_cast<int>(content.entries.size()), B.c_str()),
                     "Import icons", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return 0;
    // The old icons are gone from here on, so the reading and the question have to come before it.
    Ov3d_Measure_Billboard_Delete_All();
    const double oc[3] = {OC(0), OC(1), OC(2)};
    int added = 0, shiftedPivots = 0, pivotsAtPosition = 0;
    for (mx::measure::IconEntry& entry : content.entries)
    {
        BILLBOARD_DATA& r = entry.record;
        // Must precede pivotFromFile, which compares the pivot with a position in the engine's
        // frame: a project x of 500010 with a shift of 500000 becomes 10.
        for (int i = 0; i < 3; ++i)
            r.position[i] -= oc[i];
        // A copy, because pivotFromFile writes its result into r.pivot while the stored value is
        // its input.
        const double stored[3] = {r.pivot[0], r.pivot[1], r.pivot[2]};
        switch (mx::measure::pivotFromFile(r.position, stored, oc, r.pivot))
        {
        case mx::measure::PivotFrame::Engine:
            break;
        case mx::measure::PivotFrame::Project:
            ++shiftedPivots;
            break;
        case mx::measure::PivotFrame::AtPosition:
            ++pivotsAtPosition;
            break;
        }
        // After the loop this holds the id of the last icon, whether or not that one could be
        // placed.
        SelectedName = std::string(r.id, strnlen(r.id, sizeof r.id));
        // Visibility and type come from the record, but whether the icon is static follows the
        // current IsBillboardStatic and not the file. A result above 0 counts as placed.
        if (Ov3d_Measure_Billboard_Add_Item(r.id, entry.image.data(), r.imageWidth, r.imageHeight,
                                            r.alphaFlag, 2, IsBillboardStatic ? 1 : 0, r.visibleFlag, 1,
                                            r.typeFlag, r.rgb_Line_Array, r.lineWidth, r.height, r.position,
                                            r.pivot, r.rotationStatic) > 0)
            ++added;
    }
    // With three pivots taken as project coordinates and one put at its icon, a file of ten icons
    // reports 4 of 10.
    if (shiftedPivots + pivotsAtPosition > 0)
        ShowMessage(format("%d of the %d icons of\n%s\nhad their pivot far from their place (a file of an "
                           "earlier build, or saved under another model shift): %d pivots were taken as "
                           "project coordinates, %d were put at their icon's place.",
                           shiftedPivots + pivotsAtPosition, static_cast<int>(content.entries.size()),
                           B.c_str(), shiftedPivots, pivotsAtPosition));
    if (added < static_cast<int>(content.entries.size()))
        ShowMessage(format("%d of the %d icons of\n%s\ncould not be placed (no valid height or position).",
                           static_cast<int>(content.entries.size()) - added,
                           static_cast<int>(content.entries.size()), B.c_str()));
    // Evaluated even when no icon could be placed, since the old ones were deleted and the scene
    // may now hold nothing to select.
    if (!ConfiguredForSolar)
        mx::measure::measureUi().setSelectMeasuringVisible(
            Ov3d_MeasureList_Get_Count() + Ov3d_Measure_Billboard_Get_Count() > 0);
    return added;
}

// Without an open trace file it returns before any text is formatted.
void PrintBillboardData(const BILLBOARD_DATA& r, const std::string& Text)
{
    if (!fp_prt)
        return;
    // The shift is added for printing, so r must still be in the engine's frame; sceneIconEntries
    // calls this before it shifts the position. The last height is the pivot's z above the
    // position's z, for which both must be in the same frame.
    mx::shell::traceText(
        format("------- BillboardData -----------  %s \n", Text.c_str()) +
        format("  Size,Width,Height %d %d %d\n", r.imageSize, r.imageWidth, r.imageHeight) +
        format(" alphaFlag,pivotTypeFlag,staticFlag,visibleFlag,oglReplaceFlag %d %d %d %d %d \n",
               r.alphaFlag, r.pivotTypeFlag, r.staticFlag, r.visibleFlag, r.oglReplaceFlag) +
        format("  LineWidth,height,rgb_Line_Array %.2f %.2lf %.2f %.2f %.2f\n",
               static_cast<double>(r.lineWidth), r.height, static_cast<double>(r.rgb_Line_Array[0]),
               static_cast<double>(r.rgb_Line_Array[1]), static_cast<double>(r.rgb_Line_Array[2])) +
        format("  Position %.2lf %.2lf %.2lf Height %.2f\n", r.position[0] + OC(0), r.position[1] + OC(1),
               r.position[2] + OC(2), r.pivot[2] - r.position[2]));
}
