#include "shell/ControlPointGrabber.h"

#include "platform/AtomicWrite.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "shell/Inbox.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

double FromModel_X = 0.0, FromModel_Y = 0.0, FromModel_Z = 0.0;
bool FromModelFresh = false;

namespace mx::shell
{
namespace
{

// Lines of a text as a string list counts them: LF, CR LF and a lone CR end a line, and text
// after the last line end is one more line.
int countLines(const std::string& text)
{
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n')
            ++count;
        else if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            ++count;
    }
    if (!text.empty() && text.back() != '\n' && text.back() != '\r')
        ++count;
    return count;
}

bool readAll(int fd, std::string& text)
{
    text.clear();
    char buffer[65536];
    for (off_t offset = 0;;)
    {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        text.append(buffer, static_cast<std::size_t>(n));
        offset += n;
    }
}

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::vector<std::string> controlPointLines(const std::string& copiedText, double modelX, double modelY,
                                           double modelZ, std::string* problem)
{
    const bool geographic = copiedText.find("WGS84 Lat") != std::string::npos;
    const bool metric = !copiedText.empty() && copiedText.back() == 'm';
    if (!geographic && !metric)
        return {};
    const auto refuse = [problem](const std::string& why)
    {
        if (problem)
            *problem = "Control point not saved: " + why;
        return std::vector<std::string>{};
    };
    if (copiedText.size() > kMaxControlPointText)
        return refuse("the copied text is longer than a control point's line (" +
                      std::to_string(copiedText.size()) + " characters)");
    std::string text = copiedText;
    std::replace(text.begin(), text.end(), ',', ' ');
    double world[3] = {};
    const char* stop = nullptr;
    if (scanThreeNumbers(text, world, &stop) != 3)
        return {};
    if (countLeadingNumbers(text) > 3)
        return refuse("the copied text holds more numbers than X Y Z (decimal commas?)");
    if (!std::all_of(world, world + 3, isPlausibleCoordinate))
        return refuse("the copied coordinates are implausible");
    // After X Y Z stands the form's own text and nothing else: "WGS84 Lat ..." or the "m".
    std::string_view rest(stop, static_cast<std::size_t>(text.data() + text.size() - stop));
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    if (const auto lineEnd = rest.find_first_of("\r\n"); lineEnd != std::string_view::npos)
        return refuse("the copied text holds more than one line");
    if (!(geographic && rest.starts_with("WGS84 Lat")) && !(metric && rest == "m"))
        return refuse("the copied text holds \"" + std::string(rest.substr(0, 40)) + "\" after X Y Z");
    const std::string line = platform::format("%.2lf %.2lf %.2lf %.2lf %.2lf  %.2lf", modelX, modelY, modelZ,
                                              world[0], world[1], world[2]);
    // One copy is one pair, whichever of the two forms (or both) the text has.
    return {line};
}

int appendControlPointLines(const std::string& oncFile, const std::vector<std::string>& lines,
                            std::string& error)
{
    if (oncFile.empty())
    {
        error = "No control-point file";
        return -1;
    }
    // Appending, never rewriting: the lines already gathered cannot be lost on the way. Appending
    // changes the file in place, so a link at the name, or a file with another name elsewhere (a
    // hard link), is refused: the file it shares its content with stays as it was.
    if (platform::linkStandsAt(oncFile, error))
        return -1;
    const int fd = ::open(oncFile.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        error = "Can not write " + oncFile + ": " + std::strerror(errno);
        return -1;
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink > 1)
    {
        error = oncFile + "\nis linked to another file. It was not written, so that file stays as it was; "
                          "replace the link by a copy to add control points.";
        ::close(fd);
        return -1;
    }
    std::string existing;
    if (!readAll(fd, existing))
    {
        error = "Can not read " + oncFile + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    std::string added;
    if (!existing.empty() && existing.back() != '\n' && existing.back() != '\r')
        added = "\r\n";
    for (const std::string& line : lines)
        added += line + "\r\n";

    const bool written = writeAll(fd, added) && ::fsync(fd) == 0;
    if (!written)
    {
        error = "Can not write " + oncFile + ": " + std::strerror(errno);
        // Takes back a partly written line; the file's earlier bytes stay untouched.
        if (::ftruncate(fd, static_cast<off_t>(existing.size())) != 0)
            error += " (the file may end with a partial line)";
        ::close(fd);
        return -1;
    }
    if (::close(fd) != 0)
    {
        error = "Can not write " + oncFile + ": " + std::strerror(errno);
        return -1;
    }
    return countLines(existing + added);
}

std::string controlPointsSavedText(int count, const std::string& oncFile)
{
    return std::to_string(count) + " ONC points saved to " + oncFile;
}

} // namespace mx::shell
