#pragma once
// Billboards: small pictures the engine shows at points of the scene (text labels, signs,
// measurement labels), drawn here into BGRA images; a sign or label whose name holds "SPHERE" or
// "CRANE" becomes a sphere marker instead and is recorded in the model's
// "SpheresAndCranes.csv".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QImage;

// One engine billboard with its image (BGRA rows, top row first, when alphaFlag is nonzero). The
// 224 bytes up to imagePtr are the record as icon files store it.
#pragma pack(push, 1)
struct BILLBOARD_DATA
{
    char id[80];
    std::int32_t imageSize, imageWidth, imageHeight, alphaFlag, pivotTypeFlag, staticFlag, visibleFlag,
        oglReplaceFlag, typeFlag, spareFlag;
    float rgb_Line_Array[3];
    float lineWidth;
    double height;
    double position[3], pivot[3], rotationStatic[3];
    unsigned char* imagePtr;
};
#pragma pack(pop)
static_assert(sizeof(BILLBOARD_DATA) == 224);

extern std::string LastIconName; // name given to the previous billboard
extern std::string ICONNAME;     // name of the last billboard made (a sign: its palette caption)
extern bool IsBillboardStatic;   // the next billboard keeps a fixed orientation
extern int DezeSpheresandCranes; // lines of "SpheresAndCranes.csv" after the last write or import

namespace mx::view
{

// A picture of four bytes a pixel (blue, green, red, alpha), top row first.
struct BillboardImage
{
    int width = 0, height = 0;
    std::vector<unsigned char> bgra;
};

// The text drawn bold in the colour (0..1) on white, over the sign picture when one is given;
// pixels whose three colour bytes are all above 240 are transparent.
BillboardImage rasteriseBillboard(const std::string& text, const float rgb[3], const QImage* sign);

// One line of "SpheresAndCranes.csv": name, diameter, centre in project coordinates, colour
// and the flags, comma-separated. Commas and blanks in the name become "_" so the line stays
// readable.
struct SphereMarkerLine
{
    std::string name;
    double diameter_m = 0;
    double centre[3] = {}; // project coordinates [m]
    float rgb[3] = {};
    int color2Flag = 0, interval = 0, strobeFlag = 0, visibleFlag = 1;
};
std::string formatSphereMarkerLine(const SphereMarkerLine& marker);
// The marker of a line; nullopt for a line without the twelve fields.
std::optional<SphereMarkerLine> parseSphereMarkerLine(const std::string& line);
// Appends a marker to the file (made when missing, lines ending in CR LF); returns the number of
// lines now in it, -1 with error set when it cannot be written (the file then stays as it was).
int appendSphereMarker(const std::string& file, const SphereMarkerLine& marker, std::string& error);

// Gives the billboard state its start values.
void resetBillboardState();

} // namespace mx::view

// Adds a label or sign billboard at position with its picture anchored at pivot (engine frame),
// or the sphere marker its name asks for; returns the engine's result, 0 when nothing was added
// (no position given). A name equal to the previous one asks for a new name.
int MakeBillboard(const double* position, const double* pivot, std::string Name, const float rgbcolor[3],
                  bool ismeasuring, bool IsIcon);
// Copies billboard index with its image into record (the caller frees imagePtr with delete[]).
int Get_Billboard_Data(int index, BILLBOARD_DATA& record);
// Writes record over billboard index.
int Replace_Billboard_Data(int index, BILLBOARD_DATA& record);
