#pragma once
// A Windows-style initialisation file: "[Section]" lines followed by "Key=Value" lines. Section
// and key names compare without regard to case; keys may hold blanks; values are unquoted.
// Every read goes to the file and every write rewrites it at once (through a temporary file and
// a rename), so values another program wrote are seen at the next read.

#include <string>

namespace mx::platform
{

class IniFile
{
public:
    explicit IniFile(std::string fileName);

    const std::string& fileName() const { return m_fileName; }

    // The value, or def when the file, section or key is missing.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // The value as an integer, or def when it is missing or not a whole number.
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;

    // Writes the value (adding the section and key when new). False when the file cannot be written.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInteger(const std::string& section, const std::string& key, int value);

private:
    std::string m_fileName;
};

} // namespace mx::platform
