// The panel layout's menu commands.
#include "panels/forms/FormOv3Panels.h"

#include "collada/PanelFileReader.h"
#include "collada/PanelSummary.h"
#include "panels/ModuleTable.h"
#include "panels/PanelLabels.h"
#include "panels/PanelNames.h"
#include "panels/forms/PanelCommands.h"
#include "panels/forms/UnitPanels.h"
#include "panels/forms/Unit_M.h"
#include "platform/Paths.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellEvents.h"
#include "shell/forms/BindCommand.h"
#include "shell/forms/Unit1.h"

#include <QAction>
#include <QPointer>

void TFormOv3::SolarpanelMnuClick(QObject* /*Sender*/)
{
    // Shares this call with the dialog's own refresh, which gives up when it returns false; the
    // menu command ignores the result.
    InitializePanels();
}

void TFormOv3::Listpanels1Click(QObject* /*Sender*/)
{
    ListPanels();
}

void TFormOv3::Sortpanels1Click(QObject* /*Sender*/)
{
    SortPanels();
}

void TFormOv3::PanelInfoFromOnePanelFileClick(QObject* /*Sender*/)
{
    std::string file;
    // A false return ends the command before any file is read, so no message box follows it.
    if (!KorvelOpenFile(file, "   ", "Dae file (*.DAE|*.dae", "Open the Dae file (input)", ""))
        return;
    std::string fields;
    // The parsed file goes straight into GetPanelInfo, which leaves its report in fields.
    // GlobalPanel and the scene are not touched by the code here.
    GetPanelInfo(ReadPanelDAE(file), fields);
    MyMessageBox(fields, "in ReadPanelDae " + mx::platform::fileNameOf(file), 32);
}

void TFormOv3::Showroofplanes1Click(QObject* /*Sender*/)
{
    // Hands over the item's tick as the wanted state, so the command sets the roof planes shown or
    // hidden and does not toggle them itself. The label command below works the same way.
    ShowRoofPlanesCommand(Showroofplanes1->isChecked());
}

void TFormOv3::ShowpanelsNamesMnuClick(QObject* /*Sender*/)
{
    ShowPanelLabelsCommand(ShowpanelsNamesMnu->isChecked());
}

void TFormOv3::CreateConstructionMnuClick(QObject* /*Sender*/)
{
    ExportConstructionDataCommand();
}

void TFormOv3::Deleteallpanels2Click(QObject* /*Sender*/)
{
    DeleteAllPanelsCommand();
}

void TFormOv3::Save3Click(QObject* /*Sender*/)
{
    SavePanelsOnlyCommand();
}

void TFormOv3::Restore1Click(QObject* /*Sender*/)
{
    RestorePanelsOnlyCommand();
}

void TFormOv3::ShowCSVfile1Click(QObject* /*Sender*/)
{
    ShowCsvFileCommand();
}

// Ties each menu item to its handler, then hooks the panels into two shared callbacks: the shell's
// question before work is dropped, and the label state that code elsewhere can change.
void connectPanelsCommands(TFormOv3& form)
{
    bindCommand(form, form.Showroofplanes1, &TFormOv3::Showroofplanes1Click);
    bindCommand(form, form.ShowpanelsNamesMnu, &TFormOv3::ShowpanelsNamesMnuClick);
    bindCommand(form, form.CreateConstructionMnu, &TFormOv3::CreateConstructionMnuClick);
    bindCommand(form, form.Deleteallpanels2, &TFormOv3::Deleteallpanels2Click);
    bindCommand(form, form.Save3, &TFormOv3::Save3Click);
    bindCommand(form, form.Restore1, &TFormOv3::Restore1Click);
    bindCommand(form, form.ShowCSVfile1, &TFormOv3::ShowCSVfile1Click);
    // Builds the dialog now, still hidden. Later calls of ensureFormPanels, such as the one before
    // a roof's dialog opens, get this same object with the choices of the last use.
    ensureFormPanels();
    bindCommand(form, form.SolarpanelMnu, &TFormOv3::SolarpanelMnuClick);
    bindCommand(form, form.Listpanels1, &TFormOv3::Listpanels1Click);
    bindCommand(form, form.Sortpanels1, &TFormOv3::Sortpanels1Click);
    bindCommand(form, form.PanelInfoFromOnePanelFile, &TFormOv3::PanelInfoFromOnePanelFileClick);
    // Opening another model and ending the program ask first when the panels are not saved.
    mx::shell::shellEvents().droppingWork.join("panels",
                                               [](const std::string& caption, bool& goOn)
                                               {
                                                   // An observer that has already said no settles it:
                                                   // the user is not asked about panels for a command
                                                   // that will not run, and a false goOn is never
                                                   // turned back to true here.
                                                   if (goOn)
                                                       goOn = askBeforeDroppingPanels(caption);
                                               });
    // Labels shown or removed by code tick "Show labels" as the user's choice does.
    mx::panels::setLabelTickObserver(
        [item = QPointer<QAction>(form.ShowpanelsNamesMnu)](bool shown)
        {
            // The QPointer becomes null when the action is destroyed, so an observer that outlives
            // the menu does nothing. Capturing the raw pointer would leave it dangling.
            if (item)
                item->setChecked(shown);
        });
}
