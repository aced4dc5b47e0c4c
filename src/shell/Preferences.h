#pragma once
// Window-free logic behind the Preferences and File menus: the grey and sepia copies of the
// first layer's texture, the engine render-mode sequence, the settings the preference commands
// store, and which File-menu items the File menu shows when it opens.

#include <string>
#include <vector>

class TDibImage;
struct TRGB;

namespace mx::platform
{
class IniFile;
}

// Sepia-tones a 24-bit image in place, row by row from the top; images of another depth are
// left unchanged. Returns the image height.
int SepiaDib(TDibImage* image);

namespace mx::shell
{

// One pixel toned sepia: each channel a weighted sum of the old red, green and blue, limited
// to 255 and cut to an integer.
TRGB sepiaPixel(const TRGB& pixel);

enum class TextureFilter
{
    Gray,
    Sepia
};

// Makes the grey or sepia copy of a JPEG texture when the copy does not exist yet (an existing
// copy is used unchanged). The copy is written under a temporary name and renamed into place,
// so a failed write leaves no half file. False, with error set, when the source cannot be
// decoded (a JPEG too costly to decode is refused unread, error saying why and how to mend it),
// the copy has no name or cannot be written; nothing is written then.
bool makeTextureCopy(const std::string& source, const std::string& copy, TextureFilter filter,
                     std::string& error);

// Engine flag 79 for the render mode counter after it was advanced: 8, 3, 0 at position
// mode modulo 3, so the presses from a counter of 0 give 3, 0, 8, 3, ...
int renderModeFlagValue(int mode);

// The texture size limit an item of "Reduce texture size" stands for (16384, 8192 or 4096);
// 0 for any other caption.
int textureLimitFromCaption(const std::string& caption);

// The settings file "Korvel.ini" as the program uses it: each problem of the file (unreadable,
// too large, read-only, a value it cannot hold) is told once, in the trace file and a message box.
// The temporary copies that writes of a killed run left beside it are removed first.
mx::platform::IniFile* openSettingsFile(const std::string& fileName);

// Stores the preference values the commands change.
bool storeConfiguredForSolar(mx::platform::IniFile& ini, bool configured);
bool storeImperialUnits(mx::platform::IniFile& ini, bool imperial);
bool storeTextureLimit(mx::platform::IniFile& ini, int limit_px);

// What the File menu reads when it opens.
struct FilesMenuInputs
{
    int obliqueCount = 0;                 // oblique photos loaded with the model
    std::vector<std::string> shownLayers; // names of the engine layers whose output flag is set
    int billboardCount = 0;               // billboards in the scene
    std::string modelFileName;            // the current model file, empty without one
};

// What the File menu shows when it opens.
struct FilesMenuState
{
    bool withObliquesVisible = false;   // "Zip the model" > "With obliques"
    bool showRoofPlanesChecked = false; // "Solar panels " > "Show roof planes"
    bool showLabelsChecked = false;     // "Solar panels " > "Show labels"
    bool exportGcpVisible = false;      // "Export GCP"
    bool cleanModelVisible = false;     // "Clean the model"
    // The model's "_Todelete.txt" name; empty when the model file does not exist (the
    // caller then keeps its old name).
    std::string todeleteVerticesFile;
};

// The File menu's state from its inputs. "Clean the model" shows only when the model file and
// its "_Todelete.txt" both exist.
FilesMenuState filesMenuState(const FilesMenuInputs& inputs);

} // namespace mx::shell
