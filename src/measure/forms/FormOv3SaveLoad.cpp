// The Measurements menu's save and import commands and which of its items are shown: each kind
// of scene item (icons, measurements, shapes) to its own file in the model's measurement folder,
// and files of those kinds loaded back by their extensions.
#include "measure/forms/FormOv3SaveLoad.h"

#include "engine/ov3dx.h"
#include "measure/MeasureRecords.h"
#include "measure/MeasureSaveLoad.h"
#include "measure/MeasureTexts.h"
#include "platform/Paths.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/forms/BindCommand.h"
#include "shell/forms/Unit1.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

// Works out the visibility afresh at each click on the menu, from what the scene holds now and
// from whether the spheres file exists on disk. The decisions are made in measurementsMenuView; a
// new item needs a field there and a line here.
void TFormOv3::MeasuringsMenuClick(QObject* /*Sender*/)
{
    const mx::measure::MeasurementsMenuView view = mx::measure::measurementsMenuView(
        mx::measure::sceneCounts(),
        mx::platform::isExistingFile(MEASUREMENTSFOLDER + "SpheresAndCranes.csv"));
    // Save2 is a submenu, and its entry in the parent menu belongs to its menuAction. Hiding the
    // QMenu itself would leave that entry in place.
    Save2->menuAction()->setVisible(view.save);
    Savemeasurings->setVisible(view.saveMeasurements);
    Saveicons1->setVisible(view.saveIcons);
    SavePolygonMnu->setVisible(view.savePolygons);
    Clearmeasurings1->setVisible(view.clear);
    ShowHideallbilboards1->setVisible(view.showHideIcons);
    Displaymeasurings1->setVisible(view.listMeasurements);
    ListIconsMnu->setVisible(view.listIcons);
    ListSpheresandCranes1->setVisible(view.listSpheres);
    Importspheresandcranes->setVisible(view.importSpheres);
}

void TFormOv3::SavemeasuringsClick(QObject* /*Sender*/)
{
    DoSaveMeasurements("");
}

void TFormOv3::Saveicons1Click(QObject* /*Sender*/)
{
    DoSaveBillboards("");
}

void TFormOv3::SavePolygonMnuClick(QObject* /*Sender*/)
{
    mx::measure::savePolygons("");
}

void TFormOv3::SaveAllClick(QObject* /*Sender*/)
{
    mx::measure::saveAll();
}

// An empty name asks the user for files; any other name is imported without a dialog. Only Cancel
// gives nullopt, so an empty string can still come back after an import.
std::optional<std::string> TFormOv3::DoImportMeasurements(const std::string& MMin)
{
    MeasureImportDialog.Title = "Measurement/Billboard files (input)";
    MeasureImportDialog.Filter =
        "Measurements/Billboard (*.MES;*.BLB)|*.mes;*.blb|Measurements (*.MES)|*.mes|Billboard (*.BLB)|*.blb";
    MeasureImportDialog.InitialDir = MEASUREMENTSFOLDER;
    if (MMin.empty())
    {
        if (!MeasureImportDialog.Execute())
            return std::nullopt;
    }
    else
        MeasureImportDialog.Files = {MMin};
    const std::string first = mx::measure::importMeasureFiles(MeasureImportDialog.Files);
    // The button is set to match the newly imported items, so its next click hides them.
    ShowMeasurementsAndBillboards->setChecked(true);
    return first;
}

// Drawing is held back from the first line until the flag returns to 0, so the import, the full
// view and the display change do not each redraw the scene. A return added in between would have
// to clear the flag first, or drawing would stay off.
std::string TFormOv3::ImportPolygon(const std::string& M)
{
    Ov3d_WriteFlag_LIBFLAG_NO_DRAW(1);
    LastPathFileName = M;
    DoImportMeasurements(M);
    FullViewBtnClick(nullptr);
    ShowMeasurementsAndBillboards->setChecked(true);
    ShowMeasurementsAndBillboardsClick(nullptr);
    Ov3d_WriteFlag_LIBFLAG_NO_DRAW(0);
    MEASURE_DATA first{};
    // A negative result means that the list has no item 0; then no details are shown.
    if (Get_MeasureList_Item(0, &first) >= 0)
        Display_Measure_Data(0, &first);
    return {};
}

void TFormOv3::Importmeasurings1Click(QObject* /*Sender*/)
{
    DoImportMeasurements("");
}

void TFormOv3::ImportPolygonMnuClick(QObject* /*Sender*/)
{
    PolygonsOpenDLG.Title = "Polygon(s) files";
    PolygonsOpenDLG.Filter = "Polygon files (*.POL)|*.pol";
    PolygonsOpenDLG.InitialDir = MEASUREMENTSFOLDER;
    if (!PolygonsOpenDLG.Execute())
        return;
    // Each file runs the whole import on its own. With three files the view is fitted three times,
    // and LastPathFileName ends up with the third name.
    for (const std::string& file : PolygonsOpenDLG.Files)
        ImportPolygon(file);
}

void connectSaveLoadCommands(TFormOv3& form)
{
    bindCommand(form, form.MeasuringsMenu, &TFormOv3::MeasuringsMenuClick);
    bindCommand(form, form.Savemeasurings, &TFormOv3::SavemeasuringsClick);
    bindCommand(form, form.Saveicons1, &TFormOv3::Saveicons1Click);
    bindCommand(form, form.SavePolygonMnu, &TFormOv3::SavePolygonMnuClick);
    bindCommand(form, form.SaveAll, &TFormOv3::SaveAllClick);
    bindCommand(form, form.Importmeasurings1, &TFormOv3::Importmeasurings1Click);
    bindCommand(form, form.ImportPolygonMnu, &TFormOv3::ImportPolygonMnuClick);
}
