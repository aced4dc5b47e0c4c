#include "panels/PanelPlacement.h"

#include "collada/PanelColladaFile.h"
#include "collada/PanelFiles.h"
#include "core/FixedText.h"
#include "core/PanelStore.h"
#include "panels/ModulePictures.h"
#include "panels/PanelsState.h"
#include "panels/RowLayout.h"
#include "platform/AtomicWrite.h"
#include "platform/FolderLock.h"
#include "platform/Paths.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <sys/stat.h>

namespace mx::panels
{

namespace
{

void logLine(std::FILE* log, const std::string& line)
{
    if (log)
        std::fprintf(log, "%s\n", line.c_str());
}

int randomGroup()
{
    std::mt19937 generator(
        static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    return std::uniform_int_distribution<int>(0, 994)(generator) + 1;
}

// The store and template as they were before the placement, to put back after a failure.
struct StoreSnapshot
{
    int count = NumPanelsCreated;
    PANEL templatePanel = GlobalPanel;
    int group = GlobalPanelGroup;

    void restore() const
    {
        for (int i = count; i < NumPanelsCreated; ++i)
            ::panels[i] = PANEL{};
        NumPanelsCreated = count;
        GlobalPanel = templatePanel;
        GlobalPanelGroup = group;
    }
};

void removeFiles(const std::vector<std::string>& files)
{
    for (const std::string& file : files)
        std::remove(file.c_str());
}

// Builds every new panel's file text; the store entries get their file names and textures.
bool buildFiles(const PlacementRequest& request, int first,
                std::vector<std::pair<std::string, std::string>>& texts, std::string& error)
{
    const bool box = request.thickness_mm > 0;
    for (int i = first; i < NumPanelsCreated; ++i)
    {
        PANEL& p = ::panels[i];
        const std::string path = collada::panelFilePath(request.panelsFolder, core::fieldText(p.Name));
        if (path.empty() || !core::copyToField(p.Filename, path, core::FieldFit::Refuse))
        {
            error =
                "The panel " + core::fieldText(p.Name) + " cannot have its file in " + request.panelsFolder;
            return false;
        }
        // A flat placement gives flat panels: no thickness and (the writer) no texture.
        if (!box)
            p.Thickness = 0;
        collada::PanelFileRequest file;
        file.DAE = path;
        file.panelsFolder = request.panelsFolder;
        file.createBox = box;
        file.Color1 = request.color1;
        file.Opacity = request.opacity;
        file.panelIndex = i;
        file.texturePicture = box ? GlobalPanelJPGName : "";
        file.logFile = request.log;
        std::string text;
        if (!collada::buildPanelColladaFile(file, text, error))
            return false;
        texts.emplace_back(path, std::move(text));
    }
    return true;
}

// Writes every new file under its name, each name taken only together with the whole file: the
// file is written under a temporary name, synced and then renamed where nothing stands, so a run
// killed at any moment leaves no panel name without its content (a name left empty would count
// as taken for good). A file that existed before (an earlier session's, another program's) is
// never replaced: taken is then true. On a failure the files written so far go again.
bool writeFiles(const std::vector<std::pair<std::string, std::string>>& texts,
                std::vector<std::string>& written, std::string& error, bool& taken)
{
    for (const auto& [path, text] : texts)
    {
        if (!platform::createAtomically(path, text, error))
        {
            struct stat info
            {
            };
            taken = ::lstat(path.c_str(), &info) == 0;
            removeFiles(written);
            written.clear();
            return false;
        }
        written.push_back(path);
    }
    return true;
}

// The leading number of a panel name ("12/345" gives 12); 0 without one.
long numberOf(const std::string& name)
{
    long number = 0;
    for (size_t k = 0; k < name.size() && name[k] >= '0' && name[k] <= '9' && number < 100000000; ++k)
        number = number * 10 + (name[k] - '0');
    return number;
}

// Numbers the new panels (first to the end of the store) on from the highest number in use, in
// the store before them or among the folder's panel files, each keeping its group: another
// running instance may have placed panels in the folder since the layout named these.
bool renumberPastTaken(int first, const std::string& folder, std::FILE* log, std::string& error)
{
    long highest = collada::highestPanelFileNumber(folder);
    for (int i = 0; i < first; ++i)
        highest = std::max(highest, numberOf(core::fieldText(::panels[i].Name)));
    if (first >= NumPanelsCreated || numberOf(core::fieldText(::panels[first].Name)) > highest)
        return true;
    for (int i = first; i < NumPanelsCreated; ++i)
    {
        const std::string old = core::fieldText(::panels[i].Name);
        const auto slash = old.find('/');
        const std::string name =
            std::to_string(++highest) + (slash == std::string::npos ? "" : old.substr(slash));
        if (!core::copyToField(::panels[i].Name, name, core::FieldFit::Refuse))
        {
            error = "The panel number " + std::to_string(highest) + " is too long for a panel name";
            return false;
        }
        logLine(log, "  " + old + " is now " + name + ": its number was taken in the meantime");
    }
    return true;
}

// Names the new panels' files and writes them while the folder is locked, so that two running
// instances never take one number; a file that appears under a name anyway moves the numbers on.
bool writeNewPanels(const PlacementRequest& request, int first, std::vector<std::string>& files,
                    std::string& error)
{
    const platform::FolderLock lock(request.panelsFolder);
    if (!lock.fallbackReason().empty())
        logLine(request.log, lock.fallbackReason());
    constexpr int kAttempts = 5;
    for (int attempt = 0; attempt < kAttempts; ++attempt)
    {
        std::vector<std::pair<std::string, std::string>> texts;
        bool taken = false;
        if (!renumberPastTaken(first, request.panelsFolder, request.log, error) ||
            !buildFiles(request, first, texts, error))
            return false;
        if (writeFiles(texts, files, error, taken))
            return true;
        if (!taken)
            return false;
    }
    return false;
}

} // namespace

PlacementResult placePanels(const PlacementRequest& request)
{
    PlacementResult result;
    if (request.panelsFolder.empty())
    {
        result.error = "No model is open: panels are placed in the model's PANELS folder";
        return result;
    }
    if (NumPanelsCreated >= MAX_PANELS)
    {
        result.error = "The panel store is full: it holds " + std::to_string(MAX_PANELS) + " panels";
        return result;
    }
    const StoreSnapshot snapshot;
    GlobalPanelGroup = request.group > 0 ? request.group : randomGroup();
    logLine(request.log, "CreatePanelDAE: " + std::to_string(NumPanelsCreated) + " panels before, group " +
                             std::to_string(GlobalPanelGroup) + ", " + std::to_string(request.repeat) +
                             " per row");

    LayoutRequest layout;
    layout.roof = request.roof;
    layout.thickness_m = static_cast<float>(request.thickness_mm / 1000.0);
    layout.tilt_deg = request.tilt_deg;
    layout.repeat = std::max(1, request.repeat);
    layout.gap_m = static_cast<float>(request.gap_mm / 1000.0);
    layout.rowPairing = GlobalRowpairing;
    layout.rowsGap_m = GlobalRowsGap;
    layout.dialogTilt_deg = GlobalPanel.DTilt;
    layout.log = request.log;
    layout.askSkew = request.askSkew;
    const LayoutResult laid = layoutRows(layout);
    result.notices = laid.notices;
    if (laid.result < -990)
    {
        snapshot.restore();
        result.refused = true;
        result.cancelled = laid.cancelled;
        result.error = laid.error;
        return result;
    }

    std::string error;
    const bool box = request.thickness_mm > 0;
    if ((box && !GlobalPanelJPGName.empty() &&
         (!collada::isInsideFolder(GlobalPanelJPGName, request.panelsFolder) ||
          !ensureModulePicture(GlobalPanelJPGName, error))) ||
        !writeNewPanels(request, laid.firstPanelIndex, result.files, error))
    {
        snapshot.restore();
        result.error = error.empty() ? "The module picture must lie in " + request.panelsFolder : error;
        result.files.clear();
        logLine(request.log, "ERROR: CreatePanelDAE: " + result.error);
        return result;
    }
    for (const std::string& file : result.files)
        logLine(request.log, "  written " + file);
    logLine(request.log, "CreatePanelDAE: " + std::to_string(result.files.size()) + " panels placed, " +
                             std::to_string(NumPanelsCreated) + " in all, group " +
                             std::to_string(GlobalPanelGroup));
    return result;
}

} // namespace mx::panels
