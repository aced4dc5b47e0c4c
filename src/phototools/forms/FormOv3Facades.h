#pragma once
// File > "Facade photos" ("Create container", "Show location") and File > "Analyze EXIF", and the
// facade photo window's part in a picked line and a photo search.

#include <string>

class TFormOv3;

// Builds the facade container of the open model's "FACADES" folder (or a folder the user picks)
// from one EXIF reader run and the sight lines cast into the scene; returns its path, or "" when
// none was written (the reason shown).
std::string CreateFacadesContainer(TFormOv3& form);

// Binds the commands, and joins the photo window to picked facade lines, photo searches and
// model opens; connectAllCommands calls it once per main form.
void connectFacadeCommands(TFormOv3& form);
