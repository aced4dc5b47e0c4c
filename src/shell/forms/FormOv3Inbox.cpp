// The main window's folder inbox and clipboard control-point grabber.
#include "shell/forms/Unit1.h"

#include "engine/ov3dx.h"
#include "shell/ControlPointGrabber.h"
#include "shell/FolderWatch.h"
#include "shell/Geodesy.h"
#include "shell/Inbox.h"
#include "shell/KorvelFiles.h"
#include "shell/ShellGlobals.h"
#include "shell/StatusTexts.h"

#include <QClipboard>
#include <QGuiApplication>

TFolderWatchObjectEx *FolderWatchObjectEx = nullptr;

void TFormOv3::StartClipboardMonitoring()
{
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TFormOv3::HandleClipboardUpdate,
            Qt::UniqueConnection);
}

void TFormOv3::AddWatches()
{
    // A new main window starts the inbox afresh.
    LastTick = 0;
    FOLDERMONITORINGBUSY = false;
    if (FolderWatchObjectEx && FolderWatchObjectEx->parent() == this)
        delete FolderWatchObjectEx;

    auto *watcher = new TFolderWatchObjectEx(this, TFolderWatchObjectEx::kDefaultWatchFlags);
    watcher->FOnChangeFile = [this](QObject *Sender) { FolderWatchOnChangeEx(Sender); };
    connect(watcher, &QObject::destroyed,
            [watcher]
            {
                if (FolderWatchObjectEx == watcher)
                    FolderWatchObjectEx = nullptr;
            });
    FolderWatchObjectEx = watcher;
    watcher->SetPathToMonitor(FolderToWatch);
}

void TFormOv3::FolderWatchOnChangeEx(QObject *Sender)
{
    // Every change moves the clock on, handled or not.
    if (!mx::shell::passesInboxGap(LastTick, mx::shell::inboxClock_ms()))
        return;
    const auto *watcher = dynamic_cast<const TFolderWatchObjectEx *>(Sender);
    if (!watcher || FOLDERMONITORINGBUSY ||
        !mx::shell::isCenterViewChange(watcher->ResultFileName(), watcher->ResultAction()))
        return;

    FOLDERMONITORINGBUSY = true;
    std::FILE *file = KORVELfopen(MONITOREDFOLDER + watcher->ResultFileName(), "r");
    const auto point = mx::shell::readCenterViewPoint(file);
    if (file)
        std::fclose(file);
    if (point)
    {
        Ov3d_SetCameraViewPoint((*point)[0] - OC(0), (*point)[1] - OC(1), (*point)[2] - OC(2));
        Ov3d_RenderOpenGLScene();
    }
    FOLDERMONITORINGBUSY = false;
}

void TFormOv3::HandleClipboardUpdate()
{
    if (GlobalONCFileName.empty() || !FromModelFresh)
        return;
    const std::string text = QGuiApplication::clipboard()->text(QClipboard::Clipboard).toStdString();
    const auto lines = mx::shell::controlPointLines(text, FromModel_X, FromModel_Y, FromModel_Z);
    if (lines.empty())
        return;
    std::string error;
    const int count = mx::shell::appendControlPointLines(GlobalONCFileName, lines, error);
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
