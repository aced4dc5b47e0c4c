#pragma once
// Labels above the placed panels (number and construction group letter, coloured by group) and
// the display switch of the digitized roof planes.

#include "core/PanelStruct.h"

#include <functional>
#include <string>
#include <vector>

// ma not 0: regroups the panels and puts a label above each; 0: removes the labels. Either way
// the labels and snap markers made earlier by the panel code go first; the user's measurements,
// billboards and markers stay.
void AddNamesToPanels(int ma);

// Shows (1) or hides (0) the engine layers whose names contain "_roof_polygon_geometry" (the layer
// table read afresh, so roof planes added since the model opened count), and draws the scene.
void ShowHideroofplanes(int flag);

namespace mx::panels
{

struct LabelColour
{
    unsigned char red, green, blue;
};
// Yellow, green, red, cyan, magenta, orange, coral.
extern const LabelColour kLabelColours[7];

// The label of a panel: its name up to the first "/" and its group letter ("12/345" in group B
// gives "12B").
std::string panelLabelText(const PANEL& p);

// The distinct group letters of the stored panels, sorted without regard to case (a panel in no
// group contributes the letter 0).
std::vector<char> distinctGroupLetters();

// The colour of a group letter: its rank among the letters present, modulo 7.
LabelColour labelColourFor(char letter, const std::vector<char>& letters);

// Called with the new state whenever AddNamesToPanels ticks or unticks "Show labels" (the main
// window points it at its menu item); empty: nobody is told.
void setLabelTickObserver(std::function<void(bool shown)> observer);
// Whether an observer is set (a test of the assembled program checks it).
bool labelTickObserverSet();

} // namespace mx::panels
