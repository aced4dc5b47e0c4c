#include "models/ModelReadReport.h"

#include "engine/ov3dx.h"
#include "shell/StatusTexts.h"
#include "shell/Trace.h"

#include <QCoreApplication>
#include <QTimer>

namespace mx::models
{

namespace
{

// A text the engine hands out through a sized buffer.
std::string engineText(int (*get)(char*, int))
{
    const int size = get(nullptr, 0);
    if (size <= 0)
        return {};
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    text.resize(static_cast<std::size_t>(get(text.data(), size + 1)));
    return text;
}

// The open command keeps the engine from drawing (OV3D_FLAG_NO_DRAW) until its full view, which
// asks for the textures; they are decoded away from the window's thread, and a texture that fails
// to decode is noted once it has come (OV3D_FLAG_TEXTURES_LOADING drops then).
constexpr int kDrawWaitTries = 400;
constexpr int kDrawWait_ms = 50;

// Shows the notes once the model is drawn: traces those added since the read (alreadyTraced
// were traced with it) and puts them on panel 3 of the main status bar. The open command clears
// panels 0 to 3 on the way and ends by writing the engine's strip and panels 0 and 2.
void showNotesOnceDrawn(std::size_t alreadyTraced, int triesLeft)
{
    const bool waiting =
        Ov3d_ReadFlag(OV3D_FLAG_NO_DRAW) != 0 || Ov3d_ReadFlag(OV3D_FLAG_TEXTURES_LOADING) != 0;
    if (waiting && triesLeft > 0)
    {
        QTimer::singleShot(kDrawWait_ms, QCoreApplication::instance(),
                           [=] { showNotesOnceDrawn(alreadyTraced, triesLeft - 1); });
        return;
    }
    const ModelReadReport report = lastModelReadReport();
    for (std::size_t i = alreadyTraced; i < report.warnings.size(); ++i)
        shell::trace(" Model read note: " + report.warnings[i]);
    if (!report.warnings.empty())
        SSetTextOv3(3, readNotesStatus(report.warnings));
}

} // namespace

ModelReadReport lastModelReadReport()
{
    ModelReadReport report;
    report.error = engineText(&Ov3d_Get_Last_Error);
    const std::string lines = engineText(&Ov3d_Get_Warnings);
    std::size_t start = 0;
    while (start < lines.size())
    {
        std::size_t end = lines.find('\n', start);
        if (end == std::string::npos)
            end = lines.size();
        if (end > start)
            report.warnings.push_back(lines.substr(start, end - start));
        start = end + 1;
    }
    return report;
}

std::string readFailureMessage(const std::string& modelPath, const std::string& reason)
{
    std::string text = "Can not read the model\n" + modelPath;
    // The engine names the file in front of its reason; the message names it once.
    const std::string named = modelPath + ": ";
    if (!reason.empty())
        text += "\n" + (reason.rfind(named, 0) == 0 ? reason.substr(named.size()) : reason);
    return text;
}

std::string readNotesStatus(const std::vector<std::string>& warnings)
{
    if (warnings.empty())
        return {};
    if (warnings.size() == 1)
        return warnings.front();
    return warnings.front() + " (" + std::to_string(warnings.size() - 1) + " more notes in the trace)";
}

std::string reportModelRead(const std::string& modelPath, bool loaded)
{
    const ModelReadReport report = lastModelReadReport();
    for (const auto& w : report.warnings)
        shell::trace(" Model read note: " + w);
    if (!loaded)
    {
        shell::trace(" Can not read the model " + modelPath +
                     (report.error.empty() ? "" : ": " + report.error));
        return readFailureMessage(modelPath, report.error);
    }
    showNotesOnceDrawn(report.warnings.size(), kDrawWaitTries);
    return {};
}

} // namespace mx::models
