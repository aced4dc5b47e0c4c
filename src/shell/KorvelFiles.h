#pragma once
// File streams, the open and save dialogs, and small file helpers used by every subsystem.

#include <QDateTime>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

class QString;

// Opens a buffered stream; the caller closes it with fclose. A mode containing "r" reads: a
// missing file gives NULL silently (a file of another letter case is found), an existing file
// that cannot be read gives NULL with the notice "Could not open for input\n[name]". A mode
// with "w" writes a new file that replaces the old name (never writing through a link there); a
// mode with "a" appends, never through a link, and a file without the owner's write permission
// gets it first. A target that cannot be opened (a link at the name included) gives NULL with
// the notice "Could not open for output\n[name]" and a line in the trace file. Any other mode
// gives NULL.
std::FILE* KORVELfopen(const std::string& fn, const std::string& W);

// The open dialog: thefile is the proposed and then the chosen file; szFilter holds
// "description|pattern" pairs; DefDir a folder (or a file in it) to start in. 1 when an
// existing file was chosen, else 0. ext is not used.
int KorvelOpenFile(std::string& thefile, const std::string& ext, const std::string& szFilter,
                   const std::string& szTitle, const std::string& DefDir);

// The save dialog with the filter filterindex (from 1) preselected. Returns 0 on cancel or
// failure (a filterindex that names no filter, a place that cannot be written), else the filter
// index finally chosen, with thefile the chosen path (cut after the chosen filter's extension;
// an existing file of the cut name is replaced only when the user agrees). ext is not used.
int KorvelSaveFile(std::string& thefile, const std::string& ext, const std::string& Filter,
                   const std::string& Title, int filterindex);

// The most bytes StringFromFile reads unless its caller says less: far beyond any text file the
// program reads whole.
constexpr std::size_t kStringFromFileLimit = std::size_t(64) << 20;
// All lines of a text file (UTF-8, UTF-16 with a byte-order mark, or 8-bit Windows text), each
// followed by "\n"; "" when the file is missing, cannot be read, is no regular file (a pipe or a
// device is never waited on) or holds more than maxBytes (problem, when given, then says why).
std::string StringFromFile(const std::string& File, std::size_t maxBytes = kStringFromFileLimit,
                           std::string* problem = nullptr);
// Writes the byte-order mark, text and CR LF as a UTF-8 file. False when it was not written.
bool StringToFile(const std::string& text, const std::string& FileName);

// Size of the first file matching infile (which may hold wildcards) [bytes], with MB its whole
// mebibytes; both -1 when nothing matches.
std::int64_t KorvelFileSize(const std::string& infile, int& MB);

// Opens a file or web address with the desktop's associated program; the outcome is not used.
void ShowKorvelTextFile(const std::string& FP);

// The link time of a Windows executable (local time, whole seconds); for any other file its
// last-write time; an invalid QDateTime when not even that is known. FN empty: this program.
QDateTime GetTimeStamp(const std::string& FN);

// 1 on a big-endian host, 0 on a little-endian one.
int byteorder_mm();
// 32-bit value at buf: big-endian when mm is non-zero, else in the host's order.
unsigned int chr_to_ui(const unsigned char* buf, int mm);
// 16-bit value at buf: big-endian when mm is non-zero, else little-endian.
unsigned short chr_to_us(const unsigned char* buf, int mm);

// Checked C-string helpers: each refuses null pointers and too small buffers (result 0 or
// NULL) instead of writing past a buffer.
int my_makepath(char* path, size_t size, const char* drive, const char* dir, const char* fname,
                const char* ext);
int my_splitpath(const char* path, char* drive, size_t driveSize, char* dir, size_t dirSize, char* fname,
                 size_t fnameSize, char* ext, size_t extSize);
void* my_memset(void* pointer, int value, size_t count);
size_t my_strlen(const char* text);
int my_sprintf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int my_strcat(char* buffer, size_t size, const char* source);
int my_strcpy(char* buffer, size_t size, const char* source);
int my_wcscpy(char16_t* buffer, size_t size, const char16_t* source);
int my_strncpy(char* buffer, size_t size, const char* source, size_t count);
int my_stricmp(const char* a, const char* b);
std::FILE* my_fopen(const char* name, const char* mode);
void my_copystring_to_ansi_from_vcl(std::string* target, const QString& text);

// A double brought into float range: beyond ±3e38 clamped, tiny non-zero values raised to
// ±3e-37 so they never become 0 or denormal.
float my_double_to_float(double value);
// Colour channel 0..255 (clamped) as 0..1.
float my_change_256_int_to_float(int value);
// Colour channel 0..1 (clamped) as 0..255, rounding up only above half.
int my_change_float_to_256_int(float value);

namespace mx::shell
{

// Dialog filters "OBJ files|*.obj|All|*.*" as Qt name filters ("OBJ files (*.obj)", "All (*)").
std::vector<std::string> toQtNameFilters(const std::string& filter);
// The extension the save dialog expects for the filter index (from 1): the pattern's part from
// its first "." (the whole pattern when it has none). nullopt when the index names no filter.
std::optional<std::string> expectedExtension(const std::string& filter, int filterindex);
// name with the extension of the filter filterindex (from 1; its first pattern, when that is a
// plain "*.ext"): an extension of any of the filter's patterns is replaced, any other name gets
// it appended ("site.2024_exported" with "*.dae" gives "site.2024_exported.dae"). name unchanged
// when the index names no filter or its pattern has no plain extension.
std::string nameWithFilterExtension(const std::string& name, const std::string& filter, int filterindex);
// The filter (from 1) a chosen file belongs to: filterindex when its pattern matches the name,
// else the first filter whose pattern does (catch-all patterns aside), else filterindex.
int filterIndexForFile(const std::string& filter, const std::string& file, int filterindex);
// name cut after a trailing extension followed by one more suffix ("a.dxf.---" with ".dxf" gives
// "a.dxf"); any other name, one with the extension inside a folder name among them, is unchanged.
std::string cutAfterExtension(const std::string& name, const std::string& extension);
// The open dialog's start folder for DefDir: its folder part (or DefDir itself) when that folder
// exists, else lastFolder.
std::string openDialogStartFolder(const std::string& DefDir, const std::string& lastFolder);

} // namespace mx::shell
