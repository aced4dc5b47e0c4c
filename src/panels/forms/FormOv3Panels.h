#pragma once
// The panel layout's commands of the main form: File > "Solar panels " (the module table),
// File > "Misc" > "List panels", "Sort panels" and "Panel infol form one palel file (dae)".

class TFormOv3;

// Makes the "Solar Panels" dialog and binds the panel commands to their menu items;
// connectAllCommands calls it once per main form.
void connectPanelsCommands(TFormOv3& form);
