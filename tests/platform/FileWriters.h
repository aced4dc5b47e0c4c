#pragma once
// Every way the platform puts a file in place, as one table for the tests that hold them all to
// one rule. Each writes the text "new" at its target.

#include "platform/AtomicWrite.h"
#include "support/TempHome.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace platformtest
{

struct FileWriter
{
    const char* name;
    std::function<bool(const std::string& target, std::string& error)> write;
    bool replaces; // puts its file in place of an existing one
};

// The copy reads source; the move stages its file as home's "staged".
inline std::vector<FileWriter> fileWriters(const test::TempHome& home, const std::string& source)
{
    const auto startFile = [](const std::string& t, std::string& e)
    {
        std::FILE* f = mx::platform::startFileForWriting(t, e);
        const bool started = f && std::fputs("new", f) >= 0;
        if (f)
            std::fclose(f);
        return started;
    };
    const auto temporaryBeside = [](const std::string& t, std::string& e)
    {
        std::string temp;
        std::FILE* f = mx::platform::createTemporaryBeside(t, temp, e);
        const bool made = f && std::fputs("new", f) >= 0;
        if (f)
            std::fclose(f);
        std::remove(temp.c_str());
        return made;
    };
    return {
        {"writeAtomically",
         [](const std::string& t, std::string& e) { return mx::platform::writeAtomically(t, "new", e); },
         true},
        {"createAtomically",
         [](const std::string& t, std::string& e) { return mx::platform::createAtomically(t, "new", e); },
         false},
        {"copyFileAtomically",
         [source](const std::string& t, std::string& e)
         { return mx::platform::copyFileAtomically(source, t, e); },
         true},
        {"moveIntoPlace",
         [&home](const std::string& t, std::string& e)
         { return mx::platform::moveIntoPlace(home.writeFile("staged", "new"), t, e); },
         true},
        {"startFileForWriting", startFile, true},
        {"createTemporaryBeside", temporaryBeside, false},
    };
}

} // namespace platformtest
