#include "platform/IniFile.h"

#include "platform/AtomicWrite.h"
#include "platform/TextUtil.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

namespace mx::platform
{
namespace
{

// "[Name]" gives Name; anything else gives nullopt.
bool sectionName(const std::string& line, std::string& name)
{
    const std::string t = trim(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']')
        return false;
    name = trim(t.substr(1, t.size() - 2));
    return true;
}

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
    bool inSection = false;
    sectionEnd = -1;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i)
    {
        std::string name, k, v;
        if (sectionName(lines[i], name))
        {
            if (inSection)
                return -1;
            inSection = equalsNoCase(name, section);
            if (inSection)
                sectionEnd = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        if (keyValue(lines[i], k, v))
        {
            sectionEnd = i + 1;
            if (equalsNoCase(k, key))
                return i;
        }
    }
    return -1;
}

} // namespace

IniFile::IniFile(std::string fileName) : m_fileName(std::move(fileName)) {}

std::string IniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const
{
    const auto lines = readTextLines(m_fileName);
    int sectionEnd = -1;
    const int i = findKey(lines, section, key, sectionEnd);
    if (i < 0)
        return def;
    std::string k, v;
    keyValue(lines[i], k, v);
    return v;
}

int IniFile::ReadInteger(const std::string& section, const std::string& key, int def) const
{
    const std::string text = ReadString(section, key, "");
    int value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || first == last)
        return def;
    return value;
}

bool IniFile::SectionExists(const std::string& section) const
{
    const auto lines = readTextLines(m_fileName);
    int sectionEnd = -1;
    findKey(lines, section, std::string(1, '\0'), sectionEnd);
    return sectionEnd >= 0;
}

bool IniFile::ValueExists(const std::string& section, const std::string& key) const
{
    const auto lines = readTextLines(m_fileName);
    int sectionEnd = -1;
    return findKey(lines, section, key, sectionEnd) >= 0;
}

bool IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    auto lines = readTextLines(m_fileName);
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
        if (!lines.empty() && !trim(lines.back()).empty())
            lines.emplace_back();
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
    }
    std::ostringstream out;
    for (const auto& line : lines)
        out << line << "\r\n";
    std::string error;
    return writeAtomically(m_fileName, out.str(), error);
}

bool IniFile::WriteInteger(const std::string& section, const std::string& key, int value)
{
    return WriteString(section, key, std::to_string(value));
}

} // namespace mx::platform
