#pragma once
// The oblique photo and vector file commands of the main form: Preferences > "Show Obliques 360
// deg.", File > "List shape file" and File > "Import shape file", and the oblique photo window
// joined to the photo search.

class TFormOv3;

// Binds the commands and joins the window to the search; connectPhotoToolsCommands calls it.
void connectObliqueCommands(TFormOv3& form);
