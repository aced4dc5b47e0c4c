#pragma once
// Joins the view's click dispatcher to the presses over the 3D view.

class TFormOv3;

void connectViewClicks(TFormOv3 &form);
