#pragma once
// What the shell tells the libraries above it. They join from above (src/app joins them for
// the program and the test sessions); the shell never names their code.

#include "core/ObserverList.h"

#include <string>

class TFormOv3;

namespace mx::shell
{

struct FilesMenuInputs;

struct ShellEvents
{
    // The main form's set-up has cleared its status panels and is about to start the engine:
    // subsystems make what the form needs from the start (the measure list, the rubber band).
    mx::core::ObserverList<TFormOv3&> formSetUp;
    // The File menu is opening: the libraries above fill in what its items depend on that they
    // own (the count of oblique photos).
    mx::core::ObserverList<FilesMenuInputs&> filesMenuOpening;
    // A long job reported progress (its title and percentage), on the window's thread; at most
    // every few dozen milliseconds.
    mx::core::ObserverList<const std::string&, int> jobProgress;
    // That long job (its title) is over and its box gone, on the window's thread.
    mx::core::ObserverList<const std::string&> jobEnded;
    // The user's unsaved work is about to be dropped (the scene emptied for another model, the
    // program ended); the caption names the command. Each library with work of its own asks the
    // user about it (keeping it first, when asked to) and sets goOn to false when the user would
    // rather keep it where it is; it asks nothing once goOn is false.
    mx::core::ObserverList<const std::string&, bool&> droppingWork;
};

ShellEvents& shellEvents();

// Asks the droppingWork observers before a command drops the user's work. True when the command
// may go on (nothing unsaved, kept, or the user lets it go); false when the user cancelled.
bool mayDropWork(const std::string& caption);

} // namespace mx::shell
