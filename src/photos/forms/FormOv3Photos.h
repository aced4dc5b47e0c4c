#pragma once
// The photo and web-service commands of the main form: File > "Misc" > "Show on GoggleMap" and
// "Download Orthophoto".

class TFormOv3;

// Binds the photo subsystem's commands to their controls; connectAllCommands calls it once per
// main form.
void connectPhotosCommands(TFormOv3& form);
