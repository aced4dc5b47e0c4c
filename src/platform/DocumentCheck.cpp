/*
 * Decides whether a path or address may go to the desktop's opener, and puts the question to the
 * user where one is due. checkDocument tells addresses from local paths; checkLocalFile resolves
 * links and lets whyNotADocument judge the file behind them, and a non-empty reason turns the
 * verdict to Ask. documentMayBeOpened turns the verdict into true or false, with showBox taking a
 * scripted answer before it shows a real box. Nothing is opened here.
 */
#include "platform/DocumentCheck.h"

#include "platform/DialogScript.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace mx::platform
{
namespace
{

constexpr const char* kCaption = "Open file";
constexpr int kYes = 6; // the message boxes' Yes button

std::string lower(std::string text)
{
    // The unsigned char parameter matters: tolower is undefined for the negative values that bytes
    // above 127 have where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Extensions of files that the desktop runs, or hands to an interpreter, when asked to open them.
bool hasProgramExtension(const fs::path& path)
{
    // Compared with a lower-cased extension, dot included, so new entries need the dot and lower
    // case. Only the last extension counts: "setup.SH" gives ".sh", "a.tar.gz" gives ".gz".
    static const char* const kExtensions[] = {
        ".sh",  ".bash", ".zsh", ".csh", ".ksh",      ".fish",       ".py",     ".pyw",
        ".pl",  ".rb",   ".php", ".lua", ".tcl",      ".js",         ".jar",    ".run",
        ".bin", ".exe",  ".com", ".bat", ".cmd",      ".msi",        ".ps1",    ".vbs",
        ".wsf", ".scr",  ".deb", ".rpm", ".appimage", ".flatpakref", ".command"};
    const std::string ext = lower(path.extension().string());
    return std::find_if(std::begin(kExtensions), std::end(kExtensions),
                        [&ext](const char* known) { return ext == known; }) != std::end(kExtensions);
}

std::string headOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Cut to the bytes really read, so a short file leaves no zero padding and one that cannot be
    // opened gives an empty head.
    head.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return head;
}

bool isUnder(const std::string& path, const std::string& folder)
{
    // The slash test keeps "/etcetera/x" from counting as inside "/etc". The folder must come
    // without a slash at its end, and it is not under itself.
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// The operating system's own folders; the user's home and the temporary folders are never among
// them, wherever they lie.
bool isSystemFile(const std::string& canonical)
{
    std::error_code ec;
    const char* home = std::getenv("HOME");
    // Tested before the list because these folders may lie inside a listed one, as /var/tmp does
    // in /var. HOME has its links resolved since canonical has too; otherwise a home reached
    // through a link would not compare equal.
    if ((home && *home && isUnder(canonical, fs::weakly_canonical(home, ec).string())) ||
        isUnder(canonical, "/var/tmp"))
        return false;
    static const char* const kFolders[] = {"/etc",  "/proc", "/sys",   "/dev",   "/boot",
                                           "/root", "/run",  "/var",   "/usr",   "/bin",
                                           "/sbin", "/lib",  "/lib32", "/lib64", "/libx32"};
    return std::any_of(std::begin(kFolders), std::end(kFolders),
                       [&canonical](const char* folder) { return isUnder(canonical, folder); });
}

// Why a local file is no plain document; empty for a document.
std::string whyNotADocument(const fs::path& canonical)
{
    struct stat info
    {
    };
    if (::stat(canonical.c_str(), &info) != 0)
        return {};
    if (S_ISDIR(info.st_mode))
        return {};
    // Answered before headOf reads the file, because opening a pipe or reading a device could
    // block.
    if (!S_ISREG(info.st_mode))
        return "is no plain file but a device or another special file of the system";
    const std::string head = headOf(canonical);
    // The launcher tests come first so that their more exact reason wins: an executable .desktop
    // file is called a launcher, not just a program.
    if (lower(canonical.extension().string()) == ".desktop" ||
        head.find("[Desktop Entry]") != std::string::npos)
        return "is a desktop launcher: opening it starts the program it names";
    // A Java Web Start file names a program on a server, which its opener downloads and runs.
    if (lower(canonical.extension().string()) == ".jnlp" || head.find("<jnlp") != std::string::npos)
        return "is a Java launcher: opening it downloads and starts the program it names";
    // The literal is split because "\x7FE" would take the E as one more hex digit. rfind with
    // position 0 tests the start of the text only.
    if (head.rfind("\x7F"
                   "ELF",
                   0) == 0)
        return "is a program: opening it may run it";
    if (head.rfind("#!", 0) == 0 || hasProgramExtension(canonical))
        return "is a script or program: opening it may run it";
    // One execute bit is enough, whether owner, group or others hold it.
    if (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))
        return "is marked as a program (executable): opening it may run it";
    // Last, so a program under /usr/bin is reported as a program, while a plain text file under
    // /etc gets this reason.
    if (isSystemFile(canonical.string()))
        return "is a system file, not a document";
    return {};
}

DocumentCheck checkLocalFile(const std::string& path)
{
    DocumentCheck check;
    std::error_code ec;
    // Links are followed first, so a link "notes.txt" to "run.sh" is judged by the script's
    // extension, content and mode.
    const fs::path canonical = fs::canonical(path, ec);
    // A file that is not there is handed over as it is: the desktop tells that it is missing.
    if (ec)
        return check;
    check.fullName = canonical.string();
    check.reason = whyNotADocument(canonical);
    if (!check.reason.empty())
        check.verdict = DocumentCheck::Verdict::Ask;
    return check;
}

int showBox(QMessageBox::Icon icon, const std::string& text, QMessageBox::StandardButtons buttons)
{
    DialogAnswer answer;
    if (takeScriptedAnswer(DialogCall{DialogKind::MessageBox, kCaption, text}, answer))
        return answer.button;
    QMessageBox box(icon, QString::fromUtf8(kCaption), QString::fromStdString(text), buttons,
                    QApplication::activeWindow());
    // Enter then answers no. A box with just an Ok button is left alone.
    if (buttons & QMessageBox::No)
        box.setDefaultButton(QMessageBox::No);
    // Whatever else closes the box gives 0, so callers need to test for kYes alone.
    return box.exec() == QMessageBox::Yes ? kYes : 0;
}

} // namespace

DocumentCheck checkDocument(const std::string& pathOrUrl)
{
    const auto colon = pathOrUrl.find(':');
    // "mailto:" has no "//" and needs its own test. A colon alone makes no address, so "part 2:
    // notes.txt" is still a local path.
    const bool address =
        pathOrUrl.find("://") != std::string::npos || lower(pathOrUrl).rfind("mailto:", 0) == 0;
    if (!address || colon == std::string::npos)
        return checkLocalFile(pathOrUrl);
    const std::string scheme = lower(pathOrUrl.substr(0, colon));
    if (scheme == "http" || scheme == "https" || scheme == "mailto")
        return {};
    if (scheme == "file")
    {
        const QUrl url(QString::fromStdString(pathOrUrl));
        if (url.isLocalFile() && url.host().isEmpty())
            return checkLocalFile(url.toLocalFile().toStdString());
    }
    return {DocumentCheck::Verdict::Refuse,
            {},
            "is an address of a kind that is not opened here (only web pages and mail addresses are)"};
}

bool documentMayBeOpened(const std::string& pathOrUrl)
{
    const DocumentCheck check = checkDocument(pathOrUrl);
    switch (check.verdict)
    {
    case DocumentCheck::Verdict::Open:
        return true;
    case DocumentCheck::Verdict::Refuse:
        showBox(QMessageBox::Warning, pathOrUrl + "\nwas not opened: it " + check.reason + ".",
                QMessageBox::Ok);
        return false;
    case DocumentCheck::Verdict::Ask:
        break;
    }
    std::string text = check.fullName + "\n";
    if (fs::absolute(pathOrUrl).lexically_normal().string() != check.fullName)
        text += "(reached through " + pathOrUrl + ")\n";
    text += check.reason + ".\n\nOpen it anyway?";
    return showBox(QMessageBox::Warning, text, QMessageBox::Yes | QMessageBox::No) == kYes;
}

} // namespace mx::platform
