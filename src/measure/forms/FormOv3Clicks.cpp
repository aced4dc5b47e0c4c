// The billboard clicks of the 3D view as click steps: a Shift+click while a move is armed, and
// a Shift+left click in billboard mode, which asks for the label in the "Measure/Billboard"
// dialog or takes the sign chosen in the sign palette.
#include "measure/forms/FormOv3Clicks.h"

#include "engine/ov3dx.h"
#include "measure/BillboardClicks.h"
#include "measure/MeasureState.h"
#include "panels/forms/Unit_M.h"
#include "platform/TextUtil.h"
#include "shell/ClickRouter.h"
#include "shell/ShellState.h"
#include "shell/forms/Unit1.h"
#include "view/ViewClicks.h"
#include "view/ViewUi.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include <optional>

namespace
{

using mx::view::traceClick;

// The billboard dialog for a text label: the "Measure/Billboard" tools dialog with its name,
// colour, anchor height and static flag; nullopt when it was not closed with OK.
std::optional<mx::measure::LabelChoice> askLabelInToolsDialog(TFormOv3& form)
{
    form.MeasureButton->setChecked(false);
    TForm_M& dialog = ensureForm_M();
    dialog.input = {};
    dialog.input.billboardMode = true;
    dialog.input.cancelDigitizing = [] { BlockDepth = 0; };
    dialog.Memo1->clear();
    if (showForm_M() != TForm_M::kResultOk)
        return std::nullopt;
    mx::measure::LabelChoice choice;
    choice.name = dialog.ID->text().toStdString();
    if (choice.name.empty())
        choice.name = "Korvel";
    const TColor c = dialog.TransparencyColor;
    for (int i = 0; i < 3; ++i)
        choice.rgb[i] = static_cast<float>((c >> (8 * i)) & 0xFF) / 255.0f;
    choice.pivot_m = mx::measure::pivotFromText(dialog.PivotValue->text().toStdString());
    choice.isStatic = dialog.BillboardStaticCheck->isChecked();
    return choice;
}

// The sign chosen in the sign palette, placed with its own colour; nullopt while none is chosen.
std::optional<mx::measure::LabelChoice> chosenSign()
{
    const mx::view::ViewUi* ui = mx::view::viewUi();
    const auto sign = ui ? ui->chosenSign() : std::nullopt;
    if (!sign)
        return std::nullopt;
    mx::measure::LabelChoice choice;
    choice.name = sign->text;
    choice.iconName = sign->caption;
    for (int i = 0; i < 3; ++i)
        choice.rgb[i] = static_cast<float>((sign->sphereColour >> (8 * i)) & 0xFF) / 255.0f;
    return choice;
}

// The billboard button released after a placing, with the help line back to the standing text.
void endBillboardButton(TFormOv3& form, bool placed)
{
    if (!placed)
        LabelForHelpCaption = RegularHelp;
    form.LabelForHelp->setText(QString::fromStdString(LabelForHelpCaption));
    form.DoBillboard->setChecked(false);
    // After a placed label the help line falls back at its next update.
    LabelForHelpCaption = RegularHelp;
    if (placed)
        form.MeasureButton->setChecked(false);
}

// Shift+click with a move armed by the item menu: the picked billboard, or its group, goes to the
// clicked point; the move is disarmed and the selection ends.
mx::shell::Flow moveStep(TFormOv3& form, mx::shell::ClickContext& click)
{
    if (!click.shift || MOVEBILLBOARD == 0)
        return mx::shell::Flow::Continue;
    mx::measure::moveBillboards(GlobalSelectedIdx, MOVEBILLBOARD, click.point);
    form.SelectMeasuringBtn->setChecked(false);
    form.SelectMeasuringBtnClick(nullptr);
    mx::measure::setMoveBillboard(0);
    traceClick("  -> MOVEBILLBOARD block finished. MOVEBILLBOARD reset to 0.\n");
    Ov3d_RenderOpenGLScene();
    return mx::shell::Flow::Done;
}

// Shift+left click: in billboard mode a text label (the billboard button down) or the chosen sign
// at the clicked point. The click ends here either way.
mx::shell::Flow placeStep(TFormOv3& form, mx::shell::ClickContext& click)
{
    if (click.button != mx::shell::MouseButton::Left || !click.shift)
        return mx::shell::Flow::Continue;
    traceClick(mx::platform::format("  -> Entering Left-click with Shift block. BILLBOARDMODE: %s\n",
                                    BILLBOARDMODE ? "true" : "false"));
    if (!BILLBOARDMODE)
        return mx::shell::Flow::Done;
    const bool textLabel = form.DoBillboard->isChecked();
    traceClick(textLabel ? "    -> Billboard mode: placing billboard.\n"
                         : "    -> Billboard mode: placing icon.\n");
    const std::optional<mx::measure::LabelChoice> choice =
        textLabel ? askLabelInToolsDialog(form) : chosenSign();
    if (!choice && textLabel)
    {
        mx::shell::clickRouter().setEngineMode(OV3D_FLAG_MESH_LOCATION_MODE, 0);
        endBillboardButton(form, false);
        // Cancel ends the label mode: its tool, or (set otherwise) the mode alone.
        if (mx::shell::clickRouter().activeTool() == mx::measure::kBillboardToolName)
            mx::shell::clickRouter().deactivate();
        else
            mx::measure::setBillboardMode(false);
        traceClick("      -> Modal result not OK. Exiting billboard mode and returning.\n");
        return mx::shell::Flow::Done;
    }
    if (!choice)
    {
        traceClick("      -> No sign chosen. Returning.\n");
        return mx::shell::Flow::Done;
    }
    mx::measure::placeBillboardAt(click.point, *choice, !textLabel);
    endBillboardButton(form, true);
    Ov3d_RenderOpenGLScene();
    click.eatPress = true;
    traceClick("    -> Billboard created. Rendering scene and returning.\n");
    return mx::shell::Flow::Done;
}

} // namespace

void connectBillboardClicks(TFormOv3& form)
{
    auto& router = mx::shell::clickRouter();
    router.addClickStep("billboard move", mx::shell::kClickRankMove,
                        [&form](mx::shell::ClickContext& click) { return moveStep(form, click); });
    router.addClickStep("billboard place", mx::shell::kClickRankPlace,
                        [&form](mx::shell::ClickContext& click) { return placeStep(form, click); });
    connectItemMenu(form);
}
