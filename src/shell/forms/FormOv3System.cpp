#include "shell/forms/Unit1.h"

#include "shell/KorvelSystem.h"

void TFormOv3::Cleantemporaryfiles1Click(QObject* /*Sender*/)
{
    Clean_KORVEL_T(); // the count is not shown
}
