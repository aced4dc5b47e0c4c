#pragma once
// A Windows-style initialisation file: "[Section]" lines followed by "Key=Value" lines. Section
// and key names compare without regard to case; keys may hold blanks; values are unquoted.
// Every read goes to the file and every write rewrites it at once (through a temporary file and
// a rename, under a lock against other processes of the program), so values another program
// wrote are seen at the next read and no write loses another's keys.
//
// The file is read as UTF-8 (with or without a byte-order mark) or UTF-16 (either byte order,
// with or without a mark), with LF, CR LF or CR line ends, and written back in its own encoding
// with CR LF line ends.
//
// The file is only ever written when it could be read: a file that exists but cannot be read is
// never replaced (its settings would be lost), nor is a file larger than kMaxSettingsFileBytes (no
// settings file grows that large, and reading it at every use would stall the program); a
// read-only file is left as it is, and a file reached through a link is written at the link's
// target. Each such problem is told once through the problem reporter.

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace mx::platform
{

class FolderLock;

// The largest settings file read [bytes].
constexpr std::size_t kMaxSettingsFileBytes = std::size_t(1) << 20;

class IniFile
{
public:
    explicit IniFile(std::string fileName);

    const std::string& fileName() const { return m_fileName; }

    // Called with a text for the user the first time each problem of the file occurs; never
    // while the folder lock is held (a problem met under it is told once it is left), so the
    // reporter may open a window and wait for the user while other instances write.
    void setProblemReporter(std::function<void(const std::string& problem)> reporter);
    // The last problem met (reported or not); empty when none.
    const std::string& lastProblem() const { return m_lastProblem; }

    // The value, or def when the file, section or key is missing (or the file cannot be read).
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // The value as an integer, or def when it is missing or not a whole number.
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;

    // Writes the value (adding the section and key when new). False, and the file unchanged, when
    // the file cannot be read or written, is read-only, or the name or value holds a line break or
    // another control character (a key also "=" or a leading "["), which would add lines of its own.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInteger(const std::string& section, const std::string& key, int value);

    // Removes the temporary files a write of this file left when its process was killed (see
    // isTemporaryNameFor and removeTemporariesOfEndedRuns). Holds the lock every write holds, so no
    // running write loses its temporary. Returns the number removed.
    int removeStaleTemporaries();

private:
    enum class Encoding
    {
        Utf8,
        Utf16Le,
        Utf16Be
    };
    struct Content
    {
        std::vector<std::string> lines;
        bool byteOrderMark = false;
        Encoding encoding = Encoding::Utf8;
    };
    // False, with the problem reported, when the file exists but cannot be read or is too large.
    bool load(Content& content) const;
    // The file's bytes as UTF-8 text, with the encoding and mark found set in content.
    static std::string decodeText(std::string bytes, Content& content);
    // UTF-8 text in content's encoding, with its mark when it had one.
    static std::string encodeText(const std::string& text, const Content& content);
    static Encoding utf16WithoutMark(const std::string& bytes);
    void report(const std::string& problem) const;
    // Says once that the system refused its lock and a lock file stands in for it.
    void tellLockFallback(const FolderLock& lock) const;
    // The parts of WriteString and removeStaleTemporaries that take the folder lock; problems
    // they meet wait in m_heldReports until they return, the lock left.
    bool writeLocked(const std::string& target, const std::string& section, const std::string& key,
                     const std::string& value);
    int removeLocked(const std::string& target);
    void tellHeldReports() const;

    std::string m_fileName;
    std::function<void(const std::string&)> m_reporter;
    mutable std::string m_lastProblem;
    mutable std::set<std::string> m_reported;
    mutable bool m_holdReports = false;
    mutable std::vector<std::string> m_heldReports;
};

} // namespace mx::platform
