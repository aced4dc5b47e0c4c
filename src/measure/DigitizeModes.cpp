/*
 * Turns the choice of a digitizing mode into a set of global flags by which later clicks are
 * interpreted. The line, polygon, facade and fly-through functions write the kind flags through
 * armKind, then MyLineClick asks for the missing values and zeroes the point counts. Roofs, areas
 * and blocks do that work themselves and also switch the engine into its mesh location mode.
 * BlockDepth doubles as a mode mark: positive for roofs, negative for a block. resetDigitizeMode
 * has to run before arming, because an arm function sets what its own mode needs and leaves the
 * rest as it was.
 */
#include "measure/DigitizeModes.h"

#include "core/FixedTable.h"
#include "core/PanelStore.h"
#include "engine/ov3dx.h"
#include "measure/MeasureState.h"
#include "measure/MeasureUi.h"
#include "platform/TextUtil.h"
#include "shell/ClickRouter.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellState.h"

#include <cmath>
#include <cstdlib>

namespace
{

void showHelp(const std::string& caption)
{
    LabelForHelpCaption = caption;
    mx::measure::measureUi().showHelp(caption);
}

// A query's text read as its leading decimal number; 0 when it starts with none.
double leadingNumber(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

// Asks one value of the armed kind; after the dialog, keys work again and the engine takes clicks.
bool askValue(const std::string& caption, std::string& value)
{
    const mx::shell::InputBlockedWhileDialog blocked(true);
    return MyInputQuery(caption, "Specify the value (m)", value);
}

// Writes the four kind flags together, so that a kind armed earlier cannot survive into the new
// one. BlockDepth and GLOBALZUZ4DIGITIZING are not touched here.
void armKind(bool line, int polygon, bool facade, bool flytrough)
{
    mx::measure::setDigiArmed(true);
    IsLine = line;
    IsPolygon = polygon;
    IsFacade = facade;
    IsFlytrough = flytrough;
}

} // namespace

void MyLineClick()
{
    // A facade is armed with IsLine set and so takes class 1 as well.
    if (IsLine || IsFlytrough)
        DIGITIZELINEORPOLYGON = 1;
    if (IsPolygon != 0)
        DIGITIZELINEORPOLYGON = 2;
    DigitizeForMeasuring = false;
    if (IsFacade)
    {
        // The last distance is offered with one decimal: 12.34 shows as 12.3, and accepting it
        // unchanged stores 12.3.
        std::string value = mx::platform::format("%.1f", DistToFacade);
        if (!askValue("Distance from the facade", value))
            return;
        DistToFacade = static_cast<float>(leadingNumber(value));
        ShowMessage("Click upper left, two points on the facade and lower right");
    }
    if (IsFlytrough)
    {
        std::string value = "100";
        if (!askValue("Fly above model", value))
            return;
        // "80 m" gives 80; a text that starts with no number gives a height of 0.
        FlytroughAlt = static_cast<float>(leadingNumber(value));
    }
    NWPW = NWPS = 0;
    showHelp("\tClick to digitize. Rightclick to finish.");
}

namespace mx::measure
{

void resetDigitizeMode()
{
    GLOBALZUZ4DIGITIZING = 0;
    BlockDepth = 0;
    DIGITIZELINEORPOLYGON = 0;
    IsFacade = false;
    IsFlytrough = false;
    IsPolygon = 0;
    IsLine = false;
    FlytroughAlt = 0;
}

void digitizeButtonPressed()
{
    NWPW = NWPS = 0;
    ROOF = 0;
    GlobalPanel.Length = 0;
}

void digitizeMenuClosed()
{
    setDigiArmed(false);
}

void armLine()
{
    armKind(true, 0, false, false);
    MyLineClick();
}

void armElevatedPolygon()
{
    armKind(false, 1, false, false);
    // Stays set until resetDigitizeMode clears it; armPolygon does not, so it relies on that
    // reset.
    GLOBALZUZ4DIGITIZING = 0.2f;
    MyLineClick();
}

void armPolygon()
{
    armKind(false, 1, false, false);
    MyLineClick();
}

void armPolygonWithThickness()
{
    armKind(false, 2, false, false);
    MyLineClick();
}

void armFlytrough()
{
    armKind(false, 0, false, true);
    MyLineClick();
}

void armFacade()
{
    armKind(true, 0, true, false);
    MyLineClick();
}

std::string roofsHelp()
{
    return " \t Click to start 4+ points for flat plane or 3 points for panels. Rightclick to finish.";
}

void armRoofs()
{
    armKind(false, 1, false, false);
    GlobalPanel.DTilt = 0;
    BlockDepth = 0.1;
    DIGITIZELINEORPOLYGON = 2;
    DigitizeForMeasuring = false;
    GlobalColor = 0x0000FF;
    NWPW = NWPS = 0;
    mx::shell::clickRouter().setEngineMode(OV3D_FLAG_MESH_LOCATION_MODE, 0);
    showHelp(roofsHelp());
}

void armArea()
{
    setDigiArmed(true);
    NWPS = NWPW = 0;
    DigitizeForMeasuring = true;
    mx::shell::clickRouter().setEngineMode(OV3D_FLAG_MESH_LOCATION_MODE, 0);
    showHelp("\tClick on the  vertex points. Rightclick to finish.");
}

bool armBlock()
{
    setDigiArmed(true);
    BlockDepth = 5.0;
    std::string value = "5";
    if (!MyInputQuery("Block creating", "Block height (in meters)", value))
    {
        // A positive depth would read as the roof mode: a cancelled block arms nothing.
        BlockDepth = 0;
        setDigiArmed(false);
        return false;
    }
    // The sign typed does not matter: "5" and "-5" both give -5, which keeps a block apart from
    // the positive depth of the roof mode.
    BlockDepth = -std::fabs(leadingNumber(value));
    DIGITIZELINEORPOLYGON = 2;
    DigitizeForMeasuring = false;
    {
        // The guard ends with this inner block, before the engine mode is changed. When no colour
        // is chosen, GlobalColor stays and the block is armed all the same.
        const mx::shell::InputBlockedWhileDialog blocked;
        if (const auto colour = measureUi().chooseBlockColour(GlobalColor))
            GlobalColor = *colour;
    }
    NWPW = NWPS = 0;
    mx::shell::clickRouter().setEngineMode(OV3D_FLAG_MESH_LOCATION_MODE, 0);
    showHelp("\t Click to start.Rightclick to finish.");
    return true;
}

// Taking the array by reference puts its size into the type, so a list of another length does not
// compile.
bool appendWaypoint(WAYPOINT (&list)[MAX_WAYPOINTS], int& count, const WAYPOINT& point)
{
    if (mx::core::appendToTable(list, count, point))
        return true;
    ShowMessage(
        mx::platform::format("A shape holds at most %d points. Rightclick to finish it.", MAX_WAYPOINTS));
    return false;
}

void abortDigitizing()
{
    setDigiArmed(false);
}

} // namespace mx::measure
