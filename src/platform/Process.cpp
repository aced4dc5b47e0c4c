/*
 * Runs outside programs with QProcess's blocking waits, so no event loop is needed, and hands
 * documents to the desktop. Both forms of runProgram end in the one taking ProgramOptions, which
 * starts the program, waits in slices and then collects its output. A failed start sets
 * startErrno, a kill leaves finished false, and an end of the program's own sets finished, so
 * callers look at these before exitCode. A document passes the check first and then goes to the
 * replacement opener, if one is set, or else to the desktop.
 */
#include "platform/Process.h"

#include "platform/DocumentCheck.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace mx::platform
{
namespace
{

// Holds the one opener shared by setDocumentOpener and openDocument, made on first use. An empty
// function means the desktop call.
std::function<bool(const std::string&)>& documentOpener()
{
    static std::function<bool(const std::string&)> opener;
    return opener;
}

QStringList toQStringList(const std::vector<std::string>& words)
{
    QStringList list;
    for (const auto& w : words)
        list << QString::fromStdString(w);
    return list;
}

// QProcess does not say why a start failed; the usual reasons are told apart here so callers
// can show the system's text for them.
int startFailureErrno(const std::string& program)
{
    // A bare name is searched for on PATH: not found gives ENOENT, found but not started is
    // reported as EACCES. A name with a slash is tested directly below.
    if (program.find('/') == std::string::npos)
        return QStandardPaths::findExecutable(QString::fromStdString(program)).isEmpty() ? ENOENT : EACCES;
    if (::access(program.c_str(), F_OK) != 0)
        return ENOENT;
    if (::access(program.c_str(), X_OK) != 0 || QFileInfo(QString::fromStdString(program)).isDir())
        return EACCES;
    // The file exists, may be executed and is no folder, so its format is taken as the cause.
    return ENOEXEC;
}

} // namespace

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments, int timeout_ms,
                      const std::string& workingFolder, const std::function<bool()>& stop)
{
    ProgramOptions options;
    options.timeout_ms = timeout_ms;
    options.workingFolder = workingFolder;
    options.stop = stop;
    return runProgram(program, arguments, options);
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const ProgramOptions& options)
{
    ProgramRun run;
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    process.setArguments(toQStringList(arguments));
    process.setProcessChannelMode(options.keepErrorOutput ? QProcess::SeparateChannels
                                                          : QProcess::ForwardedErrorChannel);
    if (!options.workingFolder.empty())
        process.setWorkingDirectory(QString::fromStdString(options.workingFolder));
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
    {
        run.startErrno = startFailureErrno(program);
        run.error = "Can not start " + program + ": " + std::strerror(run.startErrno);
        return run;
    }
    run.started = true;
    QElapsedTimer clock;
    clock.start();
    // Waits in short slices, so a stop is seen soon and the time limit holds.
    constexpr int kSlice_ms = 50;
    const int timeout_ms = options.timeout_ms;
    bool ended = false;
    while (!ended)
    {
        // -1 waits without limit. With a time limit of 120 ms and no stop there is one wait of 120
        // ms; with stop the waits are about 50, 50 and 20 ms.
        int slice = options.stop ? kSlice_ms : -1;
        if (timeout_ms >= 0)
        {
            const int left = static_cast<int>(std::max<qint64>(0, timeout_ms - clock.elapsed()));
            slice = slice < 0 ? left : std::min(slice, left);
        }
        // A false result can mean that the slice ran out or that the process is no longer running,
        // so the state is looked at as well before going on.
        ended = process.waitForFinished(slice);
        if (ended || process.state() == QProcess::NotRunning)
            break;
        // stop is called on the calling thread between waits, so a slow one delays the time limit
        // too. When both apply, the stop decides the error text.
        run.stopped = options.stop && options.stop();
        if (run.stopped || (timeout_ms >= 0 && clock.elapsed() >= timeout_ms))
            break;
    }
    if (!ended && process.state() != QProcess::NotRunning)
    {
        // After the kill, the wait lets QProcess collect the ended process before it is destroyed;
        // what the program wrote until then is still returned.
        process.kill();
        process.waitForFinished(-1);
        run.error =
            run.stopped ? program + " was stopped" : program + " did not finish in time and was stopped";
        run.output = process.readAllStandardOutput().toStdString();
        run.errorOutput = process.readAllStandardError().toStdString();
        return run;
    }
    run.finished = true;
    run.output = process.readAllStandardOutput().toStdString();
    run.errorOutput = process.readAllStandardError().toStdString();
    // After a crash the exit code has no meaning, so exitCode keeps its -1.
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    if (run.crashed)
        run.error = program + " ended abnormally";
    else
        run.exitCode = process.exitCode();
    return run;
}

std::string findProgramOnPath(const std::string& name)
{
    return QStandardPaths::findExecutable(QString::fromStdString(name)).toStdString();
}

bool startProgram(const std::string& program, const std::vector<std::string>& arguments, std::string& error)
{
    if (QProcess::startDetached(QString::fromStdString(program), toQStringList(arguments)))
        return true;
    error = "Can not start " + program + ": " + std::strerror(startFailureErrno(program));
    return false;
}

std::vector<std::string> splitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (char c : commandLine)
    {
        // A quote marks a word as begun even when nothing is inside, so "" yields an empty word.
        // Quotes may also sit within a word: a "b c"d gives the words a and b cd. An unclosed
        // quote runs to the end of the line.
        if (c == '"')
        {
            quoted = !quoted;
            inWord = true;
        }
        else if ((c == ' ' || c == '\t') && !quoted)
        {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        }
        else
        {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

QUrl desktopUrlOf(const std::string& pathOrUrl)
{
    const QString text = QString::fromStdString(pathOrUrl);
    // A mail address has no "//" after its scheme; taken for a file name it would never open.
    if (text.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        return QUrl(QStringLiteral("mailto:") + text.mid(7).trimmed());
    // "://" anywhere in the text makes it an address; fromLocalFile takes the rest as plain file
    // names, so characters such as "#" or "%" stay part of the name.
    return text.contains(QStringLiteral("://")) ? QUrl(text) : QUrl::fromLocalFile(text);
}

bool openDocument(const std::string& pathOrUrl)
{
    // Every document open is judged here, before the desktop (or a test's opener) gets it.
    if (!documentMayBeOpened(pathOrUrl))
        return false;
    // The replacement gets the text as the caller gave it, not the URL made by desktopUrlOf, and
    // its result becomes the answer.
    if (documentOpener())
        return documentOpener()(pathOrUrl);
    return QDesktopServices::openUrl(desktopUrlOf(pathOrUrl));
}

void setDocumentOpener(std::function<bool(const std::string&)> opener)
{
    documentOpener() = std::move(opener);
}

} // namespace mx::platform
