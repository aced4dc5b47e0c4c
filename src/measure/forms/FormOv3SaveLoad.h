#pragma once
// The Measurements menu's save and import commands and the visibility of its items.

class TFormOv3;

// Binds them to their menu items (part of connectMeasureCommands).
void connectSaveLoadCommands(TFormOv3& form);
