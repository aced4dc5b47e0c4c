#pragma once
// The "Solar Panels" dialog: module type, tilt, lift, roof type, landscape, row pairing and row
// gap for the panels of one roof. Created once and kept for the run; OK writes the choices into
// the template GlobalPanel, GlobalRowsGap and GlobalRowpairing.

#include "core/PanelStruct.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QStatusBar;

namespace mx::panels
{
class NumericEdit;
class RadioGroup;
} // namespace mx::panels

class TFormPanels : public QDialog
{
public:
    explicit TFormPanels(QWidget* Owner = nullptr);
    ~TFormPanels() override;

    mx::panels::RadioGroup* PanelsRG = nullptr;
    QLabel* PanelImageTexture = nullptr;
    QLabel* PNEG = nullptr; // hidden, empty text "PNEG.JPG"
    QLabel* PDEF = nullptr; // hidden, empty text "PDEF.JPG"
    QCheckBox* LandscapeCB = nullptr;
    mx::panels::NumericEdit* TiltEdit = nullptr;
    mx::panels::NumericEdit* LiftEdit = nullptr;
    mx::panels::RadioGroup* RooftypeRG = nullptr;
    mx::panels::RadioGroup* RowsPairingRG = nullptr;
    mx::panels::NumericEdit* RowsGap = nullptr;
    QPushButton* GapHelp = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    void FormActivate(QObject* Sender);
    void PanelsRGClick(QObject* Sender);
    void LandscapeCBClick(QObject* Sender);
    void RowsPairingRGClick(QObject* Sender);
    void GapHelpClick(QObject* Sender);
    void OKClick(QObject* Sender);
    void CancelClick(QObject* Sender);
    void FormCloseQuery(QObject* Sender, bool& CanClose);
    void FormClose(QObject* Sender);

    static constexpr int kClientWidth_px = 1011;
    static constexpr int kClientHeight_px = 609;

protected:
    void changeEvent(QEvent* event) override;
    void reject() override;

private:
    void showModulePicture(const std::string& pictureName);
};

extern TFormPanels* FormPanels;

// The dialog, made on first use.
TFormPanels& ensureFormPanels();

// Copies the dialog's choices into GlobalPanel (module data of the selected type, EPSG, roof
// type, lift, tilt, landscape), GlobalRowsGap and the settings file. Returns the landscape flag.
bool UpdateGlobalPanel();

namespace mx::panels
{

// The road from three digitized roof points: prepares the template and the dialog (tilt at least
// 8 degrees and the roof's, "WHITE_FLAT " below 10 degrees of roof tilt), shows the dialog
// modally and, after OK, applies its choices once more. Returns GlobalPanelsOK.
bool openPanelsDialogForRoof(const TGIS_Point3D (&roof)[3]);

} // namespace mx::panels
