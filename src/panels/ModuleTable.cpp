#include "panels/ModuleTable.h"

#include "core/FixedText.h"
#include "panels/PanelsState.h"
#include "platform/FileLookup.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SystemInfo.h"
#include "platform/TextUtil.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"

#include <charconv>
#include <filesystem>
#include <system_error>

namespace mx::panels
{

std::optional<FileStamp> g_moduleTableStamp;

namespace
{

bool isMissing(const std::string& cell)
{
    const std::string t = platform::trim(cell);
    return t.empty() || t == "-" || t == "?" || t == "??";
}

int safeInt(const std::string& cell, int fallback)
{
    if (isMissing(cell))
        return fallback;
    const std::string t = platform::trim(cell);
    int value = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
    return r.ec == std::errc() && r.ptr == t.data() + t.size() ? value : fallback;
}

double safeFloat(const std::string& cell, double fallback)
{
    if (isMissing(cell))
        return fallback;
    const std::string t = platform::trim(cell);
    double value = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
    return r.ec == std::errc() && r.ptr == t.data() + t.size() ? value : fallback;
}

} // namespace

bool splitModuleLine(const std::string& line, std::vector<std::string>& cells, std::string& problem)
{
    cells.clear();
    size_t p = 0;
    while (true)
    {
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t'))
            ++p;
        std::string cell;
        if (p < line.size() && line[p] == '"')
        {
            bool closed = false;
            for (++p; p < line.size(); ++p)
            {
                if (line[p] != '"')
                    cell += line[p];
                else if (p + 1 < line.size() && line[p + 1] == '"')
                    cell += line[++p];
                else
                {
                    closed = true;
                    ++p;
                    break;
                }
            }
            if (!closed)
            {
                problem = "a quote is not closed";
                return false;
            }
        }
        const size_t comma = line.find(',', p);
        const size_t stop = comma == std::string::npos ? line.size() : comma;
        cell += line.substr(p, stop - p);
        cells.push_back(platform::trim(cell));
        if (comma == std::string::npos)
            return true;
        p = comma + 1;
    }
}

std::optional<ModuleSpec> parseModuleLine(const std::string& line, std::string& problem)
{
    std::vector<std::string> cells;
    if (!splitModuleLine(line, cells, problem))
        return std::nullopt;
    if (cells.size() < 12)
    {
        problem = std::to_string(cells.size()) + " cells, 12 needed";
        return std::nullopt;
    }
    ModuleSpec m;
    m.type = cells[0];
    if (isMissing(m.type))
    {
        problem = "no module type";
        return std::nullopt;
    }
    const ModuleSpec d;
    m.Length = safeInt(cells[1], d.Length);
    m.Width = safeInt(cells[2], d.Width);
    m.Thickness = safeInt(cells[3], d.Thickness);
    m.Weight_kg = safeFloat(cells[4], d.Weight_kg);
    m.PanelPowerratingKW = safeFloat(cells[5], d.PanelPowerratingKW * 1000.0) / 1000.0;
    m.Efficiency = safeFloat(cells[6], d.Efficiency);
    m.MaxPowerNOCT_W = safeFloat(cells[7], d.MaxPowerNOCT_W);
    m.TempCoeff_Pmax_PercentPercent = safeFloat(cells[8], d.TempCoeff_Pmax_PercentPercent);
    m.NOCT_C = safeFloat(cells[9], d.NOCT_C);
    m.BifacialFactor_Percent = safeFloat(cells[10], d.BifacialFactor_Percent);
    m.AnnualDegradation = safeFloat(cells[11], d.AnnualDegradation);
    return m;
}

ModuleList parseModuleTable(const std::vector<std::string>& lines)
{
    ModuleList list;
    for (size_t i = 1; i < lines.size(); ++i)
    {
        if (platform::trim(lines[i]).empty())
            continue;
        std::string problem;
        if (auto module = parseModuleLine(lines[i], problem))
            list.modules.push_back(std::move(*module));
        else
            list.problems.push_back("line " + std::to_string(i + 1) + ": " + problem);
    }
    return list;
}

int findModule(const std::vector<ModuleSpec>& modules, const std::string& type)
{
    const std::string wanted = platform::trim(type);
    if (wanted.empty())
        return -1;
    for (size_t i = 0; i < modules.size(); ++i)
        if (platform::equalsNoCase(modules[i].type, wanted))
            return static_cast<int>(i);
    const std::string upper = platform::toUpperAscii(wanted);
    for (size_t i = 0; i < modules.size(); ++i)
    {
        const std::string& t = modules[i].type;
        if (t.find(wanted) != std::string::npos || wanted.find(t) != std::string::npos ||
            platform::toUpperAscii(t).find(upper) != std::string::npos)
            return static_cast<int>(i);
    }
    return -1;
}

std::string modulePictureName(const std::string& type)
{
    const std::string upper = platform::toUpperAscii(type);
    return upper.find("TSM-") != std::string::npos || upper.find("AIKO-") != std::string::npos ? "PNEG.JPG"
                                                                                               : "PDEF.JPG";
}

bool applyModule(PANEL& panel, const ModuleSpec& module)
{
    PANEL p = panel;
    if (!core::copyToField(p.ModuleType, module.type, core::FieldFit::Refuse) ||
        !core::copyToField(p.TextureName, modulePictureName(module.type), core::FieldFit::Refuse))
        return false;
    p.Name[0] = 0;
    p.Length = module.Length;
    p.Width = module.Width;
    p.Thickness = module.Thickness;
    p.Weight_kg = module.Weight_kg;
    p.PanelPowerratingKW = module.PanelPowerratingKW;
    p.Efficiency = module.Efficiency;
    p.MaxPowerNOCT_W = module.MaxPowerNOCT_W;
    p.TempCoeff_Pmax_PercentPercent = module.TempCoeff_Pmax_PercentPercent;
    p.NOCT_C = module.NOCT_C;
    p.BifacialFactor_Percent = module.BifacialFactor_Percent;
    p.AnnualDegradation = module.AnnualDegradation;
    p.Gapmm = 20;
    panel = p;
    return true;
}

std::string locateModuleTable(const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders)
    {
        if (folder.empty())
            continue;
        const std::string found =
            platform::resolvePathNoCase(platform::withTrailingSlash(folder) + "Panels.csv");
        if (!found.empty() && platform::isExistingFile(found))
            return found;
    }
    return {};
}

std::optional<FileStamp> fileStampOf(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec)
        return std::nullopt;
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec)
        return std::nullopt;
    return FileStamp{
        size, static_cast<std::int64_t>(
                  std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count())};
}

ModuleList loadedModules()
{
    return parseModuleTable(g_panelSpecs);
}

} // namespace mx::panels

bool InitializePanels()
{
    using namespace mx::panels;
    if (ModuleType.empty() && KORVELINI)
        ModuleType = KORVELINI->ReadString("Oskel3D", "ModuleType", "");
    if (GlobalPanelsCSV.empty() || !mx::platform::isExistingFile(GlobalPanelsCSV))
    {
        const std::string exeFolder = ROZ_Path.empty() ? mx::platform::executableFolder() : ROZ_Path;
        GlobalPanelsCSV = locateModuleTable({exeFolder, KORVEL_});
        g_moduleTableStamp.reset();
    }
    if (GlobalPanelsCSV.empty())
    {
        g_panelSpecs.clear();
        g_specCount = 0;
        ShowMessage("No Panels.csv found");
        return false;
    }
    if (g_moduleTableStamp && g_moduleTableStamp == fileStampOf(GlobalPanelsCSV))
        return true;
    if (LoadPanelModules(GlobalPanelsCSV) == 0)
    {
        ShowMessage("ERROR: Could not load the panel modules");
        return true;
    }
    const ModuleList list = loadedModules();
    if (!list.problems.empty())
    {
        std::string text = "Panels.csv: " + std::to_string(list.problems.size()) +
                           " line(s) are not modules and are left out:";
        for (size_t i = 0; i < list.problems.size() && i < 10; ++i)
            text += "\n" + list.problems[i];
        ShowMessage(text);
    }
    return true;
}

int LoadPanelModules(const std::string& csvPath)
{
    using namespace mx::panels;
    g_moduleTableStamp = fileStampOf(csvPath);
    g_panelSpecs = mx::platform::readTextLines(csvPath);
    g_specCount = std::max(0, static_cast<int>(g_panelSpecs.size()) - 1);
    if (SunGlobalLogfile)
    {
        if (!g_moduleTableStamp)
            std::fprintf(SunGlobalLogfile, "ERROR: Failed to load panel specs from %s\n", csvPath.c_str());
        else
            std::fprintf(SunGlobalLogfile, "Loaded %d panel modules from %s\n", g_specCount, csvPath.c_str());
    }
    return g_moduleTableStamp ? g_specCount : 0;
}

bool AddPanelSpecsFromCSV(PANEL& panel, const std::string& moduleType)
{
    using namespace mx::panels;
    const ModuleList list = loadedModules();
    const int index = findModule(list.modules, moduleType);
    if (index < 0 || !applyModule(panel, list.modules[static_cast<size_t>(index)]))
        return false;
    GlobalPanelJPGName = PANELSFOLDER + modulePictureName(list.modules[static_cast<size_t>(index)].type);
    return true;
}
