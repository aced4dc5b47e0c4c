// Measurements > "List measurements/Polygons", "List icons" and the hidden "Display details":
// each writes its table into the work folder and shows it in the measurements workbook, which is
// also where the other listings of the program arrive.
#include "measure/forms/FormOv3Tables.h"

#include "engine/ov3dx.h"
#include "measure/MeasureState.h"
#include "measure/MeasurementTables.h"
#include "measure/forms/UnitXLS.h"
#include "platform/AtomicWrite.h"
#include "shell/Geodesy.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellHooks.h"
#include "shell/ShellState.h"
#include "shell/forms/BindCommand.h"
#include "shell/forms/Unit1.h"

#include <string>

namespace
{

// Writes the table and shows it in the workbook; a write failure is told and nothing is shown.
void writeAndShow(const std::string& file, const std::string& table, const std::string& caption, int columns)
{
    std::string error;
    if (!mx::platform::writeAtomically(file, table, error))
    {
        MyMessageBox("Could not write " + file + "\n" + error, caption, MB_OK);
        return;
    }
    showInWorkbook({caption, file, columns});
}

void listMeasurements(const std::string& file, bool withColor, int columns)
{
    const double oc[3] = {OC(0), OC(1), OC(2)};
    mx::measure::LastMeasurement last;
    const std::string table =
        mx::measure::measurementTable(mx::measure::engineMeasureItems(), oc, withColor, &last);
    if (Ov3d_MeasureList_Get_Count() > 0)
    {
        Dist3D = last.dist3D;
        Dist2D = last.dist2D;
        DDZ = last.dz;
        LastObstructionDistance = last.obstruction;
        AzimuthToTarget = last.azimuth_deg;
    }
    writeAndShow(file, table, "Measurements", columns);
}

} // namespace

void TFormOv3::Displaymeasurings1Click(QObject* /*Sender*/)
{
    listMeasurements(KORVEL_T + "Measurement.csv", true, 0);
}

void TFormOv3::Getmeasurings1Click(QObject* /*Sender*/)
{
    listMeasurements(KORVEL_T + "MeasurementAndBillboards.csv", false, 3);
}

void TFormOv3::ListIconsMnuClick(QObject* /*Sender*/)
{
    const double oc[3] = {OC(0), OC(1), OC(2)};
    const std::string table = mx::measure::billboardTable(mx::measure::engineBillboards(), oc);
    writeAndShow(KORVEL_T + "Billboards.csv", table,
                 std::to_string(Ov3d_Measure_Billboard_Get_Count()) + " Billboards", 3);
}

void connectTableCommands(TFormOv3& form)
{
    bindCommand(form, form.Displaymeasurings1, &TFormOv3::Displaymeasurings1Click);
    bindCommand(form, form.ListIconsMnu, &TFormOv3::ListIconsMnuClick);
    bindCommand(form, form.Getmeasurings1, &TFormOv3::Getmeasurings1Click);
    // Every listing of the program, from this library or the ones below it, arrives here.
    mx::shell::hooks().showListing = showInWorkbook;
}
