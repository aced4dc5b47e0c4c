#pragma once
// Viewport > "Flytrough" (the roaming camera along a point path) and "Show Flytrough waypints".

class TFormOv3;

// Binds the two items of the Viewport menu; part of connectPlaceCommands.
void connectFlyThroughCommands(TFormOv3& form);
