#pragma once
// The shell's commands of the main form: File > "Exit", "About", "Clean temporary files", the
// File menu's opening, the Preferences menu, the hints of the status bar and the one-second
// timer.

class TFormOv3;

// Binds the shell's handlers to their controls; connectAllCommands calls it once per main form.
void connectShellCommands(TFormOv3& form);

namespace mx::shell
{

// Hands the status tip of the control or menu item under the mouse to the main form's hint
// handler (ApplicationEvents1Hint), for the life of the form.
void installHintFilter(TFormOv3& form);

} // namespace mx::shell
