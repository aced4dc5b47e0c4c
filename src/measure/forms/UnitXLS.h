#pragma once
// The measurements workbook: the window that shows the CSV listings (measurements, icons, sphere
// markers, fly-through waypoints) in its grid and exports the shown table as CSV, XML, a
// spreadsheet or a shapefile. One window for the run, shown without being modal.

#include "measure/Workbook.h"
#include "shell/ShellHooks.h"

#include <QWidget>

#include <string>

class QPushButton;
class QTabWidget;
class QTableWidget;

class TFormXLS : public QWidget
{
public:
    // A file dialog of the window: its filter, default extension and the chosen file.
    struct TFileDialog
    {
        bool save = false;
        std::string Title;
        std::string Filter;     // "text|*.a;*.b|..."
        std::string DefaultExt; // added to a name typed without an extension
        std::string FileName;
        // False when cancelled; scripted answers are taken while a dialog script runs.
        bool Execute();
    };

    explicit TFormXLS(QWidget* Owner = nullptr);

    QTabWidget* AdvGridWorkbook1 = nullptr; // one sheet "Sheet 1"
    QTableWidget* WorkBookGrid1 = nullptr;
    QWidget* Panel1 = nullptr;        // the bottom panel
    QPushButton* ImportBtn = nullptr; // "Import", not visible
    QPushButton* Exportbtn = nullptr; // "Export"
    QPushButton* Button1 = nullptr;   // "Selected"
    TFileDialog XLSOpenDialog1;
    TFileDialog XLSSaveDialog1;

    void ImportBtnClick(QObject* Sender);
    // With no Sender the table goes to XLSCurrentFileName without a dialog.
    void ExportbtnClick(QObject* Sender);
    void WorkBookGrid1SelectCell(int ARow);
    void WorkBookGrid1EditCellDone();
    // Walks the selected rows; changes nothing.
    void Button1Click(QObject* Sender);
};

extern TFormXLS* FormXLS;

// The window, made on first use (the program makes it at start-up) and kept for the run.
TFormXLS& ensureFormXLS();

// Shows a listing: the caption, the grid cleared and set to its columns (when it names any),
// the file loaded with "," as delimiter, trimmed and its columns sized to their text; the window
// shown, not modal, and GlobalCSV set to the file. A file that cannot be read is told.
void showInWorkbook(const mx::shell::CsvListing& listing);

namespace mx::measure
{

// The grid operations of the workbook. The header row is the grid's header; rows() gives it as
// row 0 followed by the cells.
void ClearAll(QTableWidget& grid);
void SetColCountEx(QTableWidget& grid, int columns);
// Loads the CSV file (split at ",", quoted fields kept whole) over the grid: its first line is
// the header, the rows replace the grid's rows, and the columns grow to the widest line. False,
// with error set and the grid unchanged, when the file cannot be read.
bool LoadFromCSV(QTableWidget& grid, const std::string& file, std::string& error);
void TrimAll(QTableWidget& grid);
// Sizes every column to its text plus margin [px].
void AutoSizeColumns(QTableWidget& grid, int margin_px);
WorkbookRows gridRows(const QTableWidget& grid);
// Puts rows (row 0 the header) into the grid, replacing what it held.
void setGridRows(QTableWidget& grid, const WorkbookRows& rows);

} // namespace mx::measure
