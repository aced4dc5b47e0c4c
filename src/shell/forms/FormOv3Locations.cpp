// The mesh-location mode switch of the main window.
#include "shell/forms/Unit1.h"

#include "engine/ov3dx.h"
#include "shell/StatusTexts.h"

#include <QRadioButton>

void TFormOv3::Locations_OffClick(QObject * /*Sender*/)
{
    if (!Locations_Off->isChecked())
        return;
    Ov3d_WriteFlag(282, 0);
    for (int i = 0; i < kStatusPanelCount; ++i)
        SSetTextOv3(i, "");
}
