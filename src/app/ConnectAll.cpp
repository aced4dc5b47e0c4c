/*
 * Wires one main form by handing it to nine binders in turn, from shell to facades. The form must
 * already exist, and resetProcessState must come earlier, since it drops the click-router
 * registrations made here.
 */
#include "app/ProcessSetup.h"

#include "measure/forms/FormOv3Measure.h"
#include "models/forms/FormOv3Models.h"
#include "panels/forms/FormOv3Panels.h"
#include "phototools/forms/FormOv3Facades.h"
#include "phototools/forms/FormOv3PhotoTools.h"
#include "shell/forms/FormOv3Shell.h"
#include "solar/forms/FormOv3Solar.h"
#include "view/forms/FormOv3Navigate.h"
#include "view/forms/FormOv3View.h"

void connectAllCommands(TFormOv3& form)
{
    connectShellCommands(form);
    connectViewCommands(form);
    connectModelsCommands(form);
    connectSolarCommands(form);
    connectNavigation(form);
    connectPanelsCommands(form);
    connectMeasureCommands(form);
    connectPhotoToolsCommands(form);
    connectFacadeCommands(form);
}
