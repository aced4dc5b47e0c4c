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

std::string TFormOv3::ExportModel(const std::string &OutFile, bool localized)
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
    std::copy_n(OCENTER, 3, request.modelCenter.begin());
    request.panelCount = NumPanelsCreated;
    request.epsg = EPSG;
    request.producer = PRODUCERNAME;
    request.embedPanels = [](const std::string &file)
    {
        mx::models::modelEvents().colladaWritten.notify(file);
        return 0;
    };
    std::string error;
    const std::string written = mx::models::exportModel(request, error);
    if (written.empty())
        MyMessageBox(error, "Export the model", MB_OK | MB_ICONERROR);
    return written;
}

std::string TFormOv3::SaveTheModel(const std::string &Output)
{
    const std::string written = ExportModel(Output, false);
    if (written.empty())
        return {};
    const std::string folder = mx::platform::folderOf(written);
    mx::models::copyLayerTextures(mx::models::shownLayerTextures(), folder);
    mx::models::copyPanelTextures(panels, NumPanelsCreated, folder,
                                  mx::platform::folderOf(GlobalModelFileName), SunGlobalLogfile);
    return written;
}

void TFormOv3::ExportModelMnuClick(QObject * /*Sender*/)
{
    SaveTheModel("");
}

void TFormOv3::SaveLocalizedModelClick(QObject * /*Sender*/)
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
    SSetTextOv3W("");
    if (!written.empty())
        ShowMessage(written + "\nCreated");
}
