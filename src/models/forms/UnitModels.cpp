/*
 * Shows a CSV table of 3D models beside a picture of the chosen one and runs the commands on that
 * choice. Loading a table clears the choice; a click on a row then puts its model path, picture
 * and position into globals, which the buttons read. Opening a model hands its path to the main
 * form through GlobalARGVforDebug. Deleting one closes the window and has the catalogue built
 * again. The window is created when first needed and kept afterwards.
 */
#include "models/forms/UnitModels.h"

#include "gis/forms/ViewerWnd.h"
#include "models/ModelsCatalogue.h"
#include "models/ModelsState.h"
#include "models/ModelsWindowRows.h"
#include "models/forms/FormOv3Derived.h"
#include "platform/FileLookup.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/KorvelSystem.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/forms/Unit1.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

// Paths of the chosen row's model and picture. An empty MODEL means that no row is chosen, and the
// open and map buttons then do nothing.
std::string MODEL, IMAGE;
// Position of the chosen row, zero while none is chosen; the web map address is made from the
// latitude and longitude.
double ModelLat = 0, ModelLon = 0, ModelEast = 0, ModelNorth = 0;
// Null until ensureFormModels is first called.
TFormModels* FormModels = nullptr;

namespace
{

// Width of both the panel and the picture in it; the panel's layout has no margins, so the picture
// fills it from side to side.
constexpr int kPanel2Width_px = 441;
constexpr int kLeastTableWidth_px = 200;

// The parent widget owns the button and deletes it.
QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromUtf8(name));
    return b;
}

} // namespace

TFormModels::TFormModels(QWidget* Owner) : QWidget(Owner, Qt::Window)
{
    setObjectName(QStringLiteral("FormModels"));
    setWindowTitle(QStringLiteral("3D models"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    // The two panels are placed by FormResize, not by a layout of the window: a layout's spacing
    // added to the width FormResize gives Panel1 would make the window grow at every resize.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* left = new QVBoxLayout(Panel1);
    left->setContentsMargins(0, 0, 0, 0);
    WorkBookGrid1 = new QTableWidget(Panel1);
    WorkBookGrid1->setObjectName(QStringLiteral("WorkBookGrid1"));
    WorkBookGrid1->verticalHeader()->hide(); // no fixed column
    WorkBookGrid1->verticalHeader()->setDefaultSectionSize(21);
    WorkBookGrid1->horizontalHeader()->setMinimumHeight(26);
    WorkBookGrid1->horizontalHeader()->setSortIndicatorShown(true);
    WorkBookGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    WorkBookGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    WorkBookGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    left->addWidget(WorkBookGrid1);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* right = new QVBoxLayout(Panel2);
    right->setContentsMargins(0, 0, 0, 0);
    GIS = new TGIS_ViewerWnd(Panel2);
    GIS->setObjectName(QStringLiteral("GIS"));
    GIS->setFixedSize(kPanel2Width_px, 399);
    GIS->setBackgroundBrush(QColor(135, 206, 235)); // sky blue
    GIS->setToolTip(QStringLiteral("Use mousewheel to zoom"));
    // With -1 Qt works out the display time from the length of the text.
    GIS->setToolTipDuration(-1);
    right->addWidget(GIS);
    LabelkamaModels = new QLabel(QStringLiteral("Howmany models"), Panel2);
    LabelkamaModels->setObjectName(QStringLiteral("LabelkamaModels"));
    LabelkamaModels->setAlignment(Qt::AlignCenter);
    right->addWidget(LabelkamaModels);
    OpenThe3DModelBtn = button(Panel2, "OpenThe3DModelBtn", "Open the 3D model");
    ShowOnMap = button(Panel2, "ShowOnMap", "Show in Google map");
    DeleteModelBtn = button(Panel2, "DeleteModelBtn", "Delete the model");
    ShowOpenPlanora = button(Panel2, "ShowOpenPlanora", "Show in 2D");
    for (QPushButton* b : {OpenThe3DModelBtn, ShowOnMap, DeleteModelBtn, ShowOpenPlanora})
        right->addWidget(b);
    right->addStretch();
    DeleteModelBtn->hide();
    ShowOpenPlanora->hide();
    // Never smaller than the picture and its buttons, with room for some of the table.
    setMinimumSize(kPanel2Width_px + kLeastTableWidth_px, Panel2->sizeHint().height());
    // At least 654 high, or more when the panel needs it: a minimum height of 700 gives 700.
    resize(1057, std::max(654, minimumHeight()));

    connect(WorkBookGrid1, &QTableWidget::cellClicked, this,
            [this](int row, int column)
            {
                // The handler counts the header as row 0, hence the row + 1 below: a click on the
                // first model arrives as 0, is passed as 1 and becomes 0 again there. The handler
                // needs a variable for canSelect, but its value is not used afterwards.
                bool canSelect = true;
                WorkBookGrid1SelectCell(WorkBookGrid1, column, row + 1, canSelect);
            });
    connect(OpenThe3DModelBtn, &QPushButton::clicked, this,
            [this] { OpenThe3DModelBtnClick(OpenThe3DModelBtn); });
    connect(ShowOnMap, &QPushButton::clicked, this, [this] { ShowOnMapClick(ShowOnMap); });
    connect(DeleteModelBtn, &QPushButton::clicked, this, [this] { DeleteModelBtnClick(DeleteModelBtn); });
    // handled is passed by reference, so the value GISMouseWheel sets goes back to the viewer.
    connect(GIS, &TGIS_ViewerWnd::mouseWheel, this,
            [this](QWheelEvent* event, bool& handled)
            { GISMouseWheel(GIS, event->angleDelta().y(), handled); });
}

TFormModels::~TFormModels() = default;

// Fills the grid from csvFile: the first line gives the header and each later line that is not
// blank gives a row. columnCount is the least number of columns. When no line can be read, the
// grid is left empty, the user is told and the result is false.
bool TFormModels::loadTable(const std::string& csvFile, int columnCount, int sortColumn)
{
    const std::vector<std::string> lines = mx::platform::readTextLines(csvFile);
    // No row of the new table is chosen yet: nothing of an earlier one stays to act on.
    MODEL.clear();
    IMAGE.clear();
    ModelLat = ModelLon = ModelEast = ModelNorth = 0;
    DeleteModelBtn->hide();
    showPicture({});
    // Sorting must be off during the fill: otherwise setting a cell in the sorted column could
    // move its row, and the next cells would land in another one.
    WorkBookGrid1->setSortingEnabled(false);
    WorkBookGrid1->clear();
    WorkBookGrid1->setRowCount(0);
    WorkBookGrid1->setColumnCount(columnCount);
    if (lines.empty())
    {
        ShowMessage("Can not read " + csvFile);
        return false;
    }
    std::vector<std::vector<std::string>> rows;
    rows.push_back(mx::models::csvFieldsOf(lines.front()));
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (!mx::platform::trim(lines[i]).empty())
            rows.push_back(mx::models::csvFieldsOf(lines[i]));
    // The grid grows to the file's widest line, as a table loaded from a file does.
    std::size_t columns = static_cast<std::size_t>(columnCount);
    for (const auto& r : rows)
        columns = std::max(columns, r.size());
    WorkBookGrid1->setColumnCount(static_cast<int>(columns));
    QStringList header;
    // Columns beyond the header line get an empty caption: with 5 names and a widest line of 7
    // fields, the last two have none.
    for (std::size_t c = 0; c < columns; ++c)
        header << (c < rows[0].size() ? QString::fromStdString(rows[0][c]) : QString());
    WorkBookGrid1->setHorizontalHeaderLabels(header);
    // rows[0] is the header, so line r of the table goes to grid row r - 1.
    WorkBookGrid1->setRowCount(static_cast<int>(rows.size() - 1));
    for (std::size_t r = 1; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            WorkBookGrid1->setItem(static_cast<int>(r - 1), static_cast<int>(c),
                                   new QTableWidgetItem(QString::fromStdString(rows[r][c])));
    WorkBookGrid1->resizeColumnsToContents();
    // The cells hold text, so the order is a text order with the greatest first; dates written
    // year first therefore come latest first.
    WorkBookGrid1->sortItems(sortColumn, Qt::DescendingOrder);
    return true;
}

// Makes the clicked row the current choice. ARow counts the header as row 0; a row outside the
// table leaves the earlier choice standing.
void TFormModels::WorkBookGrid1SelectCell(QObject* /*Sender*/, int /*ACol*/, int ARow, bool& CanSelect)
{
    CanSelect = true;
    const int row = ARow - 1;
    if (row < 0 || row >= WorkBookGrid1->rowCount())
        return;
    WorkBookGrid1->selectRow(row);
    std::vector<std::string> cells;
    for (int c = 0; c < WorkBookGrid1->columnCount(); ++c)
    {
        // A line shorter than the grid has no item in its last cells. They are read as empty text
        // so that each later field keeps its column.
        const QTableWidgetItem* item = WorkBookGrid1->item(row, c);
        cells.push_back(item ? item->text().toStdString() : std::string());
    }
    const mx::models::ModelRow selected = mx::models::modelRowFrom(cells, WorkBookGrid1->columnCount());
    MODEL = selected.model;
    ModelLat = selected.lat;
    ModelLon = selected.lon;
    ModelEast = selected.east;
    ModelNorth = selected.north;
    setWindowTitle(QString::fromStdString(MODEL));
    DeleteModelBtn->setVisible(selected.catalogue);
    // This caption also decides what the button does: ShowOnMapClick looks for "GOOGLE" in it, so
    // a change of wording here must be matched there.
    ShowOnMap->setText(mx::models::hasCoordinates(selected) ? QStringLiteral("Show in Google map")
                                                            : QStringLiteral("Add PRJ"));
    ShowOpenPlanora->hide();
    IMAGE = mx::models::modelPicture(MODEL);
    showPicture(IMAGE);
}

// Closes the earlier picture first, so an empty path or a file that does not open leaves the
// viewer empty, without a message.
void TFormModels::showPicture(const std::string& picture)
{
    GIS->close();
    std::string error;
    if (picture.empty() || !GIS->open(picture, error))
        return;
    // Three times the zoom that opening left: 0.5 becomes 1.5.
    GIS->setZoom(GIS->zoom() * 3.0);
}

void TFormModels::GISMouseWheel(QObject* /*Sender*/, int WheelDelta, bool& Handled)
{
    GIS->setZoom(mx::models::zoomAfterWheel(GIS->zoom(), WheelDelta));
    Handled = true;
}

void TFormModels::OpenThe3DModelBtnClick(QObject* /*Sender*/)
{
    if (MODEL.empty() || !FormOv3)
        return;
    GlobalARGVforDebug = MODEL;
    showMinimized();
    // The null sender matters: with any other, ReadModelBtnClick clears GlobalARGVforDebug and the
    // open dialogue appears instead of the chosen model.
    FormOv3->ReadModelBtnClick(nullptr);
}

// Opens the web map at the model's position or, when the button reads "Add PRJ", copies a PRJ file
// beside the model and opens the model again.
void TFormModels::ShowOnMapClick(QObject* /*Sender*/)
{
    if (MODEL.empty())
        return; // no row chosen
    if (ShowOnMap->text().toUpper().contains(QStringLiteral("GOOGLE")))
    {
        showMinimized();
        const std::string host =
            KORVELINI ? KORVELINI->ReadString("Services", "WebMapHost", "") : std::string();
        mx::platform::openDocument(
            mx::models::modelWebMapAddress(mx::models::webMapBase(host), ModelLat, ModelLon));
        return;
    }
    std::string prj;
    if (!KorvelOpenFile(prj, "", "PRJ file (*.PRJ)|*.prj", "Open the PRJ file (input)", ""))
        return;
    // A ".prj" the model already has is replaced whatever the case of its name, so the model
    // never ends up with two of them.
    std::string target = mx::platform::resolvePathNoCase(mx::platform::changeExtension(MODEL, ".PRJ"));
    // Nothing to replace, so the file gets a new name: for house.obj an existing house.prj is the
    // target, otherwise house.PRJ.
    if (target.empty())
        target = mx::platform::changeExtension(MODEL, ".PRJ");
    if (!KorvelCopyFile(prj, target))
    {
        ShowMessage("Can not copy the PRJ file beside\n" + MODEL);
        return;
    }
    GlobalARGVforDebug = MODEL;
    showMinimized();
    if (FormOv3)
        FormOv3->ReadModelBtnClick(nullptr);
}

// Deletes the folder of the chosen model, but only if modelFolderToDelete accepts it and the user
// then confirms; a refusal is shown with its reason.
void TFormModels::DeleteModelBtnClick(QObject* /*Sender*/)
{
    std::string folder, why;
    // getenv gives null when HOME is not set, and a std::string must not be built from null, so an
    // empty text is passed instead.
    const char* home = std::getenv("HOME");
    if (!mx::models::modelFolderToDelete(MODEL, GlobalWhereSearched3dModels, home ? home : "", folder, why))
    {
        MyMessageBox(why, "Delete the model", MB_OK | MB_ICONWARNING);
        return;
    }
    const std::string question =
        mx::models::deleteModelQuestion(folder, mx::models::filesNotTheModelsOwn(MODEL));
    if (MyMessageBox(question, folder, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    // The picture may lie in the folder about to go, so the viewer closes it before the deletion.
    showPicture({});
    if (!KorvelDeleteDirectory(folder))
        ShowMessage("Can not delete\n" + folder);
    // Done after a failed deletion as well, so the new table follows what is still on the disk.
    close();
    DoExploreModels();
}

// Panel2 keeps its width at the right and Panel1 gets the rest: a width of 1057 splits into 616
// and 441. In a window narrower than 441 Panel2 takes it all, and Panel1 gets 0 and never a
// negative width.
void TFormModels::FormResize(QObject* /*Sender*/)
{
    const int panel2 = std::min(kPanel2Width_px, width());
    Panel1->setGeometry(0, 0, width() - panel2, height());
    Panel2->setGeometry(width() - panel2, 0, panel2, height());
}

void TFormModels::showOnScreen()
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen)
    {
        // A window manager maximises the window to this area; without one the size stands.
        const QRect free = screen->availableGeometry();
        // setGeometry places the area inside the frame, so the frame's share is taken off: on a
        // screen 1920 wide with 10 of frame, the inside becomes 1910.
        setGeometry(free.adjusted(0, 0, -(frameGeometry().width() - width()),
                                  -(frameGeometry().height() - height())));
    }
    // This also brings the window back after the open or map button has minimised it.
    showMaximized();
    raise();
    activateWindow();
}

void TFormModels::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize(this);
}

// Creates the window on the first call and returns the same one later. With WA_QuitOnClose off,
// this window alone does not keep the program running once the main one is closed.
TFormModels& ensureFormModels()
{
    if (!FormModels)
    {
        FormModels = new TFormModels(); // lives for the rest of the run, like the other forms
        // Its own taskbar button: a top-level window of its own.
        FormModels->setAttribute(Qt::WA_QuitOnClose, false);
    }
    return *FormModels;
}
