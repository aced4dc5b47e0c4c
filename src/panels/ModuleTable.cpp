/*
 * Finds, reads and looks up the module table. InitializePanels settles the path and compares the
 * file's stamp; only a new or changed file goes on to LoadPanelModules, which turns its lines into
 * modules and two lists of messages for the user. The result lives in one shared
 * LoadedModuleTable, with the raw lines beside it in g_panelSpecs. AddPanelSpecsFromCSV searches
 * only that loaded list, so InitializePanels has to run before it.
 */
#include "panels/ModuleTable.h"

#include "core/FixedText.h"
#include "panels/PanelsState.h"
#include "platform/FileLookup.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SystemInfo.h"
#include "platform/TextCodec.h"
#include "platform/TextUtil.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace mx::panels
{

namespace
{

// A missing number cell takes its default without a message, unlike a cell with unreadable text; a
// missing type refuses the whole line.
bool isMissing(const std::string& cell)
{
    const std::string t = platform::trim(cell);
    return t.empty() || t == "-" || t == "?" || t == "??";
}

// One number column of the table: its name, unit and how a value of it is read.
struct Column
{
    const char* name;
    const char* unit;
    bool whole;       // whole millimetres
    bool aboveZero;   // a size or a rated power: 0 or below would make the computation meaningless
    const char* noun; // "size" or "power", for the refusal
};
// Entry i describes cell i + 1 of a line, and the arrays defaults and values in parseModuleLine
// follow the same order, so a column can only be moved in all of them together. The degree texts
// are split before the C because C is a hex digit and would be read as part of the escape.
const Column kColumns[11] = {
    {"length", "mm", true, true, "size"},
    {"width", "mm", true, true, "size"},
    {"thickness", "mm", true, true, "size"},
    {"weight", "kg", false, false, ""},
    {"power", "W", false, true, "power"},
    {"efficiency", "%", false, false, ""},
    {"power at NOCT", "W", false, false, ""},
    {"temperature coefficient",
     "%/\xC2\xB0"
     "C",
     false, false, ""},
    {"NOCT",
     "\xC2\xB0"
     "C",
     false, false, ""},
    {"bifacial factor", "%", false, false, ""},
    {"annual degradation", "% per year", false, false, ""},
};

// The number a cell holds, nullopt when it is none (for a whole column: no whole number that an
// int holds).
std::optional<double> cellNumber(const std::string& text, bool whole)
{
    // std::from_chars takes a minus sign but no plus sign, so one leading plus is stepped over
    // here; "+" alone and "++5" are no numbers.
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    const char* end = text.data() + text.size();
    if (begin == end || *begin == '+')
        return std::nullopt;
    if (whole)
    {
        int value = 0;
        const auto r = std::from_chars(begin, end, value);
        // The whole text must be used up: "35.5" and "35mm" stop after 35 and count as no number,
        // and so does 3000000000, which is beyond a 32-bit int.
        if (r.ec != std::errc() || r.ptr != end)
            return std::nullopt;
        return value;
    }
    // std::from_chars ignores the locale, so the decimal sign is a point on every system.
    double value = 0;
    const auto r = std::from_chars(begin, end, value);
    if (r.ec != std::errc() || r.ptr != end)
        return std::nullopt;
    return value;
}

// The value of a number cell: its column's default when it is missing or no number (then named in
// tookDefault). nullopt, with problem set, for a value that would break the computation.
std::optional<double> cellValue(const std::string& cell, const Column& column, double fallback,
                                std::string& problem, std::vector<std::string>* tookDefault)
{
    if (isMissing(cell))
        return fallback;
    const std::string t = platform::trim(cell);
    const std::optional<double> value = cellNumber(t, column.whole);
    if (!value)
    {
        // The cell is reported with the value that replaces it, since the user did write something
        // there.
        if (tookDefault)
            tookDefault->push_back(
                platform::format("%s \"%s\" gives %g %s", column.name, t.c_str(), fallback, column.unit));
        return fallback;
    }
    // std::from_chars reads "nan" and "inf" as valid numbers, so they get this far. The test below
    // would let both through, as neither is 0 or below.
    if (!std::isfinite(*value))
    {
        problem = std::string(column.name) + " \"" + t + "\" is not a finite number";
        return std::nullopt;
    }
    // A readable but impossible value refuses the line instead of taking the default: a length of
    // "0" is refused, while "abc" becomes 2465.
    if (column.aboveZero && *value <= 0)
    {
        problem = platform::format("%s %s %s: a module needs a %s above 0", column.name, t.c_str(),
                                   column.unit, column.noun);
        return std::nullopt;
    }
    return value;
}

// "line 4 (type)": a line of the table by its number and, where it has one, its module type.
std::string lineName(size_t index, const std::string& rawType)
{
    std::string type = platform::withoutControlCharacters(rawType);
    if (type.size() > 60)
    {
        // Bytes of the form 10xxxxxx continue a UTF-8 character. If a two-byte character fills
        // bytes 59 and 60, the cut moves from 60 back to 59 and the character is dropped whole.
        size_t cut = 60;
        while (cut > 0 && (static_cast<unsigned char>(type[cut]) & 0xC0) == 0x80)
            --cut; // never inside a character
        type = type.substr(0, cut) + "...";
    }
    return "line " + std::to_string(index + 1) + (type.empty() ? "" : " (" + type + ")");
}

} // namespace

// Each round reads one cell and ends just after its comma; the cell with no comma behind it is the
// last. An empty line therefore gives one empty cell, and a comma at the end of a line adds an
// empty one.
bool splitModuleLine(const std::string& line, std::vector<std::string>& cells, std::string& problem)
{
    cells.clear();
    size_t p = 0;
    while (true)
    {
        // Blanks are skipped first so that a quote after them still opens a quoted cell. A quote
        // further inside an unquoted cell is an ordinary character.
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t'))
            ++p;
        std::string cell;
        if (p < line.size() && line[p] == '"')
        {
            bool closed = false;
            for (++p; p < line.size(); ++p)
            {
                // Inside quotes a comma is plain text and a doubled quote yields one: "6"" cell,
                // black" becomes 6" cell, black.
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
                // The cells finished before this one stay in the list; parseModuleTable relies on
                // that to name the line by its type.
                problem = "a quote is not closed";
                return false;
            }
        }
        // The search starts behind the closing quote, so commas inside the quotes do not split.
        // Text between that quote and the comma is added to the cell: "AB"C gives ABC.
        const size_t comma = line.find(',', p);
        const size_t stop = comma == std::string::npos ? line.size() : comma;
        cell += line.substr(p, stop - p);
        cells.push_back(platform::trim(cell));
        if (comma == std::string::npos)
            return true;
        p = comma + 1;
    }
}

// The checks run from left to right and the first one that fails decides the message. tookDefault
// may already hold entries when the line is refused, so a caller should use them only with a
// module.
std::optional<ModuleSpec> parseModuleLine(const std::string& line, std::string& problem,
                                          std::vector<std::string>* tookDefault)
{
    std::vector<std::string> cells;
    if (!splitModuleLine(line, cells, problem))
        return std::nullopt;
    // Cells after the twelfth are accepted and ignored.
    if (cells.size() < 12)
    {
        problem = std::to_string(cells.size()) + " cells, 12 needed";
        return std::nullopt;
    }
    ModuleSpec m;
    if (isMissing(cells[0]))
    {
        problem = "no module type";
        return std::nullopt;
    }
    // Control characters would reach the panel files and reports that carry the type.
    if (platform::hasControlCharacters(cells[0]))
    {
        problem = "the module type holds control characters";
        return std::nullopt;
    }
    // Cutting the type here, to what a panel record holds, keeps the refusing copy in applyModule
    // from failing on a long type.
    char type[kMaxModuleType_bytes + 1] = {};
    core::copyToField(type, cells[0], core::FieldFit::Cut); // never inside a character
    m.type = core::fieldText(type);
    // A fresh ModuleSpec supplies the defaults, so they are kept in one place, its member
    // initialisers.
    const ModuleSpec d;
    // The table gives the power in W and the record in kW: the default 0.59 becomes 590 here, and
    // values[4] is divided by 1000 again below.
    const double defaults[11] = {double(d.Length),
                                 double(d.Width),
                                 double(d.Thickness),
                                 d.Weight_kg,
                                 d.PanelPowerratingKW * 1000.0,
                                 d.Efficiency,
                                 d.MaxPowerNOCT_W,
                                 d.TempCoeff_Pmax_PercentPercent,
                                 d.NOCT_C,
                                 d.BifacialFactor_Percent,
                                 d.AnnualDegradation};
    double values[11];
    for (size_t i = 0; i < 11; ++i)
    {
        const std::optional<double> v =
            cellValue(cells[i + 1], kColumns[i], defaults[i], problem, tookDefault);
        if (!v)
            return std::nullopt;
        values[i] = *v;
    }
    // The three sizes were read as int, so rounding changes nothing and the cast can not overflow.
    m.Length = static_cast<int>(std::lround(values[0]));
    m.Width = static_cast<int>(std::lround(values[1]));
    m.Thickness = static_cast<int>(std::lround(values[2]));
    m.Weight_kg = values[3];
    m.PanelPowerratingKW = values[4] / 1000.0;
    m.Efficiency = values[5];
    m.MaxPowerNOCT_W = values[6];
    m.TempCoeff_Pmax_PercentPercent = values[7];
    m.NOCT_C = values[8];
    m.BifacialFactor_Percent = values[9];
    m.AnnualDegradation = values[10];
    return m;
}

// The position in lines gives the line number shown to the user, so blank lines must stay in the
// list: leaving them out beforehand would shift the numbers.
ModuleList parseModuleTable(const std::vector<std::string>& lines)
{
    ModuleList list;
    for (size_t i = 1; i < lines.size(); ++i)
    {
        if (platform::trim(lines[i]).empty())
            continue;
        std::string problem;
        std::vector<std::string> tookDefault;
        if (auto module = parseModuleLine(lines[i], problem, &tookDefault))
        {
            // The type is still needed for these messages, so the module is moved into the list
            // only after them.
            for (const std::string& cell : tookDefault)
                list.defaults.push_back(lineName(i, module->type) + ": " + cell);
            list.modules.push_back(std::move(*module));
            continue;
        }
        // parseModuleLine does not hand out its cells, so the line is split again for its type. If
        // the first cell itself has the open quote, there are no cells and only the line number is
        // shown.
        std::vector<std::string> cells;
        std::string ignored;
        splitModuleLine(lines[i], cells, ignored);
        list.problems.push_back(lineName(i, cells.empty() ? std::string() : cells[0]) + ": " + problem);
    }
    return list;
}

int findModule(const std::vector<ModuleSpec>& modules, const std::string& type)
{
    const std::string wanted = platform::trim(type);
    // An empty text is contained in every type and would match the first module below.
    if (wanted.empty())
        return -1;
    // Equal types are tried over the whole table first, so an exact match further down wins over a
    // partial one above it.
    for (size_t i = 0; i < modules.size(); ++i)
        if (platform::equalsNoCase(modules[i].type, wanted))
            return static_cast<int>(i);
    const std::string upper = platform::toUpperAscii(wanted);
    for (size_t i = 0; i < modules.size(); ++i)
    {
        const std::string& t = modules[i].type;
        // A wanted text that contains the type also matches: "AB-400 black" finds "AB-400". This
        // also lets a type longer than 29 bytes find its module, whose type was cut on reading.
        // The first match in file order wins.
        if (t.find(wanted) != std::string::npos || wanted.find(t) != std::string::npos ||
            platform::toUpperAscii(t).find(upper) != std::string::npos)
            return static_cast<int>(i);
    }
    return -1;
}

// modulePicture tests for the same "PNEG.JPG"; a different name here would give these modules the
// blue picture.
std::string modulePictureName(const std::string& type)
{
    const std::string upper = platform::toUpperAscii(type);
    return upper.find("TSM-") != std::string::npos || upper.find("AIKO-") != std::string::npos ? "PNEG.JPG"
                                                                                               : "PDEF.JPG";
}

bool applyModule(PANEL& panel, const ModuleSpec& module)
{
    // The work is done on a copy that replaces panel only at the end, so a refused text leaves no
    // half-filled record. Fields not set here keep the panel's values.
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
    // Then the folders below the last one (the program's), nearest first. Links are not followed
    // and the walk is bounded, so a program placed high in a large tree still starts at once.
    if (folders.empty() || folders.back().empty())
        return {};
    // The search goes level by level: level holds the folders of one depth and below collects
    // their subfolders for the next round. The start folder itself was already checked in the loop
    // above.
    std::vector<std::filesystem::path> level{std::filesystem::path(folders.back())};
    int visited = 0;
    for (int depth = 0; depth < kModuleTableSearchDepth && !level.empty(); ++depth)
    {
        std::vector<std::filesystem::path> below;
        for (const std::filesystem::path& folder : level)
        {
            std::error_code ec;
            std::vector<std::filesystem::path> children;
            // With the error code, an unreadable folder just ends its own listing instead of
            // throwing. is_directory follows links, so the second test is what keeps linked
            // folders out.
            for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
                if (it->is_directory(ec) && !it->is_symlink(ec))
                    children.push_back(it->path());
            // A directory is listed in no fixed order; sorting makes the same tree give the same
            // table each time.
            std::sort(children.begin(), children.end());
            for (const std::filesystem::path& child : children)
            {
                // The count runs over all levels together; the 2001st folder ends the whole search
                // without a result.
                if (++visited > kModuleTableSearchFolders)
                    return {};
                const std::string found =
                    platform::resolvePathNoCase(platform::withTrailingSlash(child.string()) + "Panels.csv");
                if (!found.empty() && platform::isExistingFile(found))
                    return found;
                below.push_back(child);
            }
        }
        level = std::move(below);
    }
    return {};
}

// The clock's starting point is not fixed by the standard, so the time serves only for comparing
// stamps, not as a date.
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

// The order is the priority, and the last entry has a second role: locateModuleTable also searches
// the folders below it, and moduleTableHelp names it for that.
std::vector<std::string> moduleTableFolders()
{
    return {KORVEL_, ROZ_Path.empty() ? platform::executableFolder() : ROZ_Path};
}

std::string moduleTableHelp(const std::vector<std::string>& folders)
{
    std::string text = "The module table is looked for as";
    for (const std::string& folder : folders)
        if (!folder.empty())
            text += "\n    " + platform::withTrailingSlash(folder) + "Panels.csv";
    if (!folders.empty() && !folders.back().empty())
        text += "\nand in the folders below " + platform::withTrailingSlash(folders.back()) + ".";
    text += "\nIt is a text file: a header line, then one module per line with 12 comma-separated columns:\n"
            "type (at most 29 characters; quoted when it holds a comma), length [mm], width [mm], "
            "thickness [mm], weight [kg], power [W], efficiency [%], power at NOCT [W], temperature "
            "coefficient of Pmax [%/\xC2\xB0"
            "C], NOCT [\xC2\xB0"
            "C], bifacial factor [%], annual "
            "degradation [% per year].";
    return text;
}

LoadedModuleTable& loadedModuleTable()
{
    static LoadedModuleTable table;
    return table;
}

const ModuleList& loadedModules()
{
    return loadedModuleTable().list;
}

} // namespace mx::panels

bool InitializePanels()
{
    using namespace mx::panels;
    // The setting is read only while no type is chosen, so a choice made earlier stays.
    if (ModuleType.empty() && KORVELINI)
        ModuleType = KORVELINI->ReadString("Oskel3D", "ModuleType", "");
    LoadedModuleTable& table = loadedModuleTable();
    // A path found earlier is kept as long as its file exists; a table added later to a folder of
    // higher priority is not noticed until then. Dropping the stamp forces a reading even if the
    // new file has the same size and time.
    if (GlobalPanelsCSV.empty() || !mx::platform::isExistingFile(GlobalPanelsCSV))
    {
        GlobalPanelsCSV = locateModuleTable(moduleTableFolders());
        table.stamp.reset();
    }
    if (GlobalPanelsCSV.empty())
    {
        // The modules of a table that has gone are dropped, so later lookups find nothing instead
        // of old data.
        g_panelSpecs.clear();
        g_specCount = 0;
        table.list = {};
        ShowMessage("No Panels.csv found.\n" + moduleTableHelp(moduleTableFolders()));
        return false;
    }
    // Two empty optionals compare equal, so the stamp is first tested for a value; otherwise a
    // failed stamp would pass for an unchanged file.
    if (table.stamp && table.stamp == fileStampOf(GlobalPanelsCSV))
        return true;
    if (LoadPanelModules(GlobalPanelsCSV) == 0)
    {
        ShowMessage("ERROR: Could not load the panel modules from " + GlobalPanelsCSV + "\n" +
                    moduleTableHelp(moduleTableFolders()));
        // True says that a table file was found, not that it gave modules.
        return true;
    }
    const ModuleList& list = loadedModules();
    // Told once for each reading of the table: a changed file is read, and told, again.
    const auto listed = [](const std::vector<std::string>& items)
    {
        std::string text;
        // With 12 items the first 10 are shown, then "..."; the count in the problems heading
        // still says 12.
        for (size_t i = 0; i < items.size() && i < 10; ++i)
            text += "\n" + items[i];
        if (items.size() > 10)
            text += "\n...";
        return text;
    };
    std::string text;
    if (!list.problems.empty())
        text = GlobalPanelsCSV + ": " + std::to_string(list.problems.size()) +
               " line(s) are not modules and are left out:" + listed(list.problems);
    // The letter c is chosen apart from "ells" because the sentence either follows the path and a
    // colon or opens a new paragraph after the problems.
    if (!list.defaults.empty())
        text += (text.empty() ? GlobalPanelsCSV + ": c" : "\n\nC") +
                std::string("ells that are no number took their column's default:") + listed(list.defaults);
    if (!text.empty())
        ShowMessage(text);
    return true;
}

int LoadPanelModules(const std::string& csvPath)
{
    using namespace mx::panels;
    LoadedModuleTable& table = loadedModuleTable();
    // Everything old is emptied first, so a failed reading leaves no modules from the table
    // before.
    table = {};
    // The stamp is taken before the reading. If the file changes meanwhile, the stored stamp is
    // the older one and the next InitializePanels reads it again.
    table.stamp = fileStampOf(csvPath);
    mx::platform::BoundedLines read;
    // The bound is one line more than the modules because the header counts as a line.
    const bool opened = mx::platform::readBoundedLines(csvPath, kMaxModuleLine_bytes, kMaxModules + 1, read);
    g_panelSpecs.clear();
    for (std::string& line : read.lines)
        g_panelSpecs.push_back(mx::platform::windowsTextToUtf8(line));
    // The header is not counted, and an empty file gives 0 instead of -1. Blank and refused lines
    // do count, so this can be larger than the number of modules in the list.
    g_specCount = std::max(0, static_cast<int>(g_panelSpecs.size()) - 1);
    table.list = parseModuleTable(g_panelSpecs);
    // A line refused for its length reads as blank above; it is named here instead.
    std::vector<std::string> refused;
    for (const size_t line : read.tooLong)
        refused.push_back(
            mx::platform::format("line %zu: longer than %zu characters", line, kMaxModuleLine_bytes));
    if (read.moreLines)
        refused.push_back(mx::platform::format("lines after line %zu: the table holds more than %zu modules",
                                               kMaxModules + 1, kMaxModules));
    // These go to the front, so they are among the ten that InitializePanels shows, even when many
    // other lines were refused.
    table.list.problems.insert(table.list.problems.begin(), refused.begin(), refused.end());
    const bool loaded = opened && table.stamp;
    if (SunGlobalLogfile)
    {
        if (!loaded)
            std::fprintf(SunGlobalLogfile, "ERROR: Failed to load panel specs from %s\n", csvPath.c_str());
        else
            std::fprintf(SunGlobalLogfile, "Loaded %d panel modules from %s\n", g_specCount, csvPath.c_str());
    }
    return loaded ? g_specCount : 0;
}

// The global picture path is set only after the panel was filled, so a failed lookup leaves both
// as they were. The panel gets the bare picture name and the global the full path; PANELSFOLDER is
// joined as it is and has to end with a slash.
bool AddPanelSpecsFromCSV(PANEL& panel, const std::string& moduleType)
{
    using namespace mx::panels;
    const ModuleList& list = loadedModules();
    const int index = findModule(list.modules, moduleType);
    if (index < 0 || !applyModule(panel, list.modules[static_cast<size_t>(index)]))
        return false;
    GlobalPanelJPGName = PANELSFOLDER + modulePictureName(list.modules[static_cast<size_t>(index)].type);
    return true;
}
