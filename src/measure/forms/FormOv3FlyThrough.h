#pragma once
// Viewport > "Flytrough" (the roaming camera along a point path) and "Show Flytrough waypints".

class TFormOv3;

// With the item ticked: asks the path file and the video duration and places the observer at the
// path's start; unticked: forgets the path and returns to the ordinary view.
void FlytroughVieportClick(TFormOv3& form);
// Writes "FTWP.csv" of the loaded path and shows it in the measurements workbook.
void ShowFlytroughwaypints1Click(TFormOv3& form);

// Binds the two items of the Viewport menu.
void connectFlyThroughCommands(TFormOv3& form);
