#pragma once
// GoogleTest glue for the dialog script: every modal dialog of the program is answered from a
// queue of expected dialogs, and an unexpected or missing dialog fails the running test.

#include "platform/DialogScript.h"

#include <functional>
#include <string>
#include <vector>

namespace test
{

// Buttons of the message boxes.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

// Starts the dialog script for its lifetime. An unexpected dialog is a test failure (and is
// answered as closed without a choice); the destructor ends the script and fails the test for
// every expected dialog that never came. Make the guard before queueing answers (starting
// clears the queue); only one guard may be alive at a time.
class DialogScriptGuard
{
public:
    DialogScriptGuard();
    ~DialogScriptGuard();
    DialogScriptGuard(const DialogScriptGuard&) = delete;
    DialogScriptGuard& operator=(const DialogScriptGuard&) = delete;

    // Every dialog asked for so far, in order.
    const std::vector<mx::platform::DialogCall>& log() const;
    // Expected dialogs not yet asked for.
    size_t pending() const;
};

// Each helper queues one answer for the next dialog of its kind whose caption or text contains
// match (empty: any). Answers are taken in the order they were queued.
void expectMessageBox(std::string match, int button);
// The next message box is shown on the screen while look runs (it gets the box), then answered
// with button.
void expectMessageBoxShown(std::string match, int button, std::function<void(QWidget&)> look);
void expectOwnMessageBox(std::string match, int button);
void expectInput(std::string match, std::string text, bool ok = true);
void expectOpenFile(std::string match, std::string path);
void expectOpenFiles(std::string match, std::vector<std::string> paths);
void expectSaveFile(std::string match, std::string path);
void expectFolder(std::string match, std::string folder);
void expectColour(std::string match, unsigned color);
void expectForm(std::string match, int button, bool accepted = true);
// The next form (see mx::platform::execModalForm) is worked by act, which gets the form.
void expectFormActions(std::string match, std::function<void(QWidget&)> act);
// The next save dialog is set up as the program sets it up, worked by act (which gets the
// QFileDialog, never shown) and accepted with what it then holds.
void expectSaveDialogActions(std::string match, std::function<void(QWidget&)> act);
// The dialog of this kind is closed without a choice (Cancel).
void expectCancel(mx::platform::DialogKind kind, std::string match);

} // namespace test
