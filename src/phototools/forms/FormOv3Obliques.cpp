// The oblique photo and vector file commands of the main form: the oblique photo window joined to
// the photo search, Preferences > "Show Obliques 360 deg.", File > "List shape file" and
// File > "Import shape file".
#include "phototools/forms/FormOv3Obliques.h"

#include "engine/ov3dx.h"
#include "gis/FeatureLayer.h"
#include "panels/forms/PanelsControls.h"
#include "panels/forms/Unit_M.h"
#include "photos/ObliquePhotos.h"
#include "photos/VectorFileListing.h"
#include "phototools/PhotoToolsState.h"
#include "phototools/forms/UnitOBLI.h"
#include "platform/Paths.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/forms/BindCommand.h"
#include "shell/forms/Unit1.h"
#include "view/Billboards.h"
#include "view/SceneItems.h"
#include "view/ViewState.h"

#include <QAction>

#include <memory>

namespace
{

// The oblique photo window as the photo search sees it.
class ObliqueWindowUi : public mx::photos::ObliqueSearchUi
{
public:
    void showObliquePhoto(int index, float zoom) override { ShowObliqueBigWindow(index, zoom); }
    void closeObliquePhotoWindow() override
    {
        if (FormOBLI)
            FormOBLI->close(); // its close frees it and forgets it
    }
    void forgetPointMarkers() override { _Oblisimun = nullptr; }
};

ObliqueWindowUi windowUi;

// The "Width" item of the measure dialog's size choice that imported points take.
constexpr int kWideMarkers = 2;

// The planned lines and markers into the scene, in one redraw. Each marker shows its own
// record's label; the name the user gives measurements stays as it was.
void addImportToScene(const mx::photos::ImportPlan& plan)
{
    const std::string userName = SelectedName;
    Ov3d_WriteFlag(OV3D_FLAG_NO_DRAW, 1);
    for (const mx::photos::ImportItem& item : plan.items)
        if (item.isLine)
            AddLineToScene(item.name, item.p0, item.p1, item.colour, item.width);
        else
        {
            ensureForm_M().SizeRadioGroup->setItemIndex(kWideMarkers);
            SelectedName = item.name;
            // Labels from a file may repeat: they are data, never a typed name to ask about again.
            LastIconName.clear();
            AddPointToScene(item.p0, item.colour, 0.0f);
        }
    SelectedName = userName;
    Ov3d_WriteFlag(OV3D_FLAG_NO_DRAW, 0);
    Ov3d_RenderOpenGLScene();
}

} // namespace

void TFormOv3::Realshapefile1Click(QObject* /*Sender*/)
{
    ReadShapeFileTatukAskForFile();
}

void TFormOv3::Importshapefile1Click(QObject* /*Sender*/)
{
    std::string file;
    if (!KorvelOpenFile(file, "", "Shape file(*.SHP; *.DXF; *.KML) | *.SHP;*.dxf;*.kml",
                        "Open the shape file(input)", MEASUREMENTSFOLDER) ||
        !mx::platform::isExistingFile(file))
        return;
    const mx::gis::CoordinateSystem modelSystem = GlobalCS; // the worker reads no global
    mx::photos::ImportPlan plan;
    std::string error;
    const mx::shell::JobEnd end = mx::photos::withVectorFileInJob(
        "Import shape file", file, error,
        [&](const mx::gis::FeatureLayer& layer, mx::shell::JobControl& job)
        {
            plan = mx::photos::planShapeImport(layer, modelSystem,
                                               [&job](int percent) { return job.progress(percent); });
            return true;
        });
    if (end == mx::shell::JobEnd::Failed)
        ShowMessage(error);
    if (end != mx::shell::JobEnd::Done)
        return;
    addImportToScene(plan);
    if (!plan.notice.empty())
        ShowMessage(plan.notice);
}

void TFormOv3::ShowObliques360degrees1Click(QObject* /*Sender*/)
{
    mx::photos::photoSearchOptions().show360 = ShowObliques360degrees1->isChecked();
}

void connectObliqueCommands(TFormOv3& form)
{
    bindCommand(form, form.Realshapefile1, &TFormOv3::Realshapefile1Click);
    bindCommand(form, form.Importshapefile1, &TFormOv3::Importshapefile1Click);
    bindCommand(form, form.ShowObliques360degrees1, &TFormOv3::ShowObliques360degrees1Click);
    mx::photos::photoSearchOptions().show360 = form.ShowObliques360degrees1->isChecked();
    mx::photos::setObliqueSearchUi(&windowUi);
    // The oblique photo window has no owner: it goes with the main window.
    QObject::connect(&form, &QObject::destroyed,
                     []
                     {
                         if (FormOBLI)
                             FormOBLI->close();
                     });
}
