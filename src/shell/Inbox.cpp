/*
 * Turns reported folder changes into at most one camera move per quiet spell. InboxSettler keeps
 * the name of the latest change that passes the name filter and restarts a single-shot timer; when
 * the timer fires, settle() checks the clock and the long-job state, then either re-arms the timer
 * or calls the action given at construction. centreViewOnInboxFile has the signature of such an
 * action: it opens the file, scans its first line, checks the range, and shifts the point into the
 * local frame before rendering.
 */
#include "shell/Inbox.h"

#include "core/Numbers.h"
#include "engine/ov3dx.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "shell/LongJob.h"
#include "shell/ShellState.h"
#include "shell/Trace.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::int64_t LastTick = 0;
bool FOLDERMONITORINGBUSY = false;

namespace mx::shell
{
namespace
{

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view extensionOf(std::string_view fileName)
{
    const auto slash = fileName.find_last_of('/');
    const auto dot = fileName.find_last_of('.');
    // A dot before the last slash belongs to a folder name: "a.b/file" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return fileName.substr(dot);
}

} // namespace

// The first call gives about 101, so against a LastTick of 0 the difference already reaches the
// gap of 100.
std::int64_t inboxClock_ms()
{
    // Started on first use and offset by the gap, so the first change of a run always counts.
    static const auto start = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() + kInboxQuietGap_ms + 1;
}

bool passesInboxGap(std::int64_t& lastTick_ms, std::int64_t now_ms)
{
    const std::int64_t delta = now_ms - lastTick_ms;
    // Recorded even when the change is refused, so a steady burst stays refused: after 1000,
    // changes at 1060 and 1120 both fail, although 1120 lies 120 ms after the accepted one.
    lastTick_ms = now_ms;
    return delta >= kInboxQuietGap_ms;
}

bool isCenterViewChange(std::string_view fileName, unsigned action)
{
    if (platform::equalsNoCase(extensionOf(fileName), ".tss"))
        return false;
    if (action == kInboxRenamedOldName)
        return false;
    return platform::equalsNoCase(fileName, kCenterViewFileName);
}

int countLeadingNumbers(std::string_view text)
{
    int count = 0;
    double value[3];
    // Three at a time, each scan starting where the previous one stopped.
    for (;;)
    {
        // For "1 2 3 4" the first round reads 3 and leaves " 4", the second reads 1, and the total
        // is 4.
        const char* p = text.data();
        const int read = scanThreeNumbers(text, value, &p);
        count += read;
        if (read < 3)
            return count;
        text.remove_prefix(static_cast<std::size_t>(p - text.data()));
    }
}

int scanThreeNumbers(std::string_view text, double values[3])
{
    return scanThreeNumbers(text, values, nullptr);
}

int scanThreeNumbers(std::string_view text, double values[3], const char** stop)
{
    for (int i = 0; i < 3; ++i)
    {
        while (!text.empty() && isBlank(text.front()))
            text.remove_prefix(1);
        // Infinity and NaN are refused by the scan: they would travel on into the camera or a
        // control-point file.
        const auto value = mx::core::scanNumber(text);
        // The values before a failure stay stored and the rest are untouched: "1 2 x" returns 2
        // and leaves values[2] as it was.
        if (!value)
            return i;
        values[i] = *value;
        if (stop)
            *stop = text.data();
    }
    return 3;
}

std::optional<std::array<double, 3>> readCenterViewPoint(std::FILE* file)
{
    if (!file)
        return std::nullopt;
    char line[200] = "";
    if (!std::fgets(line, sizeof line, file))
        return std::nullopt;
    std::array<double, 3> point{};
    if (scanThreeNumbers(std::string_view(line, std::strlen(line)), point.data()) != 3)
        return std::nullopt;
    return point;
}

std::optional<std::array<double, 3>> readCenterViewFile(const std::string& path, std::string& problem)
{
    problem.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        // A missing file is no problem to report: a removal also passes isCenterViewChange, and
        // the file can vanish during the quiet gap.
        if (errno != ENOENT)
            problem = "Could not open the inbox file " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat info
    {
    };
    // Checked on the open descriptor, not the path, so the file tested is the one read even if
    // another takes its name meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        problem = "The inbox file " + path + " is not a regular file; it is not read";
        return std::nullopt;
    }
    // On success the stream owns fd and fclose releases it; only the failure branch closes fd
    // itself.
    std::FILE* file = ::fdopen(fd, "r");
    if (!file)
    {
        ::close(fd);
        problem = "Could not read the inbox file " + path;
        return std::nullopt;
    }
    const auto point = readCenterViewPoint(file);
    std::fclose(file);
    if (point && !std::all_of(point->begin(), point->end(), isPlausibleCoordinate))
    {
        problem = "The inbox file " + path + " holds an implausible point; the view is not moved";
        return std::nullopt;
    }
    return point;
}

void centreViewOnInboxFile(const std::string& fileName)
{
    if (FOLDERMONITORINGBUSY)
        return;
    // Each path from here must reach the reset at the end; an early return would leave the inbox
    // ignored from then on.
    FOLDERMONITORINGBUSY = true;
    std::string problem;
    // The two are joined without a separator, so MONITOREDFOLDER has to end with a slash.
    const auto point = readCenterViewFile(MONITOREDFOLDER + fileName, problem);
    if (!problem.empty())
        trace(problem);
    if (point)
    {
        Ov3d_SetCameraViewPoint((*point)[0] - OC(0), (*point)[1] - OC(1), (*point)[2] - OC(2));
        Ov3d_RenderOpenGLScene();
    }
    FOLDERMONITORINGBUSY = false;
}

// A gap below 1 is raised to 1, which keeps the lower bound of the clamp in settle() from
// exceeding its upper one.
InboxSettler::InboxSettler(QObject* parent, std::function<void(const std::string&)> act, int quietGap_ms,
                           std::function<std::int64_t()> now_ms)
    : QObject(parent), m_now(std::move(now_ms)), m_quietGap_ms(std::max(quietGap_ms, 1)),
      m_act(std::move(act))
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { settle(); });
}

void InboxSettler::change(const std::string& fileName, unsigned action)
{
    if (!isCenterViewChange(fileName, action))
        return;
    m_fileName = fileName;
    m_lastChange_ms = m_now();
    m_pending = true;
    m_timer.start(static_cast<int>(m_quietGap_ms)); // a change while waiting starts the gap again
}

void InboxSettler::settle()
{
    if (!m_pending)
        return;
    // A timer may fire a little early: the rest of the gap is waited for.
    const std::int64_t quiet_ms = m_now() - m_lastChange_ms;
    if (quiet_ms < m_quietGap_ms)
    {
        // With a gap of 100 and 97 ms quiet, the timer runs 3 ms more.
        m_timer.start(static_cast<int>(std::clamp<std::int64_t>(m_quietGap_ms - quiet_ms, 1, m_quietGap_ms)));
        return;
    }
    // A view moved under a long job would spoil a video's frames or the report's picture: the
    // request waits for the job's end, and the file's content then is the last one asked for.
    if (longJobRunning())
    {
        // m_held limits the trace to one line per wait, though the job is asked about again after
        // each gap.
        if (!m_held)
            trace("Inbox: " + m_fileName + " waits until \"" + runningJobTitle() + "\" has ended");
        m_held = true;
        m_timer.start(static_cast<int>(m_quietGap_ms));
        return;
    }
    m_held = false;
    // Cleared before m_act runs, so a change reported from inside the action starts a new wait
    // that is not wiped afterwards.
    m_pending = false;
    m_timer.stop();
    if (m_act)
        m_act(m_fileName);
}

} // namespace mx::shell
