#pragma once
// The folder inbox without its window: which changes in MONITOREDFOLDER the main window reacts
// to, and the centre point another program drops there as "Center3DView.tmp" (one line "X Y Z"
// in project coordinates).

#include <QObject>
#include <QTimer>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Clock value of the previous inbox change, handled or not [ms]; 0 at start.
extern std::int64_t LastTick;
// True while an inbox file is being handled; changes that arrive meanwhile are ignored.
extern bool FOLDERMONITORINGBUSY;

namespace mx::shell
{

constexpr const char* kCenterViewFileName = "Center3DView.tmp";
// The inbox reacts once it has been quiet this long after a change, so a writer's burst of
// changes (create, write, pause, write, close) leads to one reaction, on its last content [ms].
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
bool passesInboxGap(std::int64_t& lastTick_ms, std::int64_t now_ms);

// True when a change of fileName (relative to the inbox) asks to centre the view: the name is
// "Center3DView.tmp" in any letter case and the change is no rename away (a file renamed into
// place counts). ".tss" files never count.
bool isCenterViewChange(std::string_view fileName, unsigned action);

// Reads up to three numbers from the start of text as printf-style "%lf%lf%lf" would (white
// space before each, "." decimals, any text after the third ignored). Returns the number of
// numbers read, 0 to 3; values that are not finite stop the reading.
int scanThreeNumbers(std::string_view text, double values[3]);
// The same, with stop set to just after the third number when three were read.
int scanThreeNumbers(std::string_view text, double values[3], const char** stop);
// How many numbers text starts with, read as scanThreeNumbers reads them.
int countLeadingNumbers(std::string_view text);

// The project point on the first line (at most 199 characters) of an open centre file;
// nullopt when the line does not start with three numbers.
std::optional<std::array<double, 3>> readCenterViewPoint(std::FILE* file);

// The point of the centre file at path. Only a regular file is read, and it is opened without
// waiting, so a pipe or device of that name never blocks the program. nullopt, with problem set
// (empty for a missing file), when there is no point to take; a point with an implausible
// coordinate (see isPlausibleCoordinate) is refused.
std::optional<std::array<double, 3>> readCenterViewFile(const std::string& path, std::string& problem);

// The reaction to a settled change of the centre file fileName in MONITOREDFOLDER: the view is
// centred on its point (project coordinates less the model's shift). Problems go to the trace
// file; while a file is handled (FOLDERMONITORINGBUSY) nothing else is.
void centreViewOnInboxFile(const std::string& fileName);

// Waits for the inbox to settle: every centre-view change (re)starts a quiet gap, and act runs
// with the file's name once no change came for the whole gap. A writer's slow or repeated
// writes thus lead to one reaction on the content it left last. While a long job runs the
// reaction waits (a trace line says so) and comes once the job has ended. The gap is measured on
// the clock now_ms (the inbox clock; a test passes one it sets); a timer asks settle() when the
// gap should have passed.
class InboxSettler : public QObject
{
public:
    InboxSettler(QObject* parent, std::function<void(const std::string& fileName)> act,
                 int quietGap_ms = static_cast<int>(kInboxQuietGap_ms),
                 std::function<std::int64_t()> now_ms = inboxClock_ms);

    // One change reported by the folder watcher (name relative to the inbox, action code).
    void change(const std::string& fileName, unsigned action);
    // Acts on the waiting change when the clock says the inbox has been quiet for the whole gap
    // and no long job runs; otherwise asks again later. Nothing when no change waits.
    void settle();
    // True while a change waits for the inbox to settle.
    bool pending() const { return m_pending; }

private:
    QTimer m_timer;
    std::function<std::int64_t()> m_now;
    std::int64_t m_quietGap_ms;
    std::int64_t m_lastChange_ms = 0;
    bool m_pending = false;
    bool m_held = false; // waiting for a long job to end
    std::string m_fileName;
    std::function<void(const std::string&)> m_act;
};

} // namespace mx::shell
