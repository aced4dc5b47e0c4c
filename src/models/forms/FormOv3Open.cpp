// The model-open command: File > "Open", the "Read Obj File" button and the start-up open. The
// window chooses the files, hands them to the open (models/OpenModel.h) and shows its result.
#include "core/PanelStore.h"
#include "engine/ov3dx.h"
#include "models/ModelOpen.h"
#include "models/ModelsState.h"
#include "models/OpenModel.h"
#include "platform/DialogScript.h"
#include "platform/IniFile.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/LongJob.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/Trace.h"
#include "shell/forms/MainWindowControls.h"
#include "shell/forms/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QOpenGLWidget>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace
{

const char* kModelFilter =
    "OBJ file (*.OBJ;*.OBJ.ZIP;*.3DS;*.DAE;*.DXF;*.STL;*.COB;*.QMF;*.shp;*.kml;*.xml)|"
    "*.obj;*.obj.zip;*.3ds;*.dxf;*.dae;*.stl;*.cob;*.shp;*.qmf;metadata.xml;*.kml;*.xml|"
    "*.XML|*.xml";

void trace(const std::string& line)
{
    mx::shell::traceText(line);
}

// Another model must not come in under a running job (a report would save its panels into the
// new model's folder): the open is refused with a message, whoever asks for it.
bool refusedWhileJobRuns()
{
    if (!mx::shell::longJobRunning())
        return false;
    MyMessageBox("\"" + mx::shell::runningJobTitle() +
                     "\" is still running.\nWait for it to end, or cancel it, then open the model.",
                 "Open the model", MB_OK | MB_ICONWARNING);
    return true;
}

// The "Read Obj File" button and its place on the tool bar.
void showReadModelBtn(TFormOv3& form, bool visible)
{
    mx::shell::setControlVisible(form.ReadModelBtn, visible);
    if (form.ReadModelBtn)
        form.ReadModelBtn->setVisible(visible);
}

// The chosen files: GlobalARGVforDebug when set, else the open dialog. Empty when cancelled.
std::vector<std::string> chooseModelFiles(TFormOv3& form)
{
    TFormOv3::TModelOpenDialog& dialog = form.ReadModelDlg;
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
    dialog.Files = mx::models::unzipModel(dialog.FileName, error, mx::models::unzipLimits());
    if (dialog.Files.empty())
    {
        if (!error.empty())
        {
            trace(" " + error + "\n");
            MyMessageBox(error, "Open the model", MB_OK);
        }
        // The refusal ends the wait for a model: the caption says why none came.
        mx::shell::modelWait().ended = true;
        form.setWindowTitle(
            QString::fromStdString(mx::models::archiveNotOpenedCaption(dialog.FileName, error)));
    }
    return dialog.Files;
}

// What the open asks of the window while it runs.
class OpenAnswers final : public mx::models::OpenUi
{
public:
    explicit OpenAnswers(TFormOv3& form) : m_form(form) {}
    void askForPrj() override { m_form.AddPRJ1Click(nullptr); }
    void showProgress(const std::string& caption) override
    {
        m_form.setWindowTitle(QString::fromStdString(caption));
        m_form.LabelForHelp->setText(QString::fromStdString(LabelForHelpCaption));
        // Painted at once, without turning the event loop: a click queued during the open must
        // not start another command inside it.
        m_form.LabelForHelp->repaint();
    }
    void locationsOff() override
    {
        m_form.Locations_Off->setChecked(true);
        m_form.Locations_OffClick(m_form.Locations_Off);
    }
    void fullView() override
    {
        QApplication::setOverrideCursor(Qt::WaitCursor); // the full view takes it away
        m_form.FullViewBtnClick(nullptr);
        m_form.LabelForHelp->setText(QString::fromStdString(LabelForHelpCaption));
    }
    void addModels(const std::vector<std::string>& files) override
    {
        m_form.ReadModelDlg.Files = files;
        m_form.AddmodelsClick(nullptr);
    }
    void showError(const std::string& text) override { MyMessageBox(text, "", MB_OK); }

private:
    TFormOv3& m_form;
};

void showOpenResult(TFormOv3& form, const mx::models::OpenResult& result)
{
    if (form.Addmodels && !result.missing)
        form.Addmodels->setVisible(true);
    for (QAction* item : {form.Cropthemodel1, form.Rectifymodel1, form.Shiftthemodel1})
        mx::shell::setItemVisible(item, result.objModel);
    if (result.indoorPhotos && form.BackfaceCullingBtn)
        form.BackfaceCullingBtn->setChecked(true);
    if (form.Showcamerascenter1)
        form.Showcamerascenter1->setVisible(result.oneCameraHull);
    form.LabelForHelp->setText(QString::fromStdString(LabelForHelpCaption));
    form.setWindowTitle(QString::fromStdString(result.caption));
    if (!result.offsetProblem.empty())
        MyMessageBox("The model's offset file is not used:\n" + result.offsetProblem, "Open the model",
                     MB_OK | MB_ICONWARNING);
}

// The picture of the first view for a model whose first texture is missing, made once per
// model file version. It waits for the view's first frame after the open to reach the screen
// (the engine's view reports each buffer swap), so rendering it (2.5 times the view) never holds
// the model's first frame back. A view that is not on screen makes it at once.
void scheduleThumbnail(TFormOv3& form)
{
    const std::string model = GlobalModelFileName;
    if (!fileLoaded || !mx::models::thumbnailWanted(model, JPG))
        return;
    const auto write = [&form, model]
    {
        if (!fileLoaded || GlobalModelFileName != model)
            return; // another open came first
        const int width = static_cast<int>(form.ViewPanel->width() * 2.5);
        const int height = static_cast<int>(form.ViewPanel->height() * 2.5);
        std::string error;
        if (!mx::models::writeThumbnail(model, width, height, error))
            trace(" " + error + "\n");
    };
    auto* view = form.ViewPanel->findChild<QOpenGLWidget*>();
    if (!view || !view->isVisible())
    {
        QTimer::singleShot(0, &form, write);
        return;
    }
    // One shot: the connection goes at the first swap, and the picture follows once the swap's
    // signal has returned.
    auto swapped = std::make_shared<QMetaObject::Connection>();
    *swapped = QObject::connect(view, &QOpenGLWidget::frameSwapped, &form,
                                [swapped, &form, write]
                                {
                                    QObject::disconnect(*swapped);
                                    QTimer::singleShot(0, &form, write);
                                });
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
    for (const std::string& f : mx::shell::toQtNameFilters(Filter))
        filters << QString::fromStdString(f);
    dialog.setNameFilters(filters);
    if (!InitialDir.empty())
        dialog.setDirectory(QString::fromStdString(InitialDir));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    Files.clear();
    for (const QString& file : dialog.selectedFiles())
        Files.push_back(file.toStdString());
    FileName = Files.front();
    return true;
}

void TFormOv3::OpenFrommenuClick(QObject* /*Sender*/)
{
    if (refusedWhileJobRuns())
        return;
    GlobalARGVforDebug.clear();
    NumPanelsCreated = 0;
    NumPanelsCreatedT = 0;
    TSImportedFiles.clear();
    Ov3d_MeasureList_Clear();
    Ov3d_Measure_Billboard_Delete_All();
    Ov3d_Sphere_Marker_Delete_All();
    ReadModelBtnClick(nullptr);
}

void TFormOv3::ReadModelBtnClick(QObject* Sender)
{
    if (refusedWhileJobRuns())
        return;
    mx::models::prepareOpen();
    if (BackfaceCullingBtn)
        BackfaceCullingBtn->setChecked(false);
    setWindowTitle("");
    if (Sender)
        GlobalARGVforDebug.clear();
    Read_3D_File();
}

void TFormOv3::Read_3D_File()
{
    // Cleared first, so that without an engine the open command stops as after a cancel.
    INPUTFILENAME.clear();
    if (!dllOpen)
        return;
    show();
    mx::shell::modelWait() = {}; // waiting again while the model is chosen
    const std::vector<std::string> files = chooseModelFiles(*this);
    if (files.empty())
    {
        showReadModelBtn(*this, true);
        return;
    }
    LabelForHelp->setStyleSheet("color: palette(light);");
    OpenAnswers answers(*this);
    const mx::models::OpenResult result = mx::models::openModel(files, answers);
    showOpenResult(*this, result);
    scheduleThumbnail(*this);
}
