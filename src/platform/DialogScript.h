#pragma once
// Scripted answers for every modal dialog of the program. While a script is active no dialog is
// shown: each dialog function takes the next expected answer from the queue instead. A dialog
// that is not expected (wrong kind, text that does not match, or an empty queue) is reported
// through the failure handler and answered as if it had been closed without a choice, so a
// test never waits for a person.

#include <functional>
#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace mx::platform
{

enum class DialogKind
{
    MessageBox,    // MyMessageBox and the notices built on it
    OwnMessageBox, // KorvelMessageBox, KorvelMessageBox4
    InputQuery,    // MyInputQuery and other one-line text inputs
    OpenFile,      // file open dialogs
    SaveFile,      // file save dialogs
    Folder,        // folder choice
    Colour,        // colour choice
    Form           // another modal form of the program
};

const char* dialogKindName(DialogKind kind);

// What a dialog asks: its kind, caption and text (message or prompt).
struct DialogCall
{
    DialogKind kind = DialogKind::MessageBox;
    std::string caption;
    std::string text;
    std::string value = {}; // input dialogs: the text proposed
};

// The answer a scripted dialog gives.
struct DialogAnswer
{
    int button = 0; // pressed button (message boxes: IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7; own boxes 1..4)
    bool accepted = false;          // OK pressed (input, file, folder and colour dialogs)
    std::string text;               // edited text, chosen file or folder
    std::vector<std::string> files; // several chosen files
    unsigned color = 0;             // chosen colour (0x00BBGGRR)
    // Forms: works the form's controls as a user would (typing, choosing, pressing its buttons);
    // empty: the form is accepted or rejected by `accepted`. Save dialogs: works the real file
    // dialog, set up as the program sets it up but never shown, which then gives its chosen file
    // and type when `accepted`. Message boxes: the real box stands on the screen while act looks
    // at it; `button` is the answer.
    std::function<void(QWidget&)> act;
};

// Starts a script: from now on no dialog is shown. The handler is told of every unexpected
// dialog (tests make it a test failure).
void startDialogScript(std::function<void(const std::string&)> unexpected);
// Ends the script; dialogs are shown again. Reports expected dialogs that never came.
void endDialogScript();
bool dialogScriptActive();

// Queues the answer for the next dialog of this kind whose caption or text contains match
// (empty match: any).
void expectDialog(DialogKind kind, std::string match, DialogAnswer answer);

// Called by each dialog function before it shows anything: true while a script is active, with
// answer filled from the queue (or left as closed-without-choice for an unexpected dialog).
bool takeScriptedAnswer(const DialogCall& call, DialogAnswer& answer);

// Shows a program form modally and returns its result code (QDialog::Accepted or Rejected).
// While a script runs no window is shown: the next Form answer whose match is in the form's
// caption or formName is taken, onActivate runs as when the form becomes the active window,
// then the answer's act works the form (or the form is accepted or rejected as the answer says).
int execModalForm(QDialog& dialog, const std::string& formName, const std::function<void()>& onActivate);

// Every dialog asked for while the script ran, in order.
const std::vector<DialogCall>& scriptedDialogLog();
// Expected dialogs not yet taken.
size_t pendingScriptedDialogs();

} // namespace mx::platform
