#pragma once
// The placement as the roof digitizing calls it: panels laid out on the roof, written to their
// files, and added to the scene through the main window's model-adding command.

#include "core/PanelStruct.h"

#include <string>
#include <vector>

// Places rows of panels on the three-point roof PA (project coordinates) with the template
// GlobalPanel (the "Solar Panels" dialog's choices), writes one Collada file per new panel into
// PANELSFOLDER, clears the digitizing overlays and adds the files to the scene, one engine layer
// per panel. Returns the files written, in panel order; empty (with a message, unless the user
// cancelled the layout) when nothing was placed.
std::vector<std::string> CreatePanelDAE(const TGIS_Point3D* PA, int NP, int Opacity, TColor TC1, TColor TC2,
                                        int ThicknessMM, double Tilt, int Repeat_in, int GapMM);
