/*
 * Runs the dialog with the palette of signs to place and the table that shows or hides the signs
 * or layers already in the scene. A click in the palette copies a picture into m_selected, which
 * can be recoloured and is what chosenSign hands to the view. The signs and layers tables share
 * one grid: rows are written to a CSV file, loaded from it and then given tick boxes, and m_table
 * remembers which kind is shown. Filling the grid raises the same signals as a user's click, so
 * m_filling must be set meanwhile.
 */
#include "measure/forms/UnitObjects.h"

#include "engine/ov3dx.h"
#include "measure/MeasureState.h"
#include "measure/forms/UnitXLS.h"
#include "platform/AtomicWrite.h"
#include "platform/DialogScript.h"
#include "platform/TextUtil.h"
#include "platform/WindowPlacement.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellState.h"
#include "shell/Startup.h"
#include "shell/forms/MainWindowControls.h"
#include "shell/forms/Unit1.h"
#include "view/Billboards.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <charconv>

// Null until ensureFormObjects creates the dialog, and null again once it is destroyed, so users
// outside this unit test it first.
TFormObjects* FormObjects = nullptr;

namespace
{

// Positions in the five-column table: the name is in column 0, the visibility mark in column 3 and
// the picture in column 4.
constexpr int kCheckColumn = 3;
constexpr int kPictureColumn = 4;
constexpr int kThumb_px = 48;
constexpr int kSelected_px = 128;

// Keeps the proportions: a 200 x 100 picture fitted to 48 becomes 48 x 24. A null picture gives a
// null pixmap, which callers use to clear an icon.
QPixmap fitted(const QImage& picture, int side_px)
{
    if (picture.isNull())
        return {};
    return QPixmap::fromImage(
        picture.scaled(side_px, side_px, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QColor toQColor(unsigned c)
{
    // The lowest byte is red, then green, then blue: 0x00FFFF gives red 255, green 255 and blue 0,
    // which is yellow.
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

// Turns the table's "1"/"0" text of the row's check column into a tick box in that state.
void makeTickBox(QTableWidget* grid, int row)
{
    // A row that ended early has no item here, so one is made; having no text, it starts unticked.
    // Any text other than "1" counts as unticked. Call this with m_filling set, since each change
    // to the item raises itemChanged.
    QTableWidgetItem* check = grid->item(row, kCheckColumn);
    if (!check)
        grid->setItem(row, kCheckColumn, check = new QTableWidgetItem);
    const bool ticked = check->text().trimmed() == QStringLiteral("1");
    check->setText({});
    check->setFlags(check->flags() | Qt::ItemIsUserCheckable);
    check->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void setTextColour(QLineEdit* edit, unsigned colour)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, toQColor(colour));
    edit->setPalette(palette);
}

} // namespace

TFormObjects::TFormObjects(QWidget* Owner)
    : QDialog(Owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormObjects"));
    setWindowTitle(QStringLiteral("Objects to show"));

    auto* menu = new QMenuBar(this);
    QMenu* file = menu->addMenu(QStringLiteral("File"));
    Close1 = file->addAction(QStringLiteral("Close"));
    Close1->setObjectName(QStringLiteral("Close1"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    SignsTabSheet = new QWidget;
    SignsTabSheet->setObjectName(QStringLiteral("SignsTabSheet"));
    ActiveSignsTabSheet = new QWidget;
    ActiveSignsTabSheet->setObjectName(QStringLiteral("ActiveSignsTabSheet"));
    PageControl1->addTab(SignsTabSheet, QStringLiteral("All signs"));
    PageControl1->addTab(ActiveSignsTabSheet, QStringLiteral("Active signs"));

    // ---- "All signs": the palette, six pictures a row, and the chosen sign beside it ----------
    Panel1 = new QWidget(SignsTabSheet);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* grid = new QGridLayout(Panel1);
    grid->setSpacing(2);
    grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The buttons are created once, hidden and disabled, and are only given pictures later. Place
    // 7, for example, is named IM08 and sits in row 1, column 1.
    for (int i = 0; i < kPalettePlaces; ++i)
    {
        IM[i] = new QToolButton(Panel1);
        IM[i]->setObjectName(QString::asprintf("IM%02d", i + 1));
        IM[i]->setAutoRaise(true);
        IM[i]->setIconSize(QSize(kThumb_px, kThumb_px));
        IM[i]->setFixedSize(kThumb_px + 6, kThumb_px + 6);
        IM[i]->setVisible(false);
        IM[i]->setEnabled(false);
        grid->addWidget(IM[i], i / 6, i % 6);
        // A copy of the pointer is captured by value, since the loop variable is gone by the time
        // of the click.
        QToolButton* place = IM[i];
        connect(place, &QToolButton::clicked, this, [this, place] { IM01Click(place); });
    }
    StatusBar1 = new QStatusBar(SignsTabSheet);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    SelectedIconImage = new QLabel(SignsTabSheet);
    SelectedIconImage->setObjectName(QStringLiteral("SelectedIconImage"));
    SelectedIconImage->setFixedSize(kSelected_px, kSelected_px);
    SelectedIconImage->setAlignment(Qt::AlignCenter);
    IconName = new QLabel(QStringLiteral("No icon selected"), SignsTabSheet);
    IconName->setObjectName(QStringLiteral("IconName"));
    IconText = new QLineEdit(SignsTabSheet);
    IconText->setObjectName(QStringLiteral("IconText"));
    BillboardStaticCheck = new QCheckBox(QStringLiteral("Static"), SignsTabSheet);
    BillboardStaticCheck->setObjectName(QStringLiteral("BillboardStaticCheck"));
    ObjectHeight = new QLineEdit(SignsTabSheet);
    ObjectHeight->setObjectName(QStringLiteral("ObjectHeight"));
    // Typing is limited to at most six digits, so the height has no sign or blank and its largest
    // value, 999999, fits an int. An empty field is allowed.
    ObjectHeight->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), this));
    ChangeColorBtn = new QPushButton(QStringLiteral("Change Color"), SignsTabSheet);
    ChangeColorBtn->setObjectName(QStringLiteral("ChangeColorBtn"));
    OkSquareBtn = new QPushButton(QStringLiteral("OK"), SignsTabSheet);
    OkSquareBtn->setObjectName(QStringLiteral("OkSquareBtn"));
    OkSquareBtn->setDefault(true);
    ColorDialog1.Color = 0x00FFFF; // yellow

    auto* chosen = new QVBoxLayout;
    chosen->addWidget(SelectedIconImage);
    chosen->addWidget(IconName);
    chosen->addWidget(new QLabel(QStringLiteral("Icon text"), SignsTabSheet));
    chosen->addWidget(IconText);
    chosen->addWidget(BillboardStaticCheck);
    chosen->addWidget(new QLabel(QStringLiteral("Height (cm)"), SignsTabSheet));
    chosen->addWidget(ObjectHeight);
    chosen->addWidget(ChangeColorBtn);
    chosen->addStretch(1);
    chosen->addWidget(OkSquareBtn);
    auto* paletteColumn = new QVBoxLayout;
    paletteColumn->addWidget(Panel1, 1);
    paletteColumn->addWidget(StatusBar1);
    auto* signsPage = new QHBoxLayout(SignsTabSheet);
    signsPage->addLayout(paletteColumn, 1);
    signsPage->addLayout(chosen);

    // ---- "Active signs": the table and its refresh ----------------------------------------------
    SatamGrid = new QTableWidget(ActiveSignsTabSheet);
    SatamGrid->setObjectName(QStringLiteral("SatamGrid"));
    SatamGrid->verticalHeader()->setVisible(false);
    RefreshSceneBtn = new QPushButton(QStringLiteral("Refresh scene"), ActiveSignsTabSheet);
    RefreshSceneBtn->setObjectName(QStringLiteral("RefreshSceneBtn"));
    auto* activePage = new QVBoxLayout(ActiveSignsTabSheet);
    activePage->addWidget(SatamGrid, 1);
    activePage->addWidget(RefreshSceneBtn, 0, Qt::AlignLeft);

    auto* outer = new QVBoxLayout(this);
    outer->setMenuBar(menu);
    outer->addWidget(PageControl1);
    resize(640, 560);
    mx::platform::setWindowPlacement(*this, mx::platform::WindowPlacement::ScreenCentre);

    // The dialog's own built-in sign until the palette is filled.
    m_selected = mx::measure::blueFlagPicture();
    // Set directly and not through showSelected, so the sign shown in the main window stays as it
    // was while the dialog is being built.
    SelectedIconImage->setPixmap(fitted(m_selected, kSelected_px));

    connect(Close1, &QAction::triggered, this, [this] { Close1Click(Close1); });
    connect(ChangeColorBtn, &QPushButton::clicked, this, [this] { ChangeColorBtnClick(ChangeColorBtn); });
    connect(OkSquareBtn, &QPushButton::clicked, this, [this] { accept(); });
    connect(RefreshSceneBtn, &QPushButton::clicked, this, [this] { RefreshSceneBtnClick(RefreshSceneBtn); });
    connect(PageControl1, &QTabWidget::currentChanged, this,
            [this](int page)
            {
                // Page changes made while the dialog is hidden are ignored; showEvent then runs
                // the handler of whichever page is in front.
                if (isVisible())
                    pageShown(page);
            });
    connect(SatamGrid, &QTableWidget::cellClicked, this,
            [this](int row, int column) { SatamGridSelectCell(row, column); });
    connect(SatamGrid, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item)
            {
                // Setting text, flags or a check state from code raises this signal too. Without
                // the m_filling test, loading a table would apply half-filled rows to the scene.
                // The flag test leaves out marks that are plain text.
                if (!m_filling && item->column() == kCheckColumn && (item->flags() & Qt::ItemIsUserCheckable))
                    SatamGridCheckBoxMouseUp(item->row(), item->column());
            });
}

TFormObjects::~TFormObjects()
{
    // Clears the global only if it means this dialog, so that ensureFormObjects can create a new
    // one afterwards.
    if (FormObjects == this)
        FormObjects = nullptr;
}

void TFormObjects::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The page already in front sends no currentChanged when the dialog opens, so its handler is
    // run here. Qt also sends this event when a minimized window is restored, so the page handlers
    // must bear being run again.
    pageShown(PageControl1->currentIndex());
}

void TFormObjects::pageShown(int page)
{
    if (page == PageControl1->indexOf(SignsTabSheet))
        SignsTabSheetShow(SignsTabSheet);
    else
        ActiveSignsTabSheetShow(ActiveSignsTabSheet);
}

void TFormObjects::SignsTabSheetShow(QObject* /*Sender*/)
{
    // DezeSatams is the number of signs loaded, and zero means that the palette still has to be
    // filled. Once it is set, showing the page again only renews the status text.
    if (DezeSatams == 0)
    {
        // With no sign files at all, a built-in flag is written to disk and becomes the one entry
        // of the list. If writing fails, the count stays 0 and the next showing tries again.
        if (SatamsList.empty())
        {
            // Written to the data folder: the program's own folder may not be writable.
            std::string error;
            const std::string flag = mx::measure::writeBlueFlag(mx::shell::userSignFolder(KORVEL_), error);
            if (flag.empty())
                ShowMessage(error);
            else
            {
                SatamsList.push_back(flag);
                // The start-up finds it there from now on, and the Signs mode has a sign now.
                if (FormOv3 && !ConfiguredForSolar)
                    mx::shell::setControlVisible(FormOv3->SimanTactiModeBtn, true);
            }
        }
        DezeSatams = static_cast<int>(SatamsList.size());
        SetSatamim();
    }
    StatusBar1->showMessage(
        QStringLiteral(" Click on the requested picture to select. The height may also be set."));
}

void TFormObjects::SetSatamim()
{
    // Button i and palette entry i belong together, and IM01Click finds the sign by that position.
    // The palette must therefore hold no more than kPalettePlaces entries, or its loop would run
    // past the end of IM.
    const mx::measure::PaletteContent content = mx::measure::loadPalette(SatamsList);
    m_palette = content.signs;
    for (int i = 0; i < kPalettePlaces; ++i)
    {
        const bool used = i < static_cast<int>(m_palette.size());
        // Unused places are hidden and also lose their icon and tip, so nothing of an earlier,
        // longer palette remains.
        IM[i]->setVisible(used);
        IM[i]->setEnabled(used);
        IM[i]->setIcon(used ? QIcon(fitted(m_palette[static_cast<size_t>(i)].picture, kThumb_px)) : QIcon());
        IM[i]->setToolTip(used ? QString::fromStdString(m_palette[static_cast<size_t>(i)].caption)
                               : QString());
    }
    const std::string message = mx::measure::paletteMessage(content);
    if (!message.empty())
        ShowMessage(message);
    // Picks the first sign as if it had been clicked, so that a filled palette has a choice from
    // the start.
    if (!m_palette.empty())
        IM01Click(IM[0]);
}

void TFormObjects::IM01Click(QObject* Sender)
{
    LastIconName.clear();
    // A null sender, or one that is no palette button, leaves the choice as it is; the height
    // below is still renewed.
    for (int i = 0; Sender && i < static_cast<int>(m_palette.size()); ++i)
        if (Sender == IM[i])
        {
            m_selectedIndex = i;
            // A copy, so recolouring does not touch the palette, and clicking the same sign again
            // brings back its own colours.
            m_selected = m_palette[static_cast<size_t>(i)].picture;
            IconName->setText(IM[i]->toolTip());
            showSelected();
        }
    // Each pick derives the height from the icon text again and so replaces a height typed before.
    ObjectHeight->setText(QString::number(mx::measure::heightFromIconText(IconText->text().toStdString())));
}

void TFormObjects::showSelected()
{
    SelectedIconImage->setPixmap(fitted(m_selected, kSelected_px));
    showSignInMainWindow(m_selected);
}

void TFormObjects::ChangeColorBtnClick(QObject* /*Sender*/)
{
    // Cancelling leaves the picture, the text colour and SphereColor unchanged.
    if (!ColorDialog1.Execute())
        return;
    SphereColor = ColorDialog1.Color;
    // Works on the picture as it is now, so a second change of colour starts from the result of
    // the first.
    m_selected = mx::measure::recolourSign(m_selected, toQColor(SphereColor));
    setTextColour(IconText, SphereColor);
    showSelected();
}

void TFormObjects::FormActivate(QObject* /*Sender*/)
{
    raise();
    activateWindow();
}

void TFormObjects::Close1Click(QObject* /*Sender*/)
{
    close();
}

std::optional<mx::view::ChosenSign> TFormObjects::chosenSign() const
{
    // Before a palette sign has been picked there is nothing to place, even though the dialog
    // already shows its built-in picture.
    if (m_selectedIndex < 0 || m_selected.isNull())
        return std::nullopt;
    mx::view::ChosenSign sign;
    // Points into this dialog and is not a copy: a later pick or recolouring changes what the
    // caller sees.
    sign.picture = &m_selected;
    sign.caption = IconName->text().toStdString();
    sign.text = IconText->text().toStdString();
    int height_cm = 0;
    const std::string height = ObjectHeight->text().toStdString();
    // An empty field leaves height_cm at 0, and then sign.height_m keeps its default. The text
    // "250" gives 2.5 m.
    std::from_chars(height.data(), height.data() + height.size(), height_cm);
    if (height_cm > 0)
        sign.height_m = height_cm / 100.0;
    sign.isStatic = BillboardStaticCheck->isChecked();
    sign.sphereColour = SphereColor;
    return sign;
}

// ==== "Active signs" ===========================================================================

void TFormObjects::ActiveSignsTabSheetShow(QObject* /*Sender*/)
{
    // An empty image clears the sign in the main window, as nothing is being chosen for placing on
    // this page.
    showSignInMainWindow({});
    StatusBar1->showMessage(QStringLiteral(" Click on the requested picture(s) to select/unselect"));
}

void TFormObjects::loadTable(const std::string& csvFile, int rowHeight_px)
{
    // There must be no return between here and the end, or the flag would stay set and ticks by
    // the user would be ignored from then on.
    m_filling = true;
    mx::measure::ClearAll(*SatamGrid);
    mx::measure::SetColCountEx(*SatamGrid, 5);
    SatamGrid->verticalHeader()->setDefaultSectionSize(rowHeight_px);
    std::string error;
    // A failed load is reported, but the formatting still runs on whatever the grid holds.
    if (!mx::measure::LoadFromCSV(*SatamGrid, csvFile, error))
        ShowMessage(error);
    // The signs table's lines end in an empty field after the empty picture: five columns.
    mx::measure::SetColCountEx(*SatamGrid, 5);
    mx::measure::TrimAll(*SatamGrid);
    for (int row = 0; row < SatamGrid->rowCount(); ++row)
        for (int column = 0; column < SatamGrid->columnCount(); ++column)
            if (QTableWidgetItem* item = SatamGrid->item(row, column))
                item->setTextAlignment(Qt::AlignCenter);
    mx::measure::AutoSizeColumns(*SatamGrid, 4);
    m_filling = false;
}

bool TFormObjects::SetActiveSatamim()
{
    // Checked before anything is changed, so without signs the dialog keeps its present table and
    // title.
    if (Ov3d_Measure_Billboard_Get_Count() == 0)
    {
        ShowMessage("No active signs");
        return false;
    }
    PageControl1->setCurrentWidget(ActiveSignsTabSheet);
    // Signs and layers use the same tab, so its title has to be set each time one of them is
    // loaded.
    PageControl1->setTabText(PageControl1->indexOf(ActiveSignsTabSheet), QStringLiteral("Active signs"));
    const std::vector<mx::measure::SignGroupRow> rows = mx::measure::signGroups();
    int total = 0;
    // Each row stands for a group of signs, so the title gives the sum of the quantities: groups
    // of 3 and 2 make 5 tactical signs.
    for (const auto& row : rows)
        total += row.quantity;
    const std::string csv = KORVEL_T + "Dozizade.csv";
    std::string error;
    // If the file cannot be written, the old table and m_table both stay, so a refresh still acts
    // on the kind of rows that are in the grid.
    if (!mx::platform::writeAtomically(csv, mx::measure::signsTableCsv(rows), error))
    {
        ShowMessage(error);
        return false;
    }
    setWindowTitle(QString::number(total) + QStringLiteral(" Tactical signs"));
    loadTable(csv, 40);
    m_table = Table::Signs;
    // Set again because loadTable has cleared it, and the tick boxes made below would otherwise
    // each trigger a refresh.
    m_filling = true;
    for (int row = 0; row < SatamGrid->rowCount(); ++row)
    {
        QTableWidgetItem* name = SatamGrid->item(row, 0);
        const QImage picture = name ? mx::measure::groupPicture(name->text().toStdString()) : QImage();
        // A row without a picture gets no tick box and keeps its "1" or "0" as text.
        // SatamGridSelectCell toggles that text and rowWanted reads it.
        if (picture.isNull())
            continue;
        auto* cell = new QLabel;
        cell->setPixmap(
            QPixmap::fromImage(picture.scaled(64, 36, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        cell->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        cell->setContentsMargins(0, 0, 0, 0);
        SatamGrid->setCellWidget(row, kPictureColumn, cell);
        makeTickBox(SatamGrid, row);
    }
    m_filling = false;
    show();
    // A dialog that is already visible gets no new show event, so the sign in the main window is
    // cleared here as well.
    showSignInMainWindow({});
    return true;
}

void TFormObjects::Managelayers()
{
    PageControl1->setCurrentWidget(ActiveSignsTabSheet);
    PageControl1->setTabText(PageControl1->indexOf(ActiveSignsTabSheet), QStringLiteral("Active layers"));
    // Follows the same steps as the signs table, but an empty list is shown too, and each row gets
    // a tick box since layers have no picture to look for.
    const std::vector<mx::measure::LayerRow> rows = mx::measure::layerRows();
    const std::string csv = KORVEL_T + "Layers.csv";
    std::string error;
    if (!mx::platform::writeAtomically(csv, mx::measure::layersTableCsv(rows), error))
    {
        ShowMessage(error);
        return;
    }
    setWindowTitle(QString::fromStdString(mx::measure::layersCaption(rows)));
    loadTable(csv, 30);
    // Set after loading, so that the next refresh goes to the layers and not to sign groups of the
    // same name.
    m_table = Table::Layers;
    m_filling = true;
    for (int row = 0; row < SatamGrid->rowCount(); ++row)
    {
        makeTickBox(SatamGrid, row);
    }
    m_filling = false;
    show();
    showSignInMainWindow({});
}

void TFormObjects::SatamGridSelectCell(int row, int column)
{
    // A three-column table has its mark in the last column, 2; otherwise it is column 3.
    const int checkColumn = SatamGrid->columnCount() == 3 ? 2 : kCheckColumn;
    QTableWidgetItem* item = SatamGrid->item(row, column);
    // Cells with a tick box are left to Qt, which toggles them itself; changing them here as well
    // would interfere with the click.
    if (column != checkColumn || !item || (item->flags() & Qt::ItemIsUserCheckable))
        return;
    const QString text = item->text().trimmed();
    m_filling = true;
    // Swaps "1" and "0"; any other text becomes empty, which counts as not wanted. The scene does
    // not follow until the refresh button is pressed, unlike with a tick box.
    item->setText(text == QStringLiteral("1")   ? QStringLiteral("0")
                  : text == QStringLiteral("0") ? QStringLiteral("1")
                                                : QString());
    m_filling = false;
}

void TFormObjects::SatamGridCheckBoxMouseUp(int /*row*/, int /*column*/)
{
    // A tick takes effect at once, and the whole table is applied, not just the row that changed.
    RefreshSceneBtnClick(nullptr);
}

bool TFormObjects::rowWanted(int row) const
{
    const QTableWidgetItem* item = SatamGrid->item(row, kCheckColumn);
    if (!item)
        return false;
    // Reads whichever form the mark has: the box if there is one, otherwise the text. A missing
    // item counts as not wanted.
    if (item->flags() & Qt::ItemIsUserCheckable)
        return item->checkState() == Qt::Checked;
    return item->text().trimmed() == QStringLiteral("1");
}

std::vector<mx::measure::VisibilityChoice> TFormObjects::tableChoices() const
{
    std::vector<mx::measure::VisibilityChoice> choices;
    for (int row = 0; row < SatamGrid->rowCount(); ++row)
        if (const QTableWidgetItem* name = SatamGrid->item(row, 0))
            choices.push_back({name->text().toStdString(), rowWanted(row)});
    return choices;
}

void TFormObjects::RefreshSceneBtnClick(QObject* /*Sender*/)
{
    // The marks are read from column 3, so a grid that has not been given the five-column layout
    // is not applied.
    if (SatamGrid->columnCount() != 5)
        return;
    // Each table changes only its own kind: a layer named like a sign group stays as it is.
    if (m_table == Table::Signs)
        mx::measure::applySignVisibility(tableChoices());
    else if (m_table == Table::Layers)
        mx::measure::applyLayerVisibility(tableChoices());
    // Drawn once, after the choices have been handed over, so one refresh costs one redraw.
    Ov3d_RenderOpenGLScene();
}

TFormObjects& ensureFormObjects()
{
    if (!FormObjects)
        FormObjects = new TFormObjects(FormOv3); // destroyed with the main window
    return *FormObjects;
}

int showFormObjectsModal()
{
    TFormObjects& form = ensureFormObjects();
    // The callback brings the dialog to the front and runs the handler of the current page, which
    // fills the palette if that has not been done. The caller gets the modal result; the dialog's
    // OK button accepts, while Close ends it without accepting.
    return mx::platform::execModalForm(form, "FormObjects",
                                       [&form]
                                       {
                                           form.FormActivate(&form);
                                           if (form.PageControl1->currentWidget() == form.SignsTabSheet)
                                               form.SignsTabSheetShow(form.SignsTabSheet);
                                           else
                                               form.ActiveSignsTabSheetShow(form.ActiveSignsTabSheet);
                                       });
}

void showSignInMainWindow(const QImage& picture)
{
    // The main window or its button may not exist, and then there is nowhere to show the sign.
    if (!FormOv3 || !FormOv3->SatamImage)
        return;
    const QPixmap pixmap = fitted(picture, 32);
    // A null picture ends up here as a null pixmap and removes the icon, which is how callers
    // clear it.
    FormOv3->SatamImage->setIcon(pixmap.isNull() ? QIcon() : QIcon(pixmap));
    FormOv3->SatamImage->update();
}
