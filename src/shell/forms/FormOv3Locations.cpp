// The mesh-location mode switch of the main window.
#include "shell/forms/Unit1.h"

#include "shell/ClickRouter.h"
#include "shell/StatusTexts.h"

#include <QRadioButton>

void TFormOv3::Locations_OffClick(QObject* /*Sender*/)
{
    if (!Locations_Off->isChecked())
        return;
    // No tool: the engine's mesh-location mode off.
    mx::shell::clickRouter().deactivate();
    for (int i = 0; i < kStatusPanelCount; ++i)
        SSetTextOv3(i, "");
}
