// File > "Export the model" and File > "Save  localized model", and the connects of the add and
// export commands.
#include "models/forms/FormOv3AddExport.h"

#include "engine/ov3dx.h"
#include "models/ModelExport.h"
#include "models/ModelOpen.h"
#include "platform/Paths.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellHooks.h"
#include "shell/StatusTexts.h"
#include "shell/forms/Unit1.h"
#include "shell/forms/MenuItems.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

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
    request.embedPanels = mx::shell::hooks().embedPanelsToDaeFile;
    // The dialog asked about the name chosen; a Collada name with the panel count is asked about here.
    const std::string target = mx::models::exportTargetName(request);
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

std::string TFormOv3::SaveTheModel(const std::string &Output)
{
    const std::string written = ExportModel(Output, false);
    if (written.empty())
        return {};
    const std::string folder = mx::platform::folderOf(written);
    const std::string modelFolder = mx::platform::folderOf(GlobalModelFileName);
    std::vector<std::string> leftOut;
    mx::models::copyLayerTextures(mx::models::shownLayerTextures(), folder, modelFolder, leftOut);
    mx::models::copyPanelTextures(panels, NumPanelsCreated, folder, modelFolder, SunGlobalLogfile, &leftOut);
    if (!leftOut.empty())
        MyMessageBox(mx::models::leftOutTexturesText(leftOut), "Export the model", MB_OK | MB_ICONWARNING);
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

namespace
{

QAction *makeItem(QMenu *menu, QAction *before, QObject *owner, const char *name, const char *caption,
                  const char *hint = nullptr)
{
    return mx::shell::addMenuItem(menu, owner, name, caption, hint, before);
}

} // namespace

void connectAddExportCommands(TFormOv3 &form)
{
    if (form.Files1 && !form.Addmodels)
    {
        form.Addmodels = makeItem(form.Files1, form.Exit1, &form, "Addmodels", "Add model(s)");
        form.Addmodels->setVisible(false); // shown once a model has been read
        form.ExportModelMnu = makeItem(form.Files1, form.Exit1, &form, "ExportModelMnu", "Export the model",
                                       "Export the model to different format");
    }
    if (form.MainMenu1 && !form.Listmodelsimported1)
    {
        QMenu *layers = form.MainMenu1->findChild<QMenu *>("Layers1");
        if (!layers)
        {
            layers = form.MainMenu1->addMenu("&Layers");
            layers->setObjectName("Layers1");
        }
        form.Listmodelsimported1 =
            makeItem(layers, nullptr, &form, "Listmodelsimported1", "List models imported");
    }
    auto bind = [&form](QAction *action, void (TFormOv3::*handler)(QObject *))
    {
        if (action)
            QObject::connect(action, &QAction::triggered, &form,
                             [&form, handler, action] { (form.*handler)(action); });
    };
    bind(form.Addmodels, &TFormOv3::AddmodelsClick);
    bind(form.Listmodelsimported1, &TFormOv3::Listmodelsimported1Click);
    bind(form.ExportModelMnu, &TFormOv3::ExportModelMnuClick);
    bind(form.SaveLocalizedModel, &TFormOv3::SaveLocalizedModelClick);
}
