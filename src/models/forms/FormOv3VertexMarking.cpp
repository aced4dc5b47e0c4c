// Marking vertices for deletion: the Shift+right click in the view pops up the marking menu at
// the mouse, and its two items mark around the point the click left in GlobalX1..Z1.
#include "models/forms/FormOv3Models.h"

#include "models/VertexMarking.h"
#include "platform/TextUtil.h"
#include "shell/ClickRouter.h"
#include "shell/Geodesy.h"
#include "shell/KorvelMessages.h"
#include "shell/forms/BindCommand.h"
#include "shell/forms/Unit1.h"
#include "view/ViewState.h"

#include <QMenu>

// Marks at once with fixed values: 0 and 2 stand where AboveprovidedH1Click passes the bias and
// the range the user gave.
void TFormOv3::Createverticalline1Click(QObject* /*Sender*/)
{
    mx::models::AddLineTemporary(1, 0.0f, 2.0f);
}

void TFormOv3::AboveprovidedH1Click(QObject* /*Sender*/)
{
    // Used for the prompt only: with GlobalZ1 at 12.3 and OC(2) at 100 the user reads 112.3.
    const auto clicked = static_cast<float>(GlobalZ1 + OC(2));
    // The last accepted values are offered with one decimal, so a range of 3.14 appears as 3.1,
    // and accepting it unchanged stores 3.1.
    std::string answer =
        mx::platform::format("%.1f %.1f", static_cast<double>(LastdeltaZ), static_cast<double>(LastRAD));
    if (!MyInputQuery(mx::platform::format("Marked elevation is %.1f", static_cast<double>(clicked)),
                      "Elevation bias (it can be negative) and range", answer))
        return;
    const auto values = mx::models::parseBiasAndRange(answer);
    if (!values)
    {
        ShowMessage("Please give the bias and the range, e.g. 1.5 3");
        return;
    }
    // Kept only once the answer has been parsed, so a cancelled or unreadable one leaves the next
    // prompt as it was.
    LastdeltaZ = values->first;
    LastRAD = values->second;
    mx::models::AddLineTemporary(2, LastdeltaZ, LastRAD);
}

void connectVertexMarking(TFormOv3& form)
{
    bindCommand(form, form.Createverticalline1, &TFormOv3::Createverticalline1Click);
    bindCommand(form, form.AboveprovidedH1, &TFormOv3::AboveprovidedH1Click);
    // The handler holds the form by reference, so the form must live as long as clicks can reach
    // it.
    mx::shell::clickRouter().registerShiftRightClickHandler("models",
                                                            [&form](int screenX, int screenY)
                                                            {
                                                                // popup returns at once, so the click handler does
                                                                // not wait for the user's choice.
                                                                form.ShiftRightClickPopupmenu->popup(
                                                                    QPoint(screenX, screenY));
                                                                return true;
                                                            });
}
