#pragma once
// What the view shows besides the scene: the status strip, the screen decals and the colours of
// the colour maps.

#include <map>
#include <string>
#include <vector>

class QString;

namespace mx::engine
{

struct StatusStrip
{
    static constexpr int kDefaultHeight_px = 30;
    bool shown = true;
    int height_px = kDefaultHeight_px;
    std::string text;         // 8-bit text exactly as given (Windows-1252)
    int fontColor = 0xFFFFFF; // 0x00BBGGRR
    int fontSize_pt = 12;

    // Height the strip takes from the top of the view; 0 when hidden.
    int visibleHeight_px() const { return shown ? height_px : 0; }
};

enum class DecalPlacement
{
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
    Anywhere
};

// Placement from its name ("Top_Left", ...); Anywhere for any other text.
DecalPlacement decalPlacementFromName(const std::string& name);

// A picture laid over the view. size is its width in percent of the view's width; screenX and
// screenY place an Anywhere decal's centre in percent of the view from the left and the top;
// rotation clockwise on screen [deg].
struct Decal
{
    std::string name;
    std::string imageFile;
    DecalPlacement placement = DecalPlacement::TopLeft;
    float size_percent = 10.0f;
    int frame = 0;
    float rotation_deg = 0.0f;
    float screenX_percent = 0.0f;
    float screenY_percent = 0.0f;
    int visible = 1;
};

struct ViewState
{
    StatusStrip statusStrip;
    std::vector<Decal> decals;
    // Colour map entries by id (268 top of the height map, 271 its bottom).
    std::map<int, std::vector<float>> colorMap;

    Decal* findDecal(const std::string& name);
};

// The text of a caller's 8-bit string: UTF-8 as it is, else Windows-1252 (the status texts of
// older callers carry "°" as the single byte 0xB0).
QString fromWindowsText(const std::string& bytes);

} // namespace mx::engine
