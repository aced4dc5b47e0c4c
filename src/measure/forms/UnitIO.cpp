/*
 * Lets the user edit the list of files and mail addresses linked to one billboard. The command at
 * the end creates the dialog, publishes it in the global TIO, loads the stored links into its list
 * box and runs it modally; the list is written back only after OK. While the dialog is open the
 * list box itself is the working copy, so adding and deleting change nothing on disk until then.
 * The two free functions reach the dialog through TIO and do nothing when it is null.
 */
#include "measure/forms/UnitIO.h"

#include "measure/Hyperlinks.h"
#include "platform/DialogScript.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"
#include "platform/WindowPlacement.h"
#include "shell/KorvelMessages.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <string_view>

TFormIO* TIO = nullptr;

namespace
{

const char* const kCaption = "Associating links";

// A mail address ("mailto:" with or without a blank after it) rather than a file.
bool isMailAddress(const std::string& entry)
{
    // The length test comes first, so an entry shorter than the seven characters of the scheme is
    // taken as a file. Case is ignored: "MailTo:" counts too.
    return entry.size() >= 7 && mx::platform::equalsNoCase(std::string_view(entry).substr(0, 7), "mailto:");
}

// Opens one linked file with the desktop's program, or says that it is gone; a missing file
// stays in the list. A mail address goes to the desktop as mail, as the About box's mail link
// does ("mailto: name@host" shows a blank after the scheme; the address itself has none).
void openLinkedFile(const std::string& path)
{
    // Must come before the file test, since a mail address is not an existing file and would be
    // reported as not found.
    if (isMailAddress(path))
    {
        // "mailto: name@host" is cut to " name@host", trimmed and given its scheme again, which
        // yields "mailto:name@host".
        mx::platform::openDocument("mailto:" + mx::platform::trim(path.substr(7)));
        return;
    }
    if (!mx::platform::isExistingFile(path))
    {
        MyMessageBox(path + "\nNot found", kCaption, MB_OK);
        return;
    }
    mx::platform::openDocument(path);
}

} // namespace

TFormIO::TFormIO(QWidget* Owner)
    : QDialog(Owner, Qt::Tool | Qt::WindowSystemMenuHint | Qt::WindowContextHelpButtonHint |
                         Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormIO"));
    setWindowTitle(QString::fromUtf8(kCaption));
    resize(560, 320);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);

    AssociateBtn = new QPushButton(QStringLiteral("Associate files"), this);
    AssociateBtn->setObjectName(QStringLiteral("AssociateBtn"));
    AssociateBtn->setToolTip(QStringLiteral("Associate different files to a specific building"));
    OpenBtn = new QPushButton(QStringLiteral("Open selected files"), this);
    OpenBtn->setObjectName(QStringLiteral("OpenBtn"));
    DeleteBtn = new QPushButton(QStringLiteral("Delete selected files"), this);
    DeleteBtn->setObjectName(QStringLiteral("DeleteBtn"));
    OK = new QPushButton(QStringLiteral("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setDefault(true);
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {AssociateBtn, OpenBtn, DeleteBtn})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(OK);
    buttons->addWidget(Cancel);
    auto* body = new QHBoxLayout;
    body->addWidget(ListBox1, 1);
    body->addLayout(buttons);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 0);
    outer->addLayout(body, 1);
    outer->addWidget(StatusBar1);

    OPDialog1.Title = "Associate the file(s) use dropdown arrow for other types";
    OPDialog1.Filter = "Images|*.png;*.jpg;*.jp2;*.bmp;*.ico;*.wmf|Video|*.avi;*.mpg;*.vmw;*.mov;*.mp4|"
                       "Documents|*.txt;*.doc;*.docx;*.rtf;*.htm;*.html;*.pdf;*.ppt;*.pps|"
                       "Vector (*.SHP;*.DXF)|*.shp;*.dxf|All files (*.*)|*.*";

    connect(AssociateBtn, &QPushButton::clicked, this, [this] { AssociateBtnClick(AssociateBtn); });
    connect(OpenBtn, &QPushButton::clicked, this, [this] { OpenBtnClick(OpenBtn); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(DeleteBtn); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { ListBox1DblClick(ListBox1); });
    // OK and Cancel only set the dialog's result; storing the list is left to the code that ran
    // the dialog. Closing the window counts as Cancel.
    connect(OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);

    mx::platform::setWindowPlacement(*this, mx::platform::WindowPlacement::ScreenCentre);
}

TFormIO::~TFormIO() = default;

std::vector<std::string> TFormIO::entries() const
{
    std::vector<std::string> paths;
    for (int i = 0; i < ListBox1->count(); ++i)
        paths.push_back(ListBox1->item(i)->text().toStdString());
    return paths;
}

void TFormIO::appendEntries(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        ListBox1->addItem(QString::fromStdString(path));
}

void TFormIO::AssociateBtnClick(QObject* /*Sender*/)
{
    // The dialog object lives as long as the form, so the files of the previous choice are cleared
    // before it is shown again.
    OPDialog1.FileName.clear();
    OPDialog1.Files.clear();
    if (!OPDialog1.Execute())
        return;
    std::vector<std::string> list = entries();
    const size_t before = list.size();
    mx::measure::appendNewLinks(list, OPDialog1.Files);
    // Adds just the tail that appendNewLinks put behind the old entries, so the items already
    // shown keep their selection. With 3 entries and 2 new files, before is 3 and the entries at
    // positions 3 and 4 are added. This relies on new links being placed at the end.
    appendEntries({list.begin() + static_cast<std::ptrdiff_t>(before), list.end()});
}

void TFormIO::OpenBtnClick(QObject* /*Sender*/)
{
    // Collected first: a message box in between must not change what is opened.
    std::vector<std::string> selected;
    for (int i = 0; i < ListBox1->count(); ++i)
        if (ListBox1->item(i)->isSelected())
            selected.push_back(ListBox1->item(i)->text().toStdString());
    for (const std::string& path : selected)
        openLinkedFile(path);
}

void TFormIO::DeleteBtnClick(QObject* /*Sender*/)
{
    // Runs from the last row up, because taking an item out moves the later rows down by one
    // index. takeItem hands the item over to the caller, hence the delete.
    for (int i = ListBox1->count() - 1; i >= 0; --i)
        if (ListBox1->item(i)->isSelected())
            delete ListBox1->takeItem(i);
}

void TFormIO::ListBox1DblClick(QObject* /*Sender*/)
{
    const QListWidgetItem* current = ListBox1->currentItem();
    if (!current)
        return; // nothing to open
    const std::string text = current->text().toStdString();
    // Sent on unchanged, because making it absolute would turn the address into a path below the
    // working directory.
    if (isMailAddress(text))
    {
        openLinkedFile(text);
        return;
    }
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(text, ec);
    // A relative entry is resolved against the current working directory; if that fails, the text
    // is tried as it stands.
    openLinkedFile(ec ? text : full.lexically_normal().string());
}

void PopulateListBox(const std::string& TheSymbolName)
{
    if (!TIO)
        return;
    std::vector<std::string> paths;
    // Reads the stored paths into a local list first. The list box is not cleared, so a second
    // call for the same billboard would show its links twice.
    mx::measure::PopulateListBox(TheSymbolName, paths);
    TIO->appendEntries(paths);
}

bool SaveListBoxPopulation(const std::string& TheSymbolName)
{
    if (!TIO)
        return false;
    std::string error;
    // On failure the error is shown here, so the caller need not report it again.
    if (mx::measure::SaveListBoxPopulation(TheSymbolName, TIO->entries(), error))
        return true;
    MyMessageBox(error, kCaption, MB_OK);
    return false;
}

namespace mx::measure
{

void editBillboardLinks(const std::string& id)
{
    const std::unique_ptr<TFormIO> dialog = std::make_unique<TFormIO>(FormOv3);
    TIO = dialog.get();
    TIO->setWindowTitle(QString::fromStdString(id));
    ::PopulateListBox(id);
    // The leading colons matter: inside this namespace the plain name would find the function of
    // mx::measure, which takes other arguments.
    if (mx::platform::execModalForm(*TIO, "FormIO", {}) == QDialog::Accepted)
        ::SaveListBoxPopulation(id);
    // Cleared before the unique_ptr destroys the dialog on return, so TIO does not point to a
    // deleted window.
    TIO = nullptr;
}

} // namespace mx::measure
