// The main window's folder inbox and clipboard control-point grabber.
#include "shell/forms/Unit1.h"

#include "engine/ov3dx.h"
#include "shell/ControlPointGrabber.h"
#include "shell/FolderWatch.h"
#include "shell/Geodesy.h"
#include "shell/Inbox.h"
#include "shell/KorvelFiles.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "shell/Trace.h"

#include <QClipboard>
#include <QGuiApplication>

// Points to the current watcher without owning it: the watcher's parent window does, and the
// pointer is null when there is none.
TFolderWatchObjectEx* FolderWatchObjectEx = nullptr;

void TFormOv3::StartClipboardMonitoring()
{
    // The unique connection keeps a repeated call from handling each clipboard change twice.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TFormOv3::HandleClipboardUpdate,
            Qt::UniqueConnection);
}

void TFormOv3::AddWatches()
{
    // A new main window starts the inbox afresh.
    LastTick = 0;
    // Only this window's own watcher is deleted here; one that belongs to another window is left
    // to its parent.
    FOLDERMONITORINGBUSY = false;
    if (FolderWatchObjectEx && FolderWatchObjectEx->parent() == this)
        delete FolderWatchObjectEx;

    auto* watcher = new TFolderWatchObjectEx(this, TFolderWatchObjectEx::kDefaultWatchFlags);
    // The reaction waits until the inbox is quiet, then reads what the writer left last.
    auto* settler = new mx::shell::InboxSettler(watcher, mx::shell::centreViewOnInboxFile);
    settler->setObjectName("InboxSettler");
    watcher->FOnChangeFile = [this](QObject* Sender) { FolderWatchOnChangeEx(Sender); };
    // The comparison matters when an older watcher dies after a newer one took its place: the
    // pointer to the newer one must stay. The lambda only compares the address and never uses the
    // dying object.
    connect(watcher, &QObject::destroyed,
            [watcher]
            {
                if (FolderWatchObjectEx == watcher)
                    FolderWatchObjectEx = nullptr;
            });
    FolderWatchObjectEx = watcher;
    // The path is set last, when the callback and the settler are in place to receive changes.
    watcher->SetPathToMonitor(FolderToWatch);
}

void TFormOv3::FolderWatchOnChangeEx(QObject* Sender)
{
    LastTick = mx::shell::inboxClock_ms(); // every change moves the clock on
    auto* watcher = dynamic_cast<TFolderWatchObjectEx*>(Sender);
    if (!watcher)
        return;
    // The settler is found by the object name given in AddWatches, so the two names must stay
    // equal.
    if (auto* settler = watcher->findChild<mx::shell::InboxSettler*>("InboxSettler"))
        settler->change(watcher->ResultFileName(), watcher->ResultAction());
}

void TFormOv3::HandleClipboardUpdate()
{
    // Clipboard text counts only when a control-point file is named and a model point is waiting
    // to be paired with it.
    if (GlobalONCFileName.empty() || !FromModelFresh)
        return;
    const std::string text = QGuiApplication::clipboard()->text(QClipboard::Clipboard).toStdString();
    std::string problem;
    const auto lines = mx::shell::controlPointLines(text, FromModel_X, FromModel_Y, FromModel_Z, &problem);
    // A problem is reported but does not stop the work, as usable lines may have come with it.
    // When there are none, FromModelFresh stays set and a later clipboard text can still use the
    // point.
    if (!problem.empty())
    {
        mx::shell::trace(problem);
        SSetTextOv3W(problem);
    }
    if (lines.empty())
        return;
    std::string error;
    const int count = mx::shell::appendControlPointLines(GlobalONCFileName, lines, error);
    // The model point is used up even when saving fails, so one point leads to at most one attempt
    // to append.
    FromModelFresh = false;
    if (count < 0)
    {
        if (fp_prt)
            std::fprintf(fp_prt, "Control point not saved: %s\n", error.c_str());
        SSetTextOv3W(error);
        return;
    }
    SSetTextOv3W(mx::shell::controlPointsSavedText(count, GlobalONCFileName));
}
