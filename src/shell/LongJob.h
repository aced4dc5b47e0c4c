#pragma once
// The one way the program runs long work without freezing the window: the analysis of a report,
// every web request, unpacking, outside programs, packing, and frames drawn one by one.
//
// While a job runs, the window's thread shows its progress in a box with a Cancel button (Esc
// cancels too), keeps the windows drawn, and lets no command run: every command bound to a menu
// item or a button is refused, and mouse and key input to the windows is held back. Nothing
// started by the user is therefore re-entered, and nothing changes the scene or the model under
// the job. A job's work runs on a worker thread (it calls no Ov3d_ function, only what it was
// given, such as an engine query snapshot); its results are applied on the window's thread at
// the end, and only when the job was neither cancelled nor failed.
//
//     std::string error;
//     const mx::shell::JobEnd end = mx::shell::runLongJob(
//         {.title = "Detailed report"},
//         [&](mx::shell::JobControl& job) { return analyse(request, job, error); }, // worker thread
//         [&] { saveResults(); },                                                  // window's thread
//         error);
//     if (end == mx::shell::JobEnd::Failed)
//         MyMessageBox("The detailed report failed:\n" + error, "Detailed report", MB_OK);
//
// An outside program runs inside a job's work through platform::runProgram with its time limit
// and the job's cancel as its stop ([&job] { return job.cancelled(); }); a web request passes
// job.progress as its progress. Frames that must be drawn by the engine run through
// runWindowSteps instead: one step per turn of the window's event loop, so the window stays
// responsive for Esc and Cancel, and commands stay refused between the steps. Their progress box
// stands, drawn, before the first step, and shows each report before the next step runs.
//
// While a job runs, the timers that would change the scene wait: the engine's own turning of the
// camera is held (OV3D_FLAG_TURNING_HELD), and the folder inbox keeps its request for the end.
//
// The window's thread tells shellEvents().jobProgress of every report a job makes, and
// shellEvents().jobEnded when the job is over; a status line the job left on the engine's status
// strip goes with it.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

namespace mx::shell
{

// What a job's work sees of its job. Safe to use from any thread.
class JobControl
{
public:
    // Reports progress [percent, 0..100]; false once the user cancelled (the work then stops
    // as soon as it can and its results are not applied).
    bool progress(int percent);
    // A line that says what the job is doing; shown in the progress box and the status strip.
    void status(const std::string& text);
    bool cancelled() const { return m_cancel.load(); }
    void cancel() { m_cancel = true; }

    // For the window's thread: the last reports.
    int percent() const { return m_percent.load(); }
    std::string statusText() const;
    // A counter that grows with every report, so the window's thread sees news.
    unsigned revision() const { return m_revision.load(); }

private:
    std::atomic<int> m_percent{0};
    std::atomic<bool> m_cancel{false};
    std::atomic<unsigned> m_revision{0};
    mutable std::mutex m_mutex;
    std::string m_status;
};

struct JobOptions
{
    std::string title;      // the progress box's caption and the job's name in messages
    bool cancel = true;     // the box offers Cancel (and Esc cancels)
    int showAfter_ms = 400; // the box appears only for work that lasts longer
};

enum class JobEnd
{
    Done,      // the work returned true; the results were applied
    Failed,    // the work returned false, or the work or its apply step threw
    Cancelled, // the user cancelled; nothing was applied
};

// Runs work on a worker thread while the window's thread shows its progress and refuses
// commands, then apply (may be empty) on the window's thread when the work returned true and
// was not cancelled. Returns when everything is done. On Failed, error says why for the user:
// what the work wrote there, or what the work or apply threw ("not enough memory" for a failed
// allocation), never empty; the caller tells the user. Called from a worker thread, without a
// running application, or while another job runs (its apply step, for instance), the work runs
// at once on the calling thread as part of what is already running.
[[nodiscard]] JobEnd runLongJob(const JobOptions& options, const std::function<bool(JobControl& job)>& work,
                                const std::function<void()>& apply, std::string& error);
[[nodiscard]] JobEnd runLongJob(const JobOptions& options, const std::function<bool(JobControl& job)>& work,
                                std::string& error);

// Runs step(index, job) for index 0 .. count - 1 on the window's thread, one step per turn of
// the event loop, with the progress box shown and commands refused; stops early when a step
// returns false or throws (Failed, with error as runLongJob sets it) or the user cancels
// (Cancelled). For work the engine must draw.
[[nodiscard]] JobEnd runWindowSteps(const JobOptions& options, int count,
                                    const std::function<bool(int index, JobControl& job)>& step,
                                    std::string& error);

// True while a job runs (its work, its steps or its apply step).
bool longJobRunning();
// The title of the running job; "" when none runs.
std::string runningJobTitle();
// Asks the running job to stop, as its Cancel button does; nothing when none runs.
void cancelLongJob();
// Runs act on the window's thread once no job runs: at once when none runs, otherwise from the
// event loop soon after the running job has ended (a job started meanwhile may be running then
// again, which act should check).
void afterLongJob(std::function<void()> act);

} // namespace mx::shell
