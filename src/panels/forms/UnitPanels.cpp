/*
 * Lets the user pick a module and mounting choices for one roof and copies them into shared
 * globals, above all GlobalPanel and ModuleType. openPanelsDialogForRoof fills in a proposal,
 * shows the dialog modally and reads GlobalPanelsOK to learn how it ended. Activating the window
 * rebuilds the module list from the loaded table, and selecting an entry loads that module's data.
 * The widgets are the only store for lift, tilt and gap until UpdateGlobalPanel copies them.
 */
#include "panels/forms/UnitPanels.h"

#include "core/PanelStore.h"
#include "engine/ov3dx.h"
#include "panels/ModulePictures.h"
#include "panels/ModuleTable.h"
#include "panels/PanelTemplate.h"
#include "panels/PanelsState.h"
#include "panels/RowSpacing.h"
#include "panels/forms/PanelsControls.h"
#include "platform/DialogScript.h"
#include "platform/IniFile.h"
#include "platform/TextUtil.h"
#include "platform/WindowPlacement.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>

// Null until ensureFormPanels first runs; code that needs the dialog should go through that
// function.
TFormPanels* FormPanels = nullptr;

namespace
{

QLabel* edgeLabel(const QString& text, QWidget* parent, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(x, y, 120, 24);
    return label;
}

// The module types of the table, sorted without regard to case, duplicates kept.
std::vector<std::string> moduleTypes()
{
    std::vector<std::string> types;
    for (const mx::panels::ModuleSpec& m : mx::panels::loadedModules().modules)
        types.push_back(m.type);
    // The sort is stable, so types that differ only in case keep their table order, and the first
    // match in FormActivate is predictable.
    std::stable_sort(types.begin(), types.end(),
                     [](const std::string& a, const std::string& b)
                     { return mx::platform::toLowerAscii(a) < mx::platform::toLowerAscii(b); });
    return types;
}

} // namespace

// Builds the controls with their starting values first and attaches the handlers last. Lift, roof
// type and row pairing get their defaults here only, so later openings in the same run start from
// what was last set.
TFormPanels::TFormPanels(QWidget* Owner)
    : QDialog(Owner,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    using mx::panels::NumericEdit;
    using mx::panels::RadioGroup;
    setWindowTitle(QStringLiteral("Solar Panels"));
    setObjectName(QStringLiteral("FormPanels"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(kClientWidth_px, kClientHeight_px);
    mx::platform::setWindowPlacement(*this, mx::platform::WindowPlacement::ScreenCentre);

    PanelsRG = new RadioGroup(QStringLiteral("Panels"), 3, this);
    QFont bold(QStringLiteral("Tahoma"), 10, QFont::Bold);
    PanelsRG->setFont(bold);
    PanelsRG->setGeometry(8, 8, 640, 540);

    PanelImageTexture = new QLabel(this);
    PanelImageTexture->setGeometry(664, 16, 110, 200);
    PanelImageTexture->setScaledContents(true);
    PNEG = new QLabel(QStringLiteral("PNEG.JPG"), this);
    PNEG->hide();
    PDEF = new QLabel(QStringLiteral("PDEF.JPG"), this);
    PDEF->hide();

    LandscapeCB = new QCheckBox(QStringLiteral("Landscape"), this);
    LandscapeCB->setGeometry(792, 16, 200, 24);
    TiltEdit = new NumericEdit(false, 90, this);
    TiltEdit->setGeometry(792, 56, 80, 24);
    TiltEdit->setToolTip(QStringLiteral("Tilt relative to horizontal  (degrees)"));
    edgeLabel(QStringLiteral("Tilt (°)"), this, 880, 56);
    LiftEdit = new NumericEdit(true, 90, this);
    LiftEdit->setGeometry(792, 92, 80, 24);
    // This default is set once and not renewed on activation, so a lift the user typed is still
    // there for the next roof.
    LiftEdit->setValue(0.20);
    edgeLabel(QStringLiteral("Lift (m)"), this, 880, 92);

    RooftypeRG = new RadioGroup(QStringLiteral("Roof type"), 1, this);
    RooftypeRG->setGeometry(664, 232, 330, 80);
    // The position in this list is what counts: the index is stored as GlobalPanel.RoofType and
    // passed to the tilt check, so reordering the entries would change their meaning.
    RooftypeRG->setItems({"RED_TILE", "WHITE_FLAT "});
    RooftypeRG->setItemIndex(0);
    RowsPairingRG = new RadioGroup(QStringLiteral("Rows pairing"), 1, this);
    RowsPairingRG->setGeometry(664, 320, 330, 110);
    // Index 0 is the only entry that goes with landscape; the two click handlers below depend on
    // it staying first.
    RowsPairingRG->setItems({"Single", "Single rows", "Double Rows"});
    RowsPairingRG->setItemIndex(2);
    RowsPairingRG->setToolTip(QStringLiteral("Only single row if Landscape"));
    RowsGap = new NumericEdit(false, 90, this);
    RowsGap->setGeometry(664, 444, 80, 24);
    RowsGap->setToolTip(QStringLiteral("Overrules the calsulated gap. Click to get suggestion."));
    edgeLabel(QStringLiteral("Rows gap"), this, 752, 444);
    GapHelp = new QPushButton(QStringLiteral("&Help"), this);
    GapHelp->setGeometry(880, 440, 110, 30);
    GapHelp->setToolTip(QStringLiteral("Show recommended value"));

    OK = new QPushButton(QStringLiteral("OK"), this);
    OK->setGeometry(8, 556, 110, 28);
    OK->setDefault(true);
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel->setGeometry(kClientWidth_px - 118, 556, 110, 28);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setGeometry(0, kClientHeight_px - 20, kClientWidth_px, 20);
    StatusBar1->setSizeGripEnabled(false);

    // Attached after the default selections above, because setItemIndex runs onClick and the
    // handlers use controls that would not have existed yet.
    PanelsRG->onClick = [this] { PanelsRGClick(PanelsRG); };
    RowsPairingRG->onClick = [this] { RowsPairingRGClick(RowsPairingRG); };
    connect(LandscapeCB, &QCheckBox::toggled, this, [this] { LandscapeCBClick(LandscapeCB); });
    connect(GapHelp, &QPushButton::clicked, this, [this] { GapHelpClick(GapHelp); });
    connect(OK, &QPushButton::clicked, this, [this] { OKClick(OK); });
    connect(Cancel, &QPushButton::clicked, this, [this] { CancelClick(Cancel); });
    showModulePicture("PDEF.JPG");
}

TFormPanels::~TFormPanels() = default;

void TFormPanels::showModulePicture(const std::string& pictureName)
{
    PanelImageTexture->setPixmap(QPixmap::fromImage(mx::panels::modulePicture(pictureName)));
    PanelImageTexture->setText(QString());
    PanelImageTexture->setAccessibleName(QString::fromStdString(pictureName));
}

void TFormPanels::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // ActivationChange also arrives when the window loses focus, hence the second test. The
    // refresh runs each time the window becomes active again, not just on opening.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate(this);
}

// Brings the dialog in line with the module table and the settings file. Nothing is changed when
// the table cannot be initialized. Tilt, lift and roof type are left alone, so values proposed for
// the roof survive it, but the row gap goes back to 0.
void TFormPanels::FormActivate(QObject* /*Sender*/)
{
    if (!InitializePanels())
        return;
    RowsGap->setValue(0);
    if (LandscapeCB->isChecked())
        RowsPairingRG->setItemIndex(0);
    const std::vector<std::string> types = moduleTypes();
    PanelsRG->onClick = nullptr; // the list is rebuilt; the selection below applies the module
    PanelsRG->setItems(types);
    PanelsRG->onClick = [this] { PanelsRGClick(PanelsRG); };
    // Without an earlier choice, the first type in sorted order becomes the module.
    if (ModuleType.empty() && !types.empty())
        ModuleType = types.front();
    // Stays -1 when the remembered type is no longer in the table. The dialog then opens with no
    // module selected, and OKClick refuses until one is chosen.
    int selected = -1;
    for (size_t i = 0; i < types.size() && selected < 0; ++i)
        if (mx::platform::equalsNoCase(types[i], ModuleType))
            selected = static_cast<int>(i);
    // The rebuilt list has no selection, so a found index counts as a change and runs
    // PanelsRGClick, which updates the data, picture and status bar. With -1 nothing changes and
    // the handler does not run.
    PanelsRG->setItemIndex(selected);
    AddPanelSpecsFromCSV(GlobalPanel, ModuleType);
    if (KORVELINI)
        KORVELINI->WriteString("Oskel3D", "ModuleType", ModuleType);
    // The stored setting overrides the tick the box had. A change to ticked runs LandscapeCBClick,
    // which also moves the pairing to single.
    const bool landscape = KORVELINI && KORVELINI->ReadInteger("Oskel3D", "LandscapePanel", 0) != 0;
    LandscapeCB->setChecked(landscape);
    GlobalPanel.Landscape = landscape;
    setWindowTitle(QString::fromStdString(mx::panels::panelsDialogCaption(GlobalPanel)));
}

void TFormPanels::PanelsRGClick(QObject* /*Sender*/)
{
    // Also called when a selection is cleared; the index is then -1 and the current module stays
    // in force.
    const int index = PanelsRG->itemIndex();
    if (index < 0)
        return;
    ModuleType = PanelsRG->itemText(index);
    SSetTextOv3W(std::to_string(index) + "  " + ModuleType);
    AddPanelSpecsFromCSV(GlobalPanel, ModuleType);
    showModulePicture(mx::panels::modulePictureName(ModuleType));
    StatusBar1->showMessage(QString::fromStdString(
        mx::platform::format("Length %d   Width %d  ", GlobalPanel.Length, GlobalPanel.Width)));
}

// Landscape and paired rows exclude each other. Ticking the box selects index 0, whose handler
// then finds nothing to do; choosing index 1 or 2 unticks the box, and this handler ignores an
// unticked box. So neither direction can loop.
void TFormPanels::LandscapeCBClick(QObject* /*Sender*/)
{
    if (LandscapeCB->isChecked())
        RowsPairingRG->setItemIndex(0);
}

void TFormPanels::RowsPairingRGClick(QObject* /*Sender*/)
{
    if (RowsPairingRG->itemIndex() != 0)
        LandscapeCB->setChecked(false);
}

void TFormPanels::GapHelpClick(QObject* /*Sender*/)
{
    // The spacing is computed from GlobalPanel, so the tilt on screen has to be copied in first.
    // It stays in the template even if the dialog is cancelled later.
    GlobalPanel.DTilt = TiltEdit->value();
    const RowSpacingResult result = ShowRowSpacingComparison(GlobalPanel);
    // Takes the widest protection level offered, 95 % of the energy kept. It is 0 when the module
    // gets no energy.
    RowsGap->setValue(result.spacing95);
}

void TFormPanels::OKClick(QObject* /*Sender*/)
{
    // A panel never carries a module name without that module's data.
    if (mx::panels::findModule(mx::panels::loadedModules().modules, ModuleType) < 0)
    {
        ShowMessage("No module of the module table matches \"" + ModuleType +
                    "\". Choose a module from the list (Panels.csv).");
        return;
    }
    // Has to be true before FormCloseQuery, which accepts everything while it is false and would
    // then skip the tilt check. When the tilt is refused the dialog stays open, and Cancel can
    // still set the flag back.
    GlobalPanelsOK = true;
    // Row pairing is copied here and not in UpdateGlobalPanel, so only pressing OK changes it.
    GlobalRowpairing = RowsPairingRG->itemIndex();
    UpdateGlobalPanel();
    bool canClose = true;
    FormCloseQuery(this, canClose);
    if (!canClose)
        return;
    FormClose(this);
    accept();
}

void TFormPanels::CancelClick(QObject* /*Sender*/)
{
    GlobalPanelsOK = false;
    Ov3d_MeasureList_Clear();
    FormClose(this);
    // The qualified call goes to the base class; a plain reject() would come back here through the
    // override and never end.
    QDialog::reject();
}

// Escape and closing the window reach QDialog's reject, so they get the same clean-up and flag as
// the Cancel button.
void TFormPanels::reject()
{
    CancelClick(this);
}

void TFormPanels::FormCloseQuery(QObject* /*Sender*/, bool& CanClose)
{
    std::string message;
    // The tilt is checked against the roof only when the dialog is being confirmed; cancelling is
    // possible with any tilt.
    CanClose = !GlobalPanelsOK ||
               mx::panels::tiltAccepted(RooftypeRG->itemIndex(), TiltEdit->value(), GlobalRoofTilt, message);
    if (!CanClose)
        ShowMessage(message);
}

void TFormPanels::FormClose(QObject* /*Sender*/)
{
    Ov3d_MeasureList_Clear();
}

TFormPanels& ensureFormPanels()
{
    if (!FormPanels)
        FormPanels = new TFormPanels(); // lives for the rest of the run, like the other forms
    return *FormPanels;
}

// Works on the dialog whether or not it is visible, creating it with its defaults if needed.
// Module and landscape are also saved, which is where FormActivate later gets the landscape tick
// from.
bool UpdateGlobalPanel()
{
    TFormPanels& form = ensureFormPanels();
    if (KORVELINI)
        KORVELINI->WriteString("Oskel3D", "ModuleType", ModuleType);
    AddPanelSpecsFromCSV(GlobalPanel, ModuleType);
    GlobalPanel.EPSG = EPSG;
    GlobalPanel.RoofType = form.RooftypeRG->itemIndex();
    GlobalPanel.Lift = static_cast<float>(form.LiftEdit->value());
    GlobalPanel.DTilt = static_cast<float>(form.TiltEdit->value());
    GlobalRowsGap = static_cast<float>(form.RowsGap->value());
    const bool landscape = form.LandscapeCB->isChecked();
    if (KORVELINI)
        KORVELINI->WriteInteger("Oskel3D", "LandscapePanel", landscape ? 1 : 0);
    GlobalPanel.Landscape = landscape;
    return landscape;
}

namespace mx::panels
{

bool openPanelsDialogForRoof(const TGIS_Point3D (&roof)[3])
{
    TFormPanels& form = ensureFormPanels();
    const RoofProposal proposal = prepareTemplateForRoof(roof);
    form.TiltEdit->setValue(proposal.panelTilt_deg);
    form.RooftypeRG->setItemIndex(proposal.roofTypeIndex);
    // Cleared before the dialog runs, so that an OK from an earlier roof cannot count for this
    // one. Only OKClick sets it again.
    GlobalPanelsOK = false;
    // The callback gives the modal run its own way to refresh the dialog, besides changeEvent.
    platform::execModalForm(form, "FormPanels", [&form] { form.FormActivate(&form); });
    if (!GlobalPanelsOK)
        return false;
    UpdateGlobalPanel();
    return true;
}

} // namespace mx::panels
