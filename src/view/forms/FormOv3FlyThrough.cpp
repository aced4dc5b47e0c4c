/*
 * Switches the fly-through mode on and off from its button and lists the way points. Switching on
 * asks for a shape file, then for a duration, and starts the mode only when neither was cancelled
 * and the path could be read; switching off stops it, runs the look-at button's handler and puts
 * the old help text back. That text lives in helpBeforeFlyThrough, so it lasts from one click to
 * the other.
 */
#include "view/forms/FormOv3FlyThrough.h"

#include "platform/AtomicWrite.h"
#include "platform/TextUtil.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ShellHooks.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "shell/forms/BindCommand.h"
#include "shell/forms/Unit1.h"
#include "view/FlyThrough.h"
#include "view/FlyThroughCommands.h"
#include "view/NavigationState.h"
#include "view/forms/FormOv3LookAt.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>

namespace
{

// The help text the mode replaced, given back when it is switched off.
std::string& helpBeforeFlyThrough()
{
    static std::string text;
    return text;
}

void showHelp(TFormOv3& form, const std::string& text)
{
    // The shared caption and the label are set together so that both hold the same text.
    LabelForHelpCaption = text;
    form.LabelForHelp->setText(QString::fromStdString(text));
}

void switchFlyThroughOn(TFormOv3& form)
{
    // Taken before the first early return, so switching off after a cancelled dialog still gives
    // back the right text.
    helpBeforeFlyThrough() = form.LabelForHelp->text().toStdString();
    std::string file;
    if (!KorvelOpenFile(file, "", "Shape file(*.SHP) | *.SHP", "Open the shape file(input)",
                        MEASUREMENTSFOLDER))
        return;
    std::vector<FLYTROUGHWAYPOINT> path;
    std::string error;
    // The path is read here to show its length; startFlyThrough gets the file name, not these
    // points.
    if (!mx::view::readFlyThroughPath(file, path, error))
    {
        ShowMessage(error);
        return;
    }
    const float length = mx::view::flyThroughLength(path);
    std::string answer = "40";
    if (!MyInputQuery(mx::platform::format("The path length is %.0fm", static_cast<double>(length)),
                      "Please define the requested video duration (seconds)", answer))
        return;
    // Text that is no number keeps the duration of the previous path.
    const float duration = mx::view::parseDuration(answer).value_or(AviDuration);
    if (!mx::view::startFlyThrough(file, duration, error))
    {
        ShowMessage(error);
        return;
    }
    showHelp(form, "\t W forward S back,  +/- to zoom, <-/-> to skew, PgUp/PgDn for Up/Down, Up/Down arrows "
                   "for pitch ");
}

void switchFlyThroughOff(TFormOv3& form)
{
    mx::view::stopFlyThrough();
    if (form.LookAtBtn)
        form.LookAtBtn->setChecked(false);
    // setChecked does not emit clicked, so the handler is called by hand, after the button is
    // unchecked.
    form.LookAtBtnClick(nullptr);
    SSetTextOv3(3, "");
    showHelp(form, helpBeforeFlyThrough());
}

} // namespace

void TFormOv3::FlytroughVieportClick(QObject* /*Sender*/)
{
    // Qt toggles a checkable control before it signals the click, so this is already the new
    // state.
    if (FlytroughVieport->isChecked())
        switchFlyThroughOn(*this);
    else
        switchFlyThroughOff(*this);
}

void TFormOv3::ShowFlytroughwaypints1Click(QObject* /*Sender*/)
{
    const std::string file = KORVEL_T + "FTWP.csv";
    std::string error;
    if (!mx::platform::writeAtomically(file, mx::view::waypointListing(FTWP), error))
    {
        ShowMessage("Could not write " + file + "\n" + error);
        return;
    }
    mx::shell::showCsvListing({std::to_string(FTWP.size()) + " Flytrough waypoints", file, 7});
}

void connectFlyThroughCommands(TFormOv3& form)
{
    bindCommand(form, form.FlytroughVieport, &TFormOv3::FlytroughVieportClick);
    bindCommand(form, form.ShowFlytroughwaypints1, &TFormOv3::ShowFlytroughwaypints1Click);
}
