#pragma once
// The measurement and icon tables of the Measurements menu, and the workbook as the place where
// every listing of the program is shown.

class TFormOv3;

// Binds "List measurements/Polygons", "List icons" and "Display details", and joins the
// measurements workbook to the shell's listing hook; part of connectMeasureCommands.
void connectTableCommands(TFormOv3& form);
