/*
 * Turns the engine's rubber-band notifications into shared globals, distances and status texts.
 * displayRubberbandData picks the reads for a notification code; getLocations2 carries the main
 * chain, from point 2 through CheckObstruction and calculateDistances to the panels and the log.
 * Point arrays are held relative to OC, which is added wherever project coordinates are shown or
 * stored. A hit flag of 2 marks a point as usable, and 0 makes the distance code leave it out.
 * Point 1 has to be read before the observer, and the obstruction settled before the final
 * distances.
 */
#include "measure/Rubberband.h"

#include "engine/ov3dx.h"
#include "measure/MeasureCommands.h"
#include "measure/MeasureRecords.h"
#include "measure/MeasureState.h"
#include "measure/MeasureTexts.h"
#include "measure/MeasureUi.h"
#include "models/ModelOpen.h"
#include "models/ModelsState.h"
#include "platform/TextUtil.h"
#include "shell/ClickRouter.h"
#include "shell/Geodesy.h"
#include "core/Geometry.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"

#include <algorithm>

using mx::platform::format;

namespace
{

// Passes the text as an argument of "%s", so a percent sign in it is not taken as a format. Does
// nothing while no log is open.
void logLine(const std::string& text)
{
    if (SunGlobalLogfile)
        std::fprintf(SunGlobalLogfile, "%s", text.c_str());
}

void showLookAt()
{
    if (!ConfiguredForSolar)
        mx::measure::measureUi().setLookAtVisible(true);
}

// Takes the depth test as a parameter and all other looks from the globals, so CheckObstruction
// can switch the test for one search and then restore it.
void sendBandLook(int depthTest)
{
    Ov3d_Set_Mesh_Location_Parameters(rgbLineArray, rgbPoint1Array, rgbPoint2Array, lineWidth, pointSize,
                                      depthTest, pointsFlag);
}

} // namespace

void CheckObstruction()
{
    SSetTextOv3(3, "");
    // The search always runs with the depth test on; the user's setting comes back after it.
    const int remembered = depthTestFlag;
    depthTestFlag = 1;
    sendBandLook(1);
    const int r = Ov3d_Get_Mesh_Obstruction_Point(xyzArrayObstruction, &screenXObstruction,
                                                  &screenYObstruction, rgbArray2);
    depthTestFlag = remembered;
    sendBandLook(depthTestFlag);
    if (r < 0)
    {
        hitFlagObstruction = 0;
        SSetTextOv3(3, "Error");
    }
    else if (r == 0)
    {
        hitFlagObstruction = 0;
        SSetTextOv3(3, "No obstruction point");
    }
    else
    {
        // The flag must be 2 before calculateDistances runs, because that sets obstructionDistance
        // to 0 for any other value, and the next text prints it.
        hitFlagObstruction = 2;
        mx::measure::calculateDistances();
        SSetTextOv3(3, format("Obstruction at %.1lf m", obstructionDistance));
        SSetTextOv3(3, format("Obstruction: %.2lf %.2lf %.2lf", xyzArrayObstruction[0] + OC(0),
                              xyzArrayObstruction[1] + OC(1), xyzArrayObstruction[2] + OC(2)));
    }
    haveObstructionMessageFlag = 1;
    SSetTextOv3(
        0, format("%.2lf %.2lf %.2lf", xyzArray1[0] + OC(0), xyzArray1[1] + OC(1), xyzArray1[2] + OC(2)));
}

void Display_LocationsObserver()
{
    double p[3] = {0, 0, 0};
    if (hitFlagObserver == 2)
        for (int i = 0; i < 3; ++i)
            p[i] = xyzArrayObserver[i] + OC(i);
    SSetTextOv3(3, format("  Observer:  %.2lf %.2lf %.2lf   Delta: %d ", p[0], p[1], p[2],
                          static_cast<int>(ObserverElevation)));
}

namespace mx::measure
{

void getLocationsObserver()
{
    if (Ov3d_Get_Mesh_Location(4, &hitFlagObserver, xyzArrayObserver, &screenXObserver, &screenYObserver,
                               rgbArray2) == 0)
    {
        hitFlagObserver = 0;
        // With the flag at 0 and point 1 copied in, both the origin chosen by calculateDistances
        // and GlobalX1 to GlobalZ1 refer to point 1. This needs xyzArray1 to be current, so
        // getLocations1 reads point 1 first.
        std::copy_n(xyzArray1, 3, xyzArrayObserver);
    }
}

void getLocations1()
{
    if (Ov3d_Get_Mesh_Location(1, &hitFlag1, xyzArray1, &screenX1, &screenY1, rgbArray2) == 0)
        hitFlag1 = 0;
    showLookAt();
    getLocationsObserver();
    // Display_Locations1: with an observer height set, the observer follows point 1.
    if (hitFlag1 == 2 && haveObserverFlag != 0)
        getLocationsObserver();
}

// Measures from the observer if it is hit, otherwise from point 1; a length whose end point is not
// hit becomes 0. Dist2D and the azimuth use X and Y only, and DDZ is target minus observer. For
// offsets of 30, 40 and 120, Dist2D is 50 and DDZ is 120.
void calculateDistances()
{
    const int count = ++runCounters().distanceUpdates;
    const double* origin = hitFlagObserver == 2 ? xyzArrayObserver : xyzArray1;
    obstructionDistance = hitFlagObstruction == 2 ? Calculate_Length(origin, xyzArrayObstruction) : 0.0;
    rubberbandDistance = hitFlag1 == 2 && hitFlag2 == 2 ? Calculate_Length(origin, xyzArray2) : 0.0;
    GlobalX1 = xyzArrayObserver[0] + OC(0);
    GlobalY1 = xyzArrayObserver[1] + OC(1);
    GlobalZ1 = xyzArrayObserver[2] + OC(2);
    GlobalX2 = xyzArray2[0] + OC(0);
    GlobalY2 = xyzArray2[1] + OC(1);
    GlobalZ2 = xyzArray2[2] + OC(2);
    Dist2D = distance(GlobalX1, GlobalY1, GlobalX2, GlobalY2);
    AzimuthToTarget = azimD(GlobalX1, GlobalY1, GlobalX2, GlobalY2);
    LastObstructionDistance = obstructionDistance;
    Dist3D = rubberbandDistance;
    DDZ = GlobalZ2 - GlobalZ1;
    SSetTextOv3(0, format("---  %d dist: %.2lf", count,
                          distance(GlobalX1, GlobalY1, GlobalZ1, GlobalX2, GlobalY2, GlobalZ2)));
}

void getLocations2()
{
    // Without a point 2 the method stops here, so the distances, layer name and texts of the
    // previous reading stay as they were.
    if (Ov3d_Get_Mesh_Location(2, &hitFlag2, xyzArray2, &screenX2, &screenY2, rgbArray2) == 0)
    {
        hitFlag2 = 0;
        return;
    }
    int hit = 0;
    double xyz[3];
    char layer[256] = "", item[256] = "";
    float rgb[3];
    // A failed lookup keeps the former layer name.
    if (Ov3d_Get_Mesh_Location_At_Point(screenX2, screenY2, &hit, xyz, layer, item, rgb) != 0)
        GlobalLayerName2 = layer;
    // The search refreshes hitFlagObstruction, which the distances depend on. It calls
    // calculateDistances itself only when it finds a point, so the call below covers the other
    // results; after a find the counter therefore advances twice.
    CheckObstruction();
    calculateDistances();
    const std::string first = format(" X1: %.2lf Y1: %.2lf Z1: %.2lf", GlobalX1, GlobalY1, GlobalZ1);
    const std::string second = format(" X2: %.2lf Y2: %.2lf Z2: %.2lf", GlobalX2, GlobalY2, GlobalZ2);
    SSetTextOv3(0, first);
    logLine(" In measure  " + first + "\n");
    SSetTextOv3(1, second);
    logLine(" In measure  " + second + "\n");
    DisplayDistancesInOv3W("");
    GlobalAreaText.clear();
    if (Ov3d_MeasureList_Get_Count() > 0)
    {
        // Takes OC off again, so the measured values are relative to the origin like the engine's
        // arrays. The distance runs from the observer position to point 2.
        LocalX1 = GlobalX1 - OC(0);
        LocalY1 = GlobalY1 - OC(1);
        LocalZ1 = GlobalZ1 - OC(2);
        LocalX2 = GlobalX2 - OC(0);
        LocalY2 = GlobalY2 - OC(1);
        LocalZ2 = GlobalZ2 - OC(2);
        MeasuredArea = 0;
        MeasuredDistance = distance(LocalX1, LocalY1, LocalZ1, LocalX2, LocalY2, LocalZ2);
        logLine(format("-----  In measure MeasuredDistance %.2f\n", MeasuredDistance));
    }
    showLookAt();
}

void getLocationsObstruction()
{
    // The engine call fills the flag before the second operand tests it, so the order of the two
    // conditions matters. Any result other than a full hit ends as 0.
    if (Ov3d_Get_Mesh_Location(3, &hitFlagObstruction, xyzArrayObstruction, &screenXObstruction,
                               &screenYObstruction, rgbArray2) != 0 &&
        hitFlagObstruction == 2)
        calculateDistances();
    else
        hitFlagObstruction = 0;
}

void displayRubberbandData(int code)
{
    switch (code)
    {
    case -1:
        hitFlag0 = hitFlag1 = hitFlag2 = hitFlagObstruction = hitFlagObserver = 0;
        Display_LocationsObserver();
        break;
    case 3:
        // Both points and everything derived from them must be up to date before DoSaveMeasuring
        // runs.
        getLocations1();
        SelectedName.clear();
        getLocations2();
        DoSaveMeasuring(nullptr);
        break;
    case 4:
        getLocations1();
        getLocations2();
        break;
    case 5:
        // Cleared first, so no old obstruction survives if point 2 cannot be read; otherwise
        // CheckObstruction sets the flag anew.
        hitFlagObstruction = 0;
        getLocations2();
        break;
    case 6:
        if (haveObserverFlag != 0)
        {
            hitFlagObstruction = 0;
            getLocationsObserver();
            getLocations2();
        }
        else
        {
            hitFlagObserver = 0;
            Display_LocationsObserver();
        }
        break;
    case 7:
        hitFlagObserver = 0;
        Display_LocationsObserver();
        hitFlagObstruction = 0;
        getLocations2();
        break;
    default:
        break;
    }
}

void setMeshLocationMode(int mode)
{
    mx::shell::clickRouter().setEngineMode(OV3D_FLAG_MESH_LOCATION_MODE, mode);
    // Only switching off empties the panels; pausing keeps the last readings visible.
    if (mode == 0)
        for (int i = 0; i < 4; ++i)
            SSetTextOv3(i, "");
}

void applyDepthFlag(bool down)
{
    // The band and the measure list each have their own flag. Both get the same value here and are
    // then sent to the engine, since changing the globals alone would not reach it.
    depthTestFlag = depthTestFlag_ML = down ? 1 : 0;
    Ov3d_MeasureList_Set_Parameters(rgbLineArray_ML, rgbPoint1Array_ML, rgbPoint2Array_ML, lineWidth_ML,
                                    pointSize_ML, depthTestFlag_ML, pointsFlag_ML);
    Ov3d_WriteFlag(OV3D_FLAG_MEASURE_DEPTH_TEST, depthTestFlag_ML);
    sendBandLook(depthTestFlag_ML);
}

} // namespace mx::measure
