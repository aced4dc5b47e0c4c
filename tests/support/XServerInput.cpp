/*
 * Runs the xdotool program once per request and waits for it to end, so the calls take effect in
 * order.
 */
#include "support/XServerInput.h"

#include "support/Wait.h"

#include <QProcess>

namespace test
{

std::string xdotool(const QStringList& args)
{
    QProcess run;
    run.start("xdotool", args);
    if (!run.waitForFinished(kHangLimit_ms) || run.exitStatus() != QProcess::NormalExit ||
        run.exitCode() != 0)
        return {};
    return run.readAllStandardOutput().trimmed().toStdString();
}

std::string windowNamed(const QString& text)
{
    const std::string ids = xdotool({"search", "--onlyvisible", "--name", text});
    // xdotool prints one window id per line; with a single id there is no line end and the whole
    // text is kept.
    return ids.substr(0, ids.find('\n'));
}

void typeKeys(unsigned long long window, const QStringList& keys)
{
    // --sync waits until the window has the focus; the keys that follow name no window and go to
    // whichever one holds it.
    xdotool({"windowfocus", "--sync", QString::number(window)});
    xdotool(QStringList{"key", "--clearmodifiers"} + keys);
}

} // namespace test
