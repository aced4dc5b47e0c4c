/*
 * Ties menu items, the mode switch and the timer of the main window to member functions of
 * TFormOv3, and adds the filter that feeds status tips to the form. After this one pass at
 * start-up, control runs from a control's signal straight to its handler.
 */
#include "shell/forms/FormOv3Shell.h"

#include "shell/forms/BindCommand.h"
#include "shell/forms/Unit1.h"

#include <QRadioButton>

// The form's controls must exist before this call, since their pointers are read here.
void connectShellCommands(TFormOv3& form)
{
    // ---- File ----
    bindCommand(form, form.Files1, &TFormOv3::Files1Click);
    bindCommand(form, form.Cleantemporaryfiles1, &TFormOv3::Cleantemporaryfiles1Click);
    bindCommand(form, form.About1, &TFormOv3::About1Click);
    bindCommand(form, form.Exit1, &TFormOv3::Exit1Click);
    // ---- Preferences ----
    bindCommand(form, form.Normal1, &TFormOv3::Normal1Click);
    bindCommand(form, form.Gray1, &TFormOv3::Gray1Click);
    bindCommand(form, form.Sepia1, &TFormOv3::Sepia1Click);
    bindCommand(form, form.Highaccuracy1, &TFormOv3::Highaccuracy1Click);
    bindCommand(form, form.Usetexture1, &TFormOv3::Usetexture1Click);
    bindCommand(form, form.ShowLogo1, &TFormOv3::ShowLogo1Click);
    bindCommand(form, form.Togglerendermode1, &TFormOv3::Togglerendermode1Click);
    bindCommand(form, form.CofigireforSolarPlanning1, &TFormOv3::CofigireforSolarPlanning1Click);
    bindCommand(form, form.Imperialunits1, &TFormOv3::Imperialunits1Click);
    bindCommand(form, form.M16384, &TFormOv3::M16384Click);
    bindCommand(form, form.M8192, &TFormOv3::M8192Click);
    bindCommand(form, form.M4096, &TFormOv3::M4096Click);
    // ---- Tool bar, status bar, timer ----
    bindCommand(form, form.Locations_Off, &TFormOv3::Locations_OffClick);
    // Not tied to one control: each call installs one more filter on the whole application, so a
    // form needs exactly one.
    mx::shell::installHintFilter(form);
    bindCommand(form, form.Timer1, &TFormOv3::Timer1Timer);
}
