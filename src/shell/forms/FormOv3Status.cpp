// The status bar panels, the hints of menus and tools, the click trace and the one-second timer.
#include "shell/forms/Unit1.h"

#include "shell/forms/FormOv3Shell.h"

#include "platform/IniFile.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolButton>

namespace
{

// Takes the status tip of the control or menu item under the mouse as the application's hint
// and hands it to the main window's hint handler; the main window's status bar keeps its panels.
class HintRouter : public QObject
{
public:
    explicit HintRouter(TFormOv3& form) : QObject(&form), m_form(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::StatusTip)
            return false;
        m_form.CurrentHint = static_cast<QStatusTipEvent*>(event)->tip().toStdString();
        m_form.ApplicationEvents1Hint(watched);
        return true;
    }

private:
    TFormOv3& m_form;
};

} // namespace

void SSetTextOv3(int i, const std::string& text_in)
{
    if (!FormOv3 || i < 0 || i >= TFormOv3::kStatusPanelCount || !FormOv3->StatusPanels[i])
        return;
    FormOv3->StatusPanels[i]->setText(QString::fromStdString(mx::shell::tabsToBlanks(text_in)));
}

void TFormOv3::ApplicationEvents1Hint(QObject* /*Sender*/)
{
    if (mx::shell::hintShowsOnStatusPanel(CurrentHint))
        SSetTextOv3(0, CurrentHint);
}

void TFormOv3::LogTToolButtonClick(QObject* Sender)
{
    const auto* button = qobject_cast<const QToolButton*>(Sender);
    mx::shell::writeClickTrace(SunGlobalLogfile, button != nullptr,
                               button ? button->objectName().toStdString() : std::string());
}

void TFormOv3::Timer1Timer(QObject* /*Sender*/)
{
    ++elapsed;
    if (!fileLoaded)
    {
        if (!mx::shell::modelWait().ended)
            setWindowTitle(QString::fromStdString(mx::shell::waitingForModelCaption(elapsed)));
        return;
    }
    // Read anew on every tick: the sibling program writes the extent while this one runs.
    const std::string lastExtent =
        KORVELINI ? KORVELINI->ReadString("Korvel", "Last Extent", "") : std::string();
    // OriginalModelMinMax holds the model's offset already: adding Offset again would move the
    // model away from where Planora shows it.
    if (mx::shell::planoraExtentLeftModel(lastExtent, ProjectMinMax, OriginalModelMinMax))
        LabelForHelp->setText(QString::fromStdString(LabelForHelpCaption));
}

namespace mx::shell
{

void installHintFilter(TFormOv3& form)
{
    qApp->installEventFilter(new HintRouter(form));
}

} // namespace mx::shell
