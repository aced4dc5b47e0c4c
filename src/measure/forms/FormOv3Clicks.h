#pragma once
// Joins the view's click dispatcher to the presses over the 3D view.

class TFormOv3;

void connectViewClicks(TFormOv3& form);

// The pop-up menu of a picked measurement, billboard or sphere marker, and what the engine's
// pick of such an item opens (the menu, or the photo of a facade line).
void connectItemMenu(TFormOv3& form);
