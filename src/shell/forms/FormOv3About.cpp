// File > "About".
#include "shell/forms/Unit1.h"

#include "engine/ov3dx.h"
#include "platform/DialogScript.h"
#include "platform/Paths.h"
#include "platform/SystemInfo.h"
#include "shell/About.h"
#include "shell/ShellState.h"
#include "shell/forms/UnitAbout.h"

#include <QLineEdit>

namespace
{

std::string glString(int which)
{
    // The buffer starts as an empty string, so that is the result while the engine is not open.
    char text[512] = "";
    if (dllOpen)
        Ov3d_Get_GL_String(which, text, sizeof text);
    return text;
}

std::string withoutExtension(const std::string& fileName)
{
    // Only the last extension goes: "a.tar.gz" becomes "a.tar". A name without a dot, or whose
    // only dot is its first character, stays whole.
    const auto dot = fileName.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

// Shows the About window modally; a scripted run takes it as shown (activated once) and closed.
void showModal(TForm_About& about)
{
    mx::platform::DialogAnswer answer;
    if (mx::platform::takeScriptedAnswer(
            {mx::platform::DialogKind::Form, about.windowTitle().toStdString(), "Form_About"}, answer))
    {
        // The scripted path never calls exec, so the activation step is run by hand to leave the
        // form as a shown one would be.
        about.FormActivate(&about);
        return;
    }
    about.exec();
}

} // namespace

void TFormOv3::About1Click(QObject* /*Sender*/)
{
    // The form is made on the first click and reused; its lines and fields are filled again on
    // every click.
    if (!Form_About)
        Form_About = new TForm_About(); // lives for the rest of the run, like the other forms
    // The engine is asked only while it is open; otherwise 0 is passed on as the texture size.
    const int maxTextureSize = dllOpen ? Ov3d_Get_GL_Max_Texture_Size() : 0;
    const std::string exe = mx::platform::executablePath();
    std::string created;
    std::time_t stamp = 0;
    const std::string version = KorvelGetFileVersionInformation(exe, created, stamp);

    std::vector<std::string> lines = mx::shell::aboutTextLines(
        withoutExtension(mx::platform::fileNameOf(exe)), version, glString(OV3D_GL_VERSION),
        glString(OV3D_GL_VENDOR), glString(OV3D_GL_RENDERER), maxTextureSize, KORVEL_);
    if (!ResolutionRemark.empty())
    {
        lines.push_back(ResolutionRemark);
        lines.push_back(ResolutionReason);
    }
    // The title has to be set before showModal, which hands it to the dialog script as part of the
    // window's description.
    Form_About->setWindowTitle(
        QString::fromStdString(mx::shell::administratorCaption(mx::platform::runningAsAdministrator())));
    Form_About->setAboutLines(lines);
    Form_About->FilePathEdit->setText(QString::fromStdString(mx::platform::folderOf(exe)));
    Form_About->FileNameEdit->setText(QString::fromStdString(mx::platform::fileNameOf(exe)));
    Form_About->CreationDateEdit->setText(QString::fromStdString(created));
    showModal(*Form_About);
}
