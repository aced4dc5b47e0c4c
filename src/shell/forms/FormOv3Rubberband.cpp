// The rubber band's start state and the mesh-location mode switch of the main window.
#include "shell/forms/Unit1.h"

#include "engine/ov3dx.h"
#include "shell/ShellGlobals.h"
#include "shell/StatusTexts.h"

#include <QRadioButton>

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

void TFormOv3::Locations_OffClick(QObject* /*Sender*/)
{
    if (!Locations_Off->isChecked())
        return;
    Ov3d_WriteFlag(282, 0);
    for (int i = 0; i < kStatusPanelCount; ++i)
        SSetTextOv3(i, "");
}
