#pragma once
// Icon files ".BLB": the scene's billboards (text labels and signs, never the labels of
// measurements) as a sequence of entries, each a 224-byte record followed by its picture. The
// record holds the billboard's fields little-endian at fixed offsets (id 0, image size 80, width
// 84, height 88, alpha 92, pivot type 96, static 100, visible 104, OpenGL replace 108, type 112,
// spare 116, colour 120, line width 132, height 136, position 144, pivot 168, rotation 192, and
// 8 zero bytes at 216 where the engine's record holds its picture's address). The position is
// stored in project coordinates; the pivot in the engine's coordinates, as the engine holds it,
// which other readers of these files expect. Earlier builds stored the pivot in project
// coordinates too; the reading tells the two apart by which puts the pivot near its icon.

#include "view/Billboards.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace mx::measure
{

constexpr std::size_t kIconRecordSize = 224;
// The largest picture an entry may carry: its sides [px] and its bytes. Signs and labels are a
// few hundred pixels; a larger size read from a file is damage, not a picture.
constexpr int kMaxIconSide_px = 8192;
constexpr std::size_t kMaxIconImageBytes = std::size_t(64) << 20;
// The largest icon file read: hundreds of signs at their largest. A larger file is refused before
// anything of it is read.
constexpr std::size_t kMaxIconFileBytes = std::size_t(256) << 20;

// The bytes of a picture of width × height pixels: rows of width × 4 bytes with alpha (alpha
// nonzero), else width × 3 bytes rounded up to a multiple of 4; 0 for a side below 1.
std::size_t iconImageBytes(int width_px, int height_px, int alpha);

// One entry: the record's fields (imagePtr unused, always null) and the picture's bytes.
struct IconEntry
{
    BILLBOARD_DATA record{};
    std::vector<unsigned char> image;
};

// The 224 record bytes and the picture of one entry, appended to out.
void appendIconEntry(std::string& out, const IconEntry& entry);

// What a file holds: its whole entries in order, and, when it is damaged, where and how (the
// entries from that place on are not read: their sizes can no longer be trusted).
struct IconFileContent
{
    std::vector<IconEntry> entries;
    std::string damage;        // empty for a whole file; else a text for the user
    std::size_t damagedAt = 0; // byte offset of the first entry not read
};
// Reads entries from bytes: each picture's size must match its width, height and alpha and stay
// within the limits above, and be there whole; ids end at their zero byte (at most 79
// characters).
IconFileContent parseIconFile(const unsigned char* bytes, std::size_t size);

// Reads the file at path, entry by entry. False, with error set, when it cannot be read, is no
// regular file (a pipe or a device is refused without waiting on it) or is larger than
// kMaxIconFileBytes; false with error empty for a missing file or when progress (may be empty,
// told the share read [percent]) returned false.
bool readIconFile(const std::string& path, IconFileContent& content, std::string& error,
                  const std::function<bool(int percent)>& progress = {});

// Writes the entries through a temporary file; false, with error set and an earlier file
// unchanged, on failure.
bool writeIconFile(const std::string& path, const std::vector<IconEntry>& entries, std::string& error);

// How far beside its icon's place a pivot may lie [m, horizontally]: the pivot is the icon's
// anchor, above its place by the height the user gave and a quarter metre to the side. A pivot
// read in another frame lies as far off as the two frames' shifts differ.
constexpr double kPivotReach_m = 10.0;

// Where a pivot read from a file was taken from.
enum class PivotFrame
{
    Engine,     // as stored: engine coordinates
    Project,    // stored in project coordinates (earlier builds): the shift oc taken off
    AtPosition, // neither lies near the icon (another model's shift): put at the icon's place
};
// The pivot in engine coordinates of an icon at localPosition whose file holds storedPivot: the
// stored value when it lies within kPivotReach_m of the icon in plan, else the stored value less
// oc when that does, else the icon's place.
PivotFrame pivotFromFile(const double localPosition[3], const double storedPivot[3], const double oc[3],
                         double pivot[3]);

// The billboards an icon file takes from the scene: every one that can be read except the labels
// of measurements (alpha 2), in engine order, position in project coordinates, pivot in the
// engine's.
std::vector<IconEntry> sceneIconEntries();

} // namespace mx::measure

// Writes the scene's billboards, except the labels of measurements, to B; returns how many. A
// scene without such billboards writes no file (an earlier file of that name stays). A file that
// cannot be written is reported and gives 0.
int ExportBillboardData(const std::string& B);

// Replaces the scene's billboards by the icons of B; returns how many were added. The file is read
// as a long job (Cancel imports nothing). When the scene holds billboards the user is asked
// first, and No leaves them. A damaged file is named with its damage in one message, and only its
// whole entries before the damage are added; the pictures come back as pivot type 2, OpenGL
// replace 1 and the current static setting. Pivots found in another frame (see pivotFromFile)
// are told in one message.
int ImportBillboardData(const std::string& B);

// Five trace lines describing record, headed by Text (only while the trace file is open).
void PrintBillboardData(const BILLBOARD_DATA& record, const std::string& Text);
