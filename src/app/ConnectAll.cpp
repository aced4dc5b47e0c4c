#include "app/ProcessSetup.h"

#include "models/forms/FormOv3AddExport.h"
#include "models/forms/FormOv3Models.h"
#include "shell/forms/Unit1.h"
#include "view/forms/FormOv3View.h"

void connectPrefsCommands(TFormOv3 &form);

void connectAllCommands(TFormOv3 &form)
{
    connectShellCommands(form);
    connectPrefsCommands(form);
    connectModelsCommands(form);
    connectAddExportCommands(form);
    connectViewCommands(form);
}
