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
};

ShellEvents& shellEvents();

} // namespace mx::shell
