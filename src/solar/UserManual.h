#pragma once
// The HTML user manual of the solar planning features, "Panelyze_Manual.html": fixed texts,
// seven screenshots the user picks once (remembered in [UserSelections] of Korvel.ini) embedded
// as Base64 so the single file can be mailed, and the maker's company and contact settings.

#include <array>
#include <string>

namespace mx::platform
{
class IniFile;
}

namespace mx::solar
{

// The seven pictures in the key order of [UserSelections].
enum class ManualPicture
{
    Model,
    Graph,
    Panels,
    PanelsTools,
    Icons,
    Menu,
    ReferencePlane
};
constexpr int kManualPictures = 7;

// The maker's texts of the manual ([Manual] of Korvel.ini; defaults when missing).
struct ManualSettings
{
    std::string companyName = "Modelux Solar";
    std::string productName = "Panelyze Solar Planner";
    std::string supportEmail = "support@example.com";
    std::string webSite = "https://www.example.com";
};
ManualSettings manualSettingsFrom(const platform::IniFile* ini);

// The page; pictures holds each picture's Base64 text ("" for its placeholder).
std::string manualText(const std::array<std::string, kManualPictures>& pictures,
                       const ManualSettings& settings);

} // namespace mx::solar

// The seven paths of [UserSelections] ("" when absent); true when all are set.
bool LoadSelections(std::string& modelFile, std::string& graphFile, std::string& panelsFile,
                    std::string& panelsToolsFile, std::string& iconsFile, std::string& menuFile,
                    std::string& referenceFile);
void SaveSelections(const std::string& modelFile, const std::string& graphFile, const std::string& panelsFile,
                    const std::string& panelsToolsFile, const std::string& iconsFile,
                    const std::string& menuFile, const std::string& referenceFile);

// Asks for the pictures without a path, writes the manual into the 3D-model picture's folder
// and returns its path; "" when a dialog was cancelled or the file cannot be written.
std::string CreatePanelyze_Manual();
