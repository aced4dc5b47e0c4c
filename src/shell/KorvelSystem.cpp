/*
 * Gives the program its folder pickers, file listings, copying and deleting, unpacking and program
 * starts, leaving most of the system work to mx::platform and reducing its result to a flag, a
 * count or a list. The folder pickers first ask for a scripted answer and open a Qt dialog when
 * there is none. Small functions build on each other: the buffer overload of BrowseForFolder calls
 * the string one, and Clean_KORVEL_T lists through Find_Files. Find_Files and KorvelRunCommand
 * tell the user about a failure themselves, while the copy and delete functions drop the error
 * text and just return false.
 */
#include "shell/KorvelSystem.h"

#include "core/Numbers.h"
#include "platform/AtomicWrite.h"
#include "platform/DialogScript.h"
#include "platform/FileLookup.h"
#include "platform/FolderTree.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/SystemInfo.h"
#include "platform/TextUtil.h"
#include "platform/Zip.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellState.h"

#include <QApplication>
#include <QFileDialog>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using mx::platform::DialogAnswer;
using mx::platform::DialogCall;
using mx::platform::DialogKind;

std::string BFW_Caption;

namespace
{

// The folder dialog shared by both browsers. True with folder set when one was chosen.
bool runFolderDialog(std::string& folder, const std::string& caption, bool readOnly)
{
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(caption));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // ReadOnly takes away the dialog's means of making folders, which is why BrowseForFolder
    // passes the opposite of createnewfolder.
    dialog.setOption(QFileDialog::ReadOnly, readOnly);
    dialog.move(100, 100);
    if (!folder.empty())
        dialog.setDirectory(QString::fromStdString(folder));
    // An accepted dialog with an empty selection counts as a cancel, so constFirst below has an
    // element to return. On either way out folder keeps its old value.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    folder = dialog.selectedFiles().constFirst().toStdString();
    return true;
}

// The calendar day of a file time in local time, as the date strings of the cleaning compare.
std::tm localDay(std::time_t t)
{
    std::tm day{};
    // localtime_r fills the caller's own struct, so the two days being compared cannot overwrite
    // each other as they could in localtime's shared buffer.
    localtime_r(&t, &day);
    return day;
}

bool sameDay(const std::tm& a, const std::tm& b)
{
    // tm_yday alone would match the same day of different years: 1 January is 0 in both 2023 and
    // 2024, and tm_year (123 and 124) tells them apart.
    return a.tm_year == b.tm_year && a.tm_yday == b.tm_yday;
}

} // namespace

bool BrowseForFolder(std::string& folder, const std::string& title, bool createnewfolder,
                     const std::string& Caption)
{
    BFW_Caption = Caption;
    bool chosen = false;
    DialogAnswer answer;
    // A scripted answer replaces the dialog. When it is a refusal, folder stays as passed and is
    // still given its final slash below.
    if (mx::platform::takeScriptedAnswer(DialogCall{DialogKind::Folder, Caption, title}, answer))
    {
        chosen = answer.accepted;
        if (chosen)
            folder = answer.text;
    }
    else
        chosen = runFolderDialog(folder, BFW_Caption.empty() ? title : BFW_Caption, !createnewfolder);
    folder = mx::platform::withTrailingSlash(folder);
    APM();
    return chosen;
}

bool BrowseForFolder(char* buf, const std::string& title, bool createnewfolder, const std::string& Caption)
{
    constexpr size_t kBufferSize = 260;
    if (!buf)
        return false;
    // The length is capped at 259, so a buffer without a terminating zero is not read past its 260
    // bytes.
    std::string folder(buf, strnlen(buf, kBufferSize - 1));
    const std::string start = folder;
    bool chosen = BrowseForFolder(folder, title, createnewfolder, Caption);
    // The terminating zero counts: a folder of 259 characters fits, one of 260 does not and is
    // replaced by the start folder.
    if (folder.size() + 1 > kBufferSize)
    {
        chosen = false;
        folder = mx::platform::withTrailingSlash(start);
    }
    // The start folder can itself be too long once it has its slash: 259 characters become 260 and
    // need 261 bytes. The buffer is then left untouched.
    if (folder.size() + 1 <= kBufferSize)
        std::memcpy(buf, folder.c_str(), folder.size() + 1);
    return chosen;
}

bool BrowseForFolders(std::string& Buf, const std::string& Title, bool /*allowmultiselect*/)
{
    DialogAnswer answer;
    if (mx::platform::takeScriptedAnswer(DialogCall{DialogKind::Folder, Title, Buf}, answer))
    {
        if (answer.accepted)
            Buf = mx::platform::withTrailingSlash(answer.text);
        return answer.accepted;
    }
    // Buf is written only after an accepted choice, so a cancel does not even add the final slash,
    // unlike BrowseForFolder.
    std::string folder = Buf;
    if (!runFolderDialog(folder, Title, false))
        return false;
    Buf = mx::platform::withTrailingSlash(folder);
    return true;
}

bool HasSubdirs(const std::string& Buf)
{
    std::error_code ec;
    // With error codes instead of exceptions, a missing or unreadable folder simply ends the loop
    // and counts as having no sub-folders.
    for (fs::directory_iterator it(Buf, ec), end; !ec && it != end; it.increment(ec))
    {
        std::error_code typeError;
        // rfind with position 0 tests just the first character. The entry's own error code keeps
        // one unreadable entry from ending the whole search.
        if (it->path().filename().string().rfind('.', 0) != 0 && it->is_directory(typeError))
            return true;
    }
    return false;
}

bool UseSubdirectories(const std::string& Buf)
{
    if (!HasSubdirs(Buf))
        return false;
    return MyMessageBox("Do you want to use subdirectories also?", "Qorm message",
                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

std::vector<std::string> Find_Files(const std::string& Path_WildCard, bool usesubdirectories)
{
    const std::string folder = mx::platform::folderOf(Path_WildCard);
    const std::string mask = mx::platform::fileNameOf(Path_WildCard);
    // A mask without a folder, such as "*.obj", searches the current directory. The message below
    // shows the folder as the caller wrote it.
    const std::string resolved = mx::platform::resolvePathNoCase(folder.empty() ? "./" : folder);
    std::error_code ec;
    if (resolved.empty() || !fs::is_directory(resolved, ec))
    {
        ShowMessage("No [" + folder + "]");
        return {};
    }
    return mx::platform::findFiles(resolved, mask, usesubdirectories);
}

std::vector<std::string> Find_Directories(const std::string& Path, bool Include_SubDir,
                                          const std::string& WildCard)
{
    std::vector<std::string> result;
    const std::string upperWild = mx::platform::toUpperAscii(WildCard);
    // This is a plain substring test, not a pattern match: "Panel" matches "/a/PANELS/", but
    // "Pan*" does not, since its asterisk is taken literally. An empty WildCard is found in every
    // Path.
    if (upperWild == "*.*" || mx::platform::toUpperAscii(Path).find(upperWild) != std::string::npos)
        result.push_back(Path);
    const auto found = mx::platform::findFolders(Path, WildCard, Include_SubDir);
    result.insert(result.end(), found.begin(), found.end());
    return result;
}

bool KorvelCreateDir(const std::string& DIR_IN)
{
    // A relative name would land under whatever the current directory happens to be, so it is
    // refused before anything is created.
    if (DIR_IN.empty() || DIR_IN[0] != '/')
        return false;
    std::string error;
    return mx::platform::createFolders(DIR_IN, error);
}

bool KorvelCopyFile(const std::string& from, const std::string& to)
{
    std::error_code ec;
    // The name is made absolute and tidied as text: "a/../b.txt" in "/w" becomes "/w/b.txt". The
    // step fails only when the current directory is needed and cannot be read.
    const fs::path target = fs::absolute(to, ec).lexically_normal();
    std::string error;
    return !ec && mx::platform::copyFileAtomically(from, target.string(), error);
}

bool KorvelCopyDirectory(const std::string& From, const std::string& To)
{
    std::error_code ec;
    // The source is checked first, so a wrong From does not leave an empty To behind. A later
    // failure undoes nothing: what was copied until then stays.
    if (!fs::is_directory(From, ec) || !KorvelCreateDir(To))
        return false;
    // Each file goes through a temporary file and a rename, so a link inside the target folder
    // is never written through; links inside the source are copied as links.
    bool copied = true;
    const fs::path target(To);
    for (auto it = fs::recursive_directory_iterator(From, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    {
        const fs::path to = target / fs::relative(it->path(), From, ec);
        std::string error;
        if (it->is_symlink(ec))
        {
            fs::remove(to, ec);
            fs::copy_symlink(it->path(), to, ec);
        }
        else if (it->is_directory(ec))
        {
            // A linked folder in the target is left alone with everything below it.
            std::error_code missing;
            // The target folder often does not exist yet. Its error goes into a separate code so
            // that it does not count as a failed copy.
            if (fs::is_symlink(to, missing))
            {
                copied = false;
                // Otherwise the iterator would go on to the children, whose targets lie behind the
                // link.
                it.disable_recursion_pending();
            }
            else
                copied = mx::platform::createFolders(to.string(), error) && copied;
        }
        else
            copied = mx::platform::copyFileAtomically(it->path().string(), to.string(), error) && copied;
        // A failed entry is remembered and its error cleared, so the remaining entries are still
        // tried. An error from the iterator's own increment comes after this, ends the loop and
        // makes the final return false.
        copied = copied && !ec;
        ec.clear();
    }
    return copied && !ec;
}

bool KorvelDeleteDirectory(const std::string& Path)
{
    std::string error;
    return mx::platform::removeTree(Path, error);
}

bool UnzipFile(const std::string& ZipFilename, const std::string& DestFolder, std::string& error)
{
    // Without a DestFolder, "/d/a.zip" unpacks into "/d/", and a bare "a.zip" into the current
    // directory.
    const std::string dest = DestFolder.empty() ? mx::platform::folderOf(ZipFilename) : DestFolder;
    return mx::platform::unpackZip(ZipFilename, dest.empty() ? "./" : dest, error);
}

int Clean_KORVEL_T()
{
    // Taken once before the loop, so a run that crosses midnight judges every file by the same
    // day.
    const std::tm today = localDay(std::time(nullptr));
    int count = 0;
    for (const auto& file : Find_Files(KORVEL_T + "*.*", false))
    {
        // A time that cannot be read counts as the epoch, so the file is old.
        struct stat info
        {
        };
        const std::time_t t = ::stat(file.c_str(), &info) == 0 ? info.st_mtime : 0;
        // The test is for the same day, not for age, so a file stamped with a future day is
        // removed too.
        if (sameDay(localDay(t), today))
            continue;
        std::error_code ec;
        // remove is true only when it deleted something, so files that vanished meanwhile or could
        // not be deleted are not counted.
        if (fs::remove(file, ec))
            ++count;
    }
    return count;
}

bool KorvelRunCommand(const std::string& commandLine, bool hide)
{
    return KorvelRunCommand(commandLine, hide, "");
}

bool KorvelRunCommand(const std::string& commandLine, bool /*hide*/, const std::string& /*Title*/)
{
    const std::string report = "In KorvelRunCommand: [" + commandLine + "]";
    std::vector<std::string> words = mx::platform::splitCommandLine(commandLine);
    if (words.empty())
    {
        // Nothing was started, so no system error exists; errno is set by hand before the report.
        errno = ENOENT;
        DisplayLastError(report);
        return false;
    }
    const std::string program = words.front();
    words.erase(words.begin());
    const mx::platform::ProgramRun run = mx::platform::runProgram(program, words);
    if (!run.started)
    {
        // The start error travels in the result because later calls may have changed errno by now.
        errno = run.startErrno;
        DisplayLastError(report);
        return false;
    }
    // The program did start here, so there is no start error to show, and the text of the run is
    // used instead.
    if (!run.finished || run.crashed)
    {
        MyMessageBox(report + "\n" + run.error, "LastError (displayed by KORVEL)", MB_ICONHAND);
        return false;
    }
    // True means that the program ran to its end, not that it succeeded: exit code 1 also gives
    // true.
    return run.exitCode < 256;
}

bool IsAppRunningAsAdminMode()
{
    return mx::platform::runningAsAdministrator();
}

bool IsUsbStorageDevice(const std::string& path)
{
    return mx::platform::isOnUsbStorage(path);
}

void AssociateFileAndFolder() {}

void ShowFileExtension() {}

std::int64_t FindLargestSizeOfMemory()
{
    return static_cast<std::int64_t>(mx::platform::largestFreeAddressRun());
}

std::string KorvelStringReplace(const std::string& S, const std::string& From, const std::string& To)
{
    // An empty From would be found at the same position again and again, and the loop below would
    // not end.
    if (From.empty())
        return S;
    std::string result;
    size_t start = 0;
    // The search continues in S behind the last match, never in the text already replaced. So
    // "a.b" with "." replaced by ".." gives "a..b", and a To that contains From cannot loop.
    for (size_t at = S.find(From); at != std::string::npos; at = S.find(From, start))
    {
        result.append(S, start, at - start).append(To);
        start = at + From.size();
    }
    return result.append(S, start, std::string::npos);
}

int GetFirstNumber(const std::string& input)
{
    if (input.empty() || input[0] != 'P')
        return 0;
    const auto first = input.find_first_of("0123456789");
    if (first == std::string::npos)
        return 0;
    std::string_view digits(input);
    // Everything before the first digit is dropped, a minus sign included, so "P12_3" leaves
    // "12_3" and "P-5" leaves "5".
    digits.remove_prefix(first);
    // Zero stands both for a number that could not be read and for a real 0, so callers cannot
    // tell "P0" from "Pump".
    return mx::core::scanInteger(digits).value_or(0);
}
