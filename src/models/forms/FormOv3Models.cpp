/*
 * Gives the open model a PRJ file, shows that file to the user and binds the model-file controls
 * of the main form to their handlers. Both PRJ commands work on GlobalModelFileName, and showing
 * falls back to adding when the model has no PRJ. The binding function also calls the binders for
 * vertex marking and derived models, so one call connects all three groups.
 */
#include "models/forms/FormOv3Models.h"

#include "models/CoordinateSystemFiles.h"
#include "models/forms/FormOv3Derived.h"
#include "platform/Paths.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/forms/BindCommand.h"
#include "shell/forms/Unit1.h"

#include <QToolButton>

void TFormOv3::AddPRJ1Click(QObject* /*Sender*/)
{
    if (GlobalModelFileName.empty())
        return; // no model to give the file to
    std::string source = mx::models::folderPrjFor(GlobalModelFileName);
    // The user is asked only when folderPrjFor finds no file; cancelling leaves the model as it
    // was.
    if (source.empty() && !KorvelOpenFile(source, "", "PRJ file (*.PRJ)|*.prj",
                                          "Open a similar (in same coordinate system) PRJ file (input)", ""))
        return;
    std::string error;
    if (!mx::models::copyPrjBesideModel(source, GlobalModelFileName, error))
        ShowMessage(error);
}

void TFormOv3::ShowPRJ1Click(QObject* /*Sender*/)
{
    if (mx::models::modelPrjFile(GlobalModelFileName).empty())
    {
        ShowMessage("No PRJ exists for this model");
        AddPRJ1Click(nullptr);
        // A PRJ added just now is not shown; the command has to be chosen again.
        return;
    }
    // The user's editor gets a copy, never the model's own file.
    const std::string copy = mx::models::copyPrjForShowing(GlobalModelFileName, KORVEL_T);
    // An empty name means the copy failed, so there is nothing to hand to the editor.
    if (copy.empty())
    {
        ShowMessage("Can not copy the PRJ file to " + KORVEL_T);
        return;
    }
    ShowKorvelTextFile(copy);
}

void connectModelsCommands(TFormOv3& form)
{
    // ---- File ----
    bindCommand(form, form.OpenFrommenu, &TFormOv3::OpenFrommenuClick);
    bindCommand(form, form.Addmodels, &TFormOv3::AddmodelsClick);
    bindCommand(form, form.ExportModelMnu, &TFormOv3::ExportModelMnuClick);
    bindCommand(form, form.SaveLocalizedModel, &TFormOv3::SaveLocalizedModelClick);
    bindCommand(form, form.AddPRJ1, &TFormOv3::AddPRJ1Click);
    bindCommand(form, form.ShowPRJ1, &TFormOv3::ShowPRJ1Click);
    // ---- Layers ----
    bindCommand(form, form.Listmodelsimported1, &TFormOv3::Listmodelsimported1Click);
    // ---- Tool bar ----
    bindCommand(form, form.ReadModelBtn, &TFormOv3::ReadModelBtnClick);
    connectVertexMarking(form);
    // ---- Derived models ----
    connectDerivedModelsCommands(form);
}
