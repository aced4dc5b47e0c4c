// The model-open command: File > "Open", the "Read Obj File" button and the start-up open. It
// clears the scene, reads the chosen model with its companion files, places it (Z-up, centred,
// with its coordinate system, shift and site) and finishes the view, caption and home view.
#include "engine/ov3dx.h"
#include "models/CompanionFiles.h"
#include "models/CoordinateSystemFiles.h"
#include "models/LayerTable.h"
#include "models/ModelOpen.h"
#include "models/ModelReadReport.h"
#include "photos/PhotoSets.h"
#include "platform/DialogScript.h"
#include "platform/FileLookup.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/About.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellHooks.h"
#include "shell/StatusTexts.h"
#include "shell/Trace.h"
#include "shell/forms/Unit1.h"
#include "view/CameraState.h"
#include "view/Viewports.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>

#include <chrono>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{

const char *kModelFilter =
    "OBJ file (*.OBJ;*.OBJ.ZIP;*.3DS;*.DAE;*.DXF;*.STL;*.COB;*.QMF;*.shp;*.kml;*.xml)|"
    "*.obj;*.obj.zip;*.3ds;*.dxf;*.dae;*.stl;*.cob;*.shp;*.qmf;metadata.xml;*.kml;*.xml|"
    "*.XML|*.xml";

double clockNow_ms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void trace(const std::string &line)
{
    mx::shell::traceText(line);
}

using mx::platform::isExistingFile;

// Writes a picture made in code under name, through a temporary file, when name is missing.
void writePictureOnce(const std::string &name, const QImage &picture)
{
    if (name.empty() || isExistingFile(name))
        return;
    const std::string temporary = name + ".part.png";
    if (picture.save(QString::fromStdString(temporary), "PNG"))
    {
        std::error_code ec;
        fs::rename(temporary, name, ec);
    }
}

QImage northArrowPicture()
{
    QImage image(128, 160, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(64, 8);
    arrow.lineTo(108, 120);
    arrow.lineTo(64, 96);
    arrow.lineTo(20, 120);
    arrow.closeSubpath();
    painter.fillPath(arrow, QColor(200, 30, 30));
    painter.setPen(QPen(Qt::white, 3));
    painter.drawPath(arrow);
    QFont font = painter.font();
    font.setPixelSize(36);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 118, 128, 42), Qt::AlignCenter, "N");
    return image;
}

QImage makerDecalPicture()
{
    QImage image(256, 48, QImage::Format_ARGB32);
    image.fill(QColor(255, 255, 255, 96));
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(28);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(20, 40, 120));
    painter.drawText(image.rect(), Qt::AlignCenter, QString::fromStdString(PRODUCERNAME));
    return image;
}

// A widget on a tool bar is shown and hidden through its tool-bar action.
void showReadModelBtn(TFormOv3 &form, bool visible)
{
    if (!form.ReadModelBtn)
        return;
    if (form.ToolBar1)
        for (QAction *action : form.ToolBar1->actions())
            if (form.ToolBar1->widgetForAction(action) == form.ReadModelBtn)
                action->setVisible(visible);
    form.ReadModelBtn->setVisible(visible);
}

// Per-model resets before the file choice.
void resetForNewModel(TFormOv3 &form)
{
    NumPanelsCreated = 0;
    NumPanelsCreatedT = 0;
    TSImportedFiles.clear();
    Ov3d_Clear();
    SCALE = 1.0;
    mx::models::forgetPhotoLists();
    if (form.BackfaceCullingBtn)
        form.BackfaceCullingBtn->setChecked(false);
}

// The roaming camera "R1" and the active camera after the scene was cleared.
void prepareRoamingCamera()
{
    std::strncpy(roamingCameraName, "R1", kCameraNameSize - 1);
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
    const mx::models::TextureLimit limit = mx::models::textureLimitFor(REDUCEJPGSIZE, MemoryGB, IntelGPU);
    ResolutionRemark = limit.remark;
    ResolutionReason = limit.reason;
    if (limit.redStatusFont)
        Ov3d_StatusBar_COLOR = 0x000000FF;
    Ov3d_Set_Max_Texture_Size(limit.exponent);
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
void showPhotoCounts(TFormOv3 &form, std::string &caption)
{
    if (DezeOblique != 0)
    {
        caption += "  " + std::to_string(DezeOblique) + " OBLIQUE IMAGES";
        if (DezeFacades != 0)
            caption += "  " + std::to_string(DezeFacades) + " FACADE IMAGES";
        INDOOR = false;
    }
    else if (DezeOPK != 0)
    {
        caption += "  " + std::to_string(DezeOPK) + " INDOOR IMAGES";
        INDOOR = true;
        if (form.BackfaceCullingBtn)
            form.BackfaceCullingBtn->setChecked(true);
        Ov3d_WriteFlag(89, 1);
    }
    else
        return;
    RegularHelp = mx::models::helpWithHint(RegularHelp, ShowObliques);
    LabelForHelpCaption = RegularHelp;
    form.LabelForHelp->setText(QString::fromStdString(LabelForHelpCaption));
}

// A picture of the first view for a model whose first texture is missing, under a name of its
// own (see thumbnailNameOf).
void writeThumbnail(const TFormOv3 &form)
{
    if (!fileLoaded || isExistingFile(JPG))
        return;
    const std::string name = mx::models::thumbnailNameOf(GlobalModelFileName);
    const std::string temporary = name + ".part.jpg";
    const int width = static_cast<int>(form.ViewPanel->width() * 2.5);
    const int height = static_cast<int>(form.ViewPanel->height() * 2.5);
    std::error_code ec;
    if (!Ov3d_Save_Thumbnail_Image(temporary.c_str(), width, height))
    {
        fs::remove(temporary, ec);
        trace(" Can not write the thumbnail " + name + "\n");
        return;
    }
    fs::rename(temporary, name, ec);
}

// The further chosen files join the scene through the add command.
void addFurtherFiles(TFormOv3 &form, std::string &caption)
{
    if (INPUTFILES.size() <= 1)
        return;
    form.ReadModelDlg.Files.assign(INPUTFILES.begin() + 1, INPUTFILES.end());
    form.AddmodelsClick(nullptr);
    int layers = 0, faces = 0;
    const int vertices = GetTotalVertices(layers, faces);
    caption = mx::models::totalsCaption(vertices, faces, layers);
}

// Shows Viewport > "Show/Hide cameras center" when the model folder holds one camera hull.
void findCameraHull(TFormOv3 &form)
{
    const auto hulls =
        mx::platform::findFiles(mx::platform::folderOf(GlobalModelFileName), "*convexhull.shp", false);
    if (!form.Showcamerascenter1)
        return;
    // The Viewport menu may be made after the model commands were connected.
    if (form.Viewport1 && !form.Viewport1->actions().contains(form.Showcamerascenter1))
        form.Viewport1->addAction(form.Showcamerascenter1);
    form.Showcamerascenter1->setVisible(hulls.size() == 1);
}

} // namespace

bool TFormOv3::TModelOpenDialog::Execute()
{
    mx::platform::DialogAnswer answer;
    if (mx::platform::takeScriptedAnswer({mx::platform::DialogKind::OpenFile, Title, FileName}, answer))
    {
        if (!answer.accepted)
            return false;
        Files = answer.files.empty() ? std::vector<std::string>{answer.text} : answer.files;
        if (Files.front().empty())
            return false;
        FileName = Files.front();
        return true;
    }
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(Title));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList filters;
    for (const std::string &f : mx::shell::toQtNameFilters(Filter))
        filters << QString::fromStdString(f);
    dialog.setNameFilters(filters);
    if (!InitialDir.empty())
        dialog.setDirectory(QString::fromStdString(InitialDir));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    Files.clear();
    for (const QString &file : dialog.selectedFiles())
        Files.push_back(file.toStdString());
    FileName = Files.front();
    return true;
}

void TFormOv3::OpenFrommenuClick(QObject * /*Sender*/)
{
    GlobalARGVforDebug.clear();
    NumPanelsCreated = 0;
    NumPanelsCreatedT = 0;
    TSImportedFiles.clear();
    Ov3d_MeasureList_Clear();
    Ov3d_Measure_Billboard_Delete_All();
    Ov3d_Sphere_Marker_Delete_All();
    ReadModelBtnClick(nullptr);
}

void TFormOv3::ReadModelBtnClick(QObject *Sender)
{
    resetForNewModel(*this);
    prepareRoamingCamera();
    setWindowTitle("");
    if (Sender)
        GlobalARGVforDebug.clear();
    applyTextureLimit();

    TSImportedFiles.clear();
    Read_3D_File();
    if (INPUTFILENAME.empty())
        return;

    openLogForModuleType();
    const bool obj = mx::platform::toLowerAscii(fs::path(INPUTFILENAME).extension().string()) == ".obj";
    for (QAction *item : {Cropthemodel1, Rectifymodel1, Shiftthemodel1})
        if (item)
            item->setVisible(obj);
    Ov3d_WriteFlag(288, 1);
    Ov3d_WriteFlag(293, 1);
    Ov3d_WriteFlag(303, 1);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    FullViewBtnClick(nullptr);
    LabelForHelp->setText(QString::fromStdString(LabelForHelpCaption));
    GetCameraData();

    std::string caption = windowTitle().toStdString();
    trace(caption + " \n" + mx::models::extentTrace(NL, NV, NF, OriginalModelMinMax));
    showPhotoCounts(*this, caption);
    ElapsedRead = (clockNow_ms() - StartRead) / 1000.0;
    caption += mx::models::readTimeCaption(ElapsedRead);
    writeThumbnail(*this);
    addFurtherFiles(*this, caption);
    setWindowTitle(QString::fromStdString(caption));

    Ov3d_Sphere_Marker_Delete_All();
    findCameraHull(*this);
    SSetTextOv3W("Ready after adding " + std::to_string(TSImportedFiles.size()) + " models");
    SaveViewport(mx::platform::folderOf(GlobalModelFileName) + "Home.vpt");
}

// Writes the north-arrow and maker-decal pictures when they are missing.
void PrepareNorthArrow()
{
    writePictureOnce(NORTHARROW, northArrowPicture());
    writePictureOnce(KORVELDECAL, makerDecalPicture());
}

namespace
{

// The chosen files: GlobalARGVforDebug when set, else the open dialog. Empty when cancelled.
std::vector<std::string> chooseModelFiles(TFormOv3 &form)
{
    TFormOv3::TModelOpenDialog &dialog = form.ReadModelDlg;
    dialog.Title = "Open the  model(s). ";
    dialog.Filter = kModelFilter;
    dialog.InitialDir = KORVELINI ? KORVELINI->ReadString("Modelux3D", "Last Folder", "") : "";
    if (GlobalARGVforDebug.empty())
    {
        if (!dialog.Execute())
            return {};
    }
    else
    {
        dialog.FileName = GlobalARGVforDebug;
        dialog.Files = {GlobalARGVforDebug};
    }
    if (!mx::models::isZipModel(dialog.FileName))
        return dialog.Files;
    std::string error;
    dialog.Files = mx::models::unzipModel(dialog.FileName, error);
    if (dialog.Files.empty())
    {
        trace(" " + error + "\n");
        MyMessageBox(error, "Open the model", MB_OK);
    }
    return dialog.Files;
}

// Names, folders, coordinate system (first stage) and offset of the new model. Everything the
// previous model brought is forgotten first, so a model without a ".prj" never keeps the
// previous model's coordinate system.
mx::models::CsSource beginReading(TFormOv3 &form, const std::vector<std::string> &files)
{
    mx::shell::beginModel(files);
    const std::string &model = GlobalModelFileName;
    // The further files enter the scene list as the add command adds them; listed here already,
    // the add command would take them for files in the scene and skip them.
    TSImportedFiles = {model};
    mx::models::readCompanionNames(model);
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

    std::string problem;
    const mx::models::CsSource source = mx::models::readCoordinateSystemFirstStage(
        model, [&form] { form.AddPRJ1Click(nullptr); }, EPSG, GlobalCS, problem);
    if (!problem.empty())
        trace(" " + problem + "\n");
    Ov3d_SetProducedByName(PRODUCERNAME.c_str());
    mx::models::readModelOffset(model);
    return source;
}

void prepareEngineForRead()
{
    Ov3d_WriteFlag(134, 0);
    Ov3d_WriteFlag(77, 0);
    Ov3d_WriteFlag(296, 1);
    Ov3d_WriteFlag(263, 0);
    Ov3d_WriteFlag(91, 1);
    Ov3d_WriteFlag_LIBFLAG_NO_DRAW(1);
    Ov3d_StatusBar_Show(1, StatusbarHeight);
    Ov3d_StatusBar_Set_Font_Color(Ov3d_StatusBar_COLOR);
    Ov3d_StatusBar_Set_Font_Size(14);
}

std::string centreAndExtentTrace(const char *centreLabel, const char *pairFormat, const double centre[3],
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
void placeModel(const mx::models::ModelFormat &format)
{
    Ov3d_WriteFlag(109, 0);
    Ov3d_WriteFlag(181, 1);
    Ov3d_WriteFlag(123, 1);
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

void dressView()
{
    float line[3] = {0, 0, 1}, first[3] = {0, 1, 0}, second[3] = {1, 0, 0}, selected[3] = {1, 0, 1},
          obstruction[3] = {0, 1, 0};
    pointsFlag_ML = 0;
    Ov3d_MeasureList_Set_Parameters(line, first, second, lineWidth_ML, pointSize_ML, depthTestFlag_ML,
                                    pointsFlag_ML);
    Ov3d_MeasureList_Set_Selected_Color(selected);
    Ov3d_MeasureList_Set_Obstruction_Parameters(obstruction, 8.0f, 1);

    PrepareNorthArrow();
    if (isExistingFile(LOGO))
        Ov3d_View_Decal_Add("MyLogo", LOGO.c_str(), "Top_Left", 10.0f, 0, 0.0f, 0.0f, 0.0f, 1);
    if (isExistingFile(NORTHARROW))
    {
        Ov3d_View_Decal_Add("NothrArrow", NORTHARROW.c_str(), "Top_Right", NorthArrowSize, 0, 0.0f, 0.0f,
                            0.0f, 1);
        Ov3d_WriteFlag(308, 1);
    }
    if (isExistingFile(KORVELDECAL))
        Ov3d_View_Decal_Add("KorvelDecal", KORVELDECAL.c_str(), "Anywhere", 20.0f, 0, 0.0f, 85.1f, 95.1f, 1);
}

} // namespace

void TFormOv3::Read_3D_File()
{
    // Cleared first, so that without an engine the open command stops as after a cancel.
    INPUTFILENAME.clear();
    if (!dllOpen)
        return;
    show();
    StartRead = clockNow_ms();
    const std::vector<std::string> files = chooseModelFiles(*this);
    if (files.empty())
    {
        showReadModelBtn(*this, true);
        return;
    }
    const mx::models::CsSource csSource = beginReading(*this, files);
    const std::string model = GlobalModelFileName;

    prepareEngineForRead();
    INPUTFILENAME = model;
    LabelForHelp->setStyleSheet("color: palette(light);");
    Ov3d_WriteFlag(291, 1);
    if (!isExistingFile(model))
    {
        MyMessageBox("Missing\n" + model, "", MB_OK);
        return;
    }

    const mx::models::ModelFormat format = mx::models::modelFormatOf(model);
    StartRead = clockNow_ms();
    fileLoaded = Ov3d_Read(format.readCode, model.c_str(), 1.0);
    mx::models::reportModelRead(model, fileLoaded != 0);
    if (fileLoaded && format.collada && mx::shell::hooks().readPanelsFromCollada)
        mx::shell::hooks().readPanelsFromCollada(model);

    NV = GetTotalVertices(NL, NF);
    if (Addmodels)
        Addmodels->setVisible(true);
    const std::string caption = mx::models::modelCaption(NV, NF, NL, model);
    setWindowTitle(QString::fromStdString(caption));
    trace(" " + caption + "\n");

    placeModel(format);
    std::string problem;
    if (!mx::models::readCoordinateSystemSecondStage(model, csSource, GlobalCS, problem) && !problem.empty())
        trace(" " + problem + "\n");
    Ov3d_WriteFlag(181, 0);
    Ov3d_ViewBottom();
    Ov3d_GetObjectCenter(OCENTER);
    mx::models::takeSitePosition();
    Ov3d_SetObject_XYZCenter();
    Ov3d_VertNormAllCalculate();

    if (fileLoaded)
    {
        GetCameraData();
        Locations_Off->setChecked(true);
        Locations_OffClick(Locations_Off);
    }
    LabelForHelp->setText(QString::fromStdString(LabelForHelpCaption));
    Ov3d_WriteFlag(292, 0);
    Ov3d_WriteFlag(305, 0);
    QApplication::processEvents();
    dressView();
    mx::models::readPhotoCompanions(model);
}

void connectOpenCommands(TFormOv3 &form)
{
    if (form.OpenFrommenu)
        return; // connected already
    form.OpenFrommenu = new QAction("Open", &form);
    form.OpenFrommenu->setObjectName("OpenFrommenu");
    if (form.Files1)
    {
        const auto items = form.Files1->actions();
        form.Files1->insertAction(items.isEmpty() ? nullptr : items.constFirst(), form.OpenFrommenu);
    }
    QObject::connect(form.OpenFrommenu, &QAction::triggered, &form,
                     [&form] { form.OpenFrommenuClick(form.OpenFrommenu); });

    form.ReadModelBtn = new QToolButton(form.ToolBar1);
    form.ReadModelBtn->setObjectName("ReadModelBtn");
    form.ReadModelBtn->setText("Read Obj File");
    if (form.ToolBar1)
        form.ToolBar1->addWidget(form.ReadModelBtn);
    showReadModelBtn(form, false);
    QObject::connect(form.ReadModelBtn, &QToolButton::clicked, &form,
                     [&form] { form.ReadModelBtnClick(form.ReadModelBtn); });

    form.Showcamerascenter1 = new QAction("Show/Hide cameras center", &form);
    form.Showcamerascenter1->setObjectName("Showcamerascenter1");
    form.Showcamerascenter1->setVisible(false);
    if (form.Viewport1)
        form.Viewport1->addAction(form.Showcamerascenter1);
}
