/*
 * Reads and changes single settings in an INI text file. The lines are not kept between calls: a
 * read loads the file, decodes it to UTF-8 lines and searches them. A write takes the folder lock,
 * loads the file again, changes or adds one entry and puts the whole text back in the encoding it
 * was found in. Problems go through report, which passes each different text on once and holds it
 * back while a write or a clean-up has the lock.
 */
#include "platform/IniFile.h"

#include "platform/AtomicWrite.h"
#include "platform/FolderLock.h"
#include "platform/TextUtil.h"

#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace mx::platform
{
namespace
{

// decodeText takes this mark off and encodeText puts it back, so it never becomes part of the
// first line.
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

// "[Name]" gives Name; anything else gives false.
bool sectionName(const std::string& line, std::string& name)
{
    // Blanks are dropped outside and inside the brackets, so " [ View ] " gives "View". The size
    // test comes first because front() and back() need a text that is not empty.
    const std::string t = trim(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']')
        return false;
    name = trim(t.substr(1, t.size() - 2));
    return true;
}

// Splits at the first '=', so "a=b=c" gives key "a" and value "b=c". A line without '=' or with
// nothing before it is no entry; findKey passes over it and a write keeps it as it is.
bool keyValue(const std::string& line, std::string& key, std::string& value)
{
    const auto eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    key = trim(line.substr(0, eq));
    value = trim(line.substr(eq + 1));
    return !key.empty();
}

// Index of the key's line within the section, or -1; sectionEnd gets the line after the section's
// last key line (or -1 when the section does not exist).
int findKey(const std::vector<std::string>& lines, const std::string& section, const std::string& key,
            int& sectionEnd)
{
    // Names of sections and keys are compared without regard to case, and the first match wins.
    bool inSection = false;
    sectionEnd = -1;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i)
    {
        std::string name, k, v;
        if (sectionName(lines[i], name))
        {
            // The next header ends the search, so a second section of the same name further down
            // is not looked at.
            if (inSection)
                return -1;
            inSection = equalsNoCase(name, section);
            // A section without keys gets its first entry directly below its header.
            if (inSection)
                sectionEnd = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        if (keyValue(lines[i], k, v))
        {
            // Only entries move the end, so blank lines after them stay behind a new key. With
            // "[A]", "x=1", "", "[B]", a search for y in A returns -1 with sectionEnd 2, and the
            // new line goes in before the blank one.
            sectionEnd = i + 1;
            if (equalsNoCase(k, key))
                return i;
        }
    }
    return -1;
}

// The cast matters where char is signed: bytes of UTF-8 letters from 0x80 up would be negative
// there and count as control characters. A tab is refused too.
bool hasControlCharacter(const std::string& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

// The file a link leads to (links of links followed); path itself when it is no link. Empty,
// with error set, for a loop of links.
std::string linkTarget(const std::string& path, std::string& error)
{
    fs::path current = path;
    // The limit of 40 steps is what ends a loop of links. A link that cannot be read ends the
    // search with the same error text.
    for (int hops = 0; hops < 40; ++hops)
    {
        std::error_code ec;
        // A path that does not exist is no link either, so a link to a missing file gives that
        // file's path and a write can create it there.
        if (!fs::is_symlink(fs::symlink_status(current, ec)))
            return current.string();
        const fs::path next = fs::read_symlink(current, ec);
        if (ec)
            break;
        // A relative link counts from the folder of the link, not from the working folder:
        // /a/x.ini leading to ../b/y.ini becomes /a/../b/y.ini.
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    error = "the links leading to it form a loop";
    return {};
}

// Holds an IniFile's problem reports for its lifetime and tells them at its end: made before the
// folder lock is taken and ended after it is left, so no window opens while other instances wait
// for the lock.
template <class Tell> class ReportsHeldUntilUnlocked
{
public:
    ReportsHeldUntilUnlocked(bool& hold, Tell tell) : m_hold(hold), m_tell(std::move(tell)) { m_hold = true; }
    ~ReportsHeldUntilUnlocked()
    {
        // Cleared before telling, so a problem that arises while the reporter runs is not put in a
        // queue that has already been emptied.
        m_hold = false;
        m_tell();
    }
    // A copy would clear the flag early and tell the reports a second time.
    ReportsHeldUntilUnlocked(const ReportsHeldUntilUnlocked&) = delete;
    ReportsHeldUntilUnlocked& operator=(const ReportsHeldUntilUnlocked&) = delete;

private:
    bool& m_hold;
    Tell m_tell;
};

} // namespace

IniFile::Encoding IniFile::utf16WithoutMark(const std::string& bytes)
{
    // Settings text is mostly ASCII: in UTF-16 without a mark every other byte is zero.
    const std::size_t pairs = std::min<std::size_t>(bytes.size(), 512) / 2;
    // Counts zero bytes at even and odd places over at most the first 256 pairs.
    std::size_t zeroFirst = 0, zeroSecond = 0;
    for (std::size_t i = 0; i < pairs; ++i)
    {
        zeroFirst += bytes[2 * i] == '\0';
        zeroSecond += bytes[2 * i + 1] == '\0';
    }
    // UTF-16 text has an even number of bytes, so an odd size settles it, as does an empty file.
    if (pairs == 0 || bytes.size() % 2 != 0)
        return Encoding::Utf8;
    // One side must be at least nine tenths zero and the other less than one tenth. "[A]" and CR
    // LF in little endian are 5 pairs with 5 zeros in second place and none in first: 50 >= 45 and
    // 0 < 5.
    if (zeroSecond * 10 >= pairs * 9 && zeroFirst * 10 < pairs)
        return Encoding::Utf16Le;
    if (zeroFirst * 10 >= pairs * 9 && zeroSecond * 10 < pairs)
        return Encoding::Utf16Be;
    return Encoding::Utf8;
}

int IniFile::removeStaleTemporaries()
{
    std::string loop;
    const std::string target = linkTarget(m_fileName, loop);
    if (target.empty())
        return 0;
    // Made here and not in removeLocked: the lock is a local there, so it is released before this
    // object ends and the reports are told.
    const ReportsHeldUntilUnlocked held(m_holdReports, [this] { tellHeldReports(); });
    return removeLocked(target);
}

int IniFile::removeLocked(const std::string& target)
{
    // Every write holds this lock from reading the file to renaming its temporary into place; a
    // settings folder shared between machines may lock only on each machine, so another place's
    // temporaries are still judged by their age.
    const fs::path path(target);
    // A bare file name has no parent path; its folder is the working folder.
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : std::string(".");
    const FolderLock lock(folder);
    tellLockFallback(lock);
    return removeTemporariesOfEndedRuns(folder, path.filename().string());
}

IniFile::IniFile(std::string fileName) : m_fileName(std::move(fileName)) {}

void IniFile::setProblemReporter(std::function<void(const std::string&)> reporter)
{
    // To be set before the first read or write: a problem met without a reporter is still marked
    // as reported, and the same text is not told later.
    m_reporter = std::move(reporter);
}

void IniFile::tellLockFallback(const FolderLock& lock) const
{
    if (!lock.fallbackReason().empty())
        report(lock.fallbackReason());
}

void IniFile::report(const std::string& problem) const
{
    // Kept even for a repeated problem, so it names the latest one whether or not the reporter is
    // told.
    m_lastProblem = problem;
    if (!m_reported.insert(problem).second)
        return;
    if (m_holdReports)
        m_heldReports.push_back(problem);
    else if (m_reporter)
        m_reporter(problem);
}

void IniFile::tellHeldReports() const
{
    std::vector<std::string> held;
    held.swap(m_heldReports); // a reporter's window may let another write run meanwhile
    for (const std::string& problem : held)
        if (m_reporter)
            m_reporter(problem);
}

// Notes the mark and the encoding in content for encodeText to restore. The result is UTF-8
// whatever the file held, so the parsing knows one form only.
std::string IniFile::decodeText(std::string bytes, Content& content)
{
    if (bytes.starts_with(kByteOrderMark))
    {
        // The encoding is not set on this path; it relies on load having reset content first.
        content.byteOrderMark = true;
        return bytes.substr(3);
    }
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
    {
        content.byteOrderMark = true;
        content.encoding = bytes[0] == '\xFF' ? Encoding::Utf16Le : Encoding::Utf16Be;
        bytes.erase(0, 2);
    }
    else
        content.encoding = utf16WithoutMark(bytes);
    if (content.encoding == Encoding::Utf8)
        return bytes;
    QStringDecoder decoder(content.encoding == Encoding::Utf16Le ? QStringConverter::Utf16LE
                                                                 : QStringConverter::Utf16BE);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return text.toStdString();
}

bool IniFile::load(Content& content) const
{
    // A failed load returns before any line is added, so callers that ignore the result see an
    // empty file.
    content = {};
    const auto unreadable = [this](const std::string& why)
    {
        report("The settings file " + m_fileName + " can not be read (" + why +
               "); settings are not saved until it can be read.");
        return false;
    };
    const auto tooLarge = [this](std::uint64_t size)
    {
        report(format("The settings file %s holds %.1f MB, more than a settings file can hold (%.0f MB). The "
                      "program runs on its default settings and leaves the file as it is; remove or "
                      "shorten it to keep settings again.",
                      m_fileName.c_str(), double(size) / double(1 << 20),
                      double(kMaxSettingsFileBytes) / double(1 << 20)));
        return false;
    };
    struct stat info
    {
    };
    if (::stat(m_fileName.c_str(), &info) != 0)
    {
        // stat follows links, so a link whose target is missing also counts as no file yet.
        if (errno == ENOENT)
            return true; // no file yet: every setting has its default
        return unreadable(std::strerror(errno));
    }
    // A folder or a pipe in its place is never opened: a pipe would block the program.
    if (!S_ISREG(info.st_mode))
        return unreadable("it is not a file");
    if (static_cast<std::uint64_t>(info.st_size) > kMaxSettingsFileBytes)
        return tooLarge(static_cast<std::uint64_t>(info.st_size));
    // O_NONBLOCK keeps open from waiting for a writer should a pipe have taken the file's place
    // since stat.
    const int fd = ::open(m_fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return unreadable(std::strerror(errno));
    std::string bytes;
    char buffer[65536];
    for (;;)
    {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            // close may change errno, so the reason is saved first.
            const int code = errno;
            ::close(fd);
            return unreadable(std::strerror(code));
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        // Checked after each block, so a growing file takes at most one buffer more than the
        // limit.
        if (bytes.size() > kMaxSettingsFileBytes) // grown since it was measured
            break;
    }
    ::close(fd);
    if (bytes.size() > kMaxSettingsFileBytes)
        return tooLarge(bytes.size());
    const std::string text = decodeText(bytes, content);
    // Lines end with LF, CR LF or a lone CR.
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        content.lines.push_back(text.substr(start, end - start));
        // At the end of the text compare finds nothing and start passes the size, which ends the
        // loop. "a\r\nb" gives "a", start 3, then "b", start 5. A final line break adds no empty
        // line, so repeated writes do not lengthen the file.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return true;
}

std::string IniFile::encodeText(const std::string& text, const Content& content)
{
    // UTF-8 text goes out byte for byte, without a pass through QString that would replace invalid
    // bytes.
    if (content.encoding == Encoding::Utf8)
        return (content.byteOrderMark ? kByteOrderMark : "") + text;
    const bool little = content.encoding == Encoding::Utf16Le;
    QStringEncoder encoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    const QByteArray encoded =
        encoder.encode(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    // The encoder adds no mark by default, so it is written here, and only if the file had one.
    return (content.byteOrderMark ? std::string(little ? "\xFF\xFE" : "\xFE\xFF") : std::string()) +
           encoded.toStdString();
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& def) const
{
    Content content;
    if (!load(content))
        return def;
    int sectionEnd = -1;
    const int i = findKey(content.lines, section, key, sectionEnd);
    if (i < 0)
        return def;
    std::string k, v;
    keyValue(content.lines[i], k, v);
    // A key that is present with nothing after '=' gives an empty text, not def.
    return v;
}

int IniFile::ReadInteger(const std::string& section, const std::string& key, int def) const
{
    // A missing key arrives as empty text and ends in def below.
    const std::string text = ReadString(section, key, "");
    int value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars does not accept a leading plus sign.
    if (first != last && *first == '+')
        ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    // The whole text must be a number that fits an int: "12px", "+" and "99999999999" all give
    // def.
    if (ec != std::errc() || end != last || first == last)
        return def;
    return value;
}

bool IniFile::SectionExists(const std::string& section) const
{
    Content content;
    load(content);
    int sectionEnd = -1;
    // The key is one that WriteString refuses to store; only sectionEnd is of interest here, and
    // it is set once the header is found.
    findKey(content.lines, section, std::string(1, '\0'), sectionEnd);
    return sectionEnd >= 0;
}

bool IniFile::ValueExists(const std::string& section, const std::string& key) const
{
    Content content;
    load(content);
    int sectionEnd = -1;
    return findKey(content.lines, section, key, sectionEnd) >= 0;
}

bool IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    // Refuses what would not read back as written: key "a=b" would return as "a", and key "[x"
    // with value "1]" would make the line "[x=1]", a section header.
    if (hasControlCharacter(section) || hasControlCharacter(key) || hasControlCharacter(value) ||
        key.empty() || key.find('=') != std::string::npos || trim(key).starts_with('[') ||
        trim(section).empty())
    {
        report("The setting [" + section + "] " + key +
               " was not saved: it holds a line break or other sign that " + "a settings file can not hold.");
        return false;
    }
    std::string loop;
    // The link itself is resolved first, because renaming a new file onto the link's name would
    // replace the link and leave the real file unchanged.
    const std::string target = linkTarget(m_fileName, loop);
    if (target.empty())
    {
        report("The settings file " + m_fileName + " can not be written: " + loop + ".");
        return false;
    }
    const ReportsHeldUntilUnlocked held(m_holdReports, [this] { tellHeldReports(); });
    return writeLocked(target, section, key, value);
}

bool IniFile::writeLocked(const std::string& target, const std::string& section, const std::string& key,
                          const std::string& value)
{
    const fs::path targetPath(target);
    // Taken before the load, so that the change is made to what another instance last wrote and
    // not to an older state.
    const FolderLock lock(targetPath.has_parent_path() ? targetPath.parent_path().string()
                                                       : std::string("."));
    tellLockFallback(lock);
    Content content;
    // Stopping here keeps an unreadable or oversized file from being replaced by a text holding
    // only this one setting.
    if (!load(content))
        return false;
    struct stat info
    {
    };
    const bool exists = ::stat(target.c_str(), &info) == 0;
    // Replacing a file by renaming needs write permission on the folder only, so the file's own
    // protection must be checked here. The mode bits are tested as well because access succeeds
    // for root even when no write bit is set.
    if (exists && (!(info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) || ::access(target.c_str(), W_OK) != 0))
    {
        report("The settings file " + m_fileName + " is read-only; changed settings are not saved.");
        return false;
    }

    auto& lines = content.lines;
    int sectionEnd = -1;
    const int i = findKey(lines, section, key, sectionEnd);
    const std::string entry = key + "=" + value;
    if (i >= 0)
    {
        // The key keeps the spelling it already has in the file.
        std::string oldKey, oldValue;
        keyValue(lines[i], oldKey, oldValue);
        lines[i] = oldKey + "=" + value;
    }
    else if (sectionEnd >= 0)
        lines.insert(lines.begin() + sectionEnd, entry);
    else
    {
        // Sets a new section off with a blank line, unless the file is empty or already ends with
        // one.
        if (!lines.empty() && !trim(lines.back()).empty())
            lines.emplace_back();
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
    }
    std::string plain;
    // Each line goes out with CR LF, so a file that used lone LF or CR changes its line ends
    // throughout at the first write.
    for (const auto& line : lines)
        plain += line + "\r\n";
    const std::string text = encodeText(plain, content);
    std::string error;
    const bool written = writeAtomically(
        target, [&](std::FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); },
        error);
    if (!written)
        report("The settings file " + m_fileName + " can not be written: " + error);
    return written;
}

bool IniFile::WriteInteger(const std::string& section, const std::string& key, int value)
{
    return WriteString(section, key, std::to_string(value));
}

} // namespace mx::platform
