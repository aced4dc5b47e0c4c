/*
 * Answers modal dialogs from a queue while a script runs, with one Script shared by the whole
 * program. startDialogScript empties queue and log, so expectDialog has to come after it;
 * takeScriptedAnswer then compares a call with the front of the queue alone, which makes the order
 * of the expectations matter. execModalForm takes its answer the same way and runs the form itself
 * when no script is active.
 */
#include "platform/DialogScript.h"

#include <QDialog>

#include <deque>

namespace mx::platform
{
namespace
{

struct Expected
{
    DialogKind kind;
    std::string match;
    DialogAnswer answer;
};

struct Script
{
    bool active = false;
    std::function<void(const std::string&)> unexpected;
    std::deque<Expected> queue;
    std::vector<DialogCall> log;
};

Script& script()
{
    static Script s;
    return s;
}

std::string describe(const DialogCall& call)
{
    return std::string(dialogKindName(call.kind)) + " \"" + call.caption + "\": \"" + call.text + "\"";
}

} // namespace

const char* dialogKindName(DialogKind kind)
{
    switch (kind)
    {
    case DialogKind::MessageBox:
        return "message box";
    case DialogKind::OwnMessageBox:
        return "own message box";
    case DialogKind::InputQuery:
        return "input query";
    case DialogKind::OpenFile:
        return "open dialog";
    case DialogKind::SaveFile:
        return "save dialog";
    case DialogKind::Folder:
        return "folder dialog";
    case DialogKind::Colour:
        return "colour dialog";
    case DialogKind::Form:
        return "form";
    }
    return "dialog";
}

void startDialogScript(std::function<void(const std::string&)> unexpected)
{
    auto& s = script();
    s.active = true;
    s.unexpected = std::move(unexpected);
    s.queue.clear();
    s.log.clear();
}

void endDialogScript()
{
    auto& s = script();
    // Reported before the queue is emptied, since e refers to its front. A second call finds
    // active false and reports nothing.
    if (s.active && !s.queue.empty() && s.unexpected)
    {
        const auto& e = s.queue.front();
        s.unexpected(std::to_string(s.queue.size()) + " expected dialog(s) never came, first: " +
                     dialogKindName(e.kind) + " matching \"" + e.match + "\"");
    }
    s.active = false;
    // The log is kept so that it can still be read after the end; the next start empties it.
    s.queue.clear();
    s.unexpected = nullptr;
}

bool dialogScriptActive()
{
    return script().active;
}

void expectDialog(DialogKind kind, std::string match, DialogAnswer answer)
{
    script().queue.push_back({kind, std::move(match), std::move(answer)});
}

bool takeScriptedAnswer(const DialogCall& call, DialogAnswer& answer)
{
    auto& s = script();
    if (!s.active)
        return false;
    s.log.push_back(call);
    answer = DialogAnswer{};
    if (s.queue.empty())
    {
        if (s.unexpected)
            s.unexpected("unexpected " + describe(call));
        // True tells the caller that the dialog is dealt with, so it shows nothing; answer keeps
        // its defaults, button 0 and not accepted.
        return true;
    }
    const Expected& next = s.queue.front();
    const bool matches =
        next.kind == call.kind && (next.match.empty() || call.caption.find(next.match) != std::string::npos ||
                                   call.text.find(next.match) != std::string::npos);
    if (!matches)
    {
        if (s.unexpected)
            s.unexpected("unexpected " + describe(call) + "; expected " + dialogKindName(next.kind) +
                         " matching \"" + next.match + "\"");
        // The expectation stays queued: it can still answer a later dialog, and otherwise
        // endDialogScript reports it.
        return true;
    }
    // Copied before pop_front destroys the element that next refers to.
    answer = next.answer;
    s.queue.pop_front();
    return true;
}

const std::vector<DialogCall>& scriptedDialogLog()
{
    return script().log;
}

size_t pendingScriptedDialogs()
{
    return script().queue.size();
}

int execModalForm(QDialog& dialog, const std::string& formName, const std::function<void()>& onActivate)
{
    DialogAnswer answer;
    if (!takeScriptedAnswer({DialogKind::Form, dialog.windowTitle().toStdString(), formName}, answer))
        return dialog.exec();
    // A form that neither onActivate nor act closes thus ends as Rejected.
    dialog.setResult(QDialog::Rejected);
    if (onActivate)
        onActivate();
    if (answer.act)
        answer.act(dialog);
    else if (answer.accepted)
        dialog.accept();
    else
        dialog.reject();
    return dialog.result();
}

} // namespace mx::platform
