#pragma once
// The billboard clicks of the 3D view and the pop-up menu of a picked scene item.

class TFormOv3;

// Registers the billboard move and placing as click steps, and the item menu (part of
// connectMeasureCommands).
void connectBillboardClicks(TFormOv3& form);

// The pop-up menu of a picked measurement, billboard or sphere marker, and what the engine's
// pick of such an item opens (the menu, or the photo of a facade line).
void connectItemMenu(TFormOv3& form);
