#pragma once
// The measuring and digitizing commands of the main form: the measure, selection and show tool
// buttons, Measurements > "Clear", the digitize button with its drop-down, File > "Combine
// planes", "Import tactical grid" and Misc > "Create auto DAE helper", the grid button, and what
// the engine's picks (finished rubber band, picked measure item) do.

class TFormOv3;

// Binds the measuring commands to their controls, registers the measuring and digitizing tools
// and the engine-pick handlers with the click router, and joins the main window's answers to
// what measuring and the view ask of the windows; connectAllCommands calls it once per main form.
void connectMeasureCommands(TFormOv3& form);

// The digitize button, its drop-down items and the digitizing tool (part of the above).
void connectDigitizeCommands(TFormOv3& form);

namespace mx::measure
{

// What the main form's set-up asks of measuring: the empty measure list and the rubber band
// reset (hit flags cleared, status panels emptied). src/app joins it to the shell's formSetUp.
void prepareMainForm(TFormOv3& form);

// Joins measuring to what the model files and the view report: a model that has been opened
// loads the tactical grid beside it; a changed observer elevation looks again for an obstruction.
void joinMeasureObservers();

} // namespace mx::measure
