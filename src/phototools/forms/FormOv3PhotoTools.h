#pragma once
// The photo tools of the main form: File > "Misc" > "Show on GoggleMap" and "Download
// Orthophoto", the photo look-ups of a click in the view, and the photo window of a picked
// facade line.

class TFormOv3;

// Binds the photo tools' commands to their controls and joins them to the click router and to
// measuring's picks; connectAllCommands calls it once per main form.
void connectPhotoToolsCommands(TFormOv3& form);
