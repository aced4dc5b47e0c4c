/*
 * Runs the panel menu commands by gathering input through dialogs and shared globals, calling the
 * panel logic and showing its result. Saving and restoring meet in askBeforeDroppingPanels: it may
 * save through SavePanelsOnlyCommand, and RestorePanelsOnlyCommand goes on only when it returns
 * true. Loading goes through the main form's model dialog, whose file list must be filled before
 * the add handler is started.
 */
#include "panels/forms/PanelCommands.h"

#include "core/PanelStore.h"
#include "models/AddModels.h"
#include "models/ModelsState.h"
#include "panels/ConstructionExport.h"
#include "panels/PanelLabels.h"
#include "panels/PanelsOnly.h"
#include "panels/forms/UnitSHPL.h"
#include "platform/Paths.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/StatusTexts.h"
#include "shell/forms/Unit1.h"

#include <ctime>

namespace
{

// localtime_r writes into the caller's own struct, so the result does not depend on the static
// buffer that localtime shares between calls.
std::tm localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

} // namespace

void addFilesToScene(const std::vector<std::string>& files)
{
    if (!FormOv3)
        return;
    // The file list is the only input given to the handler, as the sender is null, so it has to be
    // set first.
    FormOv3->ReadModelDlg.Files = files;
    FormOv3->AddmodelsClick(nullptr);
}

void ShowPanelLabelsCommand(bool checked)
{
    AddNamesToPanels(checked ? 1 : 0);
}

void ShowRoofPlanesCommand(bool checked)
{
    ShowHideroofplanes(checked ? 1 : 0);
}

void ExportConstructionDataCommand()
{
    const mx::panels::ConstructionExportResult result = mx::panels::exportConstructionData(
        Customer, [](const std::string& svg) { mx::shell::showResultFile("Drawing", svg); });
    for (const std::string& message : result.messages)
        ShowMessage(message);
}

bool SavePanelsOnlyCommand()
{
    // The lambda yields an empty string when there is no main form. An empty result from
    // savePanelsOnly in turn means failure, with the reason in error.
    std::string error;
    const std::string written = mx::panels::savePanelsOnly(
        [](const std::string& file) { return FormOv3 ? FormOv3->SaveTheModel(file) : std::string(); },
        localNow(), error);
    if (written.empty())
    {
        ShowMessage(error);
        return false;
    }
    SSetTextOv3W("Panels saved to " + written);
    return true;
}

void RestorePanelsOnlyCommand()
{
    std::string file;
    if (!KorvelOpenFile(file, "", mx::panels::kPanelsOnlyFilter, "Open the panels model file(input)",
                        mx::platform::folderOf(GlobalModelFileName)))
        return;
    // A file the add would refuse leaves the placed panels in place.
    if (const std::string why = mx::models::exportedFileAddRefusal(file, PRODUCERNAME, EPSG); !why.empty())
    {
        ShowMessage(why);
        return;
    }
    if (!askBeforeDroppingPanels("Restore"))
        return;
    // Deleting comes after the refusal check and the question, so cancelling at either leaves the
    // scene as it was. The mark comes last because it must cover the panels just loaded, which
    // already exist in a file.
    DeleteAllPanels();
    addFilesToScene({file});
    mx::panels::markPanelsKept();
}

bool askBeforeDroppingPanels(const std::string& caption)
{
    if (!mx::panels::panelsUnsaved())
        return true;
    switch (MyMessageBox(mx::panels::unsavedPanelsQuestion(NumPanelsCreated), caption,
                         MB_YESNOCANCEL | MB_ICONWARNING))
    {
    case IDYES:
        // Yes lets the command go on only if the save succeeded; a failed save counts as a no, so
        // the panels are not lost.
        return SavePanelsOnlyCommand();
    case IDNO:
        return true;
    // Takes in Cancel and any other answer, so only an explicit Yes or No can let the panels be
    // dropped.
    default:
        return false;
    }
}

void DeleteAllPanelsCommand()
{
    DeleteAllPanels();
}

void ShowCsvFileCommand()
{
    std::string file;
    if (!KorvelOpenFile(file, "", "CSV file (*.CSV|*.CSV;*.csv", "Open the CSV file (input)", ""))
        return;
    // The three flags ask for a line number column, the first line as column titles, and a
    // maximized window.
    ShowKorvelCSVFile("", file, true, true, true);
}
