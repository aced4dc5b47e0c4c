/*
 * Finds the camera data for a model text. The text is cut into words and tested against three
 * payload rules first; a hit returns at once, without sizes or focal lengths. Otherwise the table
 * rows are split as CSV and compared with the model, and the first match fills the record.
 * GetDroneFromModel runs this on the shared table TScam.
 */
#include "photos/DroneCameras.h"

#include "photos/LeadingNumbers.h"
#include "platform/TextUtil.h"
#include "shell/ShellState.h"

#include <cctype>

namespace
{

// The words of a model text: runs of letters and digits. "PSDK 102S" holds the word "102S";
// "FC2102S" does not.
std::vector<std::string> wordsOf(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : text)
    {
        // The cast matters: isalnum is undefined for negative char values, which bytes above 127
        // can be.
        if (std::isalnum(static_cast<unsigned char>(c)))
            word += c;
        else if (!word.empty())
            words.push_back(std::move(word)), word.clear();
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

bool holdsWord(const std::vector<std::string>& words, const char* a, const char* b)
{
    for (const std::string& w : words)
        if (w == a || w == b)
            return true;
    return false;
}

// Numbers read from the start of a field as atof and atoi read them: 0 when none starts there.
float fieldNumber(const std::string& field)
{
    return static_cast<float>(mx::photos::numberAtStart(field));
}

int fieldInteger(const std::string& field)
{
    return mx::photos::integerAtStart(field);
}

} // namespace

DRONE GetDroneFromModel(const std::string& Model_in)
{
    return mx::photos::droneFromModel(Model_in, TScam);
}

namespace mx::photos
{

std::vector<std::string> splitCsvLine(const std::string& line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i)
    {
        const char c = line[i];
        if (quoted)
        {
            // A doubled quote is tested first and consumes two characters; otherwise its first
            // half would end the quoted part. The line "5,6",x gives the fields 5,6 and x.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                fields.back() += c;
        }
        else if (c == '"')
            quoted = true;
        else if (c == ',')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

DRONE droneFromModel(const std::string& model, const std::vector<std::string>& table)
{
    DRONE drone;
    drone.Camera = model;
    const std::vector<std::string> words = wordsOf(model);
    struct PayloadRule
    {
        const char* word1;
        const char* word2;
        const char* name;
    };
    // Order decides: a text with the words SHARE and 202S stops at the second rule, while SHARE
    // alone reaches the third.
    static const PayloadRule kPayloads[] = {
        {"PSDK102S", "102S", "PSDK102S"},
        {"SHARE202SPRO", "202S", "SHARE202SPRO"},
        {"SHARE", "302S", "PSDK302S"},
    };
    for (const PayloadRule& rule : kPayloads)
        if (holdsWord(words, rule.word1, rule.word2))
        {
            drone.Name = rule.name;
            drone.RollingShutter = 0;
            return drone;
        }

    std::string key = model;
    // The cut serves the look-up only: "FC1 Camera" is searched as "FC1", while drone.Camera keeps
    // the full text until a row matches.
    if (const size_t camera = model.find(" Camera"); camera != std::string::npos)
        key = mx::platform::trim(model.substr(0, camera));
    for (size_t i = 1; i < table.size(); ++i)
    {
        const std::vector<std::string> f = splitCsvLine(table[i]);
        if (f.size() < 7)
            continue; // a row without its camera columns describes no camera
        if (!mx::platform::equalsNoCase(f[5], key) && !mx::platform::equalsNoCase(f[0], key))
            continue;
        // The eighth column is optional and holds 1 for a global shutter, so it is inverted: 1
        // gives RollingShutter 0, a missing column gives 1.
        const int globalShutter = f.size() > 7 ? fieldInteger(f[7]) : 0;
        drone.RollingShutter = 1 - globalShutter;
        drone.Camera = f[5];
        drone.Name = f[0];
        drone.Focal = fieldNumber(f[6]);
        drone.Focal35Length = fieldNumber(f[1]);
        drone.Widthmm = fieldNumber(f[4]);
        drone.Width = fieldInteger(f[2]);
        drone.Height = fieldInteger(f[3]);
        break;
    }
    return drone;
}

} // namespace mx::photos
