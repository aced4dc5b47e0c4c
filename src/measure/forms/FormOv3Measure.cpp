// The rubber band's start state and the measuring set-up of the main form.
#include "measure/forms/FormOv3Measure.h"

#include "measure/MeasureState.h"
#include "shell/StatusTexts.h"
#include "shell/forms/Unit1.h"

void TFormOv3::Display_Rubberband_Data(int state)
{
    if (state != -1)
        return;
    hitFlag0 = 0;
    hitFlag1 = 0;
    hitFlag2 = 0;
    hitFlagObstruction = 0;
    hitFlagObserver = 0;
    for (int i = 0; i < kStatusPanelCount; ++i)
        SSetTextOv3(i, "");
}

namespace mx::measure
{

void prepareMainForm(TFormOv3 &form)
{
    createMeasureList();
    form.Display_Rubberband_Data(-1);
}

} // namespace mx::measure
