#include "phototools/forms/FormOv3PhotoTools.h"

#include "measure/MeasureEvents.h"
#include "shell/ClickRouter.h"
#include "shell/ControlPointGrabber.h"
#include "photos/WebServices.h"
#include "phototools/PhotoClicks.h"
#include "phototools/forms/FormOv3Obliques.h"
#include "phototools/forms/UnitPhoto.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "shell/forms/BindCommand.h"
#include "shell/forms/Unit1.h"

#include <QAction>

void TFormOv3::ShowonGoggleMap1Click(QObject* /*Sender*/)
{
    SSetTextOv3W(mx::photos::terrainHeightText(ViewGoogleMap()));
}

void TFormOv3::DownloadOrthophoto1Click(QObject* /*Sender*/)
{
    const mx::photos::WebServices services = mx::photos::webServicesFromSettings(KORVELINI, KORVEL_T);
    const std::string picture = services.orthophotoOutputFile;
    if (DownloadOrthophoto(OCENTERLat, OCENTERLon, 1000.0, picture) > 0)
        mx::shell::showResultFile("Orthophoto", picture);
    else // an older picture of that name would show another place or time
        ShowMessage("The orthophoto could not be downloaded.\nDetails in " + services.orthophotoLogFile);
}

void connectPhotoToolsCommands(TFormOv3& form)
{
    bindCommand(form, form.ShowonGoggleMap1, &TFormOv3::ShowonGoggleMap1Click);
    bindCommand(form, form.DownloadOrthophoto1, &TFormOv3::DownloadOrthophoto1Click);
    // Alt+click shows the best photo of the read-out point, Ctrl+click counts the photos that see
    // it; without a photo set the click goes on as if the key were not held.
    mx::shell::clickRouter().addClickStep(
        "photo look-up", mx::shell::kClickRankLookup,
        [](mx::shell::ClickContext& click)
        {
            const double project[3] = {FromModel_X, FromModel_Y, FromModel_Z};
            if (click.alt && mx::phototools::obliqueLookupAt(project))
                return mx::shell::Flow::Done;
            if (click.ctrl && mx::phototools::visibilityCountAt(project))
                return mx::shell::Flow::Done;
            return mx::shell::Flow::Continue;
        });
    // A picked facade line opens its photo.
    mx::measure::measureEvents().facadeLinePicked.join("phototools", [](const std::string& photo)
                                                       { ShowPhotoBigWindow(photo, 0, 0); });
    connectObliqueCommands(form);
}
