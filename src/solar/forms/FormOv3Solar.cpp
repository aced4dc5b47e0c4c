/*
 * Answers the solar menu commands of the main form. Each handler hands the work to a report,
 * download, manual or panel list function and shows what comes back; an empty string stands for no
 * result. The four report handlers differ only in the two values they pass to runVariant.
 * connectSolarCommands ties the form's actions to these handlers.
 */
#include "solar/forms/FormOv3Solar.h"

#include "shell/forms/BindCommand.h"

#include "collada/PanelFileReader.h"
#include "collada/PanelSummary.h"
#include "panels/PanelListing.h"
#include "panels/forms/UnitSHPL.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/forms/Unit1.h"
#include "shell/StatusTexts.h"
#include "solar/ClimateDownload.h"
#include "solar/ReportRun.h"
#include "solar/SolarState.h"
#include "solar/UserManual.h"

#include <QAction>

#include <filesystem>

namespace
{

void openDocument(const std::string& path)
{
    mx::shell::showResultFile("Manual", path);
}

// The choice travels through globals, because DoReport takes no arguments. The report request
// copies both values while the report runs, so they must be set before the call. They keep their
// values afterwards, also when the user cancels.
void runVariant(bool onlyCenter, int optimizerType)
{
    OnlyCenter = onlyCenter;
    OptimizerType = optimizerType;
    DoReport();
}

// The Collada file chosen for a panel list; "" when cancelled.
std::string chooseDae()
{
    std::string dae;
    if (!KorvelOpenFile(dae, "   ", "Dae file (*.DAE|*.dae", "Open the Dae file (input)", ""))
        return {};
    return dae;
}

} // namespace

void TFormOv3::N5pointsOptimizer1Click(QObject* /*Sender*/)
{
    runVariant(false, 1);
}

void TFormOv3::CenterOptimizer1Click(QObject* /*Sender*/)
{
    runVariant(true, 1);
}

void TFormOv3::N5points1Click(QObject* /*Sender*/)
{
    runVariant(false, 0);
}

void TFormOv3::CenterStringInverter1Click(QObject* /*Sender*/)
{
    runVariant(true, 0);
}

void TFormOv3::DefineCustomer1Click(QObject* /*Sender*/)
{
    DefineCustomer();
}

void TFormOv3::CreateManualMnuClick(QObject* /*Sender*/)
{
    const std::string manual = CreatePanelyze_Manual();
    if (!manual.empty())
        openDocument(manual);
}

void TFormOv3::DownloadPVGISTcsv1Click(QObject* /*Sender*/)
{
    // Any failure was shown by the download itself.
    const std::string climate = DownloadPVGISTdata();
    // An empty path leaves the status text as it is.
    if (!climate.empty())
        SSetTextOv3W("Hourly climate file: " + climate);
}

void TFormOv3::Listpanelinfoinmemory1Click(QObject* /*Sender*/)
{
    // Lists the panels already held in memory, so no file is asked for.
    const std::string list = ListPanelsInfoFromMemory();
    if (list.empty())
        ShowMessage("No panels found");
    else
        ShowKorvelCSVFile("", list, true, true, true);
}

void TFormOv3::ListPanelsFromDAE1Click(QObject* /*Sender*/)
{
    const std::string dae = chooseDae();
    if (dae.empty())
        return;
    // An empty list ends the command without a message here, unlike the list from memory, which
    // reports that no panels were found.
    const std::string list = ListPanelsInfo(dae);
    if (!list.empty())
        ShowKorvelCSVFile("", list, true, true, true);
}

void connectSolarCommands(TFormOv3& form)
{
    bindCommand(form, form.N5pointsOptimizer1, &TFormOv3::N5pointsOptimizer1Click);
    bindCommand(form, form.CenterOptimizer1, &TFormOv3::CenterOptimizer1Click);
    bindCommand(form, form.N5points1, &TFormOv3::N5points1Click);
    bindCommand(form, form.CenterStringInverter1, &TFormOv3::CenterStringInverter1Click);
    bindCommand(form, form.DefineCustomer1, &TFormOv3::DefineCustomer1Click);
    bindCommand(form, form.CreateManualMnu, &TFormOv3::CreateManualMnuClick);
    bindCommand(form, form.DownloadPVGISTcsv1, &TFormOv3::DownloadPVGISTcsv1Click);
    bindCommand(form, form.Listpanelinfoinmemory1, &TFormOv3::Listpanelinfoinmemory1Click);
    bindCommand(form, form.ListPanelsFromDAE1, &TFormOv3::ListPanelsFromDAE1Click);
}
