// The tools of the oblique photo window's popup menu.
#include "phototools/forms/UnitOBLI.h"

#include "engine/ov3dx.h"
#include "gis/forms/ViewerLayer.h"
#include "gis/forms/ViewerWnd.h"
#include "measure/MeasureState.h"
#include "measure/MeasureTexts.h"
#include "panels/forms/Unit_M.h"
#include "photos/FacadeContainers.h"
#include "photos/PhotosState.h"
#include "phototools/ObliqueTools.h"
#include "phototools/PhotoToolsState.h"
#include "platform/AtomicWrite.h"
#include "platform/Paths.h"
#include "shell/ClickRouter.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/KorvelSystem.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "shell/forms/MainWindowControls.h"
#include "shell/forms/Unit1.h"
#include "view/SceneItems.h"

#include <QBuffer>
#include <QToolButton>
#include <QDir>
#include <QEventLoop>
#include <QImageWriter>
#include <QTimer>

namespace
{

// The high byte is blue and the low byte red.
constexpr int kRed = 0x0000FF, kBlue = 0xFF0000;
constexpr int kDistancePointSize_px = 8;
constexpr double kReportLineHeight_m = 5.0;
constexpr const char* kSecondPointPrompt = "Click on the second point";

// One coordinate that differs from kNoPress is enough, so a press that happens to match it in the
// other one still counts. FormActivate puts both back to kNoPress.
bool pressMade()
{
    return LastObliMouseDownptg.x != mx::phototools::kNoPress ||
           LastObliMouseDownptg.y != mx::phototools::kNoPress;
}

// The model point under the last press in the photo, or a message saying why there is none.
bool modelPointOfPress(TGIS_Point3D& point)
{
    if (!pressMade())
    {
        ShowMessage(
            "Click the point in the photo first (a right click also picks it), then choose the tool.");
        return false;
    }
    if (!mx::photos::hasCameraModel(OBLI_O))
    {
        ShowMessage("This photo has no camera model: points in it cannot be carried onto the model.");
        return false;
    }
    double wx = 0, wy = 0;
    float wz = 0;
    // A result of 0 means that no model point was found; wx, wy and wz are used only for other
    // results.
    if (Pic2World(LastObliMouseDownptg.x, LastObliMouseDownptg.y, OBLI_O, wx, wy, wz) == 0)
    {
        ShowMessage("No model surface lies under this point of the photo (the sky, or beyond the model).\n"
                    "Nothing was measured or written: pick a point that shows the model.");
        return false;
    }
    point = {wx, wy, wz, 0};
    return true;
}

// Lets the window finish painting (a maximised window in particular) before its view is drawn.
void waitForPaint(int ms)
{
    // A nested event loop lets resizing and painting go on for the given time. User input is held
    // back until later, so no click or key can start another tool in the middle of the one that
    // waits.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

// The first half of a measurement: the point under the last press becomes the start and is kept in
// globals. The next press in the photo then leads to completeDistance, through GISMouseDown.
void TFormOBLI::Distance1Click(QObject* /*Sender*/)
{
    TGIS_Point3D first;
    if (!modelPointOfPress(first))
        return;
    // Set only when a start point is known, so a failed look-up leaves no measurement waiting.
    INDISTANCE = true;
    LastMouseDownOBLIwx = first.X;
    LastMouseDownOBLIwy = first.Y;
    LastMouseDownOBLIwz = static_cast<float>(first.Z);
    AddSimun(LastObliMouseDownptg, kRed, kDistancePointSize_px);
    SSetTextOv3W(kSecondPointPrompt);
    // Kept for completeDistance, which puts the photo's title back in place of the prompt.
    CAPREM = windowTitle().toStdString();
    setWindowTitle(QString::fromUtf8(kSecondPointPrompt));
}

void TFormOBLI::completeDistance()
{
    // The call comes through a timer, so two quick presses can queue two of them; the second finds
    // the flag cleared and does nothing.
    if (!INDISTANCE)
        return;
    // Ended before the second point is looked up: a press that misses the model ends the
    // measurement instead of leaving it open for another try.
    INDISTANCE = false;
    setWindowTitle(QString::fromStdString(CAPREM));
    TGIS_Point3D second;
    if (!modelPointOfPress(second))
    {
        SSetTextOv3W("");
        return;
    }
    AddSimun(LastObliMouseDownptg, kRed, kDistancePointSize_px);
    // The line joins the two presses in photo coordinates, while the measurement below is taken
    // between the model points.
    AddSimun(LastObliMouseDownptg, PrevObliMouseDownptg, kRed, 1);
    const TGIS_Point3D first{LastMouseDownOBLIwx, LastMouseDownOBLIwy, LastMouseDownOBLIwz, 0};
    const mx::phototools::Measurement m = mx::phototools::measureBetween(first, second);
    Dist3D = m.Dist3D;
    Dist2D = m.Dist2D;
    DDZ = m.DDZ;
    AzimuthToTarget = m.AzimuthToTarget;
    DisplayDistancesInOv3W("");
    // The dialog opens for this measurement, whatever its last opener left in it (a label's
    // billboard mode, a panel picked by a rubber band whose Move and Lift would act again).
    TForm_M& dialog = ensureForm_M();
    dialog.input = {};
    dialog.input.pick.first = first;
    dialog.input.pick.second = second;
    dialog.input.pick.moveVector = TGIS_Point3D{0, 0, -9999, 0}; // no snap
    dialog.input.lastMeasuredArea_m2 = LastmeasuredArea;
    showForm_M();
    mx::shell::clickRouter().setEngineMode(OV3D_FLAG_MESH_LOCATION_MODE, 0);
}

void TFormOBLI::Report1Click(QObject* /*Sender*/)
{
    TGIS_Point3D point;
    if (!modelPointOfPress(point))
        return;
    LastMouseDownOBLIwx = point.X;
    LastMouseDownOBLIwy = point.Y;
    LastMouseDownOBLIwz = static_cast<float>(point.Z);
    const std::string numbers = mx::phototools::reportNumbers(point.X, point.Y, static_cast<float>(point.Z),
                                                              LastObliMouseDownptg.x, LastObliMouseDownptg.y);
    std::string remark;
    // Cancelling the remark ends the report: no row is written and no line is added.
    if (!MyInputQuery(numbers, "Remark?", remark))
        return;
    if (PANELSFOLDER.empty())
    {
        ShowMessage("Open a model first: reports are written into its PANELS folder.");
        return;
    }
    std::string error;
    // The row is written before the line is drawn, so a report that failed leaves no line in the
    // scene.
    if (!mx::phototools::appendReport(PANELSFOLDER + "Report.csv", numbers, remark, OBLI_O.Proj, error))
    {
        ShowMessage(error);
        return;
    }
    // A vertical line above the reported point: at a height of 12 m it runs from 12 to 17.
    const TGIS_Point3D top{point.X, point.Y, point.Z + kReportLineHeight_m, 0};
    // Named by the photo, or by a key for a path too long for the line's id.
    AddLineToScene(mx::photos::reportLineId(OBLI_O.Proj), point, top, kBlue, 4);
    if (!ConfiguredForSolar && FormOv3)
        mx::shell::setControlVisible(FormOv3->SelectMeasuringBtn, true);
}

void TFormOBLI::Clear1Click(QObject* /*Sender*/)
{
    // The names are collected before anything is deleted. Deleting while counting through the
    // layers would move the later ones down and skip some. The photo is not a vector layer and
    // stays.
    std::vector<std::string> names;
    for (int i = 0; i < GIS->layerCount(); ++i)
        if (GIS->layer(i)->kind() == mx::gis::ViewerLayer::Kind::Vector)
            names.push_back(GIS->layer(i)->name());
    for (const std::string& name : names)
        GIS->deleteLayer(name);
    // Both marker layers were among those deleted; null makes AddSimun create new ones.
    _Oblisimun = _OblisimunL = nullptr;
    GIS->invalidateWholeMap();
}

void TFormOBLI::Cleanobjects1Click(QObject* Sender)
{
    Clear1Click(Sender);
}

void TFormOBLI::Clean3DClick(QObject* /*Sender*/)
{
    REPAINT2();
}

void TFormOBLI::Saveimage1Click(QObject* /*Sender*/)
{
    const QString folder = QDir::currentPath();
    std::string file;
    if (!KorvelSaveFile(
            file, "",
            "Raster files (*.JPG;*.BMP)|*.jpg;*.bmp|JPEG files (*.JPG)|*.jpg|BMP files (*.BMP)|*.bmp",
            "Specify the output file", 1))
        return;
    QDir::setCurrent(folder);
    std::string error;
    // The type comes from the file name and is settled before the window is touched, so an
    // unsuitable name costs no resizing.
    const std::string type = mx::phototools::pictureTypeOf(file, error);
    if (type.empty())
    {
        ShowMessage(error);
        return;
    }
    // Read before maximising, because the change of size runs FormResize, which goes to the full
    // extent.
    const mx::gis::MapExtent extent = GIS->visibleExtent();
    const bool wasMaximized = isMaximized();
    if (!wasMaximized)
        showMaximized();
    // The new size has to arrive before the extent is put back below; if it came later, FormResize
    // would undo that.
    waitForPaint(200);
    if (!wasMaximized)
        GIS->setVisibleExtent(extent); // the same part of the photo fills the larger view
    const QImage view = GIS->renderToImage();
    if (!wasMaximized)
        showNormal();
    if (view.isNull())
        return;
    // The picture is encoded in memory first, so a failure of the encoder does not touch the file
    // on disk.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, type == "JPG" ? "JPEG" : "BMP");
    if (type == "JPG")
        writer.setQuality(90);
    // The file is written only when encoding succeeded. A failed encoding puts no text into error,
    // which is why the message has a general wording to fall back on.
    if (!writer.write(view) || !mx::platform::writeAtomically(
                                   file, std::string(bytes.constData(), std::size_t(bytes.size())), error))
    {
        ShowMessage(error.empty() ? "The picture could not be written to " + file : error);
        return;
    }
    mx::shell::showResultFile("Picture", file);
}

void TFormOBLI::ExportFileClick(QObject* /*Sender*/)
{
    // Goes into the dialog as the model's folder and is then used as the user's choice; cancelling
    // copies nothing.
    std::string folder = mx::platform::folderOf(GlobalModelFileName);
    if (!BrowseForFolder(folder, "Select the folder", false, OBLI_O.Proj))
        return;
    const std::string target = mx::phototools::exportTarget(folder, OBLI_O.Proj);
    std::string error;
    if (!mx::platform::copyFileAtomically(OBLI_O.Proj, target, error))
        ShowMessage(error);
}

// Takes the same way as the title bar's close button: closeEvent runs FormClose, and Qt deletes
// the window only after this handler has returned.
void TFormOBLI::CloseMnuClick(QObject* /*Sender*/)
{
    close();
}
