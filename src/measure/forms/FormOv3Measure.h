#pragma once
// The measuring commands of the main form.

class TFormOv3;

namespace mx::measure
{

// What the main form's set-up asks of measuring: the empty measure list and the rubber band
// reset (hit flags cleared, status panels emptied). src/app joins it to the shell's formSetUp.
void prepareMainForm(TFormOv3 &form);

} // namespace mx::measure
