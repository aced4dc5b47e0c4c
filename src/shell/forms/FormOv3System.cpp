#include "shell/forms/Unit1.h"

#include "shell/KorvelMessages.h"
#include "shell/KorvelSystem.h"
#include "shell/ShellState.h"

void TFormOv3::Cleantemporaryfiles1Click(QObject* /*Sender*/)
{
    // The work folder also holds what the user may still want (a downloaded orthophoto, listings,
    // the sun paths of a report): nothing goes without a yes.
    if (MyMessageBox("Delete the files in " + KORVEL_T +
                         " that were not written today?\n(Its sub-folders are left as they are.)",
                     "Clean temporary files", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    Clean_KORVEL_T(); // the count is not shown
}
