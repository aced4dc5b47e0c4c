// File > "Export the model" and File > "Save  localized model".

#include "engine/ov3dx.h"
#include "models/ModelEvents.h"
#include "models/ModelExport.h"
#include "models/ModelOpen.h"
#include "platform/Paths.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "core/PanelStore.h"
#include "models/ModelsState.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "shell/forms/Unit1.h"

#include <algorithm>

// Returns the path of the file written, or an empty string when no model is open, the user
// cancels, a replacement is refused or the export fails; of these, the failed export is the one
// reported with its error. An empty OutFile brings up the save dialogue, while a given name is
// used without any question here.
std::string TFormOv3::ExportModel(const std::string& OutFile, bool localized)
{
    if (GlobalModelFileName.empty())
        return {};
    mx::models::ExportRequest request;
    request.output = OutFile;
    if (request.output.empty())
    {
        request.output = mx::models::proposedExportName(GlobalModelFileName);
        if (!KorvelSaveFile(request.output, "*.obj", mx::models::kExportFilter, mx::models::kExportTitle,
                            mx::models::kExportColladaFilter))
            return {};
    }
    request.modelPath = GlobalModelFileName;
    request.localized = localized;
    // The centre goes over unchanged, and the offset loop below is measured from it. With Offset
    // 1000, OriginalobjectCenter 50 and OCENTER 20 on one axis, the project offset is 1000 + (50 -
    // 20) = 1030.
    std::copy_n(OCENTER, 3, request.modelCenter.begin());
    request.panelCount = NumPanelsCreated;
    request.epsg = EPSG;
    // Collada output is written about OCENTER; project coordinates stand about
    // OriginalobjectCenter + Offset.
    for (int k = 0; k < 3; ++k)
        request.projectOffset[static_cast<size_t>(k)] = Offset[k] + (OriginalobjectCenter[k] - OCENTER[k]);
    request.producer = PRODUCERNAME;
    // The panels are left to whoever listens to colladaWritten, and the callback returns 0
    // whatever the listeners do.
    request.embedPanels = [](const std::string& file)
    {
        mx::models::modelEvents().colladaWritten.notify(file);
        return 0;
    };
    // The dialog asked about the name chosen; a Collada name with the panel count is asked about here.
    const std::string target = mx::models::exportTargetName(request);
    // No is the default button, so pressing Enter keeps the existing file.
    if (OutFile.empty() && target != request.output && mx::platform::isExistingFile(target) &&
        MyMessageBox(target + " already exists.\nDo you want to replace it?", "Export the model",
                     MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return {};
    std::string error;
    const std::string written = mx::models::exportModel(request, error);
    if (written.empty())
        MyMessageBox(error, "Export the model", MB_OK | MB_ICONERROR);
    return written;
}

// Exports the model, then copies the textures of its layers and panels to where it was written.
std::string TFormOv3::SaveTheModel(const std::string& Output)
{
    const std::string written = ExportModel(Output, false);
    if (written.empty())
        return {};
    // Taken from the returned path and not from Output, which is empty when the name came from the
    // dialogue.
    const std::string folder = mx::platform::folderOf(written);
    const std::string modelFolder = mx::platform::folderOf(GlobalModelFileName);
    std::vector<std::string> leftOut;
    mx::models::copyLayerTextures(mx::models::shownLayerTextures(), folder, modelFolder, leftOut);
    // Both copies are given the same list, so one warning covers layers and panels. The warning
    // does not undo the export: the path is still returned.
    mx::models::copyPanelTextures(panels, NumPanelsCreated, folder, modelFolder, SunGlobalLogfile, &leftOut);
    if (!leftOut.empty())
        MyMessageBox(mx::models::leftOutTexturesText(leftOut), "Export the model", MB_OK | MB_ICONWARNING);
    return written;
}

void TFormOv3::ExportModelMnuClick(QObject* /*Sender*/)
{
    SaveTheModel("");
}

void TFormOv3::SaveLocalizedModelClick(QObject* /*Sender*/)
{
    if (GlobalModelFileName.empty())
        return;
    if (mx::models::isLocalizedModel(GlobalModelFileName))
    {
        ShowMessage("The model is already localized");
        return;
    }
    Ov3d_SetProducedByName(PRODUCERNAME.c_str());
    const std::string written = ExportModel(mx::models::localizedModelName(GlobalModelFileName), true);
    // Runs after a failed export too; ExportModel has already shown the error by then, so only
    // success is announced below.
    SSetTextOv3W("");
    if (!written.empty())
        ShowMessage(written + "\nCreated");
}
