#include "measure/forms/FormOv3Clicks.h"

#include "measure/BillboardClicks.h"
#include "measure/MeasureState.h"
#include "measure/MeasureRecords.h"
#include "measure/MeasureTexts.h"
#include "panels/forms/Unit_M.h"
#include "measure/Rubberband.h"
#include "measure/ViewClicks.h"
#include "engine/ov3dx.h"
#include "platform/TextUtil.h"
#include "shell/ClickRouter.h"
#include "shell/Geodesy.h"
#include "view/Billboards.h"
#include "view/Billboards.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellState.h"
#include "view/ViewState.h"
#include "shell/ShellHooks.h"
#include "shell/forms/Unit1.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QToolButton>

#include <cstdio>

namespace
{

// The billboard dialog for a text label: the "Measure/Billboard" tools dialog with its name,
// colour, anchor height and static flag.
mx::measure::LabelChoice askLabelInToolsDialog(TFormOv3& form)
{
    form.MeasureButton->setChecked(false);
    TForm_M& dialog = ensureForm_M();
    dialog.input = {};
    dialog.input.billboardMode = true;
    dialog.input.cancelDigitizing = [] { BlockDepth = 0; };
    dialog.Memo1->clear();
    mx::measure::LabelChoice choice;
    choice.ok = showForm_M() == TForm_M::kResultOk;
    if (!choice.ok)
        return choice;
    choice.name = dialog.ID->text().toStdString();
    const TColor c = dialog.TransparencyColor;
    for (int i = 0; i < 3; ++i)
        choice.rgb[i] = static_cast<float>((c >> (8 * i)) & 0xFF) / 255.0f;
    choice.pivot_m = mx::measure::pivotFromText(dialog.PivotValue->text().toStdString());
    choice.isStatic = dialog.BillboardStaticCheck->isChecked();
    return choice;
}

void fillBillboardDialogHooks(TFormOv3& form)
{
    auto& labels = mx::measure::billboardClickHooks();
    labels.askLabel = [&form] { return askLabelInToolsDialog(form); };
    labels.textLabelMode = [&form] { return form.DoBillboard->isChecked(); };
    labels.endBillboardButton = [&form](bool placed)
    {
        if (!placed)
            LabelForHelpCaption = RegularHelp;
        form.LabelForHelp->setText(QString::fromStdString(LabelForHelpCaption));
        form.DoBillboard->setChecked(false);
        // After a placed label the help line falls back at its next update.
        LabelForHelpCaption = RegularHelp;
        if (placed)
            form.MeasureButton->setChecked(false);
    };
}

} // namespace

void connectViewClicks(TFormOv3& form)
{
    auto& hooks = mx::measure::viewClickHooks();
    hooks.setClipboard = [](const std::string& text)
    { QApplication::clipboard()->setText(QString::fromStdString(text)); };
    hooks.raiseMainWindow = [&form]
    {
        form.raise();
        form.activateWindow();
    };
    hooks.moveBillboard = [&form](const double local[3])
    {
        mx::measure::moveBillboards(GlobalSelectedIdx, mx::measure::moveBillboard(), local);
        form.SelectMeasuringBtn->setChecked(false);
        form.SelectMeasuringBtnClick(nullptr);
        mx::measure::setMoveBillboard(0);
        if (fp_prt)
            std::fputs("  -> MOVEBILLBOARD block finished. MOVEBILLBOARD reset to 0.\n", fp_prt);
        Ov3d_RenderOpenGLScene();
    };
    hooks.placeBillboard = [](const double local[3]) { return mx::measure::placeBillboardAt(local); };
    fillBillboardDialogHooks(form);
    auto& router = mx::shell::clickRouter();
    router.addClickStep("view click dispatcher", mx::shell::kClickRankPick,
                        [](mx::shell::ClickContext& c)
                        {
                            mx::measure::ViewClick click;
                            click.button = c.button == mx::shell::MouseButton::Right
                                               ? mx::measure::ViewClick::Button::Right
                                           : c.button == mx::shell::MouseButton::Middle
                                               ? mx::measure::ViewClick::Button::Middle
                                               : mx::measure::ViewClick::Button::Left;
                            click.shift = c.shift;
                            click.alt = c.alt;
                            click.ctrl = c.ctrl;
                            click.x = c.x;
                            click.y = c.y;
                            click.yBelowStrip = c.yBelowStrip;
                            mx::measure::viewPanelMouseActivate(click);
                            c.eatPress = c.eatPress || click.eatPress;
                            return mx::shell::Flow::Continue; // a tool registered later still sees the press
                        });
    router.setPickHandler(mx::shell::PickKind::RubberBandDone,
                          [](const mx::shell::EnginePick&)
                          {
                              mx::measure::displayRubberbandData(3);
                              return true;
                          });
    connectItemMenu(form);
}
