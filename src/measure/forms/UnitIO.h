#pragma once
// The links dialog "Associating links": the list of files linked to one billboard, with buttons
// to associate more files, open the selected ones with the desktop's program and remove them
// from the list. The "Hyperlinks" command of the item pop-up creates it for the picked
// billboard, fills it, shows it modally, stores the list after OK and destroys it.

#include "shell/forms/Unit1.h"

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;
class QPushButton;
class QStatusBar;

class TFormIO : public QDialog
{
public:
    explicit TFormIO(QWidget* Owner = nullptr);
    ~TFormIO() override;

    QListWidget* ListBox1 = nullptr;
    QPushButton* AssociateBtn = nullptr;
    QPushButton* OpenBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    TFormOv3::TModelOpenDialog OPDialog1;

    void AssociateBtnClick(QObject* Sender);
    void OpenBtnClick(QObject* Sender);
    void DeleteBtnClick(QObject* Sender);
    void ListBox1DblClick(QObject* Sender);

    // The list's entries in their order.
    std::vector<std::string> entries() const;
    void appendEntries(const std::vector<std::string>& paths);
};

// The links dialog while the "Hyperlinks" command runs; nullptr otherwise.
extern TFormIO* TIO;

// Appends to the list of TIO the paths stored for the billboard TheSymbolName.
void PopulateListBox(const std::string& TheSymbolName);
// Stores the list of TIO for the billboard TheSymbolName; a file that cannot be written is
// reported and the stored lists stay as they were. False when nothing was stored.
bool SaveListBoxPopulation(const std::string& TheSymbolName);

namespace mx::measure
{
// The whole "Hyperlinks" command for the billboard id: the dialog is created into TIO, captioned
// with id, filled, shown modally, its list stored after OK, and destroyed.
void editBillboardLinks(const std::string& id);
} // namespace mx::measure
