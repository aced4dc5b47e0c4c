#pragma once
// The Objects dialog "Objects to show": on its page "All signs" the user picks the sign the next
// icon billboard shows from the palette of sign pictures and sets its text, height, colour and
// static flag; on its page "Active signs" it shows the table of the sign groups or of the layers
// in the scene, whose check boxes show and hide them. One dialog for the run; it gets its own
// taskbar button.

#include "measure/SignPalette.h"
#include "measure/SignTables.h"
#include "panels/forms/Unit_M.h"
#include "view/ViewUi.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QToolButton;

class TFormObjects : public QDialog
{
public:
    explicit TFormObjects(QWidget* Owner = nullptr);
    ~TFormObjects() override;

    static constexpr int kPalettePlaces = mx::measure::kPaletteCapacity;

    QAction* Close1 = nullptr; // File > "Close"
    QTabWidget* PageControl1 = nullptr;
    QWidget* SignsTabSheet = nullptr;       // "All signs"
    QWidget* ActiveSignsTabSheet = nullptr; // "Active signs"
    QWidget* Panel1 = nullptr;              // the palette
    QToolButton* IM[kPalettePlaces] = {};   // IM01 .. IM54, six a row
    QStatusBar* StatusBar1 = nullptr;
    QLabel* SelectedIconImage = nullptr; // the chosen sign, enlarged
    QLabel* IconName = nullptr;
    QLineEdit* IconText = nullptr;
    QCheckBox* BillboardStaticCheck = nullptr;
    QLineEdit* ObjectHeight = nullptr; // [cm]
    QPushButton* ChangeColorBtn = nullptr;
    QPushButton* OkSquareBtn = nullptr;
    TColorDialog ColorDialog1;
    QTableWidget* SatamGrid = nullptr;
    QPushButton* RefreshSceneBtn = nullptr;

    void SignsTabSheetShow(QObject* Sender);
    void ActiveSignsTabSheetShow(QObject* Sender);
    // A palette picture was chosen (Sender: its button; nullptr: only the height rule runs).
    void IM01Click(QObject* Sender);
    void ChangeColorBtnClick(QObject* Sender);
    void FormActivate(QObject* Sender);
    void Close1Click(QObject* Sender);
    void SatamGridSelectCell(int row, int column);
    void SatamGridCheckBoxMouseUp(int row, int column);
    void RefreshSceneBtnClick(QObject* Sender);

    // Loads the sign files of SatamsList into the palette and selects the first.
    void SetSatamim();
    // Fills the signs table and shows the dialog; false (with "No active signs") when the scene
    // has no billboards.
    bool SetActiveSatamim();
    // Fills the layers table and shows the dialog.
    void Managelayers();

    // The sign chosen in the palette: its picture (recoloured when a colour was chosen), caption,
    // text, height [m], static flag and colour; nullopt while the palette has no sign.
    std::optional<mx::view::ChosenSign> chosenSign() const;
    // The signs the palette offers, in palette order.
    const std::vector<mx::measure::PaletteSign>& paletteSigns() const { return m_palette; }
    // Which table the "Active signs" page shows.
    enum class Table
    {
        None,
        Signs,
        Layers,
    };
    Table shownTable() const { return m_table; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void pageShown(int page);
    void loadTable(const std::string& csvFile, int rowHeight_px);
    // The row's wish: its check box when it has one, else its text "1".
    bool rowWanted(int row) const;
    std::vector<mx::measure::VisibilityChoice> tableChoices() const;
    void showSelected();

    std::vector<mx::measure::PaletteSign> m_palette;
    QImage m_selected; // the chosen sign's picture, recoloured when a colour was chosen
    int m_selectedIndex = -1;
    Table m_table = Table::None;
    bool m_filling = false; // the grid is being filled: its changes are no user's
};

extern TFormObjects* FormObjects;

// The dialog, made on first use with the main window as its owner.
TFormObjects& ensureFormObjects();
// Shows the dialog modally (the scripted answer in tests); its result.
int showFormObjectsModal();
// Puts a copy of the chosen sign into the main window's sign picture, or clears it (null image).
void showSignInMainWindow(const QImage& picture);
