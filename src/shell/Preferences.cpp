/*
 * Turns menu choices into texture copies, stored settings and menu states, opening no window
 * except the message box for settings problems. makeTextureCopy is a chain that ends at the first
 * failure: it refuses a costly JPEG, decodes, tones through SepiaDib and sepiaPixel when sepia is
 * wanted, encodes in memory and writes the result. The store functions pass one key to the IniFile
 * they are given and return its answer. Nothing is remembered between calls.
 */
#include "shell/Preferences.h"

#include "imaging/Dib.h"
#include "platform/AtomicWrite.h"
#include "platform/ImageFile.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "shell/KorvelMessages.h"
#include "shell/Trace.h"

#include <QFile>

#include <algorithm>

namespace
{

// Only the top needs a limit, as the weights and channels are never negative. Without it a sum
// such as 344.5 would not fit uint8_t, and the conversion would be undefined.
uint8_t toneChannel(double value)
{
    return static_cast<uint8_t>(std::min(value, 255.0)); // the fraction is dropped, not rounded
}

using mx::platform::isExistingFile;

} // namespace

int SepiaDib(TDibImage* image)
{
    if (!image)
        return 0;
    const int height = image->GetHeight();
    if (image->GetBitsPerPixel() != 24)
        return height;
    const int width = image->GetWidth();
    for (int row = 0; row < height; ++row)
    {
        // The depth check above must come first, because the cast reads the row as TRGB pixels.
        // Fetching the pointer for each row avoids assuming that rows follow one another without
        // padding.
        auto* pixels = reinterpret_cast<TRGB*>(image->GetScanline(row));
        for (int x = 0; x < width; ++x)
            pixels[x] = mx::shell::sepiaPixel(pixels[x]);
    }
    return height;
}

namespace mx::shell
{

TRGB sepiaPixel(const TRGB& pixel)
{
    // White (255, 255, 255) gives the sums 344.5, 306.8 and 238.9, so it becomes (255, 255, 238).
    const double r = pixel.Red, g = pixel.Green, b = pixel.Blue;
    TRGB toned;
    toned.Red = toneChannel(0.393 * r + 0.769 * g + 0.189 * b);
    toned.Green = toneChannel(0.349 * r + 0.686 * g + 0.168 * b);
    toned.Blue = toneChannel(0.272 * r + 0.534 * g + 0.131 * b);
    return toned;
}

bool makeTextureCopy(const std::string& source, const std::string& copy, TextureFilter filter,
                     std::string& error)
{
    // Existence is the only test: after the source changes, the old copy must be deleted to get a
    // new one.
    if (isExistingFile(copy))
        return true;
    if (copy.empty())
    {
        error = "No name for the filtered copy of " + source;
        return false;
    }
    // A JPEG too costly to decode is refused unread, with what it is and the way out (the decoder
    // refuses it too, but cannot tell why).
    if (QFile file; mx::platform::openForReading(file, source))
        if (const std::string refusal = mx::platform::jpegRefusal(file); !refusal.empty())
        {
            error =
                "The texture " + source + " is " + refusal +
                ". Save it again as a baseline JPEG (for instance from a photo editor) to have its grey and "
                "sepia copies.";
            return false;
        }
    // A source that could not be opened above skips the refusal test and reaches this decode,
    // whose failure then supplies the error.
    TDibImage image;
    if (!image.DecodeJpegFromFile(source, false))
    {
        error = "Can not decode the texture " + source;
        return false;
    }
    const bool gray = filter == TextureFilter::Gray;
    if (!gray)
        SepiaDib(&image);

    std::string bytes;
    // Grey is left to the encoder through the last argument; the decoded pixels stay in colour.
    // Encoding to memory means a failure here has touched no file.
    if (!image.EncodeJpegToMemory(bytes, 70, gray))
    {
        error = "Can not encode " + copy;
        return false;
    }
    return mx::platform::writeAtomically(copy, bytes, error);
}

int renderModeFlagValue(int mode)
{
    static constexpr int kFlagValues[3] = {8, 3, 0};
    // In C++ the remainder keeps the sign of mode, so 3 is added before the second modulo: -1
    // gives -1, then 2, and picks 0. Without that a negative counter would index before the array.
    return kFlagValues[((mode % 3) + 3) % 3];
}

int textureLimitFromCaption(const std::string& caption)
{
    // The whole caption must match: "8192" gives 8192, but "8192 px" gives 0.
    for (int limit : {16384, 8192, 4096})
        if (caption == std::to_string(limit))
            return limit;
    return 0;
}

mx::platform::IniFile* openSettingsFile(const std::string& fileName)
{
    // The caller owns this object. The reporter is attached before the clean-up, so problems
    // reported from then on reach the user.
    auto* ini = new mx::platform::IniFile(fileName);
    ini->setProblemReporter(
        [](const std::string& problem)
        {
            trace(problem);
            MyMessageBox(problem, "Settings", MB_OK | MB_ICONWARNING);
        });
    // Writes of a killed run leave their temporary copies of the file behind.
    if (const int removed = ini->removeStaleTemporaries(); removed > 0)
        trace(std::to_string(removed) + " temporary copies of " + fileName +
              " left by an earlier run removed");
    return ini;
}

bool storeConfiguredForSolar(mx::platform::IniFile& ini, bool configured)
{
    return ini.WriteString("Modelux3D", "ConfiguredForSolar", configured ? "YES" : "NO");
}

bool storeImperialUnits(mx::platform::IniFile& ini, bool imperial)
{
    return ini.WriteString("Oskel", "Units", imperial ? "NonMetric3D" : "Metric");
}

bool storeTextureLimit(mx::platform::IniFile& ini, int limit_px)
{
    return ini.WriteInteger("Modelux3D", "Texture", limit_px);
}

FilesMenuState filesMenuState(const FilesMenuInputs& inputs)
{
    FilesMenuState state;
    state.withObliquesVisible = inputs.obliqueCount != 0;
    state.showRoofPlanesChecked = std::any_of(
        inputs.shownLayers.begin(), inputs.shownLayers.end(),
        [](const std::string& name) { return name.find("_roof_polygon_geometry") != std::string::npos; });
    state.showLabelsChecked = inputs.billboardCount != 0;
    // One billboard is enough to check the labels item, but the export needs two.
    state.exportGcpVisible = inputs.billboardCount >= 2;
    if (isExistingFile(inputs.modelFileName))
    {
        // The name is filled in even when that file does not exist; cleanModelVisible tells
        // whether it does.
        state.todeleteVerticesFile = mx::platform::changeExtension(inputs.modelFileName, "_Todelete.txt");
        state.cleanModelVisible = isExistingFile(state.todeleteVerticesFile);
    }
    return state;
}

} // namespace mx::shell
