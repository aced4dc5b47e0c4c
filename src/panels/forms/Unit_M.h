#pragma once
// The panel tools dialog "Measure/Billboard": after a measurement it names and styles the line,
// before a billboard it names and styles the billboard, for a picked panel it offers move, lift,
// delete, duplicate, info and shading, and for a picked roof polygon delete and lift. The mode is
// chosen each time the dialog is activated. Results: 1 OK, 2 Cancel, 4 Scaling; a panel
// operation that acted closes the dialog with Cancel.

#include "core/PanelStruct.h"
#include "panels/PanelTools.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace mx::panels
{
class RadioGroup;
} // namespace mx::panels

// The colour picker behind the colour panel (also lent to the block digitizing).
struct TColorDialog
{
    TColor Color = 0x00FF00; // lime
    // Runs the dialog from Color; true when a colour was chosen (then in Color).
    bool Execute();
};

class TForm_M : public QDialog
{
public:
    explicit TForm_M(QWidget* Owner = nullptr);
    ~TForm_M() override;

    QLineEdit* ID = nullptr;
    TColorDialog ColorDialog1;
    QPushButton* TransparencyPanel = nullptr; // shows the chosen colour; its caption reads "Color"
    QPushButton* CancelBtn = nullptr;
    mx::panels::RadioGroup* SizeRadioGroup = nullptr;
    QLineEdit* PivotValue = nullptr;
    QLabel* PivotLabel = nullptr;
    QCheckBox* BillboardStaticCheck = nullptr;
    QCheckBox* AnnotateMeasuringCB = nullptr;
    QPushButton* OkBtn = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* ScalingBtn = nullptr;
    QPushButton* MovepanelBtn = nullptr;
    QPushButton* MovepanelgroupBtn = nullptr;
    QPushButton* ShowInfoBtn = nullptr;
    QPushButton* DeletePanelBtn = nullptr;
    QPushButton* DeletePanelGroupBtn = nullptr;
    QPushButton* LiftPanelBtn = nullptr;
    QPushButton* LiftPanelsBtn = nullptr;
    QPushButton* DuplicateBtn = nullptr;
    QPushButton* ShowPanelShadingBtn = nullptr;

    // Filled by the opener before each ShowModal.
    mx::panels::PanelToolsInput input;
    // The colour of TransparencyPanel (0x00BBGGRR).
    TColor TransparencyColor = 0xFF0000;

    void FormActivate(QObject* Sender);
    void FormClose(QObject* Sender, bool& allowClose);
    void TransparencyPanelClick(QObject* Sender);
    void CancelBtnClick(QObject* Sender);
    void MovepanelBtnClick(QObject* Sender);
    void MovepanelgroupBtnClick(QObject* Sender);
    void DeletePanelBtnClick(QObject* Sender);
    void DeletePanelGroupBtnClick(QObject* Sender);
    void LiftPanelBtnClick(QObject* Sender);
    void LiftPanelsBtnClick(QObject* Sender);
    void ShowInfoBtnClick(QObject* Sender);
    void DuplicateBtnClick(QObject* Sender);
    void ShowPanelShadingBtnClick(QObject* Sender);

    // Closes the dialog with Cancel (refused while "Show info" was just pressed).
    void Close();

    static constexpr int kResultOk = 1, kResultCancel = 2, kResultScaling = 4;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void bindButton(QPushButton* button, int modalResult, void (TForm_M::*handler)(QObject*));
    void tryClose(int result);
    void applyView(const mx::panels::ToolView& view);
    void doMove(int panelOrGroup);
    void doDelete(int panelOrGroup);
    void doLift(int panelOrGroup);
    void paintTransparencyPanel();
    bool m_closeRequested = false;
};

extern TForm_M* Form_M;

// The dialog, made on first use and kept for the run.
TForm_M& ensureForm_M();

// Shows the dialog modally (its input filled by the caller) and returns its result: 1 OK,
// 2 Cancel, 4 Scaling.
int showForm_M();
