#include "models/OpenModel.h"

#include "core/FixedText.h"
#include "core/PanelStore.h"
#include "engine/ov3dx.h"
#include "models/CompanionFiles.h"
#include "models/CoordinateSystemFiles.h"
#include "models/LayerTable.h"
#include "models/ModelDecals.h"
#include "models/ModelEvents.h"
#include "models/ModelOpen.h"
#include "models/ModelReadReport.h"
#include "models/ModelsState.h"
#include "platform/FileLookup.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/About.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "shell/Trace.h"
#include "view/OrbitCamera.h"
#include "view/SphereMarkers.h"
#include "view/ViewState.h"
#include "view/Viewports.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

namespace mx::models
{

namespace
{

double clockNow_ms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void trace(const std::string& line)
{
    mx::shell::traceText(line);
}

// A note of the open: in the trace file now, and with the open's final status text.
void note(const std::string& line)
{
    trace(" " + line + "\n");
    openNotes().lines.push_back(line);
}

// The roaming camera "R1" and the active camera after the scene was cleared.
void prepareRoamingCamera()
{
    mx::core::copyToField(roamingCameraName, "R1", mx::core::FieldFit::Cut);
    Ov3d_Add_Roaming_Camera(roamingCameraName);
    const int count = Ov3d_Roaming_Camera_Count();
    if (Ov3d_Roaming_Camera_Get_Name(0, defaultCameraName) > 0)
        Ov3d_Roaming_Camera_Get_Name(0, activeCameraName);
    if (count == 0)
        activeCameraID = -1;
    else if (activeCameraID >= count)
        activeCameraID = 0;
}

void applyTextureLimit()
{
    float privateUsed = 0;
    GetFreeMemoryEx(privateUsed, false);
    const TextureLimit limit = textureLimitFor(REDUCEJPGSIZE, MemoryGB, IntelGPU);
    ResolutionRemark = limit.remark;
    ResolutionReason = limit.reason;
    if (limit.redStatusFont)
        Ov3d_StatusBar_COLOR = 0x000000FF;
    Ov3d_Set_Max_Texture_Size(limit.exponent);
}

// Names, folders, coordinate system (first stage) and offset of the new model. Everything the
// previous model brought is forgotten first, so a model without a ".prj" never keeps the
// previous model's coordinate system.
CsSource beginReading(const std::vector<std::string>& files, OpenUi& ui, OpenResult& result)
{
    mx::shell::beginModel(files);
    const std::string& model = GlobalModelFileName;
    // The further files enter the scene list as the add command adds them; listed here already,
    // the add command would take them for files in the scene and skip them.
    TSImportedFiles = {model};
    const std::string customerProblem = readCompanionNames(model);
    if (!customerProblem.empty())
        note(customerProblem);
    const std::string folder = mx::platform::folderOf(model);
    if (KORVELINI)
        KORVELINI->WriteString("Modelux3D", "Last Folder", folder);
    std::string error;
    if (!mx::shell::setModelFolders(model, error))
        trace(" " + error + "\n");
    // The full view then takes its default view, and the home view is written anew from it.
    const std::string home = mx::platform::resolvePathNoCase(folder + "Home.vpt");
    std::error_code ec;
    if (!home.empty())
        fs::remove(home, ec);
    JPG = mx::platform::changeExtension(model, ".jpg");

    std::string problem, borrowed;
    const auto askForPrj = [&ui] { ui.askForPrj(); };
    const CsSource source =
        readCoordinateSystemFirstStage(model, askForPrj, EPSG, GlobalCS, problem, borrowed);
    if (!problem.empty())
        trace(" " + problem + "\n");
    if (!borrowed.empty())
        note("The model had no .prj of its own: " + borrowed +
             " of its folder was copied beside it and is used");
    Ov3d_SetProducedByName(PRODUCERNAME.c_str());
    readModelOffset(model, &result.offsetProblem);
    return source;
}

void prepareEngineForRead()
{
    Ov3d_WriteFlag(OV3D_FLAG_OPEN_134, 0);
    Ov3d_WriteFlag(OV3D_FLAG_OPEN_77, 0);
    Ov3d_WriteFlag(OV3D_FLAG_OPEN_296, 1);
    Ov3d_WriteFlag(OV3D_FLAG_OPEN_263, 0);
    Ov3d_WriteFlag(OV3D_FLAG_OPEN_91, 1);
    Ov3d_WriteFlag_LIBFLAG_NO_DRAW(1);
    Ov3d_StatusBar_Show(1, StatusbarHeight);
    Ov3d_StatusBar_Set_Font_Color(Ov3d_StatusBar_COLOR);
    Ov3d_StatusBar_Set_Font_Size(14);
}

std::string centreAndExtentTrace(const char* centreLabel, const char* pairFormat, const double centre[3],
                                 const double minMax[6])
{
    std::string text =
        mx::platform::format("%s %.2lf %.2lf %.2lf\n", centreLabel, centre[0], centre[1], centre[2]);
    for (int pair = 0; pair < 3; ++pair)
        text += mx::platform::format(pairFormat, minMax[2 * pair], minMax[2 * pair + 1]);
    return text;
}

// Turns an OBJ model Z-up and records its centre and extent. The extent is taken after the turn,
// so that its pairs are east, north and height for every format.
void placeModel(const ModelFormat& format)
{
    Ov3d_WriteFlag(OV3D_FLAG_READ_109, 0);
    Ov3d_WriteFlag(OV3D_FLAG_READ_181, 1);
    Ov3d_WriteFlag(OV3D_FLAG_READ_123, 1);
    double minMax[6] = {};
    Ov3d_GetObjectCenter(BeforeRotateCenter);
    Ov3d_GetObjectMinMax(minMax);
    trace("Before  Ov3d_RotateObjectX_90Minus()\n" +
          centreAndExtentTrace("BeforeRotateCenter", "%.2lf %.2lf \n", BeforeRotateCenter, minMax) + "\n");
    if (format.turnZUp)
    {
        Ov3d_RotateObjectX_90Minus();
        double centre[3] = {};
        Ov3d_GetObjectCenter(centre);
        Ov3d_GetObjectMinMax(minMax);
        trace("\nAfter  Ov3d_RotateObjectX_90Minus()\n" +
              centreAndExtentTrace("AfterRotateCenter", "AfterRotateModelMinMax %.2lf %.2lf \n", centre,
                                   minMax));
    }
    for (int i = 0; i < 6; ++i)
        OriginalModelMinMax[i] = minMax[i] + Offset[i / 2];
    Ov3d_GetObjectCenter(OriginalobjectCenter);
    trace(mx::platform::format("OriginalobjectCenter ***** %.2lf %.2lf %.2lf \n", OriginalobjectCenter[0],
                               OriginalobjectCenter[1], OriginalobjectCenter[2]));
}

// The reading step: the model into the engine, placed, with its decals and photo files. False
// when the model file is missing (nothing was read; result.error says so).
bool readModel(const std::vector<std::string>& files, OpenUi& ui, OpenResult& result)
{
    const CsSource csSource = beginReading(files, ui, result);
    const std::string model = GlobalModelFileName;
    result.model = model;

    prepareEngineForRead();
    INPUTFILENAME = model;
    Ov3d_WriteFlag(OV3D_FLAG_MODEL_SHOWN_291, 1);
    if (!mx::platform::isExistingFile(model))
    {
        result.missing = true;
        result.error = "Missing\n" + model;
        ui.showError(result.error);
        return false;
    }

    const ModelFormat format = modelFormatOf(model);
    StartRead = clockNow_ms();
    fileLoaded = Ov3d_Read(format.readCode, model.c_str(), 1.0);
    result.read = fileLoaded != 0;
    result.error = reportModelRead(model, result.read);
    if (!result.error.empty())
        ui.showError(result.error);
    if (result.read && format.collada)
        modelEvents().colladaModelRead.notify(model);

    NV = GetTotalVertices(NL, NF);
    result.caption = modelCaption(NV, NF, NL, model);
    trace(" " + result.caption + "\n");

    placeModel(format);
    std::string problem;
    std::string borrowed;
    if (!readCoordinateSystemSecondStage(model, csSource, GlobalCS, problem, borrowed) && !problem.empty())
        trace(" " + problem + "\n");
    if (!borrowed.empty())
        note("The model has no .prj of its own: the coordinate system of " + borrowed +
             " of its folder is used");
    Ov3d_WriteFlag(OV3D_FLAG_READ_181, 0);
    Ov3d_ViewBottom();
    Ov3d_GetObjectCenter(OCENTER);
    takeSitePosition();
    Ov3d_SetObject_XYZCenter();
    Ov3d_VertNormAllCalculate();

    if (result.read)
    {
        mx::view::readCameraData();
        ui.locationsOff();
    }
    Ov3d_WriteFlag(OV3D_FLAG_READ_292, 0);
    Ov3d_WriteFlag(OV3D_FLAG_READ_305, 0);
    ui.showProgress(result.caption);
    dressView();
    modelEvents().modelPlaced.notify(model, result.photos);
    return true;
}

// The comprehensive log, while a panel module type is chosen.
void openLogForModuleType()
{
    ModuleType = KORVELINI ? KORVELINI->ReadString("Oskel3D", "ModuleType", "") : "";
    if (ModuleType.empty())
        return;
    std::string error;
    if (!mx::shell::openComprehensiveLog(INPUTFILENAME, PROCESSPID, error))
        trace(" " + error + "\n");
}

// The photo counts in the caption and the help line.
void showPhotoCounts(OpenResult& result)
{
    const ModelPhotos& photos = result.photos;
    if (photos.oblique != 0)
    {
        result.caption += "  " + std::to_string(photos.oblique) + " OBLIQUE IMAGES";
        if (photos.facades != 0)
            result.caption += "  " + std::to_string(photos.facades) + " FACADE IMAGES";
        INDOOR = false;
    }
    else if (photos.dronePositions != 0)
    {
        result.caption += "  " + std::to_string(photos.dronePositions) + " INDOOR IMAGES";
        INDOOR = true;
        result.indoorPhotos = true;
        Ov3d_WriteFlag(OV3D_FLAG_BACK_FACES_HIDDEN, 1);
    }
    else
        return;
    RegularHelp = helpWithHint(RegularHelp, ShowObliques);
    LabelForHelpCaption = RegularHelp;
}

// The further chosen files join the scene through the add command.
void addFurtherFiles(OpenUi& ui, OpenResult& result)
{
    if (INPUTFILES.size() <= 1)
        return;
    ui.addModels({INPUTFILES.begin() + 1, INPUTFILES.end()});
    int layers = 0, faces = 0;
    const int vertices = GetTotalVertices(layers, faces);
    result.caption = totalsCaption(vertices, faces, layers);
}

// After the reading step, whether or not a model was read: the log, the view of the whole
// model, the caption, the further files and the home view.
void finishOpen(OpenUi& ui, OpenResult& result)
{
    openLogForModuleType();
    result.objModel = mx::platform::toLowerAscii(fs::path(INPUTFILENAME).extension().string()) == ".obj";
    Ov3d_WriteFlag(OV3D_FLAG_SHOW_MEASURE_LINES, 1);
    Ov3d_WriteFlag(OV3D_FLAG_SHOW_BILLBOARDS, 1);
    Ov3d_WriteFlag(OV3D_FLAG_SHOW_SPHERES, 1);

    ui.fullView();
    mx::view::readCameraData();

    trace(result.caption + " \n" + extentTrace(NL, NV, NF, OriginalModelMinMax));
    showPhotoCounts(result);
    ElapsedRead = (clockNow_ms() - StartRead) / 1000.0;
    result.caption += readTimeCaption(ElapsedRead);
    addFurtherFiles(ui, result);

    Ov3d_Sphere_Marker_Delete_All();
    CENTERSPHEREVISIBLE = false;
    const auto hulls =
        mx::platform::findFiles(mx::platform::folderOf(GlobalModelFileName), "*convexhull.shp", false);
    result.oneCameraHull = hulls.size() == 1;
    ConvexHullCenterPoint.reset();
    if (!hulls.empty())
    {
        std::string hullError;
        ConvexHullCenterPoint = mx::view::footprintCentre(hulls.front(), hullError);
        // A footprint that cannot be read is told with the open's result; the model stays open.
        if (!ConvexHullCenterPoint)
        {
            std::replace(hullError.begin(), hullError.end(), '\n', ' ');
            note(hullError);
        }
    }
    SSetTextOv3W(readyText(TSImportedFiles.size(), openNotes()));
    SaveViewport(mx::platform::folderOf(GlobalModelFileName) + "Home.vpt");
}

} // namespace

void prepareOpen()
{
    openNotes() = {};
    NumPanelsCreated = 0;
    NumPanelsCreatedT = 0;
    TSImportedFiles.clear();
    Ov3d_Clear();
    SCALE = 1.0;
    modelEvents().sceneCleared.notify();
    prepareRoamingCamera();
    applyTextureLimit();
}

OpenResult openModel(const std::vector<std::string>& files, OpenUi& ui)
{
    OpenResult result;
    INPUTFILENAME.clear();
    if (!dllOpen || files.empty())
        return result;
    readModel(files, ui, result);
    finishOpen(ui, result);
    if (result.read)
        modelEvents().modelOpened.notify(result.model);
    return result;
}

} // namespace mx::models
