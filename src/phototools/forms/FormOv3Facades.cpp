// File > "Facade photos" ("Create container", "Show location") and File > "Analyze EXIF".
#include "phototools/forms/FormOv3Facades.h"

#include "phototools/forms/UnitPhoto.h"

#include "engine/ov3dx.h"
#include "measure/Rubberband.h"
#include "models/ModelEvents.h"
#include "photos/Exif.h"
#include "photos/ExifReader.h"
#include "photos/FacadeContainers.h"
#include "photos/FacadePhotos.h"
#include "photos/Geoid.h"
#include "photos/PhotosState.h"
#include "platform/FileLookup.h"
#include "platform/FolderTree.h"
#include "platform/Paths.h"
#include "shell/LongJob.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/KorvelSystem.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "shell/Trace.h"
#include "shell/Geodesy.h"
#include "shell/forms/BindCommand.h"
#include "shell/forms/MainWindowControls.h"
#include "shell/forms/Unit1.h"

#include <QAction>
#include <QToolButton>

#include <algorithm>

namespace
{

// After containers were loaded: the tools for the lines, the lines hidden behind the surface,
// the lines as "Show location" has them, and one redraw.
void showFacadeLines(TFormOv3& form)
{
    // Without containers the view and the tools stay as they are, which matters because this also
    // runs on each model open.
    if (!mx::photos::facadeLineState.containersFound)
        return;
    if (!ConfiguredForSolar)
        mx::shell::setControlVisible(form.SelectMeasuringBtn, true);
    // The button shows the depth setting and applyDepthFlag puts it into effect; both are set so
    // that they agree.
    form.DepthFlagBtn->setChecked(true);
    mx::measure::applyDepthFlag(true);
    mx::photos::setFacadeLinesVisible(form.ShowHideFacadeImageLocation->isChecked());
    Ov3d_RenderOpenGLScene();
}

// The facade folder of the open model, or the one the user picks; "" when none.
std::string facadeFolderToBuild(const std::string& modelFolder)
{
    // The lookup ignores case, so a folder named "Facades" is found as well and the user is not
    // asked.
    const std::string facades = mx::platform::resolvePathNoCase(modelFolder + "FACADES");
    if (!facades.empty())
        return mx::platform::withTrailingSlash(facades);
    // The dialog starts from the model's folder. Whether the picked folder really lies under it is
    // checked by the caller.
    std::string folder = modelFolder;
    if (!BrowseForFolder(folder, "Select the folder", false, "It must be under the model directory"))
        return {};
    return folder;
}

} // namespace

// The checks run first, so nothing is analysed without a reader, a coordinate system, a folder
// inside the model and at least one photo. The records are then built in a long job and written
// afterwards, and each early end returns "".
std::string CreateFacadesContainer(TFormOv3& form)
{
    mx::photos::FacadeBuildInput input;
    input.reader = mx::photos::exifReaderPath(ROZ_Path);
    if (input.reader.empty())
    {
        ShowMessage(ROZ_Path + "exiftool" + "does not exist");
        return {};
    }
    if (!GlobalCS)
    {
        ShowMessage("Missing PRJ file");
        // Opens the way to add a PRJ file, but this build still ends here; the user has to start
        // the command again.
        form.AddPRJ1Click(nullptr);
        return {};
    }
    // Empty when the model was named without a folder; the tree check below then uses "./".
    const std::string modelFolder = mx::platform::folderOf(GlobalModelFileName);
    input.folder = facadeFolderToBuild(modelFolder);
    if (input.folder.empty())
        return {};
    // A folder that leads out of the model (a link to "/") is refused before it is walked.
    if (!mx::platform::liesInFolderTree(input.folder, modelFolder.empty() ? std::string("./") : modelFolder))
    {
        ShowMessage(
            input.folder +
            "\nleads out of the model's folder: a facade container is made of the model's own photos.");
        return {};
    }
    input.photos = mx::photos::facadePhotosOf(input.folder, modelFolder);
    if (input.photos.empty())
    {
        ShowMessage("No JPG files found");
        return {};
    }
    SSetTextOv3W("Analyzing " + std::to_string(input.photos.size()) + " images. It may take a while....");
    // The coordinate system, shift and drone table are put into the input before the job starts,
    // so the build gets them from there.
    input.cs = GlobalCS;
    for (int axis = 0; axis < 3; ++axis)
        input.shift[axis] = OC(axis);
    input.droneTable = TScam;
    input.geoid = &mx::photos::geoidRasters();
    // The sight lines are cast into this snapshot of the scene. It has to live until the job has
    // ended, and this function releases it.
    Ov3dQuerySnapshot* scene = Ov3d_Query_Snapshot_Create();
    input.scene = scene;
    mx::photos::FacadeBuildResult result;
    std::string error;
    const mx::shell::JobEnd end = mx::shell::runLongJob(
        {.title = "Facade container"},
        [&](mx::shell::JobControl& job)
        {
            // The result of job.progress is handed back to the build with each percentage, so the
            // job can answer the build while it runs.
            return mx::photos::buildFacadeRecords(
                input, [&job](int percent) { return job.progress(percent); }, result, error);
        },
        error);
    // Released before the outcome is looked at, so a failed or cancelled job gives the snapshot
    // back too.
    Ov3d_Query_Snapshot_Release(scene);
    if (end != mx::shell::JobEnd::Done)
    {
        SSetTextOv3W("No facade container was made");
        // Only a failure has a message to show; any other unfinished end leaves just the status
        // text.
        if (end == mx::shell::JobEnd::Failed)
            ShowMessage(error);
        return {};
    }
    SSetTextOv3W("Done");
    // A geoid problem is reported but does not stop the container from being written.
    mx::photos::tellGeoidProblem(result.geoidProblem);
    const std::string container = mx::photos::facadeContainerPath(input.folder);
    if (!mx::photos::writeFacadeContainer(container, result.records, error))
    {
        ShowMessage(error);
        return {};
    }
    // Photos left out do not fail the build; their names go to the trace, one line each.
    for (const std::string& photo : result.skipped)
        mx::shell::trace("Facade photo without a sight line between 1 and 30 m: " + photo);
    for (const std::string& photo : result.unread)
        mx::shell::trace("Facade photo the EXIF reader did not list: " + photo);
    SSetTextOv3W(mx::photos::facadeBuildStatus(result, container));
    return container;
}

void TFormOv3::CreateFacadeContainerClick(QObject* /*Sender*/)
{
    const std::string container = CreateFacadesContainer(*this);
    if (container.empty())
        return;
    // The model's containers, and this one wherever the user chose to build it.
    std::vector<std::string> containers =
        mx::photos::facadeContainersOf(mx::platform::folderOf(GlobalModelFileName));
    // A container built in the model's usual place is already in the list and must not be loaded
    // twice; one built in a picked folder may be missing and is added.
    if (std::find(containers.begin(), containers.end(), container) == containers.end())
        containers.push_back(container);
    mx::photos::loadFacadeContainers(containers);
    showFacadeLines(*this);
}

void TFormOv3::ShowHideFacadeImageLocationClick(QObject* /*Sender*/)
{
    // The control's check mark is the only record of the choice, and showFacadeLines reads it
    // again after a load.
    mx::photos::setFacadeLinesVisible(ShowHideFacadeImageLocation->isChecked());
    Ov3d_RenderOpenGLScene();
}

void TFormOv3::AnalyzeEXIF1Click(QObject* /*Sender*/)
{
    std::string file;
    if (KorvelOpenFile(file, "   ", "Image file (*.JPG)|*.jpg", "Open the image file (input)", "") != 0)
        AnalyzeExif(file, true);
}

// The handlers below keep a reference to the form, so it must outlive the events it joins.
void connectFacadeCommands(TFormOv3& form)
{
    bindCommand(form, form.CreateFacadeContainer, &TFormOv3::CreateFacadeContainerClick);
    bindCommand(form, form.ShowHideFacadeImageLocation, &TFormOv3::ShowHideFacadeImageLocationClick);
    bindCommand(form, form.AnalyzeEXIF1, &TFormOv3::AnalyzeEXIF1Click);
    mx::models::modelEvents().modelOpened.join("facade photos",
                                               [&form](const std::string&) { showFacadeLines(form); });
    auto& events = mx::photos::facadeEvents();
    // An Alt+click look-up raises this event. The check mark is read when the event arrives, not
    // when it is joined, so a later change of "Show location" counts.
    events.photoSearched.join("photo window", [&form](const TGIS_Point3D& point)
                              { ShowRelevantFacade(point, form.ShowHideFacadeImageLocation->isChecked()); });
}
