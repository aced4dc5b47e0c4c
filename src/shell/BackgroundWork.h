#pragma once
// Long work that must not freeze the window: it runs on a worker thread while the user-interface
// thread shows its progress in a window-modal progress box with a Cancel button.

#include <functional>
#include <string>

namespace mx::shell
{

// Reports progress [percent]; returns false once the user cancelled, and the work then stops.
using WorkProgress = std::function<bool(int percent)>;

// Runs work on a worker thread and waits for it, keeping the windows drawn and showing title
// with the progress work reports. Without a running application the work runs on this thread.
// Returns what work returned; false when it threw (the exception never crosses the thread).
bool runInBackground(const std::string& title, const std::function<bool(const WorkProgress& progress)>& work);

} // namespace mx::shell
