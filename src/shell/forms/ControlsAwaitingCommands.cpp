#include "shell/forms/ControlsAwaitingCommands.h"

#include "shell/forms/MainWindowControls.h"
#include "shell/forms/Unit1.h"

#include <QAction>
#include <QWidget>

#include <algorithm>
#include <iterator>

namespace
{

// By object name, in the order of the menus and then the tool bar.
constexpr const char* kAwaitingTheirCommands[] = {
    "AddFacacephotos1",        // File > "Facade photos"
    "Createpanorama1",         // File > "Create panorama"
    "Cleanthemodel1",          // File > "Clean the model"
    "Cropthemodel1",           // File > "Crop the model"
    "Shiftthemodel1",          // File > "Shift the model"
    "ShiftRotatethemodel1",    // File > "Shif/Rotate the model"
    "Zipthemodel1Action",      // File > "Zip the model" and its four items:
    "Withobliques1",           //   "With obliques"
    "Asis1",                   //   "Normal"
    "ReduceJPJ1",              //   "With small JPG"
    "WitheverysecondJPG1",     //   "With every second JPG"
    "Explore3Dmodels1",        // File > "Explore 3D models"
    "Findunanalyzedmodels1",   // File > "Find unanalyzed models"
    "SimanTactiModeBtn",       // tool bar "Signs"
    "SelectObservertargetBtn", // tool bar "Observer"
    "DepthFlagBtn",            // tool bar "Depth"
    "SatamImage",              // tool bar: the sign picture
};

} // namespace

namespace mx::shell
{

bool awaitsItsCommand(const QObject* control)
{
    if (!control)
        return false;
    const QString name = control->objectName();
    return std::any_of(std::begin(kAwaitingTheirCommands), std::end(kAwaitingTheirCommands),
                       [&name](const char* awaiting) { return name == QLatin1String(awaiting); });
}

void hideControlsAwaitingCommands(TFormOv3& form)
{
    for (QAction* item : form.findChildren<QAction*>())
        if (awaitsItsCommand(item))
            item->setVisible(false);
    for (QWidget* control : form.findChildren<QWidget*>())
        if (awaitsItsCommand(control))
            setControlVisible(control, false);
}

} // namespace mx::shell
