/*
 * Opens, picks, reads and writes files through POSIX calls and Qt dialogs, for callers that pass
 * "description|pattern" filter strings and C buffers. Both dialogs ask the dialog script first; a
 * QFileDialog is built when it has no answer or, for saving, when the answer is an action to run
 * on the dialog. Saving goes from filter index to expected extension, dialog, final filter index,
 * cut name, replace question and write probe. The filter helpers in mx::shell share one numbering:
 * filter n, counted from 1, has its patterns at item 2n - 1 of the split string. Only the open
 * dialog keeps state between calls.
 */
#include "shell/KorvelFiles.h"

#include "platform/AtomicWrite.h"
#include "platform/LineReader.h"
#include "platform/DialogScript.h"
#include "platform/FileLookup.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/SystemInfo.h"
#include "platform/TextCodec.h"
#include "platform/TextUtil.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellState.h"
#include "shell/Trace.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using mx::platform::DialogAnswer;
using mx::platform::DialogCall;
using mx::platform::DialogKind;

namespace
{

// The open dialog is one object for the whole run; it starts where it was left last time.
struct OpenDialogMemory
{
    // Empty until a folder is known; KorvelOpenFile then sets no directory on the dialog.
    std::string lastFolder;
};
OpenDialogMemory& openDialogMemory()
{
    static OpenDialogMemory memory;
    return memory;
}

// Reports a write target that cannot be opened; the caller gets NULL and writes nothing.
std::FILE* reportUnwritable(const std::string& message, const std::string& fn, int code)
{
    mx::shell::trace("KORVELfopen: could not open [" + fn + "] for output: " + std::strerror(code));
    ShowMessage(message);
    return nullptr;
}

QStringList toQStringList(const std::vector<std::string>& items)
{
    QStringList list;
    for (const auto& item : items)
        list << QString::fromStdString(item);
    return list;
}

// May be null when no window of the program is active; the dialog then simply has no parent.
QWidget* dialogParent()
{
    return QApplication::activeWindow();
}

// ".obj" gives "obj"; a list such as ".jpg;*.png" gives its first extension.
QString suffixOf(const std::string& extension)
{
    // A pattern without a dot, such as "*", yields no suffix, so the dialog adds nothing to typed
    // names.
    if (extension.size() < 2 || extension[0] != '.')
        return QString();
    // For ".jpg;*.png" end is 4, so three characters from position 1 give "jpg". For ".*" end is 1
    // and the result is empty. Without a separator the count stays npos and takes the rest.
    const auto end = extension.find_first_of(";* ", 1);
    return QString::fromStdString(extension.substr(1, end == std::string::npos ? end : end - 1));
}

// Sets up the save dialog: the types of Filter with the one of filterindex shown, the extension of
// the type shown for names typed without one, and the proposed name FN (when given) in its folder
// with the extension of the type shown; the dialog changes that extension along when the user
// picks another type. Returns the types as the dialog holds them: it simplifies their blanks
// ("COLLADA  file " shows as "COLLADA file"), so they are looked up in that form.
QStringList setUpSaveDialog(QFileDialog& dialog, const std::string& Filter, int filterindex,
                            const std::string& FN)
{
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(toQStringList(mx::shell::toQtNameFilters(Filter)));
    const QStringList shown = dialog.nameFilters();
    // An index outside the list leaves the dialog on the type it selected itself.
    if (filterindex >= 1 && filterindex - 1 < shown.size())
        dialog.selectNameFilter(shown[filterindex - 1]);
    // Gives the filter number from 1. A type that is not in the list gives -1 + 1 = 0, which
    // expectedExtension refuses, so the suffix becomes empty.
    const auto indexOf = [shown](const QString& type) { return static_cast<int>(shown.indexOf(type)) + 1; };
    // Filter and the type list are captured by value because the slot connected below still runs
    // after this function has returned, when the reference parameters may no longer be valid.
    const auto suffixFor = [Filter, indexOf](const QString& type)
    {
        const auto extension = mx::shell::expectedExtension(Filter, indexOf(type));
        return extension ? suffixOf(*extension) : QString();
    };
    dialog.setDefaultSuffix(suffixFor(dialog.selectedNameFilter()));
    // The dialog is also the context object, so the connection ends with it and the captured
    // reference cannot outlive it.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, suffixFor](const QString& selected)
                     { dialog.setDefaultSuffix(suffixFor(selected)); });
    if (!FN.empty())
    {
        // The folder is set first, since selectFile gets only the bare name and relies on the
        // dialog's current directory.
        dialog.setDirectory(QString::fromStdString(mx::platform::folderOf(FN)));
        dialog.selectFile(QString::fromStdString(mx::shell::nameWithFilterExtension(
            mx::platform::fileNameOf(FN), Filter, indexOf(dialog.selectedNameFilter()))));
    }
    return shown;
}

// Turns file bytes into UTF-8. The byte-order mark decides the encoding and is dropped, so it
// never shows up as a character in the first line; without a mark the bytes go through the Windows
// text conversion.
std::string decodeText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.mid(3).toStdString();
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
    {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                            : QStringConverter::Utf16BE);
        return QString(decoder.decode(bytes.mid(2))).toStdString();
    }
    // 8-bit Windows text (°, ², ³, and the code page's own signs such as "€" and "–") becomes UTF-8.
    return mx::platform::windowsTextToUtf8(bytes.toStdString());
}

} // namespace

// The mode letters are tested in the order r, w or a, so "r+" takes the read branch, with its
// lookup by letter case and its input notice. The write branch goes through startFileForWriting,
// the append branch through an open descriptor.
std::FILE* KORVELfopen(const std::string& fn, const std::string& W)
{
    if (W.find('r') != std::string::npos)
    {
        std::string name = fn;
        std::error_code ec;
        if (!fs::exists(name, ec))
        {
            // The exact name did not exist, so a file whose name differs only in letter case is
            // looked for. The notice below still shows the name the caller asked for.
            name = mx::platform::resolvePathNoCase(fn);
            if (name.empty())
                return nullptr;
        }
        // Directories are refused explicitly, because fopen can succeed on a directory in read
        // mode and only the later reads would fail.
        std::FILE* f = fs::is_directory(name, ec) ? nullptr : std::fopen(name.c_str(), W.c_str());
        if (!f)
            ShowMessage("Could not open for input\n[" + fn + "]");
        return f;
    }
    const bool append = W.find('a') != std::string::npos;
    if (W.find('w') == std::string::npos && !append)
        return nullptr;

    struct stat info
    {
    };
    // lstat looks at the name itself, not at a link's target. A link therefore counts as not
    // existing here, and neither its target's permissions are copied nor is chmod applied through
    // it.
    const bool existing = ::lstat(fn.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    if (!append)
    {
        // A new file replaces the old name (a hard link included) and never writes through a
        // link; it keeps the old file's permissions, with the owner's write permission.
        std::string error;
        std::FILE* f = mx::platform::startFileForWriting(fn, error);
        if (!f)
            return reportUnwritable("Could not open for output\n[" + fn + "]\n" + error, fn, errno);
        // 07777 keeps the permission bits and drops the file type; a file with mode 0444 comes
        // back as 0644.
        if (existing)
            ::fchmod(::fileno(f), (info.st_mode & 07777) | S_IWUSR);
        return f;
    }
    if (existing && !(info.st_mode & S_IWUSR))
    {
        // A read-only file gets its owner's write permission back; all other bits stay.
        if (::chmod(fn.c_str(), (info.st_mode & 07777) | S_IWUSR) != 0)
            return reportUnwritable("Could not open for output\n" + fn, fn, errno);
    }
    // Appending never follows a link at the name.
    const int fd = ::open(fn.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    // On success the stream owns the descriptor and fclose closes it. If open failed, fdopen is
    // not called and errno still holds open's error.
    if (std::FILE* f = fd < 0 ? nullptr : ::fdopen(fd, W.find('+') != std::string::npos ? "a+" : "a"))
        return f;
    // Saved before close, which may overwrite errno. The descriptor is still open here when fdopen
    // was the call that failed.
    const int code = errno;
    if (fd >= 0)
        ::close(fd);
    return reportUnwritable("Could not open for output\n[" + fn + "]", fn, code);
}

// Works in three steps: settle the start folder, take a scripted answer or run the dialog, then
// remember the folder of the chosen file. On cancel thefile stays as it was; a chosen name that
// does not exist is still stored in thefile, but the result is 0.
int KorvelOpenFile(std::string& thefile, const std::string& /*ext*/, const std::string& szFilter,
                   const std::string& szTitle, const std::string& DefDir)
{
    OpenDialogMemory& memory = openDialogMemory();
    // Stored before the outcome is known, so a usable DefDir becomes the remembered folder even
    // when the user cancels.
    memory.lastFolder = mx::shell::openDialogStartFolder(DefDir, memory.lastFolder);

    DialogAnswer answer;
    if (mx::platform::takeScriptedAnswer(DialogCall{DialogKind::OpenFile, szTitle, thefile}, answer))
    {
        if (!answer.accepted)
            return 0;
        thefile = answer.text;
        memory.lastFolder = mx::platform::folderOf(thefile);
        return mx::platform::isExistingFile(thefile) ? 1 : 0;
    }

    QFileDialog dialog(dialogParent(), QString::fromStdString(szTitle));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(toQStringList(mx::shell::toQtNameFilters(szFilter)));
    if (!memory.lastFolder.empty())
        dialog.setDirectory(QString::fromStdString(memory.lastFolder));
    dialog.selectFile(QString::fromStdString(thefile));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return 0;
    thefile = dialog.selectedFiles().constFirst().toStdString();
    memory.lastFolder = dialog.directory().absolutePath().toStdString() + "/";
    return mx::platform::isExistingFile(thefile) ? 1 : 0;
}

// Until a name is accepted and cut, thefile is untouched, so cancelling the dialog leaves the
// caller's name. After a refused replacement or a failed probe thefile already holds the new name
// although the result is 0; callers must go by the result.
int KorvelSaveFile(std::string& thefile, const std::string& /*ext*/, const std::string& Filter,
                   const std::string& Title, int filterindex)
{
    // Checked before any dialog appears, and kept as the fallback extension for the end of the
    // function.
    const auto expected = mx::shell::expectedExtension(Filter, filterindex);
    if (!expected)
        return 0;
    std::error_code ec;
    // The proposal is made absolute and freed of "." and ".." parts, so that its folder can be
    // handed to the dialog. An empty name stays empty, which tells setUpSaveDialog to propose
    // nothing.
    const std::string FN = thefile.empty()
                               ? std::string()
                               : mx::platform::trim(fs::absolute(thefile, ec).lexically_normal().string());

    std::string chosen;
    int chosenIndex = filterindex;
    DialogAnswer answer;
    const bool scripted =
        mx::platform::takeScriptedAnswer(DialogCall{DialogKind::SaveFile, Title, FN}, answer);
    // A scripted answer without an action supplies the name directly and skips the dialog,
    // including the dialog's default suffix.
    if (scripted && !answer.act)
    {
        if (!answer.accepted)
            return 0;
        chosen = answer.text;
    }
    else
    {
        QFileDialog dialog(dialogParent(), QString::fromStdString(Title));
        const QStringList shown = setUpSaveDialog(dialog, Filter, filterindex, FN);
        bool ok = false;
        if (scripted)
        {
            answer.act(dialog); // works the dialog as the user would; it is never shown
            ok = answer.accepted;
        }
        else
        {
            // The pointer position is put back after the modal dialog, and pending messages are
            // let through before and after it.
            const QPoint mouse = QCursor::pos();
            APM();
            ok = dialog.exec() == QDialog::Accepted;
            APM();
            QCursor::setPos(mouse);
        }
        if (!ok || dialog.selectedFiles().isEmpty())
            return 0;
        chosen = dialog.selectedFiles().constFirst().toStdString();
        // Looked up in the list the dialog itself returned, since its blanks may differ from those
        // in Filter. An unknown type gives 0, and the requested filterindex is used instead.
        chosenIndex = static_cast<int>(shown.indexOf(dialog.selectedNameFilter())) + 1;
    }
    // A name typed with the extension of another type is taken as that type.
    chosenIndex = mx::shell::filterIndexForFile(Filter, chosen, chosenIndex > 0 ? chosenIndex : filterindex);

    // The extension of the filter the user ended with, not of the one first shown.
    const int finalIndex = chosenIndex > 0 ? chosenIndex : filterindex;
    // For the filter "DXF|*.dxf" and index 1 this is ".dxf", so a chosen "/w/a.dxf.---" is stored
    // as "/w/a.dxf" by the next step.
    const std::string extension = mx::shell::expectedExtension(Filter, finalIndex).value_or(*expected);
    thefile = mx::platform::trim(mx::shell::cutAfterExtension(chosen, extension));
    // The dialog asked about the name it returned; a shorter name that exists is asked about here.
    if (thefile != chosen && fs::exists(thefile, ec) &&
        MyMessageBox(thefile + " already exists.\nDo you want to replace it?", Title,
                     MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return 0;
    if (!fs::exists(thefile, ec))
    {
        // Try the place once: a folder that cannot be written is told now, not after the work. The
        // probe is a new file only, so a dangling link at the name never creates its target.
        const int probe = ::open(thefile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // EEXIST is no failure: something already holds the name, for instance a dangling link,
        // which fs::exists reports as absent because it follows links.
        if (probe < 0 && errno != EEXIST)
        {
            ShowMessage("Could not open for output\n[" + thefile + "]");
            return 0;
        }
        if (probe >= 0)
        {
            ::close(probe);
            // The probe leaves no empty file behind; creating the real file is up to the caller.
            std::remove(thefile.c_str());
        }
    }
    return finalIndex;
}

// Reads the whole file, decodes it to UTF-8 and then unifies the line ends. An empty file and a
// failed read both give ""; only problem tells them apart, and it is written on failure only, so
// the caller should pass it in empty.
std::string StringFromFile(const std::string& File, std::size_t maxBytes, std::string* problem)
{
    std::string raw, error;
    if (!mx::platform::readRegularFile(File, maxBytes, raw, error))
    {
        if (problem)
            *problem = File + " " + error;
        return {};
    }
    const std::string text = decodeText(QByteArray::fromStdString(raw));
    std::string joined;
    size_t start = 0;
    // CR LF, a lone CR and a lone LF each end one line, and blank lines are kept. For "a\r\nb" the
    // first pass adds "a\n" and moves start to 3, the second adds "b\n". A last line without a
    // line end gets one, while a final line end adds no extra blank line.
    while (start < text.size())
    {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        joined.append(text, start, end - start).push_back('\n');
        // Steps over the LF of a CR LF pair, which would otherwise count as a second, empty line.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return joined;
}

// The CR LF is added whatever text ends with: "a" reads back through StringFromFile as "a\n", but
// "a\n" reads back as "a\n\n".
bool StringToFile(const std::string& text, const std::string& FileName)
{
    std::string error;
    return mx::platform::writeAtomically(FileName, "\xEF\xBB\xBF" + text + "\r\n", error);
}

std::int64_t KorvelFileSize(const std::string& infile, int& MB)
{
    // Set first, so that the failure return leaves MB at -1 along with the result.
    MB = -1;
    std::string match;
    // The literal name is tried before any mask search, so an existing file whose name contains
    // mask characters is found as itself.
    if (mx::platform::isExistingFile(infile))
        match = infile;
    else
    {
        const std::string folder = mx::platform::folderOf(infile);
        // Only the folder is resolved without regard to letter case here; the name part goes to
        // findFiles as a mask. A name without a folder is searched in the current directory.
        const std::string resolved =
            folder.empty() ? std::string(".") : mx::platform::resolvePathNoCase(folder);
        if (!resolved.empty())
        {
            const auto found = mx::platform::findFiles(resolved, mx::platform::fileNameOf(infile), false);
            if (!found.empty())
                match = found.front();
        }
    }
    std::error_code ec;
    const auto size = match.empty() ? std::uintmax_t(0) : fs::file_size(match, ec);
    if (match.empty() || ec)
        return -1;
    // Whole mebibytes, rounded down: 3000000 bytes give 2, and a file below 1048576 bytes gives 0.
    MB = static_cast<int>(size / 1048576);
    return static_cast<std::int64_t>(size);
}

void ShowKorvelTextFile(const std::string& FP)
{
    mx::platform::openDocument(FP);
}

// The last-write time is fetched first as the fallback, and each failed check on the way to the
// link time returns it. The checks follow the PE layout: "MZ" at the start, the header offset at
// byte 60, the "PE" signature there, then the 20-byte COFF header.
QDateTime GetTimeStamp(const std::string& FN)
{
    const std::string file = FN.empty() ? mx::platform::executablePath() : FN;
    const QFileInfo info(QString::fromStdString(file));
    QDateTime result = info.exists() ? info.lastModified() : QDateTime();

    std::ifstream in(file, std::ios::binary);
    unsigned char dos[64];
    if (!in.read(reinterpret_cast<char*>(dos), sizeof dos) || dos[0] != 0x4D || dos[1] != 0x5A)
        return result;
    const unsigned int peOffset = chr_to_ui(dos + 60, 0);
    unsigned char signature[4];
    if (!in.seekg(peOffset) || !in.read(reinterpret_cast<char*>(signature), 4) ||
        std::memcmp(signature, "PE\0\0", 4) != 0)
        return result;
    unsigned char header[20];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return result;
    // The COFF header's link time is little-endian whatever the host; read it byte by byte.
    const std::int64_t linkTime = std::int64_t(header[4]) | std::int64_t(header[5]) << 8 |
                                  std::int64_t(header[6]) << 16 | std::int64_t(header[7]) << 24;
    return QDateTime::fromSecsSinceEpoch(linkTime).toLocalTime();
}

// Looks at the lowest-addressed byte of the value 1: it is 1 when the low byte is stored first,
// which gives 0.
int byteorder_mm()
{
    const unsigned short probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 1 ? 0 : 1;
}

// The bytes 00 00 01 02 give 258 when mm is non-zero. buf must hold four bytes.
unsigned int chr_to_ui(const unsigned char* buf, int mm)
{
    if (mm)
        return unsigned(buf[0]) << 24 | unsigned(buf[1]) << 16 | unsigned(buf[2]) << 8 | unsigned(buf[3]);
    unsigned int value;
    // Copied rather than read through a cast pointer, so buf may have any alignment.
    std::memcpy(&value, buf, sizeof value);
    return value;
}

// Unlike chr_to_ui, both cases combine the bytes by shifting, so the host's order plays no part:
// 01 02 gives 258 with mm set and 513 without.
unsigned short chr_to_us(const unsigned char* buf, int mm)
{
    return mm ? static_cast<unsigned short>(buf[0] << 8 | buf[1])
              : static_cast<unsigned short>(buf[1] << 8 | buf[0]);
}

namespace
{
// Copies at most size - 1 characters of source to the end of target (always terminated).
void appendBounded(char* target, size_t size, const char* source)
{
    // target must already be terminated and size is its whole capacity, not the room left. Text
    // that does not fit is dropped: size 3 takes "C:" in full, size 2 only "C".
    size_t used = std::strlen(target);
    while (*source && used + 1 < size)
        target[used++] = *source++;
    target[used] = '\0';
}
} // namespace

// Joins the parts from left to right and adds a separator or dot only where it is lacking: "C:",
// "a", "b" and "txt" give "C:a/b.txt". Only the first letter of drive is used. Null parts are
// skipped.
int my_makepath(char* path, size_t size, const char* drive, const char* dir, const char* fname,
                const char* ext)
{
    if (!path || size == 0)
        return 0;
    // The cleared buffer is the empty string that appendBounded continues from. Since this happens
    // before the parts are read, none of them may lie inside path.
    std::memset(path, 0, size);
    if (drive && *drive)
    {
        const char letter[3] = {drive[0], ':', '\0'};
        appendBounded(path, size, letter);
    }
    if (dir && *dir)
    {
        appendBounded(path, size, dir);
        const char last = dir[std::strlen(dir) - 1];
        if (last != '/' && last != '\\')
            appendBounded(path, size, "/");
    }
    if (fname)
        appendBounded(path, size, fname);
    if (ext && *ext)
    {
        if (*ext != '.')
            appendBounded(path, size, ".");
        appendBounded(path, size, ext);
    }
    return 1;
}

// Peels the path from the left, drive then folder, and then takes the extension off the name:
// "C:/a.b/c.tar.gz" gives "C:", "/a.b/", "c.tar" and ".gz". The drive keeps its colon, the folder
// its last slash and the extension its dot, so my_makepath can join them again.
int my_splitpath(const char* path, char* drive, size_t driveSize, char* dir, size_t dirSize, char* fname,
                 size_t fnameSize, char* ext, size_t extSize)
{
    if (!path || !drive || !dir || !fname || !ext)
        return 0;
    // Each output needs at least room for its terminator. A refused size returns before any output
    // is touched.
    if (driveSize < 1 || driveSize > 3 || dirSize < 1 || dirSize > 256 || fnameSize < 1 || fnameSize > 256 ||
        extSize < 1 || extSize > 256)
        return 0;
    std::memset(drive, 0, driveSize);
    std::memset(dir, 0, dirSize);
    std::memset(fname, 0, fnameSize);
    std::memset(ext, 0, extSize);
    std::string rest = path;
    if (rest.size() >= 2 && rest[1] == ':')
    {
        appendBounded(drive, driveSize, rest.substr(0, 2).c_str());
        rest.erase(0, 2);
    }
    const auto slash = rest.find_last_of("/\\");
    if (slash != std::string::npos)
    {
        appendBounded(dir, dirSize, rest.substr(0, slash + 1).c_str());
        rest.erase(0, slash + 1);
    }
    // Searched after the folder has been removed, so a dot in a folder name is never taken for an
    // extension. A name such as ".profile" is all extension and leaves fname empty.
    const auto dot = rest.find_last_of('.');
    if (dot != std::string::npos)
    {
        appendBounded(ext, extSize, rest.substr(dot).c_str());
        rest.erase(dot);
    }
    appendBounded(fname, fnameSize, rest.c_str());
    return 1;
}

// A count of zero gives NULL as well, so NULL does not only mean a null pointer.
void* my_memset(void* pointer, int value, size_t count)
{
    if (!pointer || count == 0)
        return nullptr;
    return std::memset(pointer, value, count);
}

size_t my_strlen(const char* text)
{
    return text ? std::strlen(text) : 0;
}

// The result reports usable arguments, not complete output: longer text is cut to size - 1
// characters and still gives 1.
int my_sprintf(char* buffer, size_t size, const char* format, ...)
{
    if (!buffer || size == 0 || !format)
        return 0;
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return 1;
}

// size is the whole buffer, not the room left: appending "cd" to "ab" needs 5. When the result
// does not fit, the buffer keeps its old text instead of a cut one.
int my_strcat(char* buffer, size_t size, const char* source)
{
    if (!buffer || !source || std::strlen(buffer) + std::strlen(source) + 1 > size)
        return 0;
    std::strcat(buffer, source);
    return 1;
}

int my_strcpy(char* buffer, size_t size, const char* source)
{
    if (!buffer || !source || std::strlen(source) + 1 > size)
        return 0;
    std::strcpy(buffer, source);
    return 1;
}

// size counts char16_t units, not bytes, and must include the terminator, which is copied along
// with the text.
int my_wcscpy(char16_t* buffer, size_t size, const char16_t* source)
{
    if (!buffer || !source)
        return 0;
    size_t length = 0;
    while (source[length])
        ++length;
    if (length + 1 > size)
        return 0;
    std::copy(source, source + length + 1, buffer);
    return 1;
}

int my_strncpy(char* buffer, size_t size, const char* source, size_t count)
{
    if (!buffer || !source || count == 0 || count > size)
        return 0;
    std::strncpy(buffer, source, count);
    return 1;
}

// Two null pointers give -1, not 0, and a null argument cannot be told from "a sorts before b".
int my_stricmp(const char* a, const char* b)
{
    if (!a || !b)
        return -1;
    return ::strcasecmp(a, b);
}

// A plain fopen: no notice, no lookup by letter case and no handling of links, unlike KORVELfopen.
std::FILE* my_fopen(const char* name, const char* openMode)
{
    if (!name || !openMode)
        return nullptr;
    return std::fopen(name, openMode);
}

// The text is stored as UTF-8, which is what toStdString produces. A null target is ignored.
void my_copystring_to_ansi_from_vcl(std::string* target, const QString& text)
{
    if (target)
        *target = text.toStdString();
}

// The limits are tested before the cast, because converting a double beyond float range is
// undefined. Exact zero passes all four tests and stays zero; 1e-50 becomes 3e-37 and 1e300
// becomes 3e38.
float my_double_to_float(double value)
{
    if (value < -3e38)
        return -3e38f;
    if (value > 3e38)
        return 3e38f;
    if (value > -3e-37 && value < 0)
        return -3e-37f;
    if (value > 0 && value < 3e-37)
        return 3e-37f;
    return static_cast<float>(value);
}

float my_change_256_int_to_float(int value)
{
    return static_cast<float>(std::clamp(value, 0, 255)) / 255.0f;
}

// 0.5 scales to 127.5, whose fraction is not above the threshold, so it gives 127. The clamp comes
// first and 1.0 scales to exactly 255 with no fraction, so the result stays within 0..255.
int my_change_float_to_256_int(float value)
{
    const float scaled = std::clamp(value, 0.0f, 1.0f) * 255.0f;
    const int whole = static_cast<int>(scaled);
    return scaled - static_cast<float>(whole) > 0.50000089f ? whole + 1 : whole;
}

namespace mx::shell
{

// Produces one entry per complete pair and in the same order, which lets callers use a position in
// the dialog's list plus 1 as the filter index. A last description without a pattern is dropped.
std::vector<std::string> toQtNameFilters(const std::string& filter)
{
    // With NUL as the quote character, a quotation mark in a filter is ordinary text.
    const std::vector<std::string> items = splitDelimited(mx::platform::trim(filter), '|', '\0');
    std::vector<std::string> result;
    for (size_t i = 0; i + 1 < items.size(); i += 2)
    {
        std::string patterns = items[i + 1];
        // Qt separates patterns by blanks: "*.jpg;*.png" becomes "*.jpg *.png".
        std::replace(patterns.begin(), patterns.end(), ';', ' ');
        // Taken literally, "*.*" would leave out names that have no dot.
        if (patterns == "*.*")
            patterns = "*";
        result.push_back(items[i] + " (" + patterns + ")");
    }
    return result;
}

std::optional<std::string> expectedExtension(const std::string& filter, int filterindex)
{
    const std::vector<std::string> items = splitDelimited(mx::platform::trim(filter), '|', '\0');
    // Descriptions sit at even items and patterns at odd ones, so indexes 1, 2 and 3 lead to items
    // 1, 3 and 5.
    const long index = 2L * filterindex - 1;
    if (filterindex < 1 || index >= static_cast<long>(items.size()))
        return std::nullopt;
    const std::string& pattern = items[static_cast<size_t>(index)];
    const auto dot = pattern.find('.');
    // Everything after the first dot is kept, further patterns included: "*.jpg;*.png" gives
    // ".jpg;*.png". suffixOf takes the first extension out of that, and cutAfterExtension normally
    // finds no such text in a name and leaves it alone.
    return dot == std::string::npos ? pattern : pattern.substr(dot);
}

std::string nameWithFilterExtension(const std::string& name, const std::string& filter, int filterindex)
{
    const std::vector<std::string> items = splitDelimited(mx::platform::trim(filter), '|', '\0');
    const long index = 2L * filterindex - 1;
    if (filterindex < 1 || index >= static_cast<long>(items.size()))
        return name;
    // The extension of a plain "*.ext" pattern; empty for any other.
    const auto extensionOf = [](const std::string& pattern)
    {
        const std::string p = mx::platform::trim(pattern);
        // "*.dae" gives ".dae"; "*.*" and "*.d?e" hold a further wildcard and give an empty
        // string.
        return p.size() > 2 && p.starts_with("*.") && p.find_first_of("*?", 1) == std::string::npos
                   ? p.substr(1)
                   : std::string();
    };
    const std::string wanted =
        extensionOf(splitDelimited(items[static_cast<size_t>(index)], ';', '\0').front());
    if (wanted.empty())
        return name;
    // The patterns of all filters are tried in list order and the first match decides. With
    // "OBJ|*.obj|DAE|*.dae" and index 2, "plan.obj" loses ".obj" and becomes "plan.dae".
    for (size_t i = 1; i < items.size(); i += 2)
        for (const std::string& pattern : splitDelimited(items[i], ';', '\0'))
        {
            const std::string extension = extensionOf(pattern);
            // The name must be longer than the extension, so a file called just ".obj" is not
            // reduced to nothing but gets the wanted extension appended.
            if (!extension.empty() && extension.size() < name.size() &&
                mx::platform::matchesMask(name, mx::platform::trim(pattern)))
                return name.substr(0, name.size() - extension.size()) + wanted;
        }
    return name + wanted;
}

int filterIndexForFile(const std::string& filter, const std::string& file, int filterindex)
{
    const std::vector<std::string> items = splitDelimited(mx::platform::trim(filter), '|', '\0');
    const std::string name = mx::platform::fileNameOf(file);
    // Takes a filter number from 1. Catch-all patterns are skipped, since they would claim names
    // that belong to a more specific filter later in the list.
    const auto matches = [&](size_t index)
    {
        const auto patterns = splitDelimited(items[2 * index - 1], ';', '\0');
        return std::any_of(patterns.begin(), patterns.end(),
                           [&](const std::string& p) {
                               return p != "*" && p != "*.*" &&
                                      mx::platform::matchesMask(name, mx::platform::trim(p));
                           });
    };
    // Whole pairs only, so a trailing description without a pattern is never looked up.
    const size_t count = items.size() / 2;
    // The filter in use is tried first: when two filters share an extension, the user's choice
    // stands instead of jumping to the earlier one.
    if (filterindex >= 1 && static_cast<size_t>(filterindex) <= count &&
        matches(static_cast<size_t>(filterindex)))
        return filterindex;
    // With "OBJ|*.obj|DAE|*.dae" and index 1, "x.dae" fails the test above and gives 2 here.
    for (size_t i = 1; i <= count; ++i)
        if (matches(i))
            return static_cast<int>(i);
    return filterindex;
}

std::string cutAfterExtension(const std::string& name, const std::string& extension)
{
    if (extension.empty())
        return name;
    // Only the file name counts: an extension inside a folder name ("a.dae_old/b.dae") is no end.
    const auto slash = name.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    // Already ends as wanted. Testing this first also protects a name that holds the extension
    // twice.
    if (name.size() >= start + extension.size() && name.ends_with(extension))
        return name;
    // The extension followed by one more suffix that a dialog added ("a.dxf.---").
    const auto at = name.rfind(extension);
    // A hit before start lies in a folder name.
    if (at == std::string::npos || at < start)
        return name;
    // For "/w/a.dxf.---" the extension is found at 4 and rest is ".---", so the first 8 characters
    // remain. "a.dxf.b.c" has a second dot in rest and "a.dxfold" has none at its start; both stay
    // whole.
    const std::string rest = name.substr(at + extension.size());
    if (rest.size() < 2 || rest[0] != '.' || rest.find('.', 1) != std::string::npos)
        return name;
    return name.substr(0, at + extension.size());
}

std::string openDialogStartFolder(const std::string& DefDir, const std::string& lastFolder)
{
    // A blank DefDir expresses no wish, so the remembered folder stays.
    if (mx::platform::trim(DefDir).empty())
        return lastFolder;
    std::string folder = mx::platform::folderOf(DefDir);
    if (folder.empty())
        folder = DefDir;
    std::error_code ec;
    // The error code overload keeps an unreadable or missing folder from throwing; it counts as no
    // directory and lastFolder is used.
    return fs::is_directory(folder, ec) ? mx::platform::withTrailingSlash(folder) : lastFolder;
}

} // namespace mx::shell
