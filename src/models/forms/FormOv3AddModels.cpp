// File > "Add model(s)" and Layers > "List models imported".
#include "engine/ov3dx.h"
#include "gis/VectorFile.h"
#include "models/AddModels.h"
#include "models/ModelEvents.h"
#include "models/ModelsState.h"
#include "platform/Paths.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "shell/forms/Unit1.h"
#include "view/Viewports.h"

#include <algorithm>

void TFormOv3::AddmodelsClick(QObject* Sender)
{
    // A null Sender skips the dialog, and the files already in ReadModelDlg are added, so such a
    // caller has to fill it first.
    if (Sender)
    {
        ReadModelDlg.InitialDir = mx::platform::folderOf(GlobalModelFileName);
        if (!ReadModelDlg.Execute())
            return;
    }
    const std::string solarViewport = KORVEL_T + "Solar.vpt";
    // The view is saved before the models are added and restored afterwards, so that adding them
    // leaves the user's view as it was.
    SaveViewport(solarViewport);
    // Drawing stays off while the models go in and the view is restored. The flag has to be 0
    // again before the render below, so an early return added in between would leave it set.
    Ov3d_WriteFlag_LIBFLAG_NO_DRAW(1);

    mx::models::AddContext context;
    std::copy_n(OriginalobjectCenter, 3, context.modelCenter.begin());
    std::copy_n(Offset, 3, context.offset.begin());
    context.imported = &TSImportedFiles;
    context.epsg = EPSG;
    context.exportProducer = PRODUCERNAME;
    context.readPanels = [](const std::string& file)
    { mx::models::modelEvents().colladaModelRead.notify(file); };
    context.openVectorFile = mx::gis::canOpenVectorFile;
    const mx::models::AddResult result = mx::models::addModelsToScene(ReadModelDlg.Files, context);

    RestoreViewport(solarViewport);
    Ov3d_WriteFlag_LIBFLAG_NO_DRAW(0);
    Ov3d_RenderOpenGLScene();
    SSetTextOv3W("Ready after adding " + std::to_string(ReadModelDlg.Files.size()) + " model(s)");
    // The messages wait until drawing is on again; an open failure comes first, then one box for
    // each refusal.
    if (!result.openFailure.empty())
        ShowMessage(result.openFailure);
    for (const std::string& refusal : result.refusals)
        ShowMessage(refusal);
}

void TFormOv3::Listmodelsimported1Click(QObject* /*Sender*/)
{
    std::string list;
    for (const std::string& file : TSImportedFiles)
        list += file + "\n";
    ShowMessage(list);
}
