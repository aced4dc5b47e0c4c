#pragma once
// The module table "Panels.csv": one solar module type per line after a header line, 12 cells
// separated by commas (a cell may be quoted; a doubled quote inside stands for one): type,
// length, width, thickness [mm], weight [kg], power [W], efficiency [%], power at NOCT [W],
// temperature coefficient [%/°C], NOCT [°C], bifacial factor [%], degradation [% per year].
// It is looked for in the user's data folder ("Korvel_/"), where the user's own table lies, then
// beside the executable, where the program's own table ships, and read again whenever the file
// changes. It is read in a stream within bounds: a line of more than kMaxModuleLine_bytes, or
// lines past kMaxModules modules, are refused with a message, and so is a line whose values would
// break the computation. A cell that is no number takes its column's default, and the user is
// told once which cells did.

#include "core/PanelStruct.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mx::panels
{

// One module line of the table.
struct ModuleSpec
{
    std::string type; // trimmed
    int Length = 2465, Width = 1134, Thickness = 35;
    double Weight_kg = 34.6, PanelPowerratingKW = 0.59, Efficiency = 21, MaxPowerNOCT_W = 444,
           TempCoeff_Pmax_PercentPercent = -0.3, NOCT_C = 45, BifacialFactor_Percent = 80,
           AnnualDegradation = 0.4;
};

// The bounds of a table: the longest line read [bytes] and the most module lines.
constexpr size_t kMaxModuleLine_bytes = 1000;
constexpr size_t kMaxModules = 1000;
// The longest module type a panel record holds [bytes].
constexpr size_t kMaxModuleType_bytes = 29;

// The cells of a line: split at commas outside quotes, each trimmed, quotes removed. False, with
// problem set, for a quote that is never closed.
bool splitModuleLine(const std::string& line, std::vector<std::string>& cells, std::string& problem);

// The module of a line. A missing cell ("", "-", "?", "??") takes its column's default; so does a
// cell that is no number (for the sizes in millimetres: no whole number), which is then named in
// tookDefault ("length \"abc\" gives 2465 mm") when given. A type longer than 29 bytes is cut to
// them. nullopt, with problem set, for a line that is not a module: fewer than 12 cells, an
// unclosed quote, no module type or one with control characters, a size or rated power of 0 or
// below, or a number that is not finite ("nan", "inf").
std::optional<ModuleSpec> parseModuleLine(const std::string& line, std::string& problem,
                                          std::vector<std::string>* tookDefault = nullptr);

struct ModuleList
{
    std::vector<ModuleSpec> modules;   // in file order
    std::vector<std::string> problems; // "line 4 (type): ..." for every line left out
    std::vector<std::string> defaults; // "line 4 (type): ..." for every cell that took a default
};
// The modules of the table's lines (the first line is the header; blank lines are ignored).
ModuleList parseModuleTable(const std::vector<std::string>& lines);

// Where the table is looked for and what its columns are, for the user who has none.
std::string moduleTableHelp(const std::vector<std::string>& folders);

// The index of the module for type: the first whose type equals it (trimmed, without regard to
// case); failing that, the first whose type contains it or is contained in it. -1 when none or
// type is empty.
int findModule(const std::vector<ModuleSpec>& modules, const std::string& type);

// "PNEG.JPG" for types holding "TSM-" or "AIKO-" (any case), else "PDEF.JPG".
std::string modulePictureName(const std::string& type);

// Copies the module into panel: its type, sizes, data, Gapmm 20, the bare picture name as
// TextureName; the Name is emptied. False, panel unchanged, when a text does not fit.
bool applyModule(PANEL& panel, const ModuleSpec& module);

// The places searched, in order: folder + "Panels.csv" for each folder given, then the folders
// below the last one given, level by level and by name (at most kModuleTableSearchDepth levels
// and kModuleTableSearchFolders folders; links are not followed). The name is matched without
// regard to case. Empty when none holds a table.
constexpr int kModuleTableSearchDepth = 4;
constexpr int kModuleTableSearchFolders = 2000;
std::string locateModuleTable(const std::vector<std::string>& folders);
// The folders searched for the table, in order: the user's data folder, then the program's.
std::vector<std::string> moduleTableFolders();

// The size and modification time of a file, to notice a change; nullopt when it is missing.
struct FileStamp
{
    std::uintmax_t size = 0;
    std::int64_t modified_ns = 0;
    bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> fileStampOf(const std::string& path);

// The table as last loaded: its file stamp, its modules and the lines left out (set by
// LoadPanelModules, emptied by resetPanelsState).
struct LoadedModuleTable
{
    std::optional<FileStamp> stamp;
    ModuleList list;
};
LoadedModuleTable& loadedModuleTable();

// The modules of the loaded table.
const ModuleList& loadedModules();

} // namespace mx::panels

// Finds the module table (unless the one found earlier still exists) and reads it when it is new
// or has changed. Shows "No Panels.csv found" with the places searched and the columns when there
// is none and returns false; shows the lines it left out, each named, when it read the table.
bool InitializePanels();
// Reads the table's lines (within bounds) into g_panelSpecs and its modules; returns the number of
// module lines read (line count - 1), 0 when the file cannot be read or holds only its header.
int LoadPanelModules(const std::string& csvPath);
// Fills panel's module data from the table's module for moduleType. False, panel unchanged,
// when no module matches.
bool AddPanelSpecsFromCSV(PANEL& panel, const std::string& moduleType);
