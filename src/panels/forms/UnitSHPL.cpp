/*
 * Shows a CSV file as a sortable, searchable table in one window that is reused for every file.
 * ShowKorvelCSVFile reads the file, rebuilds the grid model and brings the window up. The search
 * footer works on that model directly, so its results follow the current sort order. Closing hides
 * the window, and the pointer to it stays valid for the next file.
 */
#include "panels/forms/UnitSHPL.h"

#include "panels/CsvTable.h"
#include "platform/WindowPlacement.h"
#include "shell/KorvelMessages.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

TFormSHPL* FormSHPL = nullptr;

namespace
{

// A cell that sorts numbers as numbers and text without regard to case.
class CsvItem : public QStandardItem
{
public:
    using QStandardItem::QStandardItem;
    // Compares as numbers when both cells parse, so 9 comes before 10, which text order would
    // reverse. An empty cell does not parse and is treated as text.
    bool operator<(const QStandardItem& other) const override
    {
        bool a = false, b = false;
        const double x = text().toDouble(&a), y = other.text().toDouble(&b);
        if (a && b)
            return x < y;
        // Exactly one cell is a number here, so returning a puts this cell first only if it is the
        // number. That keeps the order consistent in columns that mix both kinds.
        if (a != b)
            return a; // numbers before text
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

const QBrush kHighlight(QColor(255, 240, 120));

} // namespace

TFormSHPL::TFormSHPL(QWidget* Owner) : QMainWindow(Owner, Qt::Window)
{
    setObjectName(QStringLiteral("FormSHPL"));
    setWindowTitle(QStringLiteral("FormSHPL"));
    resize(964, 454);
    mx::platform::setWindowPlacement(*this, mx::platform::WindowPlacement::ScreenCentre);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    Find1 = file->addAction(QStringLiteral("Find"));
    Find1->setObjectName(QStringLiteral("Find1"));
    connect(Find1, &QAction::triggered, this, [this] { Find1Click(Find1); });

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    GridModel = new QStandardItemModel(this);
    // Cells the model creates by itself are cloned from the prototype; the rows filled from a file
    // bring their own CsvItem objects.
    GridModel->setItemPrototype(new CsvItem());
    ListGrid1 = new QTableView(central);
    ListGrid1->setModel(GridModel);
    ListGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListGrid1->verticalHeader()->setDefaultSectionSize(21);
    ListGrid1->verticalHeader()->hide();
    ListGrid1->horizontalHeader()->setDefaultSectionSize(51);
    ListGrid1->horizontalHeader()->setMinimumHeight(26);
    ListGrid1->horizontalHeader()->setFont(QFont(QStringLiteral("Tahoma"), 11, QFont::Bold));
    ListGrid1->horizontalHeader()->setSortIndicatorShown(true);
    // Set before sorting is enabled, because setSortingEnabled sorts at once by the column the
    // indicator names. Column -1 names none and leaves the rows as they were added.
    ListGrid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder); // file order until a click
    ListGrid1->setSortingEnabled(true);
    ListGrid1->setStyleSheet(QStringLiteral(
        "QTableView::item:focus { background: rgb(182, 202, 234); font-weight: bold; font-size: 11pt; }"));
    layout->addWidget(ListGrid1);

    SearchFooter = new QWidget(central);
    auto* footer = new QHBoxLayout(SearchFooter);
    footer->setContentsMargins(4, 2, 4, 2);
    CloseFooterBtn = new QPushButton(QStringLiteral("X"), SearchFooter);
    CloseFooterBtn->setToolTip(QStringLiteral("Close"));
    SearchText = new QLineEdit(SearchFooter);
    FindNextBtn = new QPushButton(QStringLiteral("Find &next"), SearchFooter);
    FindNextBtn->setToolTip(QStringLiteral("Find next occurence"));
    FindPreviousBtn = new QPushButton(QStringLiteral("Find &previous"), SearchFooter);
    FindPreviousBtn->setToolTip(QStringLiteral("Find previous occurence"));
    HighlightCheck = new QCheckBox(QStringLiteral("Highlight"), SearchFooter);
    HighlightCheck->setToolTip(QStringLiteral("Highlight occurences"));
    MatchCaseCheck = new QCheckBox(QStringLiteral("Match case"), SearchFooter);
    SearchResult = new QLabel(SearchFooter);
    // The casts give the braced list a single element type, without which it could not be deduced
    // from the mixed widget classes.
    for (QWidget* w : {static_cast<QWidget*>(CloseFooterBtn), static_cast<QWidget*>(SearchText),
                       static_cast<QWidget*>(FindNextBtn), static_cast<QWidget*>(FindPreviousBtn),
                       static_cast<QWidget*>(HighlightCheck), static_cast<QWidget*>(MatchCaseCheck),
                       static_cast<QWidget*>(SearchResult)})
        footer->addWidget(w);
    footer->addStretch();
    layout->addWidget(SearchFooter);
    setCentralWidget(central);
    StatusBar1 = statusBar();

    connect(FindNextBtn, &QPushButton::clicked, this, [this] { findInGrid(true); });
    connect(FindPreviousBtn, &QPushButton::clicked, this, [this] { findInGrid(false); });
    connect(SearchText, &QLineEdit::returnPressed, this, [this] { findInGrid(true); });
    // Each change of text or option repaints the matches, while the current cell moves only
    // through the find buttons or Enter.
    connect(HighlightCheck, &QCheckBox::toggled, this, [this] { highlightMatches(); });
    connect(MatchCaseCheck, &QCheckBox::toggled, this, [this] { highlightMatches(); });
    connect(SearchText, &QLineEdit::textChanged, this, [this] { highlightMatches(); });
    connect(CloseFooterBtn, &QPushButton::clicked, SearchFooter, &QWidget::hide);
}

TFormSHPL::~TFormSHPL() = default;

void TFormSHPL::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps Qt from carrying out the close; the window is only hidden, with its
    // table and search text kept.
    event->ignore();
    hide();
}

void TFormSHPL::Find1Click(QObject* /*Sender*/)
{
    ShowMessage("Use the tools on the bottom of the page");
}

void TFormSHPL::FindNextClick(QObject* Sender)
{
    Find1Click(Sender);
}

// Collects every matching cell row by row, then picks the nearest one after or before the current
// cell and wraps at the ends. With hits at (0,2), (3,1) and (5,0) and the cursor on (3,1), forward
// goes to (5,0) and shows "(3 of 3)"; once more wraps to (0,2), "(1 of 3)".
bool TFormSHPL::findInGrid(bool forward)
{
    const QString wanted = SearchText->text();
    const Qt::CaseSensitivity cs = MatchCaseCheck->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    std::vector<QModelIndex> hits;
    for (int r = 0; r < GridModel->rowCount(); ++r)
        for (int c = 0; c < GridModel->columnCount(); ++c)
        {
            const QModelIndex at = GridModel->index(r, c);
            if (!wanted.isEmpty() && at.data().toString().contains(wanted, cs))
                hits.push_back(at);
        }
    // An empty search text gives no hits either. The current cell stays where it is.
    if (hits.empty())
    {
        SearchResult->setText(QStringLiteral("(0 of 0)"));
        return false;
    }
    const QModelIndex current = ListGrid1->currentIndex();
    // Reading order: by row, then by column. It matches the order in which hits is filled, so the
    // first hit found after the cursor is also the nearest.
    const auto before = [](const QModelIndex& a, const QModelIndex& b)
    { return a.row() < b.row() || (a.row() == b.row() && a.column() < b.column()); };
    size_t k = 0;
    if (forward)
    {
        // With no current cell the first hit is taken. The strict comparison skips a hit under the
        // cursor, so repeated searches move on.
        const auto next =
            std::find_if(hits.begin(), hits.end(),
                         [&](const QModelIndex& h) { return !current.isValid() || before(current, h); });
        k = next == hits.end() ? 0 : static_cast<size_t>(next - hits.begin());
    }
    else
    {
        // Starts from the last hit, which stays the answer when nothing lies before the cursor or
        // there is no current cell. The loop tests i before lowering it, so the unsigned index
        // never passes below 0.
        k = hits.size() - 1;
        for (size_t i = hits.size(); i-- > 0;)
            if (current.isValid() && before(hits[i], current))
            {
                k = i;
                break;
            }
    }
    ListGrid1->setCurrentIndex(hits[k]);
    ListGrid1->scrollTo(hits[k]);
    SearchResult->setText(QStringLiteral("(%1 of %2)").arg(k + 1).arg(hits.size()));
    return true;
}

// Goes over the whole grid each time and gives cells that do not match an empty brush, which is
// how old highlights disappear when the text changes or the box is unticked.
void TFormSHPL::highlightMatches()
{
    const QString wanted = SearchText->text();
    const bool on = HighlightCheck->isChecked() && !wanted.isEmpty();
    const Qt::CaseSensitivity cs = MatchCaseCheck->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int r = 0; r < GridModel->rowCount(); ++r)
        for (int c = 0; c < GridModel->columnCount(); ++c)
            if (QStandardItem* item = GridModel->item(r, c))
                item->setBackground(on && item->text().contains(wanted, cs) ? kHighlight : QBrush());
}

TFormSHPL& ensureFormSHPL()
{
    if (!FormSHPL)
        FormSHPL = new TFormSHPL(); // lives for the rest of the run, like the other forms
    return *FormSHPL;
}

void ShowKorvelCSVFile(const std::string& Title, const std::string& CSV, bool AddLineCount,
                       bool FirstLineIsTitle, bool maximized)
{
    TFormSHPL& form = ensureFormSHPL();
    mx::panels::CsvRows rows;
    std::string error;
    // A read error is reported but does not end the call: the window still opens, with whatever
    // rows hold at that point.
    if (!mx::panels::readCsvTable(CSV, rows, error))
        ShowMessage(error);
    QStandardItemModel& model = *form.GridModel;
    // Drops the previous file's cells and labels. The sort indicator is reset as well, so the new
    // file appears in its own order and not under the arrow left from the last one.
    model.clear();
    form.ListGrid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    std::vector<std::string> header;
    if (FirstLineIsTitle && !rows.empty())
    {
        header = rows.front();
        rows.erase(rows.begin());
    }
    // The widest row decides the width. A 3-column header over a row of 5 cells gives 5 columns,
    // the last two without a title, and shorter rows are filled up with empty cells.
    size_t columns = header.size();
    for (const auto& row : rows)
        columns = std::max(columns, row.size());
    const int offset = AddLineCount ? 1 : 0;
    model.setColumnCount(static_cast<int>(columns) + offset);
    for (size_t r = 0; r < rows.size(); ++r)
    {
        QList<QStandardItem*> items;
        // The number is the row's place in the file, counted from 1 without the title line. It
        // moves with its row, so sorting by this column brings back the file order.
        if (AddLineCount)
            items.append(new CsvItem(QString::number(r + 1)));
        for (size_t c = 0; c < columns; ++c)
            items.append(new CsvItem(c < rows[r].size() ? QString::fromStdString(rows[r][c]) : QString()));
        // The model takes ownership of the items and deletes them on the next clear.
        model.appendRow(items);
    }
    QStringList labels;
    // An empty label for the number column keeps the titles above their own columns.
    if (AddLineCount)
        labels << QString();
    for (size_t c = 0; c < columns; ++c)
        labels << (c < header.size() ? QString::fromStdString(header[c]) : QString());
    model.setHorizontalHeaderLabels(labels);
    // Without a title line the header is hidden, and with it the clicks that sort the table.
    form.ListGrid1->horizontalHeader()->setVisible(FirstLineIsTitle);
    form.ListGrid1->resizeColumnsToContents();
    form.setWindowTitle(QString::fromStdString(Title + " " + CSV));
    // The window is reused, so showNormal is needed to undo a maximized state left by an earlier
    // file.
    if (maximized)
        form.showMaximized();
    else
        form.showNormal();
    form.raise();
    form.activateWindow();
}
