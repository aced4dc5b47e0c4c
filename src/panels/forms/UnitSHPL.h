#pragma once
// The list window: any comma-separated file as an editable table (edits are not written back),
// with a search footer, sortable columns and an optional column of line numbers. One window for
// the run; each file shown replaces the table.

#include <QMainWindow>

#include <string>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QStatusBar;
class QTableView;

class TFormSHPL : public QMainWindow
{
public:
    explicit TFormSHPL(QWidget* Owner = nullptr);
    ~TFormSHPL() override;

    QTableView* ListGrid1 = nullptr;
    QStandardItemModel* GridModel = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QAction* Find1 = nullptr; // File > "Find"
    // The search footer.
    QWidget* SearchFooter = nullptr;
    QLineEdit* SearchText = nullptr;
    QPushButton* FindNextBtn = nullptr;     // "Find &next"
    QPushButton* FindPreviousBtn = nullptr; // "Find &previous"
    QCheckBox* HighlightCheck = nullptr;    // "Highlight"
    QCheckBox* MatchCaseCheck = nullptr;    // "Match case"
    QPushButton* CloseFooterBtn = nullptr;  // "Close"
    QLabel* SearchResult = nullptr;         // "(%d of %d)"

    void Find1Click(QObject* Sender);
    void FindNextClick(QObject* Sender);

    // Moves the current cell to the next (or previous) cell holding the search text and shows
    // "(k of n)"; false when no cell holds it.
    bool findInGrid(bool forward);
    // Marks every cell holding the search text (when Highlight is ticked) or clears the marks.
    void highlightMatches();

protected:
    void closeEvent(class QCloseEvent* event) override;
};

extern TFormSHPL* FormSHPL;

// The window, made on first use and kept for the run.
TFormSHPL& ensureFormSHPL();

// Shows the CSV file in the list window: the caption is Title + " " + CSV; AddLineCount puts a
// column of line numbers in front; FirstLineIsTitle makes the first line the header row; the
// window opens maximized or normal, not modal, and comes to the front. A file that cannot be read
// gives a message and an empty table.
void ShowKorvelCSVFile(const std::string& Title, const std::string& CSV, bool AddLineCount,
                       bool FirstLineIsTitle, bool maximized);
