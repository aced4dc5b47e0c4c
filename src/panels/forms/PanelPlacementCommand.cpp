/*
 * Turns the digitized roof and its settings into a placement request, runs it, and loads the
 * resulting panel files through the main form. Notices are shown whether or not panels were
 * placed, while the overlays are cleared and the scene extended only when files came back.
 */
#include "panels/forms/PanelPlacementCommand.h"

#include "engine/ov3dx.h"
#include "panels/PanelPlacement.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/forms/Unit1.h"

std::vector<std::string> CreatePanelDAE(const TGIS_Point3D* PA, int NP, int Opacity, TColor TC1, TColor TC2,
                                        int ThicknessMM, double Tilt, int Repeat_in, int GapMM)
{
    // Empties the dialog's list first, so a placement that fails does not leave the files of an
    // earlier one in it.
    if (FormOv3)
        FormOv3->ReadModelDlg.Files.clear();
    mx::panels::PlacementRequest request;
    // At most ten points are copied, so NP = 14 gives 10. A null PA or an NP of zero or less
    // leaves the roof empty.
    if (PA && NP > 0)
        request.roof.assign(PA, PA + std::min(NP, 10));
    request.opacity = Opacity;
    request.color1 = TC1;
    request.color2 = TC2;
    request.thickness_mm = ThicknessMM;
    request.tilt_deg = Tilt;
    request.repeat = std::max(1, Repeat_in);
    request.gap_mm = GapMM;
    request.panelsFolder = PANELSFOLDER;
    request.log = SunGlobalLogfile;
    request.askSkew = [](const std::string& caption)
    { return KorvelMessageBox("Please select what to fix", caption, "Skew,Tilt,None", 9); };
    const mx::panels::PlacementResult result = mx::panels::placePanels(request);
    for (const std::string& notice : result.notices)
        ShowMessage(notice);
    if (result.files.empty())
    {
        // A layout the user cancelled ends silently; other failures show their error text.
        if (!result.error.empty() && !result.cancelled)
            ShowMessage(result.error);
        return {};
    }
    // Reached only with files written, so the digitized marks stay visible after a failure.
    Ov3d_MeasureList_Clear();
    Ov3d_Measure_Billboard_Delete_All();
    Ov3d_Sphere_Marker_Delete_All();
    if (FormOv3)
    {
        FormOv3->ReadModelDlg.Files = result.files;
        FormOv3->AddmodelsClick(nullptr);
    }
    return result.files;
}
