// The placing modes of the tool bar and the commands of the Objects dialog: the billboard and
// sign modes (one billboard mode, each through its own click-router tool), the observer ->
// target pick, the mesh-location radio buttons, the depth flag, the sign picture, and the active
// signs and layers tables.
#include "measure/forms/FormOv3Signs.h"

#include "measure/MeasureState.h"
#include "measure/Rubberband.h"
#include "measure/SignTables.h"
#include "measure/forms/UnitObjects.h"
#include "shell/ClickRouter.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "shell/forms/BindCommand.h"
#include "shell/forms/Unit1.h"

#include <QLabel>
#include <QRadioButton>
#include <QToolButton>

namespace
{

// Keeps the global caption and the visible label in step; setting only one of them would let them
// differ.
void showHelp(TFormOv3& form, const std::string& text)
{
    LabelForHelpCaption = text;
    form.LabelForHelp->setText(QString::fromStdString(text));
}

// Activates the named tool while its button is down; releasing the button ends it.
void followButton(const char* tool, bool down)
{
    // The name is compared on release so that a button can end only its own tool: releasing the
    // billboard button while the signs tool is active changes nothing in the router.
    auto& router = mx::shell::clickRouter();
    if (down)
        router.activate(tool);
    else if (router.activeTool() == tool)
        router.deactivate();
}

void clearStatusPanels()
{
    // Empties panels 0, 1 and 2 and then the separate W text, which the loop does not reach.
    for (int i = 0; i < 3; ++i)
        SSetTextOv3(i, "");
    SSetTextOv3W("");
}

// A mesh-location radio button's mode: the engine flag while it is chosen. When another tool
// takes over, "Off" is chosen in its place (unless another radio button of the group was).
void registerLocationTool(TFormOv3& form, const char* name, QRadioButton* radio, int mode)
{
    mx::shell::ClickTool tool;
    tool.name = name;
    tool.enterModes = {.engineFlags = {{OV3D_FLAG_MESH_LOCATION_MODE, mode}}};
    // Checks the radio button also when the tool is activated by name from code, so the group
    // shows the mode in force.
    tool.entered = [radio] { radio->setChecked(true); };
    tool.left = [&form, radio]
    {
        // Going from Measure to Pause, the group has already unchecked Measure, so the test fails
        // and Pause stays chosen. Going from Measure to the billboard tool, Measure is still
        // checked and "Off" replaces it. Without the test the first case would throw out the
        // user's new choice.
        if (radio->isChecked())
            form.Locations_Off->setChecked(true);
    };
    mx::shell::clickRouter().registerTool(std::move(tool));
}

// Each tool sets its button in both entered and left, so the tool bar follows the router whichever
// way a mode starts or ends. The callbacks hold the form by reference, and it must outlive them.
void registerPlacingTools(TFormOv3& form)
{
    auto& router = mx::shell::clickRouter();
    // Text labels and signs share the billboard mode, with the rubber band off.
    const mx::shell::ModeSettings billboard = {.billboardMode = true,
                                               .engineFlags = {{OV3D_FLAG_MESH_LOCATION_MODE, 0}}};
    // The billboard button's tool; it differs from the signs tool in its button, its help text and
    // what it cleans up, not in the engine's modes.
    mx::shell::ClickTool labels;
    labels.name = mx::measure::kBillboardToolName;
    labels.enterModes = billboard;
    labels.entered = [&form]
    {
        form.DoBillboard->setChecked(true);
        showHelp(form, "\tShift+Click for Billboard");
        SSetTextOv3W("");
    };
    labels.left = [&form]
    {
        form.DoBillboard->setChecked(false);
        showHelp(form, RegularHelp);
    };
    router.registerTool(std::move(labels));

    mx::shell::ClickTool signs;
    signs.name = mx::measure::kSignsToolName;
    signs.enterModes = billboard;
    // Sets no help text, unlike the billboard tool: SimanTactiModeBtnClick does that once the
    // dialog call has returned.
    signs.entered = [&form]
    {
        form.SimanTactiModeBtn->setChecked(true);
        form.SatamImage->setToolTip(QStringLiteral("Click to change sign"));
    };
    signs.left = [&form]
    {
        form.SimanTactiModeBtn->setChecked(false);
        form.SatamImage->setToolTip({});
        showHelp(form, RegularHelp);
        // The dialog is created on first use, so it may not exist yet; leaving the mode must not
        // create it just to hide it.
        if (FormObjects)
            FormObjects->hide();
        showSignInMainWindow({});
    };
    router.registerTool(std::move(signs));

    mx::shell::ClickTool observer;
    observer.name = mx::measure::kObserverTargetToolName;
    // The same two flags as for the measure tool, so the engine draws its band in both modes; the
    // tool's name tells them apart.
    observer.enterModes = {.engineFlags = {{OV3D_FLAG_MESH_LOCATION_MODE, 1}, {OV3D_FLAG_MEASURE_287, 0}}};
    observer.entered = [&form]
    {
        form.SelectObservertargetBtn->setChecked(true);
        showHelp(form, MeasureHelp);
    };
    observer.left = [&form]
    {
        form.SelectObservertargetBtn->setChecked(false);
        showHelp(form, RegularHelp);
    };
    router.registerTool(std::move(observer));

    // The last argument is the value written to the mesh-location flag. Measure uses 1, the value
    // that the measure and observer tools also set, while Pause and Continue have 2 and 3 to
    // themselves.
    registerLocationTool(form, mx::measure::kLocationsMeasureToolName, form.Locations_Measure, 1);
    registerLocationTool(form, mx::measure::kLocationsPauseToolName, form.Locations_Pause, 2);
    registerLocationTool(form, mx::measure::kLocationsContinueToolName, form.Locations_Continue, 3);
}

} // namespace

void TFormOv3::DoBillboardClick(QObject* /*Sender*/)
{
    followButton(mx::measure::kBillboardToolName, DoBillboard->isChecked());
}

// The signs page is brought to the front on release as well as on press, which creates the dialog
// if needed. On release the tool's left handler does the rest, so the method returns early.
void TFormOv3::SimanTactiModeBtnClick(QObject* /*Sender*/)
{
    TFormObjects& objects = ensureFormObjects();
    objects.PageControl1->setCurrentWidget(objects.SignsTabSheet);
    const bool down = SimanTactiModeBtn->isChecked();
    // The mode is entered before the dialog is shown, so a sign is chosen with the signs tool
    // already active.
    followButton(mx::measure::kSignsToolName, down);
    if (!down)
        return;
    showFormObjectsModal();
    showHelp(*this, "\tShift+Click for Billboard");
}

// The picture reacts only in the sign mode, the same time in which its tooltip invites a click.
void TFormOv3::SatamImageClick(QObject* /*Sender*/)
{
    if (SimanTactiModeBtn->isChecked())
        showFormObjectsModal();
}

// The global and the status panels are set on press and on release alike, before the router
// switches, so old readings are gone when the new mode starts.
void TFormOv3::SelectObservertargetBtnClick(QObject* /*Sender*/)
{
    MEASUREOROBSERVER = 1;
    clearStatusPanels();
    followButton(mx::measure::kObserverTargetToolName, SelectObservertargetBtn->isChecked());
}

// Acts only when the radio button becomes chosen. When it loses the choice to another one, that
// button's handler activates its own tool, and the router then leaves this one.
void TFormOv3::Locations_MeasureClick(QObject* /*Sender*/)
{
    if (Locations_Measure->isChecked())
        mx::shell::clickRouter().activate(mx::measure::kLocationsMeasureToolName);
}

void TFormOv3::Locations_PauseClick(QObject* /*Sender*/)
{
    if (Locations_Pause->isChecked())
        mx::shell::clickRouter().activate(mx::measure::kLocationsPauseToolName);
}

void TFormOv3::Locations_ContinueClick(QObject* /*Sender*/)
{
    if (Locations_Continue->isChecked())
        mx::shell::clickRouter().activate(mx::measure::kLocationsContinueToolName);
}

void TFormOv3::DepthFlagBtnClick(QObject* /*Sender*/)
{
    mx::measure::applyDepthFlag(DepthFlagBtn->isChecked());
}

void TFormOv3::ShowHideallbilboards1Click(QObject* /*Sender*/)
{
    ensureFormObjects().SetActiveSatamim();
}

void TFormOv3::Manage1Click(QObject* /*Sender*/)
{
    ensureFormObjects().Managelayers();
}

void TFormOv3::ListlayersClick(QObject* /*Sender*/)
{
    ShowMessage(mx::measure::layerListText());
}

// Registers the tools last, after the controls are bound; the click handlers activate them by
// name, so both halves must be in place before the user can click.
void connectSignCommands(TFormOv3& form)
{
    bindCommand(form, form.DoBillboard, &TFormOv3::DoBillboardClick);
    bindCommand(form, form.SimanTactiModeBtn, &TFormOv3::SimanTactiModeBtnClick);
    bindCommand(form, form.SatamImage, &TFormOv3::SatamImageClick);
    bindCommand(form, form.SelectObservertargetBtn, &TFormOv3::SelectObservertargetBtnClick);
    bindCommand(form, form.Locations_Measure, &TFormOv3::Locations_MeasureClick);
    bindCommand(form, form.Locations_Pause, &TFormOv3::Locations_PauseClick);
    bindCommand(form, form.Locations_Continue, &TFormOv3::Locations_ContinueClick);
    bindCommand(form, form.DepthFlagBtn, &TFormOv3::DepthFlagBtnClick);
    bindCommand(form, form.ShowHideallbilboards1, &TFormOv3::ShowHideallbilboards1Click);
    bindCommand(form, form.Manage1, &TFormOv3::Manage1Click);
    bindCommand(form, form.Listlayers, &TFormOv3::ListlayersClick);
    registerPlacingTools(form);
}
