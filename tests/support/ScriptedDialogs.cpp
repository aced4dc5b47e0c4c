/*
 * Turns short test calls into entries of the platform's dialog script and its failures into
 * GoogleTest failures. The guard starts and ends the script; between the two, each expect function
 * builds a DialogAnswer and hands it to expectDialog with a dialog kind and a match text. The
 * queue and the log belong to the platform layer, so the guard has no state of its own.
 */
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <utility>

using mx::platform::DialogAnswer;
using mx::platform::DialogKind;

namespace test
{
namespace
{

// Fills the four common fields; act and color keep their defaults unless the caller sets them
// afterwards.
DialogAnswer answer(int button, bool accepted, std::string text = {}, std::vector<std::string> files = {})
{
    DialogAnswer a;
    a.button = button;
    a.accepted = accepted;
    a.text = std::move(text);
    a.files = std::move(files);
    return a;
}

} // namespace

DialogScriptGuard::DialogScriptGuard()
{
    if (mx::platform::dialogScriptActive())
        ADD_FAILURE() << "a dialog script is already running; its expectations are dropped";
    // ADD_FAILURE does not end the test, so the code under test runs on after a script error.
    mx::platform::startDialogScript([](const std::string& message)
                                    { ADD_FAILURE() << "dialog script: " << message; });
}

DialogScriptGuard::~DialogScriptGuard()
{
    mx::platform::endDialogScript();
}

const std::vector<mx::platform::DialogCall>& DialogScriptGuard::log() const
{
    return mx::platform::scriptedDialogLog();
}

size_t DialogScriptGuard::pending() const
{
    return mx::platform::pendingScriptedDialogs();
}

// A message box is answered by its button alone: accepted stays false even for kIdOk or kIdYes.
void expectMessageBox(std::string match, int button)
{
    mx::platform::expectDialog(DialogKind::MessageBox, std::move(match), answer(button, false));
}

void expectMessageBoxShown(std::string match, int button, std::function<void(QWidget&)> look)
{
    DialogAnswer a = answer(button, false);
    a.act = std::move(look);
    mx::platform::expectDialog(DialogKind::MessageBox, std::move(match), std::move(a));
}

void expectOwnMessageBox(std::string match, int button)
{
    mx::platform::expectDialog(DialogKind::OwnMessageBox, std::move(match), answer(button, false));
}

// The text is queued even when ok is false: button 2, accepted false and the text still filled in.
void expectInput(std::string match, std::string text, bool ok)
{
    mx::platform::expectDialog(DialogKind::InputQuery, std::move(match),
                               answer(ok ? kIdOk : kIdCancel, ok, std::move(text)));
}

// The path goes in twice, as the text and as the only entry of files.
void expectOpenFile(std::string match, std::string path)
{
    mx::platform::expectDialog(DialogKind::OpenFile, std::move(match), answer(kIdOk, true, path, {path}));
}

void expectOpenFiles(std::string match, std::vector<std::string> paths)
{
    // Copied out before the call, since paths is moved there and arguments have no fixed order of
    // evaluation. An empty list gives an empty text but still an accepted answer.
    std::string first = paths.empty() ? std::string() : paths.front();
    mx::platform::expectDialog(DialogKind::OpenFile, std::move(match),
                               answer(kIdOk, true, std::move(first), std::move(paths)));
}

void expectSaveFile(std::string match, std::string path)
{
    mx::platform::expectDialog(DialogKind::SaveFile, std::move(match), answer(kIdOk, true, path, {path}));
}

// The folder travels in text only; files stays empty.
void expectFolder(std::string match, std::string folder)
{
    mx::platform::expectDialog(DialogKind::Folder, std::move(match), answer(kIdOk, true, std::move(folder)));
}

void expectColour(std::string match, unsigned color)
{
    DialogAnswer chosen = answer(kIdOk, true);
    chosen.color = color;
    mx::platform::expectDialog(DialogKind::Colour, std::move(match), std::move(chosen));
}

// Button and accepted are set separately, so a form can close with any button and either outcome.
void expectForm(std::string match, int button, bool accepted)
{
    mx::platform::expectDialog(DialogKind::Form, std::move(match), answer(button, accepted));
}

void expectFormActions(std::string match, std::function<void(QWidget&)> act)
{
    DialogAnswer a = answer(kIdOk, true);
    a.act = std::move(act);
    mx::platform::expectDialog(DialogKind::Form, std::move(match), std::move(a));
}

// No path is queued: text and files stay empty, and act makes the choice in the dialog.
void expectSaveDialogActions(std::string match, std::function<void(QWidget&)> act)
{
    DialogAnswer a = answer(kIdOk, true);
    a.act = std::move(act);
    mx::platform::expectDialog(DialogKind::SaveFile, std::move(match), std::move(a));
}

void expectCancel(DialogKind kind, std::string match)
{
    mx::platform::expectDialog(kind, std::move(match), answer(kIdCancel, false));
}

} // namespace test
