#pragma once
// Moving and lifting placed panels: the picked panel, or its construction group, is shifted in the
// engine, in the store (corners, centre, latitude and longitude) and in its Collada file, so that
// scene, store and files stay in step. A roof polygon is lifted in the engine only.

#include "core/PanelStruct.h"

#include <string>
#include <vector>

namespace mx::panels
{

constexpr int kMaxMovedPanels = 250;
constexpr double kNoHeight = -9990.0; // a vertical component below this means "derive it from the roof"

// What the measuring command leaves for the panel tools: the picked layer and the two measured
// points (project coordinates) with the move vector prepared from them.
struct PanelPick
{
    std::string layerName;                // engine layer of the picked item
    TGIS_Point3D first{}, second{};       // first and second measured point
    TGIS_Point3D moveVector{0, 0, -9999}; // the snap vector, or (0, 0, -9999) when none was made
};

struct MoveOutcome
{
    bool acted = false;     // something moved (the dialog then closes)
    std::vector<int> moved; // store indices moved
    std::string message;    // for the user when the move was refused or a panel could not follow
};

// The members a move of the panel at index takes: the panel alone (PanelOrGroup 1, or a panel in
// no group), else every panel layer of its group letter in layer-table order, at most 250.
std::vector<int> moveMembers(int index, int panelOrGroup);

} // namespace mx::panels

// The move buttons: moves the picked panel (or its group, by PanelOrGroup) by the pick's vector
// when the first point lies on a panel and not on the panel under the second point. Labels shown
// before are shown again afterwards.
mx::panels::MoveOutcome DoMovepanels(const mx::panels::PanelPick& pick);

// Moves the picked panel or group by (DXIN, DYIN, DZIN) [m]. IDX2 is the panel under the second
// point or -1. A vertical component below -9990 is derived from the roof: with a target panel the
// roof point under the nearest corner is carried onto the second point; without one the corner
// keeps its height above the roof at the new place. A ray that meets no roof refuses the move.
mx::panels::MoveOutcome MovePanels(double DXIN, double DYIN, double DZIN, int IDX2,
                                   const mx::panels::PanelPick& pick);

// Shifts p's corners and centre by (DX, DY, DZ), recomputes its latitude and longitude and
// rewrites its Collada file. False, with error set and p unchanged, when the file cannot be
// written.
bool UpdatePanelCornersAfterTranslation(double DX, double DY, double DZ, PANEL& p, std::string& error);
// p with its corners and centre shifted by (DX, DY, DZ) [m] and its latitude and longitude
// computed again; writes nothing.
PANEL translatedPanel(const PANEL& p, double DX, double DY, double DZ);

// Lifts the picked panel (or its group) by Lift [m] along the panel's upward normal, or the picked
// roof polygon along its own upward normal (engine only). Lift may be negative.
mx::panels::MoveOutcome LiftPanels(const mx::panels::PanelPick& pick, double Lift);

// The vertical offset that keeps a panel on its roof plane for a horizontal move (DX, DY).
double GetDZ2TranslatePanel(const PANEL& panel, double DX, double DY);
