#pragma once
// The sign palette of the Objects dialog: the sign pictures ("*.bmp" of the "CustomIcons" folder
// beside the program) loaded for the palette's places, the built-in blue flag for a machine
// without any, the height a sign's text asks for, and recolouring a sign.

#include <QColor>
#include <QImage>

#include <string>
#include <vector>

namespace mx::measure
{

// Places of the palette (IM01 .. IM54).
constexpr int kPaletteCapacity = 54;

// One sign of the palette: its file, its caption (the file name without folder and extension,
// in capitals) and its picture.
struct PaletteSign
{
    std::string file;
    std::string caption;
    QImage picture;
};

// What the palette shows: the first signs that load, at most kPaletteCapacity, in the order of
// the files; the files that could not be loaded and those beyond the palette's places are
// named, never silently dropped.
struct PaletteContent
{
    std::vector<PaletteSign> signs;
    std::vector<std::string> failed; // files whose picture could not be loaded
    std::vector<std::string> beyond; // files loaded but past the palette's places
};
PaletteContent loadPalette(const std::vector<std::string>& files);
// One message naming the failed and left-out files (their names without folder); empty when
// there are none.
std::string paletteMessage(const PaletteContent& content);

// The built-in sign: a blue flag on white.
QImage blueFlagPicture();
// Writes the blue flag as "BlueFlag.bmp" into folder (made when missing) and returns its path;
// empty, with error set, when it cannot be written.
std::string writeBlueFlag(const std::string& folder, std::string& error);

// The height [cm] a sign's text asks for: 200, unless the text after its last "_" is "S" (any
// case: 100) or a number whose whole part is not 0 (that whole part): Tank_350 gives 350, man_s
// 100, A_B_120.5 120, Car, Car_0 and Car_x 200.
int heightFromIconText(const std::string& text);

// The sign in colour: every pixel whose three colour components are not all above 240 takes the
// colour; near-white pixels stay. The result has no alpha channel.
QImage recolourSign(const QImage& sign, const QColor& colour);

} // namespace mx::measure
