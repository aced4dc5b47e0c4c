#pragma once
// The folder inbox without its window: which changes in MONITOREDFOLDER the main window reacts
// to, and the centre point another program drops there as "Center3DView.tmp" (one line "X Y Z"
// in project coordinates).

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

// Clock value of the previous inbox change, handled or not [ms]; 0 at start.
extern std::int64_t LastTick;
// True while an inbox file is being handled; changes that arrive meanwhile are ignored.
extern bool FOLDERMONITORINGBUSY;

namespace mx::shell
{

constexpr const char *kCenterViewFileName = "Center3DView.tmp";
// A change closer than this to the previous one is ignored, so a writer's burst of changes
// (create, write, close) leads to one reaction [ms].
constexpr std::int64_t kInboxQuietGap_ms = 100;

// Action codes of a folder change, as the folder watcher reports them.
enum InboxChangeAction : unsigned
{
    kInboxAdded = 1,
    kInboxRemoved = 2,
    kInboxModified = 3,
    kInboxRenamedOldName = 4,
    kInboxRenamedNewName = 5,
};

// The inbox clock: milliseconds of a monotonic clock [ms]; always more than kInboxQuietGap_ms,
// so the first change after LastTick 0 counts.
std::int64_t inboxClock_ms();

// Records now_ms as the previous change and returns true when the change lies at least
// kInboxQuietGap_ms after the one before it.
bool passesInboxGap(std::int64_t &lastTick_ms, std::int64_t now_ms);

// True when a change of fileName (relative to the inbox) asks to centre the view: the name is
// "Center3DView.tmp" in any letter case and the action is no rename. ".tss" files never count.
bool isCenterViewChange(std::string_view fileName, unsigned action);

// Reads up to three numbers from the start of text as printf-style "%lf%lf%lf" would (white
// space before each, "." decimals, any text after the third ignored). Returns the number of
// numbers read, 0 to 3; values that are not finite stop the reading.
int scanThreeNumbers(std::string_view text, double values[3]);

// The project point on the first line (at most 199 characters) of an open centre file;
// nullopt when the line does not start with three numbers.
std::optional<std::array<double, 3>> readCenterViewPoint(std::FILE *file);

} // namespace mx::shell
