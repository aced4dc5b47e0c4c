#pragma once
// The main window as measuring and the 3D view see it: it answers what they ask of the windows
// (measure/MeasureUi.h, view/ViewUi.h) with the "Measure/Billboard" dialog, the "Solar Panels"
// dialog, the tool bar and the help line, and the web services.

class TFormOv3;

// Joins the main window's answers for the life of form (they leave when it is destroyed);
// connectMeasureCommands calls it.
void joinMainWindowUi(TFormOv3& form);
