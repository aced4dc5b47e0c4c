#pragma once
// The solar report, panel list and user manual commands of the main form.

class TFormOv3;

// Connects File > "Solar panels " > "Detailed  report", "Define Customer" and the File > "Misc"
// panel lists and manual (the program entry calls it once).
void connectSolarCommands(TFormOv3& form);
