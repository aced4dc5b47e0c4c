/*
 * Builds and runs the modal panel tools dialog. FormActivate turns input into a view, and
 * applyView shows the controls that belong to it. A button bound by bindButton runs its handler,
 * which may call Close to turn the result into Cancel; tryClose then asks FormClose whether the
 * dialog may go. Escape and the window's close box pass the same gate. The move, delete and lift
 * handlers put their choice of panel or group in the shared PanelOrGroup before they call the
 * panel command.
 */
#include "panels/forms/Unit_M.h"

#include "core/PanelStore.h"
#include "engine/ov3dx.h"
#include "panels/PanelCopies.h"
#include "panels/PanelNames.h"
#include "panels/PanelsState.h"
#include "panels/forms/PanelCommands.h"
#include "panels/forms/PanelsControls.h"
#include "platform/DialogScript.h"
#include "platform/Paths.h"
#include "shell/ClickRouter.h"
#include "shell/KorvelMessages.h"
#include "shell/forms/Unit1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

TForm_M* Form_M = nullptr;

namespace
{

// TColor holds red in the lowest byte and blue in the third, the reverse of the usual RRGGBB:
// 0xFF0000 gives QColor(0, 0, 255), which is blue.
QColor toQColor(TColor c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

TColor fromQColor(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

QPushButton* button(const char* caption, QWidget* parent, int x, int y)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setGeometry(x, y, 170, 30);
    return b;
}

constexpr TColor kFuchsia = 0xFF00FF;

} // namespace

// A scripted answer replaces the picker altogether: nothing opens, and a declined one returns
// false with Color as it was. Otherwise the picker starts from Color.
bool TColorDialog::Execute()
{
    mx::platform::DialogAnswer answer;
    if (mx::platform::takeScriptedAnswer({mx::platform::DialogKind::Colour, "Color", ""}, answer))
    {
        if (answer.accepted)
            Color = static_cast<TColor>(answer.color);
        return answer.accepted;
    }
    const QColor chosen = QColorDialog::getColor(toQColor(Color), nullptr, QStringLiteral("Color"));
    if (!chosen.isValid())
        return false;
    Color = fromQColor(chosen);
    return true;
}

TForm_M::TForm_M(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form_M"));
    setWindowTitle(QStringLiteral("Measure/Billboard"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(910, 315);

    ID = new QLineEdit(this);
    ID->setGeometry(8, 10, 250, 26);
    TransparencyPanel = new QPushButton(QStringLiteral("Color"), this);
    TransparencyPanel->setGeometry(266, 8, 90, 30);
    TransparencyPanel->setToolTip(QStringLiteral("Select color"));
    paintTransparencyPanel();
    SizeRadioGroup = new mx::panels::RadioGroup(QStringLiteral("Width"), 1, this);
    SizeRadioGroup->setGeometry(8, 44, 170, 100);
    SizeRadioGroup->setItems({"Narrow", "Medium", "Wide"});
    SizeRadioGroup->setItemIndex(1);
    PivotLabel = new QLabel(QStringLiteral("Elevation (m)"), this);
    PivotLabel->setGeometry(190, 50, 100, 22);
    PivotLabel->setStyleSheet(QStringLiteral("font-weight: bold"));
    PivotValue = new QLineEdit(QStringLiteral("2"), this);
    PivotValue->setGeometry(296, 48, 60, 26);
    BillboardStaticCheck = new QCheckBox(QStringLiteral("Static"), this);
    BillboardStaticCheck->setGeometry(190, 82, 160, 22);
    AnnotateMeasuringCB = new QCheckBox(QStringLiteral("Label"), this);
    AnnotateMeasuringCB->setGeometry(190, 110, 160, 22);

    OkBtn = button("OK", this, 8, 154);
    ScalingBtn = button("Scaling", this, 186, 154);
    ScalingBtn->setDefault(true);
    CancelBtn = button("Cancel", this, 364, 154);
    MovepanelBtn = button("Move panel", this, 8, 192);
    MovepanelgroupBtn = button("Move palel group", this, 186, 192);
    ShowInfoBtn = button("Show info", this, 364, 192);
    DeletePanelBtn = button("Delete panel", this, 8, 230);
    DeletePanelGroupBtn = button("Delete palel group", this, 186, 230);
    ShowPanelShadingBtn = button("Show shading", this, 364, 230);
    LiftPanelBtn = button("Lift panel", this, 8, 268);
    LiftPanelsBtn = button("Lift palel group", this, 186, 268);
    DuplicateBtn = button("Duplicate panel ", this, 364, 268);
    // A starting state only: applyView sets the visibility of these three again on each
    // activation.
    ShowInfoBtn->hide();
    DuplicateBtn->hide();
    ShowPanelShadingBtn->hide();

    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(910 - 342 - 8, 8, 342, 315 - 16);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setFont(QFont(QStringLiteral("Courier New"), 12, QFont::Bold));

    connect(TransparencyPanel, &QPushButton::clicked, this,
            [this] { TransparencyPanelClick(TransparencyPanel); });
    // The result given here applies when the handler does not call Close. OK and Scaling have no
    // handler and close with 1 and 4, while the move, delete and lift buttons give OK unless the
    // operation acted, and then Cancel.
    bindButton(OkBtn, kResultOk, nullptr);
    bindButton(ScalingBtn, kResultScaling, nullptr);
    bindButton(CancelBtn, kResultCancel, &TForm_M::CancelBtnClick);
    bindButton(MovepanelBtn, kResultOk, &TForm_M::MovepanelBtnClick);
    bindButton(MovepanelgroupBtn, kResultOk, &TForm_M::MovepanelgroupBtnClick);
    bindButton(ShowInfoBtn, kResultCancel, &TForm_M::ShowInfoBtnClick);
    bindButton(DeletePanelBtn, kResultOk, &TForm_M::DeletePanelBtnClick);
    bindButton(DeletePanelGroupBtn, kResultOk, &TForm_M::DeletePanelGroupBtnClick);
    bindButton(LiftPanelBtn, kResultOk, &TForm_M::LiftPanelBtnClick);
    bindButton(LiftPanelsBtn, kResultOk, &TForm_M::LiftPanelsBtnClick);
    bindButton(DuplicateBtn, kResultCancel, &TForm_M::DuplicateBtnClick);
    bindButton(ShowPanelShadingBtn, kResultCancel, &TForm_M::ShowPanelShadingBtnClick);
}

TForm_M::~TForm_M() = default;

// A button with a modal result: its handler runs, then the dialog closes with that result unless
// the handler closed it (Cancel) or the close is refused.
void TForm_M::bindButton(QPushButton* b, int modalResult, void (TForm_M::*handler)(QObject*))
{
    connect(b, &QPushButton::clicked, this,
            [this, b, modalResult, handler]
            {
                // Cleared before the handler runs so that a Close call from an earlier click
                // cannot change this result.
                m_closeRequested = false;
                if (handler)
                    (this->*handler)(b);
                tryClose(m_closeRequested ? kResultCancel : modalResult);
            });
}

void TForm_M::tryClose(int result)
{
    bool allow = true;
    FormClose(this, allow);
    if (allow)
        done(result);
}

// Only notes the wish to close; the lambda in bindButton reads the flag once the handler has
// returned. Closing here would end the dialog while its handler is still running.
void TForm_M::Close()
{
    m_closeRequested = true;
}

void TForm_M::reject()
{
    tryClose(kResultCancel);
}

void TForm_M::closeEvent(QCloseEvent* event)
{
    // The event is ignored so that Qt does not close the window by itself: a refused close would
    // otherwise hide it anyway.
    event->ignore();
    tryClose(kResultCancel);
}

void TForm_M::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // ActivationChange also arrives when the window loses activation, hence the second test. The
    // tools are therefore set up again when a message box has closed and the dialog is active once
    // more.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate(this);
}

void TForm_M::FormClose(QObject* /*Sender*/, bool& allowClose)
{
    // A veto lasts for one attempt: after Show info the first close is refused and the flag is
    // reset, so the next one passes. The memo is cleared in both cases.
    allowClose = !FromShowInfo;
    Memo1->clear();
    FromShowInfo = false;
}

// Input must be filled before the dialog becomes active, since the mode is worked out from it
// here. Focus is set after applyView, which decides whether the ID field is visible.
void TForm_M::FormActivate(QObject* /*Sender*/)
{
    const mx::panels::ToolView view = mx::panels::activatePanelTools(input);
    applyView(view);
    if (view.mode == mx::panels::ToolMode::Measuring || view.mode == mx::panels::ToolMode::Billboard)
    {
        ID->setFocus();
        mx::shell::clickRouter().setEngineMode(OV3D_FLAG_MESH_LOCATION_MODE, 1);
    }
}

void TForm_M::applyView(const mx::panels::ToolView& view)
{
    for (QWidget* w : {static_cast<QWidget*>(MovepanelBtn), static_cast<QWidget*>(MovepanelgroupBtn),
                       static_cast<QWidget*>(ShowInfoBtn), static_cast<QWidget*>(ShowPanelShadingBtn),
                       static_cast<QWidget*>(DeletePanelGroupBtn), static_cast<QWidget*>(LiftPanelsBtn)})
        w->setVisible(view.panelButtons);
    DeletePanelBtn->setVisible(view.deleteAndLift);
    LiftPanelBtn->setVisible(view.deleteAndLift);
    DuplicateBtn->setVisible(view.duplicate);
    for (QWidget* w : {static_cast<QWidget*>(SizeRadioGroup), static_cast<QWidget*>(TransparencyPanel),
                       static_cast<QWidget*>(ID)})
        w->setVisible(view.measuringControls);
    PivotLabel->setVisible(view.billboardControls);
    PivotValue->setVisible(view.billboardControls);
    BillboardStaticCheck->setVisible(view.billboardControls);
    AnnotateMeasuringCB->setVisible(view.scalingAndLabel);
    ScalingBtn->setVisible(view.scalingAndLabel);
    if (view.measuringControls)
    {
        const bool billboard = view.mode == mx::panels::ToolMode::Billboard;
        // The choice is kept by position, not by text: index 1 is Medium for a line and becomes
        // Normal for a billboard.
        const int selected = SizeRadioGroup->itemIndex();
        // The click handler is set aside while the items are swapped and the selection is
        // restored, so that it does not run for a change the user did not make.
        auto click = std::move(SizeRadioGroup->onClick);
        SizeRadioGroup->setTitle(billboard ? QStringLiteral("Size") : QStringLiteral("Width"));
        SizeRadioGroup->setItems(billboard ? std::vector<std::string>{"Small", "Normal", "Large"}
                                           : std::vector<std::string>{"Narrow", "Medium", "Wide"});
        SizeRadioGroup->setItemIndex(selected);
        SizeRadioGroup->onClick = std::move(click);
    }
    setWindowTitle(QString::fromStdString(view.caption));
}

void TForm_M::paintTransparencyPanel()
{
    const QColor c = toQColor(TransparencyColor);
    // The caption takes the complement of the background: blue (0, 0, 255) gets yellow text (255,
    // 255, 0).
    const QColor text(255 - c.red(), 255 - c.green(), 255 - c.blue());
    TransparencyPanel->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; font: bold 12px \"MS Sans Serif\"; }")
            .arg(c.name(), text.name()));
}

// TransparencyColor changes only after the picker was accepted and the colour passed the test; a
// refused colour stays in ColorDialog1 but is overwritten at the next click. This button has no
// modal result, so the dialog stays open.
void TForm_M::TransparencyPanelClick(QObject* /*Sender*/)
{
    ColorDialog1.Color = TransparencyColor;
    if (!ColorDialog1.Execute())
        return;
    if ((ColorDialog1.Color & 0xFFFFFF) == kFuchsia)
    {
        ShowMessage("Fuchsia not allowed.\nAmbiguity with Selected color");
        return;
    }
    TransparencyColor = ColorDialog1.Color;
    paintTransparencyPanel();
}

void TForm_M::CancelBtnClick(QObject* /*Sender*/)
{
    if (input.cancelDigitizing)
        input.cancelDigitizing();
    if (FormOv3)
        FormOv3->update();
}

// Serves the single panel (1) and the group (2). The number goes into PanelOrGroup first, as
// DoMovepanels receives only the pick.
void TForm_M::doMove(int panelOrGroup)
{
    PanelOrGroup = panelOrGroup;
    const mx::panels::MoveOutcome outcome = DoMovepanels(input.pick);
    if (!outcome.message.empty())
        ShowMessage(outcome.message);
    if (outcome.acted)
        Close();
}

void TForm_M::MovepanelBtnClick(QObject* /*Sender*/)
{
    doMove(1);
}

void TForm_M::MovepanelgroupBtnClick(QObject* /*Sender*/)
{
    doMove(2);
}

void TForm_M::doDelete(int panelOrGroup)
{
    PanelOrGroup = panelOrGroup;
    if (DeletePanels(PanelOrGroup, input.pick.layerName))
        Close();
}

void TForm_M::DeletePanelBtnClick(QObject* /*Sender*/)
{
    doDelete(1);
}

void TForm_M::DeletePanelGroupBtnClick(QObject* /*Sender*/)
{
    doDelete(2);
}

// Asks for the height, with 0.5 m offered. Cancelling the question skips the lift but still lets
// bindButton close the dialog, with OK.
void TForm_M::doLift(int panelOrGroup)
{
    PanelOrGroup = panelOrGroup;
    std::string value = "0.5";
    if (!MyInputQuery("Lift panel(s)", "How much to lift (m)?", value))
        return;
    const mx::panels::MoveOutcome outcome = LiftPanels(input.pick, mx::panels::liftFromText(value));
    if (!outcome.message.empty())
        ShowMessage(outcome.message);
    if (outcome.acted)
        Close();
}

void TForm_M::LiftPanelBtnClick(QObject* /*Sender*/)
{
    doLift(1);
}

void TForm_M::LiftPanelsBtnClick(QObject* /*Sender*/)
{
    doLift(2);
}

void TForm_M::ShowInfoBtnClick(QObject* /*Sender*/)
{
    MyMessageBox(GlobalPanelInfo, "In ShowInfo", MB_ICONSTOP);
    // Raised so that the close attempt which follows this handler is refused and the dialog stays
    // up.
    FromShowInfo = true;
}

void TForm_M::DuplicateBtnClick(QObject* /*Sender*/)
{
    // The first centre comes from the single variable, the others from the array starting at index
    // 1: with HowmanyNeighbours 3 the list holds that centre plus entries 1 and 2. A count of 0 or
    // 1 still gives one centre.
    std::vector<TGIS_Point3D> centres{GlobalNeighbourPanelCenter};
    for (int i = 1; i < HowmanyNeighbours; ++i)
        centres.push_back(GlobalNeighbourPanelCenters[i]);
    const mx::panels::DuplicateChain chain =
        mx::panels::duplicateAlongRow(GlobalSelectedPanelIndex, centres, addFilesToScene);
    for (const std::string& message : chain.messages)
        ShowMessage(message);
}

void TForm_M::ShowPanelShadingBtnClick(QObject* /*Sender*/)
{
    const int index = GetPanelIndexFromLayer(input.pick.layerName);
    // A negative index means no panel belongs to the picked layer; going on would read panels out
    // of range.
    if (index < 0)
        return;
    GlobalPanel = panels[index];
    const std::string shading = GetShadingDae(GlobalPanel);
    if (!mx::platform::isExistingFile(shading))
    {
        ShowMessage("No shadeing DAE file found");
        return;
    }
    addFilesToScene({shading});
}

TForm_M& ensureForm_M()
{
    if (!Form_M)
        Form_M = new TForm_M(); // lives for the rest of the run, like the other forms
    return *Form_M;
}

// One form object serves each showing, so texts, colour and check marks from the last one remain
// unless something resets them.
int showForm_M()
{
    TForm_M& form = ensureForm_M();
    return mx::platform::execModalForm(form, "Form_M", [&form] { form.FormActivate(&form); });
}
