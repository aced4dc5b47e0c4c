#pragma once
// What the About box shows: the branding file that lets a reseller replace its caption, links and
// two text lines; the memory check; and the program's version and file time.

#include <ctime>
#include <string>
#include <vector>

namespace mx::platform
{
struct MemoryInfo;
}

// The value of key Tag (compared without regard to case) in the branding lines: field 2 of the
// last line whose field 1 is Tag; empty when no line has it.
std::string GetBranding(const std::vector<std::string>& lines, const std::string& Tag);

// The free physical memory [MB]. Sets PrivateUsed to this process's working set [MB] and
// MemoryGB to the machine's physical memory [GB]; below 2 GB it shows the notice "Too small
// memory\nCan not assure full functionality". display is not used.
int GetFreeMemoryEx(float& PrivateUsed, bool display);

// The program's version when ModulePath names an existing file (Linux executables carry no
// version resource, so the version is the one this program was built with); empty otherwise.
// ttimestamp is the file's modification time (0 when it cannot be read) and CreationDateS that
// moment in local time as "dd-MM-yyyy hh:mm:ss".
std::string KorvelGetFileVersionInformation(const std::string& ModulePath, std::string& CreationDateS,
                                            std::time_t& ttimestamp);

namespace mx::shell
{

// The program's version string.
const char* programVersion();

// The maker's texts the About box shows unless the branding file replaces them.
extern const char* const kMakerNotice;
extern const char* const kMakerMail;
extern const char* const kMakerWeb;

// The fields of one branding line: separated by commas only; a field in double quotes may hold
// commas, and two double quotes inside it stand for one.
std::vector<std::string> splitBrandingLine(const std::string& line);

// The lines of the branding file, as UTF-8 (8-bit text that is not UTF-8 is read as Latin-1);
// empty when the file is missing.
std::vector<std::string> readBrandingLines(const std::string& fileName);

// The About box's replaceable texts.
struct AboutTexts
{
    std::string caption;
    std::string mailLink;
    std::string webLink;
    std::string line2; // the maker's notice line
    std::string line3;
};

// Applies the branding keys "Brand", "mail", "web", "about1" and "about2" in this order; an empty
// or missing value leaves its text as it was.
void applyBranding(const std::vector<std::string>& lines, AboutTexts& texts);

// The free physical memory [MB] (available bytes shifted right by 20) from what the system
// reports; sets privateUsed to the working set [MB] and memoryGB to the physical memory [GB].
int freeMemoryMB(const mx::platform::MemoryInfo& info, float& privateUsed, float& memoryGB);

// True when the machine has too little memory for full functionality (below 2 GB).
bool memoryTooSmall(float memoryGB);

// The text lines of the About box before branding: the program line, the maker's notice and the
// OpenGL and data-folder lines.
std::vector<std::string> aboutTextLines(const std::string& exeBaseName, const std::string& version,
                                        const std::string& glVersion, const std::string& glVendor,
                                        const std::string& glRenderer, int maxTextureSize,
                                        const std::string& dataFolder);

// The About caption before branding: "  Running as Administrator" or "NOT running as
// Administrator".
std::string administratorCaption(bool runningAsAdministrator);

} // namespace mx::shell
