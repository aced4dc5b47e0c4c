#pragma once
// The panel records: building a placed panel from its corners and the template, merging panels
// read from files, finding, removing and measuring records. The store lives in core/PanelStore.h.

#include "core/PanelStruct.h"

#include <string>

// Builds a panel from its corners (LL, UL, UR, LR), the arguments and the template GlobalPanel,
// lifts it by the template's Lift along its upward normal, and appends it to panels; stored
// receives the record as stored. Its Filename is the panel's own file in PANELSFOLDER (empty
// while no model is open); its TextureName the template's (or the applied module's) bare picture
// name. False, with error set and the store unchanged, when the store is full or the name, file
// name or texture name does not fit its field. createBox and masterCrossDir are not used.
bool AddPanelToGlobalArray(const TGIS_Point3D* panelPoints, int NP, const std::string& Name, bool createBox,
                           float thickness, TColor color1, TColor color2, int opacity, double tilt,
                           double azimuth, const TGIS_Point3D* originalRoofPoints,
                           const TGIS_Point3D* masterCrossDir, PANEL& stored, std::string& error);

// Merges panelsT into panels: names empty after trimming and names already stored (any case) are
// skipped; the merge stops when panels holds 500. panelsT is emptied. Returns the number added.
int AddPanelsT();

// Index in panels of the first record named Name (any case); -1 when none.
int GetPanelIndexFromName(const std::string& Name);

// Removes the first record named panelName (any case); its own file in PANELSFOLDER gets the
// extension ".DA-" (a failed rename is ignored). A name not stored changes nothing.
void DeletePanelByName(const std::string& panelName);

// The text after the first "/" of the name (at most 12 characters), or the name's first 12.
std::string GetGroup(const PANEL& p);
// The number after the first "/" of the name (0 when no digits follow); -1 without a "/".
int GetPanelGroup(const PANEL& p);

// The centre moved by Lift along the unit normal of the roof points (no flip); p unchanged.
TGIS_Point3D LiftPanel(const PANEL& panel, float Lift);

// Tilt and azimuth [deg] from the corners, also stored in DTilt and DAzimuth; both 0 (record
// unchanged) for degenerate corners.
void CalculatePanelOrientation(PANEL& panel, double& azimuth, double& tilt);

// A stand-alone list of up to 100 panels.
struct PANEL_LIST
{
    PANEL list[100];
    int count = 0;
};
int ExtractNumericSuffix(const std::string& name);
void SortPanelList(PANEL_LIST& list);
void DeletePanelFromList(PANEL_LIST& list, int index);
void DeletePanelFromListByName(PANEL_LIST& list, const std::string& panelName);
void ClearPanelList(PANEL_LIST& list);
PANEL GetPanel(const PANEL_LIST& list, int index);
