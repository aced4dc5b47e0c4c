#include "app/ProcessSetup.h"

#include "measure/forms/FormOv3Measure.h"
#include "models/forms/FormOv3Models.h"
#include "panels/forms/FormOv3Panels.h"
#include "shell/forms/FormOv3Shell.h"
#include "view/forms/FormOv3View.h"

void connectAllCommands(TFormOv3 &form)
{
    connectShellCommands(form);
    connectViewCommands(form);
    connectModelsCommands(form);
    connectPanelsCommands(form);
    connectMeasureCommands(form);
}
