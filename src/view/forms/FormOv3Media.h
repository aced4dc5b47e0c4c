#pragma once
// The view's pictures and films: "Save Scene", "Create video" and "Create panorama".

class TFormOv3;

// Binds the commands; connectViewCommands calls it.
void connectMediaCommands(TFormOv3& form);

// Makes a video: mode 0 turns once around the scene, mode 1 flies the loaded path.
void CreateVideo(int ma);
