/*
 * Gathers the seven picture paths, turns the pictures into Base64 text and saves the finished
 * manual page. Paths travel as an array whose slots follow one fixed order, shared by the ini
 * keys, the dialog titles and the ManualPicture enum. CreatePanelyze_Manual loads the stored
 * paths, asks for the empty ones, stores the full set and only then converts and writes. KORVELINI
 * and SunGlobalLogfile are shared globals that may be null, so reads, writes and log lines are
 * guarded.
 */
#include "solar/UserManual.h"

#include "platform/AtomicWrite.h"
#include "platform/IniFile.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "solar/HtmlText.h"
#include "solar/UserManualText.h"

#include <filesystem>

namespace
{

// Slot i belongs to the ManualPicture with value i: slot 3 is PanelsToolsPath and PanelsTools. A
// new order here must also be made in kTitles, LoadSelections, SaveSelections and the enum, or
// stored paths end up under the wrong picture.
const char* const kKeys[mx::solar::kManualPictures] = {
    "ModelPath", "GraphPath", "PanelsPath", "PanelsToolsPath", "IconsPath", "MenuPath", "ReferenceplanePath"};
const char* const kTitles[mx::solar::kManualPictures] = {
    "Open the 3D Model image file",       "Open the Graph image file",
    "Open the Panels image file",         "Open the Panels tools image file",
    "Open the Toolbar Icons image file",  "Open the Main Menu image file",
    "Open the Reference Plane image file"};

std::array<std::string, mx::solar::kManualPictures> loadPaths()
{
    std::array<std::string, mx::solar::kManualPictures> paths;
    for (int i = 0; i < mx::solar::kManualPictures; ++i)
        paths[static_cast<size_t>(i)] =
            KORVELINI ? KORVELINI->ReadString("UserSelections", kKeys[i], "") : "";
    return paths;
}

void savePaths(const std::array<std::string, mx::solar::kManualPictures>& paths)
{
    if (!KORVELINI)
        return;
    for (int i = 0; i < mx::solar::kManualPictures; ++i)
        KORVELINI->WriteString("UserSelections", kKeys[i], paths[static_cast<size_t>(i)]);
}

} // namespace

namespace mx::solar
{

ManualSettings manualSettingsFrom(const platform::IniFile* ini)
{
    ManualSettings s;
    if (!ini)
        return s;
    // Each read passes the member's current value as the fallback, so the texts in the struct are
    // the only place where defaults are kept.
    s.companyName = ini->ReadString("Manual", "Company name", s.companyName);
    s.productName = ini->ReadString("Manual", "Product name", s.productName);
    s.supportEmail = ini->ReadString("Manual", "Support email", s.supportEmail);
    s.webSite = ini->ReadString("Manual", "Web site", s.webSite);
    return s;
}

} // namespace mx::solar

bool LoadSelections(std::string& modelFile, std::string& graphFile, std::string& panelsFile,
                    std::string& panelsToolsFile, std::string& iconsFile, std::string& menuFile,
                    std::string& referenceFile)
{
    const auto p = loadPaths();
    // All outputs are filled before the check, so a caller that gets false still holds the paths
    // that were stored.
    modelFile = p[0], graphFile = p[1], panelsFile = p[2], panelsToolsFile = p[3], iconsFile = p[4],
    menuFile = p[5], referenceFile = p[6];
    for (const std::string& s : p)
        if (s.empty())
            return false;
    return true;
}

void SaveSelections(const std::string& modelFile, const std::string& graphFile, const std::string& panelsFile,
                    const std::string& panelsToolsFile, const std::string& iconsFile,
                    const std::string& menuFile, const std::string& referenceFile)
{
    savePaths({modelFile, graphFile, panelsFile, panelsToolsFile, iconsFile, menuFile, referenceFile});
}

std::string CreatePanelyze_Manual()
{
    std::array<std::string, mx::solar::kManualPictures> paths = loadPaths();
    std::FILE* log = SunGlobalLogfile;
    if (log)
        std::fprintf(log, "\n=== STARTING CreatePanelyze_Manual DEBUG ===\n");
    for (int i = 0; i < mx::solar::kManualPictures; ++i)
    {
        // A reference into the array, so the path picked in the dialog lands in its slot directly.
        std::string& path = paths[static_cast<size_t>(i)];
        if (!path.empty())
            continue;
        if (log)
            std::fprintf(log, "Asking for %s\n", kKeys[i]);
        // Slot 0 is stored or already picked once i reaches 1, so later dialogs can start in the
        // model picture's folder; the model's own dialog gets no start folder.
        const std::string start =
            i == 0 ? std::string() : std::filesystem::path(paths[0]).parent_path().string() + "/";
        // A cancel leaves before savePaths, so pictures picked earlier in this run are not
        // remembered.
        if (!KorvelOpenFile(path, "", "Image file (*.JPG)|*.jpg", kTitles[i], start) || path.empty())
            return {};
    }
    savePaths(paths);
    const std::string output =
        std::filesystem::path(paths[0]).parent_path().string() + "/Panelyze_Manual.html";
    std::array<std::string, mx::solar::kManualPictures> pictures;
    if (log)
        std::fprintf(log, "\n=== STARTING BASE64 CONVERSIONS ===\n");
    int embedded = 0;
    for (size_t i = 0; i < pictures.size(); ++i)
    {
        pictures[i] = mx::solar::pictureToBase64(paths[i], log);
        // The bool adds 1 for each non-empty text; an empty one becomes a placeholder in the page.
        // Five converted pictures of seven give 5.
        embedded += !pictures[i].empty();
    }
    if (log)
    {
        std::fprintf(log, "\n=== FINAL SUMMARY ===\n");
        for (size_t i = 0; i < pictures.size(); ++i)
            std::fprintf(log, "%s: %s embedded=%s length=%zu\n", kKeys[i], paths[i].c_str(),
                         pictures[i].empty() ? "no" : "yes", pictures[i].size());
        std::fprintf(log, "=== END DEBUG SESSION ===\n\n");
    }
    std::string error;
    if (!mx::platform::writeAtomically(
            output, mx::solar::manualText(pictures, mx::solar::manualSettingsFrom(KORVELINI)), error))
    {
        ShowMessage("Failed to create HTML file");
        return {};
    }
    if (log)
    {
        std::fprintf(log, "Panelyze Manual created successfully: %s\n", output.c_str());
        if (embedded > 0)
            std::fprintf(log, "Images successfully embedded - should work in Gmail!\n");
    }
    return output;
}
