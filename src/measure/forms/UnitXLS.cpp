/*
 * Shows CSV listings as an editable table in one shared window and exchanges that table with
 * files. A listing is read into rows of text, put into the grid, trimmed and sized; export goes
 * the other way, reading the rows back out of the grid. In both directions row 0 of the text rows
 * is the grid's header, so grid row r is text row r + 1. Code that fills the grid blocks its
 * signals, which keeps the edited flag for changes made by the user.
 */
#include "measure/forms/UnitXLS.h"

#include "measure/MeasureState.h"
#include "platform/DialogScript.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

// Null until ensureFormXLS makes the window.
TFormXLS* FormXLS = nullptr;

// Changes FileName only when a file was chosen; a cancelled dialog leaves it as it was.
bool TFormXLS::TFileDialog::Execute()
{
    using mx::platform::DialogKind;
    mx::platform::DialogAnswer answer;
    // A scripted answer replaces the dialog entirely, so no window opens. An accepted answer with
    // an empty name counts as cancelled.
    if (mx::platform::takeScriptedAnswer(
            {save ? DialogKind::SaveFile : DialogKind::OpenFile, Title, FileName}, answer))
    {
        if (!answer.accepted || answer.text.empty())
            return false;
        FileName = answer.text;
        return true;
    }
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(Title));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving may name a file that does not exist yet; opening may not.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QStringList filters;
    for (const std::string& f : mx::shell::toQtNameFilters(Filter))
        filters << QString::fromStdString(f);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QString::fromStdString(DefaultExt));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = dialog.selectedFiles().front().toStdString();
    return true;
}

// Qt::Window keeps this a window of its own even when it has an Owner; without the flag it would
// be embedded in the owner.
TFormXLS::TFormXLS(QWidget* Owner) : QWidget(Owner, Qt::Window)
{
    setObjectName("FormXLS");
    setWindowTitle("Measurements");
    resize(900, 500);
    auto* layout = new QVBoxLayout(this);
    AdvGridWorkbook1 = new QTabWidget(this);
    AdvGridWorkbook1->setObjectName("AdvGridWorkbook1");
    WorkBookGrid1 = new QTableWidget(AdvGridWorkbook1);
    WorkBookGrid1->setObjectName("WorkBookGrid1");
    WorkBookGrid1->verticalHeader()->setVisible(false); // no fixed column
    WorkBookGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    WorkBookGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    WorkBookGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    AdvGridWorkbook1->addTab(WorkBookGrid1, "Sheet 1");
    layout->addWidget(AdvGridWorkbook1);

    Panel1 = new QWidget(this);
    auto* buttons = new QHBoxLayout(Panel1);
    ImportBtn = new QPushButton("Import", Panel1);
    ImportBtn->setObjectName("ImportBtn");
    ImportBtn->setVisible(false);
    Exportbtn = new QPushButton("Export", Panel1);
    Exportbtn->setObjectName("Exportbtn");
    Button1 = new QPushButton("Selected", Panel1);
    Button1->setObjectName("Button1");
    buttons->addWidget(ImportBtn);
    buttons->addWidget(Exportbtn);
    buttons->addWidget(Button1);
    buttons->addStretch();
    layout->addWidget(Panel1);

    XLSOpenDialog1 = {
        false, "Open", "Excel files (*.XLS;*.CSV;*.XML;*.XLSX)|*.xls;*.csv;*.XML;*.xlsx", "xls", {}};
    XLSSaveDialog1 = {true, "Save As", "*.CSV|*.csv|*.XLS|*.xls|*.XML|*.xml|*.SHP|*.shp", "xls", {}};

    connect(ImportBtn, &QPushButton::clicked, this, [this] { ImportBtnClick(ImportBtn); });
    // Passing the button as Sender is what makes ExportbtnClick ask for a file name.
    connect(Exportbtn, &QPushButton::clicked, this, [this] { ExportbtnClick(Exportbtn); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
    // Grid rows count from 0 without the header, so the first data row is passed on as 1; when no
    // cell is current, Qt gives -1 and 0 is passed.
    connect(WorkBookGrid1, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { WorkBookGrid1SelectCell(row + 1); });
    // Loading blocks the grid's signals, so only a user's edit gets here.
    connect(WorkBookGrid1, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem*) { WorkBookGrid1EditCellDone(); });
}

// The grid is touched only after the whole file was read, so a cancelled or failed import leaves
// the shown table in place.
void TFormXLS::ImportBtnClick(QObject* /*Sender*/)
{
    XLSOpenDialog1.FileName.clear();
    if (!XLSOpenDialog1.Execute())
        return;
    XLSCurrentFileName = XLSOpenDialog1.FileName;
    mx::measure::WorkbookRows rows;
    std::string error;
    const auto result = mx::measure::importWorkbook(XLSCurrentFileName, rows, error);
    if (result == mx::measure::WorkbookFile::Failed)
        MyMessageBox(error, "Import", MB_OK);
    if (result != mx::measure::WorkbookFile::Done)
        return;
    mx::measure::ClearAll(*WorkBookGrid1);
    mx::measure::setGridRows(*WorkBookGrid1, rows);
    mx::measure::TrimAll(*WorkBookGrid1);
    mx::measure::AutoSizeColumns(*WorkBookGrid1, 4);
}

void TFormXLS::ExportbtnClick(QObject* Sender)
{
    std::string target = XLSCurrentFileName;
    if (Sender)
    {
        // Execute hands FileName to a scripted dialog as part of the request, so the name from the
        // last export is cleared first.
        XLSSaveDialog1.FileName.clear();
        if (!XLSSaveDialog1.Execute())
            return;
        target = XLSSaveDialog1.FileName;
    }
    std::string error;
    if (mx::measure::exportWorkbook(mx::measure::gridRows(*WorkBookGrid1), target, GlobalCSV, error) ==
        mx::measure::WorkbookFile::Failed)
    {
        MyMessageBox("Could not export to " + target + "\n" + error, "Export", MB_OK);
        return;
    }
    // Reached only when the export did not fail: after a failure the edits still count as unsaved.
    edited = false;
}

void TFormXLS::WorkBookGrid1SelectCell(int ARow)
{
    GlobalXLSRow = ARow;
}

void TFormXLS::WorkBookGrid1EditCellDone()
{
    edited = true;
}

void TFormXLS::Button1Click(QObject* /*Sender*/)
{
    // The selection is left as it is: the button has no effect on the table or the files.
}

TFormXLS& ensureFormXLS()
{
    if (!FormXLS)
        FormXLS = new TFormXLS(); // lives for the rest of the run, like the other forms
    return *FormXLS;
}

void showInWorkbook(const mx::shell::CsvListing& listing)
{
    TFormXLS& form = ensureFormXLS();
    form.setWindowTitle(QString::fromStdString(listing.caption));
    QTableWidget& grid = *form.WorkBookGrid1;
    if (listing.columns > 0)
    {
        // Clearing comes before the column count is set, so columns that stay do not keep the
        // previous listing's labels. A listing without a column count keeps the grid's present
        // width.
        mx::measure::ClearAll(grid);
        mx::measure::SetColCountEx(grid, listing.columns);
    }
    std::string error;
    if (!mx::measure::LoadFromCSV(grid, listing.file, error))
        MyMessageBox(error, "Measurements", MB_OK);
    // Trimming comes before sizing, otherwise blanks around a text would widen its column.
    mx::measure::TrimAll(grid);
    mx::measure::AutoSizeColumns(grid, 4);
    form.show();
    form.raise();
    GlobalCSV = listing.file;
}

namespace mx::measure
{

// Removes the rows and blanks the labels but keeps the number of columns.
void ClearAll(QTableWidget& grid)
{
    const QSignalBlocker quiet(grid);
    grid.clearContents();
    grid.setRowCount(0);
    // clearContents leaves header items alone, so each is replaced by an empty one; the grid owns
    // the new item and deletes the old.
    for (int c = 0; c < grid.columnCount(); ++c)
        grid.setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
}

void SetColCountEx(QTableWidget& grid, int columns)
{
    const QSignalBlocker quiet(grid);
    grid.setColumnCount(std::max(columns, 0));
}

bool LoadFromCSV(QTableWidget& grid, const std::string& file, std::string& error)
{
    WorkbookRows rows;
    if (!readWorkbookCsv(file, rows, error))
        return false;
    // The grid's present width is the minimum: with 5 columns set and a widest line of 7 fields
    // the grid grows to 7, with a widest line of 3 it stays at 5.
    size_t columns = static_cast<size_t>(grid.columnCount());
    for (const auto& row : rows)
        columns = std::max(columns, row.size());
    // setGridRows blocks the signals again; its blocker restores the state it found, so they stay
    // blocked until this one ends.
    const QSignalBlocker quiet(grid);
    grid.setColumnCount(static_cast<int>(columns));
    setGridRows(grid, rows);
    return true;
}

void TrimAll(QTableWidget& grid)
{
    const QSignalBlocker quiet(grid);
    // A column or cell may have no item, which Qt reports as null; those are passed over.
    for (int c = 0; c < grid.columnCount(); ++c)
        if (QTableWidgetItem* header = grid.horizontalHeaderItem(c))
            header->setText(header->text().trimmed());
    for (int r = 0; r < grid.rowCount(); ++r)
        for (int c = 0; c < grid.columnCount(); ++c)
            if (QTableWidgetItem* item = grid.item(r, c))
                item->setText(item->text().trimmed());
}

void AutoSizeColumns(QTableWidget& grid, int margin_px)
{
    grid.resizeColumnsToContents();
    for (int c = 0; c < grid.columnCount(); ++c)
        grid.setColumnWidth(c, grid.columnWidth(c) + margin_px);
}

// The inverse of setGridRows: the header first, then the cells, with a missing item read as empty
// text.
WorkbookRows gridRows(const QTableWidget& grid)
{
    WorkbookRows rows;
    std::vector<std::string> header;
    for (int c = 0; c < grid.columnCount(); ++c)
    {
        const QTableWidgetItem* item = grid.horizontalHeaderItem(c);
        header.push_back(item ? item->text().toStdString() : std::string());
    }
    rows.push_back(std::move(header));
    for (int r = 0; r < grid.rowCount(); ++r)
    {
        std::vector<std::string> row;
        for (int c = 0; c < grid.columnCount(); ++c)
        {
            const QTableWidgetItem* item = grid.item(r, c);
            row.push_back(item ? item->text().toStdString() : std::string());
        }
        rows.push_back(std::move(row));
    }
    // Columns left over from a wider listing, empty in every row and the header, are no part of it.
    size_t used = 0;
    for (const auto& row : rows)
        for (size_t c = row.size(); c > used; --c)
            if (!row[c - 1].empty())
            {
                used = c;
                break;
            }
    for (auto& row : rows)
        row.resize(used);
    return rows;
}

void setGridRows(QTableWidget& grid, const WorkbookRows& rows)
{
    const QSignalBlocker quiet(grid);
    size_t columns = static_cast<size_t>(grid.columnCount());
    for (const auto& row : rows)
        columns = std::max(columns, row.size());
    grid.clearContents();
    grid.setColumnCount(static_cast<int>(columns));
    // Row 0 goes to the header, so 4 text rows make 3 grid rows. The empty case is separate
    // because size() - 1 would wrap around on an unsigned zero.
    grid.setRowCount(rows.empty() ? 0 : static_cast<int>(rows.size() - 1));
    for (size_t c = 0; c < columns; ++c)
    {
        // Columns beyond the header line's fields get an empty label, which also removes a label
        // left from the previous table.
        const bool named = !rows.empty() && c < rows[0].size();
        grid.setHorizontalHeaderItem(
            static_cast<int>(c),
            new QTableWidgetItem(named ? QString::fromStdString(rows[0][c]) : QString()));
    }
    // Short rows leave their last cells without an item.
    for (size_t r = 1; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            grid.setItem(static_cast<int>(r - 1), static_cast<int>(c),
                         new QTableWidgetItem(QString::fromStdString(rows[r][c])));
}

} // namespace mx::measure
