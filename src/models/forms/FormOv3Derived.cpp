// The commands that derive files from the open model. Each gathers its answers, runs the logic
// (off the window's thread when it reads or writes a model) and says what came of it.

#include "models/forms/FormOv3Derived.h"

#include "core/VectorMath.h"
#include "engine/ov3dx.h"
#include "models/CompanionFiles.h"
#include "models/CropClean.h"
#include "models/Geocoding.h"
#include "models/ModelCopies.h"
#include "models/ModelExport.h"
#include "models/ModelPacking.h"
#include "models/ModelsCatalogue.h"
#include "models/ModelsState.h"
#include "models/Rectification.h"
#include "models/forms/UnitModels.h"
#include "platform/AtomicWrite.h"
#include "platform/FileLookup.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/LongJob.h"
#include "shell/Geodesy.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/KorvelSystem.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "shell/forms/BindCommand.h"
#include "shell/forms/Unit1.h"
#include "view/ViewState.h"

#include <QApplication>
#include <QLabel>
#include <QTableWidget>

#include <cstdlib>

namespace
{

using mx::core::Vector3;

// True for an open OBJ model; otherwise tells the user and gives false.
bool openObjModel()
{
    if (GlobalModelFileName.empty())
    {
        ShowMessage("Please open a model first");
        return false;
    }
    if (!mx::platform::endsWithNoCase(GlobalModelFileName, ".obj"))
    {
        ShowMessage("The model has to be OBJ");
        return false;
    }
    return true;
}

// Runs work as a long job titled title (a worker thread, a progress box with Cancel, no command
// meanwhile); on Failed error says why.
mx::shell::JobEnd inBackground(const std::string& title,
                               const std::function<bool(const mx::models::ObjProgress&)>& work,
                               std::string& error)
{
    // The job's progress call is handed to the work together with its result, which is how a
    // Cancel reaches the running loop. Callers capture their locals by reference, so this relies
    // on runLongJob returning only when the work has ended.
    return mx::shell::runLongJob(
        {.title = title},
        [&](mx::shell::JobControl& job)
        { return work([&job](int percent) { return job.progress(percent); }); },
        error);
}

using mx::shell::JobEnd;

// The copy's ".prj" beside it; a failed copy is said, a model without one is fine.
void copyPrj(const std::string& model, const std::string& copy)
{
    std::string error;
    // False with an empty error is the case of a model that has no ".prj", so nothing is said
    // then.
    if (!mx::models::copyPrjBesideOutput(model, copy, error) && !error.empty())
        ShowMessage(error);
}

// "name\nCreated", with the unreadable lines of the report after it.
void sayCreated(const std::string& file, const mx::models::ObjRewriteReport& report,
                const std::string& before = {})
{
    SSetTextOv3W("");
    std::string text = before + file + "\nCreated";
    const std::string unreadable = mx::models::unreadableLinesText(report);
    if (!unreadable.empty())
        text += "\n\n" + unreadable;
    ShowMessage(text);
}

// A cancelled job clears the status text but shows no box, since the user already knows why it
// stopped.
void sayFailure(const std::string& error, bool cancelled)
{
    SSetTextOv3W("");
    if (!cancelled)
        MyMessageBox(error, "Modelux 3D", MB_OK | MB_ICONERROR);
}

// The folder the master-folder question starts in: [Korvel] "Last Drive3D", else the home folder.
std::string masterFolderProposal()
{
    // An entry of blanks counts as missing. The ini file may not be open, and HOME may be unset,
    // in which case the proposal is "/".
    const std::string last = KORVELINI ? KORVELINI->ReadString("Korvel", "Last Drive3D", "") : std::string();
    if (!mx::platform::trim(last).empty())
        return mx::platform::trim(last);
    const char* home = std::getenv("HOME");
    return home ? mx::platform::withTrailingSlash(home) : std::string("/");
}

// folder goes into the dialog as the proposal and comes back as the choice; callers use it only
// when this returns true.
bool askMasterFolder(std::string& folder)
{
    folder = masterFolderProposal();
    return BrowseForFolder(folder, "Select the master drive/folder", false, "Browse Folders");
}

void rememberMasterFolder(const std::string& folder)
{
    if (KORVELINI)
        KORVELINI->WriteString("Korvel", "Last Drive3D", folder);
}

// A folder walk as a long job: the walk stops at Cancel, and a cancelled or failed walk gives
// false, so the command deletes nothing and opens nothing; a failed one says why.
bool walkInBackground(const std::string& title,
                      const std::function<void(const mx::models::WalkProgress&)>& walk)
{
    std::string error;
    const JobEnd end = mx::shell::runLongJob(
        {.title = title},
        [&](mx::shell::JobControl& job)
        {
            walk([&job](int percent) { return job.progress(percent); });
            // The walk has no result of its own, so the work reports true even after a walk that
            // was cut short; the JobEnd tells the two apart.
            return true;
        },
        error);
    if (end == JobEnd::Failed)
        sayFailure(error, false);
    return end == JobEnd::Done;
}

} // namespace

// ---- Catalogue and unanalysed models --------------------------------------------------------------

void DoExploreModels()
{
    // The folder is asked for while none is set. Once chosen it stays in
    // GlobalWhereSearched3dModels, so a later call explores the same folder without asking.
    if (GlobalWhereSearched3dModels.empty())
    {
        std::string folder;
        if (!askMasterFolder(folder))
        {
            ShowMessage("No 3Dmodels found");
            return;
        }
        GlobalWhereSearched3dModels = folder;
    }
    rememberMasterFolder(GlobalWhereSearched3dModels);
    std::vector<std::string> files;
    mx::models::CatalogueBuild build;
    // The search and the reading of the found files form one job, so a single Cancel covers both,
    // and nothing below runs on a half-built catalogue.
    if (!walkInBackground("Exploring 3D models",
                          [&](const mx::models::WalkProgress& progress)
                          {
                              files = mx::models::findModelInformationFiles(GlobalWhereSearched3dModels,
                                                                            fp_prt, progress);
                              build = mx::models::buildCatalogue(files, progress);
                          }))
        return;
    if (files.empty())
    {
        ShowMessage("No 3Dmodels found");
        return;
    }
    // This comes after the returns above, so a search that was cancelled or found no files purges
    // nothing.
    mx::models::purgeOldLayouts(build);
    const std::string refused = mx::models::refusedRecordsText(build);
    FNCSV = KORVEL_T + mx::models::kCatalogueFileName;
    std::string error;
    // With nothing catalogued the write is not tried and error stays empty, which is how the text
    // below tells "No relevant data found" from a failed write. Refused records are added to
    // either text.
    if (build.catalogued == 0 || !mx::models::writeCsvLines(FNCSV, build.lines, error))
    {
        const std::string text = error.empty() ? "No relevant data found" : error;
        ShowMessage(refused.empty() ? text : text + "\n\n" + refused);
        return;
    }
    TFormModels& window = ensureFormModels();
    window.LabelkamaModels->setText(QString::number(build.catalogued) + QStringLiteral("  Models"));
    window.loadTable(FNCSV, 9, 2);
    window.setWindowTitle(QString::fromStdString("3D models under " + GlobalWhereSearched3dModels));
    window.showOnScreen();
    if (!refused.empty())
        ShowMessage(refused);
}

void TFormOv3::Explore3Dmodels1Click(QObject* /*Sender*/)
{
    DoExploreModels();
}

void TFormOv3::Findunanalyzedmodels1Click(QObject* /*Sender*/)
{
    std::string folder;
    if (!askMasterFolder(folder))
    {
        ShowMessage("No unanalyzed projects found\n");
        return;
    }
    rememberMasterFolder(folder);
    int analysed = 0;
    std::vector<std::string> lines;
    if (!walkInBackground("Finding unanalyzed models", [&](const mx::models::WalkProgress& progress)
                          { lines = mx::models::findUnanalysedModels(folder, analysed, progress); }))
        return;
    // The first line is the heading, so fewer than two lines means that no model was found. For
    // the same reason the caption takes one off: 5 lines are 4 models not analysed.
    if (lines.size() < 2)
    {
        ShowMessage("No unanalyzed projects found\n");
        return;
    }
    const std::string list = mx::models::unanalysedListName(KORVEL_T, analysed);
    std::string error;
    if (!mx::models::writeCsvLines(list, lines, error))
    {
        ShowMessage(error);
        return;
    }
    TFormModels& window = ensureFormModels();
    window.loadTable(list, 3, 1);
    bool canSelect = true;
    window.WorkBookGrid1SelectCell(window.WorkBookGrid1, 0, 1, canSelect);
    // After the selection, which shows the model in the caption, so the counts are seen.
    window.setWindowTitle(QString::fromStdString(mx::platform::format(
        "%d models already analyzed, %d not", analysed, static_cast<int>(lines.size()) - 1)));
    window.showOnScreen();
}

// ---- Packing ---------------------------------------------------------------------------------------

void CompressOBJ(int ma)
{
    // The packing works on its own copy of the list. When no model is open, the chosen file
    // replaces that copy, so it is packed alone, and it is also added to INPUTFILES.
    std::vector<std::string> inputs = INPUTFILES;
    if (GlobalModelFileName.empty())
    {
        std::string file;
        if (!KorvelOpenFile(file, "", "OBJ  file(*.OBJ)|*.OBJ", "Please select the OBJ  file (input)", ""))
            return;
        INPUTFILES.push_back(file);
        inputs = {file};
    }
    // The first file alone decides whether the set is accepted, and its folder is also where the
    // oblique list and the grid are looked for.
    if (inputs.empty() || !mx::platform::endsWithNoCase(inputs.front(), ".obj"))
    {
        ShowMessage("The model has to be OBJ");
        return;
    }
    mx::models::PackRequest request;
    request.inputFiles = inputs;
    // The number is cast without a check. The menu handlers below pass 0 to 3, so these values and
    // the enumerators of PackMode have to be kept in step.
    request.mode = static_cast<mx::models::PackMode>(ma);
    // The list is looked up without regard to case, since the name on disk may be spelt
    // differently and the file system may tell the two apart.
    request.obliqueListFile =
        mx::platform::resolvePathNoCase(mx::platform::folderOf(inputs.front()) + "SlantorSlantor.txt");
    request.tacticalGrid = mx::platform::folderOf(inputs.front()) + "TacticalG.shp";
    request.workFolder = KORVEL_T;
    mx::models::PackPlan plan;
    std::string error;
    // Gathering walks the oblique sets' folders, which may be large: it is part of the job.
    const JobEnd packed = inBackground(
        "Compressing " + mx::platform::fileNameOf(mx::models::packedArchiveName(inputs, request.mode)),
        [&](const mx::models::ObjProgress& progress)
        {
            // Packing starts only when the plan was made. While planning, the callback reports 0
            // each time, which leaves the bar at the start but still lets a Cancel through.
            return mx::models::planPacking(request, plan, error, [&] { return progress(0); }) &&
                   mx::models::packModel(plan, KORVEL_T, error, progress);
        },
        error);
    SSetTextOv3W("");
    if (packed != JobEnd::Done)
    {
        // A cancel noticed inside the planning or packing can come back as a failure with the text
        // "Cancelled"; it is treated like a cancelled job, so no error box appears.
        sayFailure(error, packed == JobEnd::Cancelled || error == "Cancelled");
        return;
    }
    ShowMessage(mx::models::packingReport(plan));
}

void TFormOv3::Withobliques1Click(QObject* /*Sender*/)
{
    CompressOBJ(2);
}

void TFormOv3::Asis1Click(QObject* /*Sender*/)
{
    CompressOBJ(1);
}

void TFormOv3::ReduceJPJ1Click(QObject* /*Sender*/)
{
    CompressOBJ(0);
}

void TFormOv3::WitheverysecondJPG1Click(QObject* /*Sender*/)
{
    CompressOBJ(3);
}

// ---- Shifted and turned copies ----------------------------------------------------------------------

void ExportTheShiftedModel(const std::string& OutOBJ_FILE)
{
    mx::models::ObjRewriteReport report;
    std::string error;
    // The shift is taken from the global ShiftXYZ and the input from GlobalModelFileName, so both
    // have to be set before the call; OutOBJ_FILE should be named from the same shift.
    const Vector3 shift{ShiftXYZ[0], ShiftXYZ[1], ShiftXYZ[2]};
    const JobEnd shifted = inBackground(
        "Shifting the model",
        [&](const mx::models::ObjProgress& progress) {
            return mx::models::writeShiftedCopy(GlobalModelFileName, OutOBJ_FILE, shift, report, error,
                                                progress);
        },
        error);
    if (shifted != JobEnd::Done)
    {
        // The rewrite marks its report when it is stopped, so a cancel is recognised by either
        // sign and is not shown as an error.
        sayFailure(error, shifted == JobEnd::Cancelled || report.cancelled);
        return;
    }
    copyPrj(GlobalModelFileName, OutOBJ_FILE);
    sayCreated(OutOBJ_FILE, report);
}

void TFormOv3::Shiftthemodel1Click(QObject* /*Sender*/)
{
    if (!openObjModel())
        return;
    // The proposal is the shift "Find model shift" found; the answer goes to ShiftXYZ, which keeps
    // what the answer leaves out.
    std::string text = mx::models::shiftPromptText(ModelSHIFTX, ModelSHIFTY, ModelSHIFTZ);
    if (!MyInputQuery("Model shifting", "DX DY DZ (in meters)", text))
        return;
    // The answer has to be read first, because both the name of the copy and the shift applied to
    // it come from ShiftXYZ.
    mx::models::readShiftAnswer(text, ShiftXYZ);
    ExportTheShiftedModel(mx::models::shiftedCopyName(GlobalModelFileName, ShiftXYZ));
}

void TFormOv3::ShiftRotatethemodel1Click(QObject* /*Sender*/)
{
    if (!openObjModel())
        return;
    // The four numbers are dx, dy, dz and the clockwise angle in degrees. Unlike the plain shift,
    // this answer is not kept in a global, so the command starts from zeros each time.
    std::string text = "0. 0. 0. 0.";
    if (!MyInputQuery("Shift (m) dx dy dz Rotate CW (degrees)", "Please define sfift and rotation", text))
        return;
    const auto answer = mx::models::readTurnAnswer(text);
    // The name is built from the same four values that the rewrite gets, so it tells what was done
    // to the copy.
    const std::string copy = mx::models::turnedCopyName(GlobalModelFileName, answer.dx_m, answer.dy_m,
                                                        answer.dz_m, answer.angle_deg);
    mx::models::ObjRewriteReport report;
    std::string error;
    const Vector3 shift{answer.dx_m, answer.dy_m, answer.dz_m};
    const JobEnd turned = inBackground(
        "Shifting and turning the model",
        [&](const mx::models::ObjProgress& progress)
        {
            return mx::models::writeTurnedCopy(GlobalModelFileName, copy, answer.angle_deg, shift, report,
                                               error, progress);
        },
        error);
    if (turned != JobEnd::Done)
    {
        sayFailure(error, turned == JobEnd::Cancelled || report.cancelled);
        return;
    }
    copyPrj(GlobalModelFileName, copy);
    sayCreated(copy, report, "Model has been relocated\n");
}

// ---- Geocoding -------------------------------------------------------------------------------------

std::string RectifyModel()
{
    // The result is the name of the written copy, or an empty text when the user stops or a step
    // fails. Failures are reported here, so the caller can return quietly.
    std::string answer = "100";
    const double templateSize =
        MyInputQuery("Defining template size.", "Template size in cm.  Cancel for OC2NC", answer)
            ? mx::models::templateSizeFromAnswer(answer)
            : 0.0;
    // Cancel and an answer of 0 both give 0.0 and go on to the control-point file; any other size
    // ends in this block with nothing written.
    if (templateSize != 0.0)
    {
        if (TDigitizedPoints.size() < 3)
        {
            ShowMessage("You need at least 3 digitized points.");
            return {};
        }
        ShowMessage("The floor template is not used for geocoding: answer 0 or Cancel to use a control-point "
                    "file.");
        return {};
    }
    std::string onc = GlobalONCFileName;
    if (!KorvelOpenFile(onc, " ", "Transformation  file(*.ONC)|*.ONC",
                        "Please select the transformation file (output)", ""))
        return {};
    std::vector<mx::models::ControlPair> pairs;
    int lines = 0;
    std::string error;
    SSetTextOv3W("Reading control points...");
    if (!mx::models::readRectifyPairs(onc, pairs, lines, error))
    {
        ShowMessage(error);
        return {};
    }
    // Two counts are checked: lines has to reach 4, while 3 pairs are enough for the fit. If 2
    // pairs were read, the message below names control point 3 as the one in error.
    if (lines < 4)
    {
        ShowMessage("4 point pairs needed");
        return {};
    }
    if (pairs.size() < 3)
    {
        ShowMessage("Error reading control point " + std::to_string(pairs.size() + 1) + " from ONC file");
        return {};
    }
    SSetTextOv3W("Calculating transformation parameters...");
    // Even with enough pairs the fit can be refused, for example when two of them share a model
    // point, and error then holds the text for the user.
    const auto fit = mx::models::fitScaleAndOffset(pairs, error);
    if (!fit)
    {
        SSetTextOv3W("");
        MyMessageBox(error, "Rectify", MB_OK | MB_ICONERROR);
        return {};
    }
    // The scale check is shown before any file is written, so an answer other than Yes leaves
    // nothing behind.
    if (MyMessageBox(mx::models::transformationAnalysisText(*fit, pairs.size()), "Rectify",
                     MB_YESNO | MB_ICONQUESTION) != IDYES)
    {
        SSetTextOv3W("Operation cancelled by user");
        return {};
    }
    const std::string copy = mx::models::convertedModelName(GlobalModelFileName);
    // The fit is stated for project coordinates, while the rewrite works on the coordinates in the
    // OBJ file. The fit is therefore carried over with Offset first; passing the original fit to
    // the rewrite would misplace a model whose offset is not zero.
    const auto fileFit = mx::models::inFileFrame(*fit, {Offset[0], Offset[1], Offset[2]});
    mx::models::ObjRewriteReport report;
    const JobEnd transformed = inBackground(
        "Transforming the model",
        [&](const mx::models::ObjProgress& progress) {
            return mx::models::writeGeocodedCopy(GlobalModelFileName, copy, fileFit, report, error, progress);
        },
        error);
    if (transformed != JobEnd::Done)
    {
        sayFailure(error, transformed == JobEnd::Cancelled || report.cancelled);
        return {};
    }
    copyPrj(GlobalModelFileName, copy);
    // The casts make the counts match %llu exactly, as a printf-style call does not convert its
    // arguments.
    SSetTextOv3W(mx::platform::format("Transformation completed! %llu vertices, %llu faces processed",
                                      static_cast<unsigned long long>(report.vertices),
                                      static_cast<unsigned long long>(report.faces)));
    std::string text = mx::platform::format("Transformation completed!\nVertices: %llu\nFaces: %llu",
                                            static_cast<unsigned long long>(report.vertices),
                                            static_cast<unsigned long long>(report.faces));
    const std::string unreadable = mx::models::unreadableLinesText(report);
    ShowMessage(unreadable.empty() ? text : text + "\n\n" + unreadable);
    return copy;
}

void TFormOv3::Rectify1Click(QObject* /*Sender*/)
{
    if (!openObjModel())
        return;
    const std::string copy = RectifyModel();
    // An empty name means that RectifyModel has already told the user or was cancelled, so the
    // open model stays as it is.
    if (copy.empty() || !mx::platform::isExistingFile(copy))
        return;
    // The null Sender carries no file name, so the copy's name has to be set here before the read
    // command is called.
    GlobalARGVforDebug = copy;
    ReadModelBtnClick(nullptr);
}

void TFormOv3::RectifybyONC1Click(QObject* /*Sender*/)
{
    std::string model = GlobalModelFileName;
    if (!KorvelOpenFile(model, "   ", "OBJ file (*.OBJ|*.OBJ", "Open the OBJ file (input)", ""))
        return;
    std::string onc = GlobalONCFileName;
    if (!KorvelOpenFile(onc, "   ", "ONC file (*.ONC|*.ONC", "Open the ONC file (input)", ""))
        return;
    // The chosen model need not be the open one, so its offset is read from the file that belongs
    // to it and not taken from the global Offset. The values start at zero.
    double offset[3] = {0, 0, 0};
    std::string problem;
    mx::models::readOffsetFile(mx::models::offsetFileOf(model), offset, problem);
    mx::models::RectifyRequest request{
        model, mx::models::rectifiedModelName(model), onc, 35.0, {offset[0], offset[1], offset[2]}};
    mx::models::RectifyResult result;
    std::string error;
    const JobEnd end = inBackground(
        "Rectifying the model",
        [&](const mx::models::ObjProgress& progress)
        { return mx::models::RectifyOBJByONC(request, result, progress); },
        error);
    SSetTextOv3W("");
    // After a cancel there is no message and no ".prj" copy; the status text has been cleared
    // above.
    if (end == JobEnd::Cancelled || result.report.cancelled)
        return;
    // Success is judged by result.written, not by how the job ended. An error line is shown with
    // the path of the log and trimmed, since such lines can end in a line break; without one, the
    // job's own error is shown.
    if (!result.written)
    {
        // What went wrong, and where the log of every step lies.
        MyMessageBox(result.errorLine.empty()
                         ? error
                         : mx::platform::trim(result.errorLine) + "\n\nSee " + result.logPath,
                     "Rectify by ONC", MB_OK | MB_ICONERROR);
        return;
    }
    // The copy and its log lie beside the model; the command shows nothing more and opens nothing.
    copyPrj(model, request.output);
}

// ---- Cropping and cleaning ---------------------------------------------------------------------------

void CropTheModelFromFile()
{
    if (!openObjModel())
        return;
    std::string name = " ";
    if (!MyInputQuery("Cropping", "Name", name))
        return;
    std::string error;
    // The name becomes part of a file name, so it is checked before any path is built from it.
    if (!mx::models::isPlainCopyName(name, error))
    {
        ShowMessage(error);
        return;
    }
    // An empty polygon is allowed but changes what the crop does, so the user has to agree to it
    // first, with No as the default button.
    const std::vector<Vector3> polygon = mx::models::digitizedPolygonInScene();
    if (polygon.empty() && MyMessageBox("No polygon in the Scene\nCrop to margin?", "Crop model",
                                        MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return;
    const std::string output = mx::models::croppedModelName(GlobalModelFileName, LastPathFileName, name);
    mx::models::CropRequest request{
        GlobalModelFileName,
        output,
        {OriginalobjectCenter[0], OriginalobjectCenter[1], OriginalobjectCenter[2]},
        polygon};
    mx::models::ObjRewriteReport report;
    const JobEnd cropped = inBackground(
        "Cropping the model",
        [&](const mx::models::ObjProgress& progress)
        { return mx::models::cropObj(request, report, error, progress); },
        error);
    if (cropped != JobEnd::Done)
    {
        sayFailure(error, cropped == JobEnd::Cancelled || report.cancelled);
        return;
    }
    copyPrj(GlobalModelFileName, output);
    // The outline is saved beside the copy under the same name with ".LIN", and only when there
    // was a polygon. A failed write is reported, but the cropped model stands and is still
    // announced.
    if (!polygon.empty())
    {
        // The polygon is in scene coordinates, so the centre goes along with it for the text.
        const double oc[3] = {OC(0), OC(1), OC(2)};
        if (!mx::platform::writeAtomically(mx::platform::changeExtension(output, ".LIN"),
                                           mx::models::polygonLinText(polygon, oc), error))
            ShowMessage(error);
    }
    sayCreated(output, report);
}

void CleanTheModelFromFile()
{
    if (!openObjModel())
        return;
    const double oc[3] = {OC(0), OC(1), OC(2)};
    std::vector<mx::models::CLEAN> regions;
    int skipped = 0;
    std::string error;
    // These are the lines that AddLineTemporary writes, with X, Y and the height limit in project
    // coordinates, which is why the centre is passed too. They are read before the name is asked
    // for, because the question shows how many regions there are.
    if (!mx::models::readCleaningRegions(TodeleteVerticesFile, oc, regions, skipped, error))
    {
        ShowMessage(error);
        return;
    }
    std::string name = " ";
    if (!MyInputQuery("Cleaning the model using " + std::to_string(regions.size()) + " regions", "Name",
                      name))
        return;
    if (!mx::models::isPlainCopyName(name, error))
    {
        ShowMessage(error);
        return;
    }
    const std::string output = mx::models::cleanedModelName(GlobalModelFileName, name);
    // The request holds the regions as read above, so changes to the deletion file from here on do
    // not affect this run.
    mx::models::CleanRequest request{
        GlobalModelFileName,
        output,
        {OriginalobjectCenter[0], OriginalobjectCenter[1], OriginalobjectCenter[2]},
        regions};
    mx::models::ObjRewriteReport report;
    const JobEnd cleaned = inBackground(
        "Cleaning the model",
        [&](const mx::models::ObjProgress& progress)
        { return mx::models::cleanObj(request, report, error, progress); },
        error);
    if (cleaned != JobEnd::Done)
    {
        // On failure or cancel the command ends before the ".prj" copy and the report, so no
        // result is announced for an unfinished file.
        sayFailure(error, cleaned == JobEnd::Cancelled || report.cancelled);
        return;
    }
    copyPrj(GlobalModelFileName, output);
    SSetTextOv3W("");
    // The first number is the faces left out and the second the total, so 120 and 5000 read "120
    // faces cleaned out of 5000."
    std::string text = mx::platform::format("%llu faces cleaned out of %llu.\n%s\nCreated",
                                            static_cast<unsigned long long>(report.facesLeftOut),
                                            static_cast<unsigned long long>(report.faces), output.c_str());
    // Lines that could not be read do not stop the cleaning, so the user is told that some marked
    // regions may still be in the copy.
    if (skipped > 0)
        text += mx::platform::format("\n\n%d lines of %s could not be read and were passed over.", skipped,
                                     TodeleteVerticesFile.c_str());
    const std::string unreadable = mx::models::unreadableLinesText(report);
    ShowMessage(unreadable.empty() ? text : text + "\n\n" + unreadable);
}

void TFormOv3::Cropthemodel1Click(QObject* /*Sender*/)
{
    CropTheModelFromFile();
}

void TFormOv3::Cleanthemodel1Click(QObject* /*Sender*/)
{
    CleanTheModelFromFile();
}

void connectDerivedModelsCommands(TFormOv3& form)
{
    // The handlers share one signature, so an item bound to the wrong one would still compile;
    // each pair has to be matched by name.
    bindCommand(form, form.Explore3Dmodels1, &TFormOv3::Explore3Dmodels1Click);
    bindCommand(form, form.Findunanalyzedmodels1, &TFormOv3::Findunanalyzedmodels1Click);
    bindCommand(form, form.Withobliques1, &TFormOv3::Withobliques1Click);
    bindCommand(form, form.Asis1, &TFormOv3::Asis1Click);
    bindCommand(form, form.ReduceJPJ1, &TFormOv3::ReduceJPJ1Click);
    bindCommand(form, form.WitheverysecondJPG1, &TFormOv3::WitheverysecondJPG1Click);
    bindCommand(form, form.Shiftthemodel1, &TFormOv3::Shiftthemodel1Click);
    bindCommand(form, form.ShiftRotatethemodel1, &TFormOv3::ShiftRotatethemodel1Click);
    bindCommand(form, form.Rectify1, &TFormOv3::Rectify1Click);
    bindCommand(form, form.RectifybyONC1, &TFormOv3::RectifybyONC1Click);
    bindCommand(form, form.Cropthemodel1, &TFormOv3::Cropthemodel1Click);
    bindCommand(form, form.Cleanthemodel1, &TFormOv3::Cleanthemodel1Click);
}
