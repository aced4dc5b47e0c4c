/*
 * Supplies the texts and figures of the About box. Branding lines are read and turned into UTF-8
 * by readBrandingLines; applyBranding then looks up each key through GetBranding, which splits the
 * lines into fields, and overwrites the texts its caller has already filled in. GetFreeMemoryEx
 * takes the system's figures, converts them with freeMemoryMB and leaves the machine's total in
 * the shared MemoryGB. The version is the one compiled in, while the file time comes from the file
 * itself.
 */
#include "shell/About.h"

#include "platform/SystemInfo.h"
#include "platform/TextCodec.h"
#include "platform/TextUtil.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellState.h"

#include <fstream>
#include <utility>
#include <sys/stat.h>

#ifndef MX_PROGRAM_VERSION
// Used when the build defines no version; a definition must be a string literal, as programVersion
// returns it as a const char*.
#define MX_PROGRAM_VERSION "1.0.0.0"
#endif

namespace
{

// 8-bit text from a file made on Windows: kept when it is UTF-8, else read as Windows-1252.
std::string toUtf8(const std::string& bytes)
{
    return mx::platform::windowsTextToUtf8(bytes);
}

} // namespace

// Goes through all lines without stopping, so the last match wins: "Brand,A" followed by "brand,B"
// gives "B". A later "Brand" without a second field makes the result empty again.
std::string GetBranding(const std::vector<std::string>& lines, const std::string& Tag)
{
    std::string result;
    for (const std::string& line : lines)
    {
        const std::vector<std::string> fields = mx::shell::splitBrandingLine(line);
        if (!fields.empty() && mx::platform::equalsNoCase(fields[0], Tag))
            result = fields.size() > 1 ? fields[1] : std::string();
    }
    return result;
}

int GetFreeMemoryEx(float& PrivateUsed, bool /*display*/)
{
    const mx::platform::MemoryInfo info = mx::platform::readMemoryInfo();
    // Fills MemoryGB, which the test below reads, so it has to run first.
    const int freeMB = mx::shell::freeMemoryMB(info, PrivateUsed, MemoryGB);
    // A system that does not report its memory is not taken for a small machine.
    if (info.valid && mx::shell::memoryTooSmall(MemoryGB))
        MyMessageBox("Too small memory\nCan not assure full functionality", "", MB_OK);
    return freeMB;
}

// The file gives only its time and the proof that it exists. For a missing file the time is 0, and
// CreationDateS still holds a date: the start of 1970 in local time.
std::string KorvelGetFileVersionInformation(const std::string& ModulePath, std::string& CreationDateS,
                                            std::time_t& ttimestamp)
{
    struct stat info
    {
    };
    const bool exists = !ModulePath.empty() && ::stat(ModulePath.c_str(), &info) == 0;
    ttimestamp = exists ? info.st_mtime : 0;
    std::tm local{};
    localtime_r(&ttimestamp, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d-%m-%Y %H:%M:%S", &local);
    CreationDateS = text;
    return exists ? mx::shell::programVersion() : std::string();
}

namespace mx::shell
{

// The extern declarations in the header give these constants external linkage; a const at
// namespace scope would otherwise be private to its source file.
const char* const kMakerNotice = "Korvel viewer team 2019-2026";
const char* const kMakerMail = "mailto: viewer@example.org";
const char* const kMakerWeb = "http://www.example.org";

const char* programVersion()
{
    return MX_PROGRAM_VERSION;
}

// Reads character by character, with quoted deciding whether a comma separates. The line
// Brand,"Maps, ""Pro""" gives the fields Brand and Maps, "Pro". Spaces are kept, and a quote left
// open runs to the end of the line.
std::vector<std::string> splitBrandingLine(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i)
    {
        const char c = line[i];
        if (quoted)
        {
            if (c != '"')
                field += c;
            else if (i + 1 < line.size() && line[i + 1] == '"')
                field += line[++i];
            else
                quoted = false;
        }
        else if (c == '"')
            quoted = true;
        else if (c == ',')
            fields.push_back(std::exchange(field, std::string()));
        else
            field += c;
    }
    // No comma follows the last field, so it is added here. An empty line therefore gives one
    // empty field, never an empty list.
    fields.push_back(field);
    return fields;
}

std::vector<std::string> readBrandingLines(const std::string& fileName)
{
    std::vector<std::string> lines = mx::platform::readTextLines(fileName);
    // Each line is decoded on its own, so one line that is not UTF-8 does not change how the
    // others are read.
    for (auto& line : lines)
        line = toUtf8(line);
    return lines;
}

void applyBranding(const std::vector<std::string>& lines, AboutTexts& texts)
{
    // The prefix is added only to a value that was found, so the file holds the bare address and a
    // text left alone does not get a second prefix.
    auto apply = [&lines](const char* key, std::string& target, const std::string& prefix)
    {
        const std::string value = GetBranding(lines, key);
        if (!value.empty())
            target = prefix + value;
    };
    apply("Brand", texts.caption, "");
    apply("mail", texts.mailLink, "mailto: ");
    apply("web", texts.webLink, "http://");
    apply("about1", texts.line2, "");
    apply("about2", texts.line3, "");
}

// 8589934592 bytes in total become 8388608 KB and then 8.0 GB; 3221225472 available bytes >> 20
// are 3072 MB. Fractions of a free megabyte are dropped.
int freeMemoryMB(const mx::platform::MemoryInfo& info, float& privateUsed, float& memoryGB)
{
    privateUsed = static_cast<float>(static_cast<double>(info.processResidentBytes) / 1024.0 / 1024.0);
    memoryGB = static_cast<float>(static_cast<double>(info.totalBytes / 1024) / 1024.0 / 1024.0);
    return static_cast<int>(info.availableBytes >> 20);
}

// Exactly 2.0 is enough, while 1.9 is already too small.
bool memoryTooSmall(float memoryGB)
{
    return memoryGB < 2.0f;
}

std::vector<std::string> aboutTextLines(const std::string& exeBaseName, const std::string& version,
                                        const std::string& glVersion, const std::string& glVendor,
                                        const std::string& glRenderer, int maxTextureSize,
                                        const std::string& dataFolder)
{
    using mx::platform::format;
    // Some elements carry line breaks of their own for blank lines, so one element can fill
    // several lines on screen.
    return {exeBaseName + " Version: " + version,
            kMakerNotice,
            format("\n\nOpenGL Version %s", glVersion.c_str()),
            format("Vendor %s", glVendor.c_str()),
            format("Render %s", glRenderer.c_str()),
            format("Maximal texture size  %d\n\nKORVEL_ is %s\n", maxTextureSize,
                   mx::platform::toUpperAscii(dataFolder).c_str())};
}

std::string administratorCaption(bool runningAsAdministrator)
{
    return runningAsAdministrator ? "  Running as Administrator" : "NOT running as Administrator";
}

} // namespace mx::shell
