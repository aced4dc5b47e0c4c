/*
 * Answers clicks in the 3D view by converting the clicked point to unscaled coordinates, storing
 * it in ForOBLIpoint and running a photo search on it. One look-up passes the point to the photo
 * windows, the other writes a text file and a status line. Both return false before changing
 * anything when no photos are loaded, so the caller can let the click go on.
 */
#include "phototools/PhotoClicks.h"

#include "photos/FacadePhotos.h"
#include "photos/ObliquePhotos.h"
#include "photos/PhotosState.h"
#include "platform/AtomicWrite.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "shell/KorvelFiles.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"

#include <cstdio>

namespace mx::phototools
{

namespace
{

void trace(const char* line)
{
    if (fp_prt)
        std::fputs(line, fp_prt);
}

bool photosLoaded()
{
    // Either kind of photo is enough.
    return DezeOblique != 0 || DezeOPK != 0;
}

TGIS_Point3D clickedPhotoPoint(const double project[3])
{
    const double shift[3] = {OC(0), OC(1), OC(2)};
    return photoPointOf(project, shift, SCALE);
}

} // namespace

TGIS_Point3D photoPointOf(const double project[3], const double shift[3], double scale)
{
    // The shift is the fixed point of the scaling: with shift 100 and scale 2, 120 becomes 110 and
    // 100 stays 100. The scale must not be zero.
    return {(project[0] - shift[0]) / scale + shift[0], (project[1] - shift[1]) / scale + shift[1],
            (project[2] - shift[2]) / scale + shift[2], 0};
}

std::string visibilityText(const TGIS_Point3D& point, int listLines, int obliques)
{
    // The list has one line more than the cameras counted, so 4 lines read as 3 cameras.
    return mx::platform::format("%.2lf %.2lf %.2lf ", point.X, point.Y, point.Z) + " Visible from " +
           std::to_string(listLines - 1) + " Cameras out of " + std::to_string(obliques);
}

bool obliqueLookupAt(const double project[3])
{
    if (!photosLoaded())
        return false;
    trace("  -> Entering Alt-Shift oblique/OPK block.\n");
    ForOBLIpoint = clickedPhotoPoint(project);
    StretchOblique(ForOBLIpoint);
    mx::photos::facadeEvents().photoSearched.notify(ForOBLIpoint); // the facade step
    return true;
}

bool visibilityCountAt(const double project[3])
{
    if (!photosLoaded())
        return false;
    trace("  -> Entering Ctrl-Shift oblique/OPK block.\n");
    ForOBLIpoint = clickedPhotoPoint(project);
    const std::vector<std::string> list = CountRelevantObliques(ForOBLIpoint);
    std::string text;
    for (const std::string& line : list)
        text += line + "\n";
    const std::string file = KORVEL_T + "txt.txt";
    std::string error;
    // If the write fails the file is not opened, but the count still reaches the status strip.
    if (mx::platform::writeAtomically(file, text, error))
        ShowKorvelTextFile(file);
    const std::string status = visibilityText(ForOBLIpoint, static_cast<int>(list.size()), DezeOblique);
    SSetTextOv3W(status);
    // Leaves the coordinates out of the trace; the search text is part of what visibilityText
    // builds.
    trace(("  -> " + status.substr(status.find(" Visible from ")) + "\n").c_str());
    return true;
}

} // namespace mx::phototools
