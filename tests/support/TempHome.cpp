/*
 * Gives tests their own HOME folder, their own current folder and child processes that die in the
 * middle of a write. The constructor of TempHome sets HOME and m_path, and the other methods build
 * on file(), which puts m_path in front of a relative name. Setup problems are mostly reported as
 * test failures rather than thrown. The two kill helpers fork, so whatever the child changes in
 * memory stays in the child, and the parent waits for its end before going on.
 */
#include "support/TempHome.h"

#include "platform/AtomicWrite.h"
#include "platform/FileSystemCalls.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace test
{

TempHome::TempHome()
{
    std::error_code ec;
    std::string base = fs::temp_directory_path(ec).string();
    if (ec || base.empty())
        base = "/tmp";
    std::string pattern = base + "/mx-home-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer with its own
    // terminating null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
    {
        ADD_FAILURE() << "Can not make a temporary HOME under " << base;
        // m_path stays empty here, which tells the destructor that HOME was never changed and
        // there is no folder to remove.
        return;
    }
    const std::string folder = name.data();
    m_path = folder + "/";

    // The old value is copied before setenv, which may invalidate the pointer from getenv.
    // m_hadHome keeps an unset HOME apart from one set to an empty string.
    if (const char* old = std::getenv("HOME"))
    {
        m_hadHome = true;
        m_oldHome = old;
    }
    ::setenv("HOME", folder.c_str(), 1);
}

TempHome::~TempHome()
{
    if (m_path.empty())
        return;
    if (m_hadHome)
        ::setenv("HOME", m_oldHome.c_str(), 1);
    else
        ::unsetenv("HOME");
    std::error_code ec;
    // The error code form does not throw for file system errors, as a destructor must not.
    fs::remove_all(m_path, ec);
}

std::string TempHome::file(std::string_view relative) const
{
    return m_path + std::string(relative);
}

std::string TempHome::makeFolder(std::string_view relative) const
{
    std::string folder = file(relative);
    if (!folder.ends_with('/'))
        folder += '/';
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        ADD_FAILURE() << "Can not make " << folder << ": " << ec.message();
    return folder;
}

std::string TempHome::writeFile(std::string_view relative, std::string_view content) const
{
    const std::string path = file(relative);
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), std::streamsize(content.size()));
    // Closing before the check flushes the buffer, so a write that fails only at that moment is
    // reported too. A parent folder that could not be made also shows up here, as a failed open.
    out.close();
    if (!out)
    {
        ADD_FAILURE() << "Can not write " << path;
        return {};
    }
    return path;
}

std::string TempHome::makeFifo(std::string_view relative) const
{
    const std::string path = file(relative);
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (::mkfifo(path.c_str(), 0600) != 0)
        ADD_FAILURE() << "Can not make the pipe " << path;
    return path;
}

std::string TempHome::makeLinkToDevZero(std::string_view relative) const
{
    const std::string path = file(relative);
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    fs::create_symlink("/dev/zero", path, ec);
    if (ec)
        ADD_FAILURE() << "Can not link " << path << ": " << ec.message();
    return path;
}

std::string TempHome::makeSparseFile(std::string_view relative, unsigned long long size,
                                     std::string_view start) const
{
    const std::string path = writeFile(relative, start);
    std::error_code ec;
    // Growing the file adds zero bytes after start without writing them. A size smaller than start
    // would cut it off.
    fs::resize_file(path, size, ec);
    if (ec)
        ADD_FAILURE() << "Can not size " << path << ": " << ec.message();
    return path;
}

// The previous folder is read in the initialiser, before the body changes it.
CurrentFolder::CurrentFolder(const std::string& folder) : m_previous(fs::current_path().string())
{
    std::error_code ec;
    fs::current_path(folder, ec);
    EXPECT_FALSE(ec) << "cannot change to " << folder << ": " << ec.message();
}

CurrentFolder::~CurrentFolder()
{
    std::error_code ec;
    fs::current_path(m_previous, ec);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool fileExists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

std::string writeKilledHalfway(const std::string& path)
{
    const pid_t child = ::fork();
    if (child == 0)
    {
        std::string error;
        mx::platform::writeAtomically(
            path,
            [](std::FILE* f)
            {
                std::fputs("half a file", f);
                // _exit does not flush stdio buffers, so without this the text might never reach
                // the temporary file.
                std::fflush(f);
                ::_exit(9);
                return true;
            },
            error);
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    const fs::path target(path);
    // The temporary's name is expected to carry the writer's process id: for "a.txt" and child
    // 4242 the prefix is "a.txt.tmp4242_". The closing underscore keeps child 424 from matching
    // it.
    const std::string start = target.filename().string() + ".tmp" + std::to_string(child) + "_";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(target.parent_path(), ec))
        if (entry.path().filename().string().rfind(start, 0) == 0)
            return entry.path().string();
    ADD_FAILURE() << "the killed write left no temporary beside " << path;
    return {};
}

void runKilledAtSync(int kill, const std::function<void()>& work)
{
    const pid_t child = ::fork();
    if (child == 0)
    {
        int syncs = 0;
        mx::platform::fileSystemCalls().fsync = [&syncs, kill](int fd)
        {
            // With kill = 2 the first sync goes through and the second dies before its fsync is
            // made. Counting starts at 1, so a kill of 0, or one above the number of syncs, lets
            // work finish and the child exit normally.
            if (++syncs == kill)
                ::raise(SIGKILL);
            return ::fsync(fd);
        };
        work();
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
}

} // namespace test
