// The Ov3d_ functions of the status strip, decals, drawing options, pictures, OpenGL facts
// and picks under a pixel.

#include "engine/ov3dx.h"

#include "engine/Engine.h"
#include "engine/EntryGuard.h"
#include "engine/render/Picking.h"
#include "engine/render/ViewState.h"
#include "platform/AtomicWrite.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

using mx::engine::fail;
using mx::engine::instance;
using mx::engine::uiEntry;

namespace
{

// Copies text into a caller's buffer of size bytes, cut to fit and always terminated.
void copyText(char* buffer, int size, const std::string& text)
{
    // Tested before the cast below, where a negative size would turn into a huge unsigned one.
    if (!buffer || size <= 0)
        return;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Image format by the file's extension; empty for one we do not write.
const char* pictureFormat(const std::string& file)
{
    // Only the text after the last dot counts: "shot.v2.JPG" gives "JPG", then "jpg", then "JPEG".
    // Where the dot sits in a folder name, the rest of the path matches no type and the result is
    // empty.
    const auto dot = file.find_last_of('.');
    if (dot == std::string::npos)
        return "";
    std::string ext = file.substr(dot + 1);
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == "jpg" || ext == "jpeg")
        return "JPEG";
    if (ext == "bmp")
        return "BMP";
    if (ext == "png")
        return "PNG";
    return "";
}

// Finds the decal by name or creates it, then overwrites all its settings. There is no partial
// update: a null image file stores an empty name, so callers must pass every value again.
int setDecal(const char* name, const char* imageFile, const char* placement, float size, int frame,
             float rotation, float screenX, float screenY, int visible)
{
    if (!name || !*name)
        return fail("decal: no name");
    auto& state = instance().viewState();
    mx::engine::Decal* decal = state.findDecal(name);
    if (!decal)
    {
        state.decals.push_back({});
        // Taken from the list once the new entry is in it, so that the settings below go into the
        // stored decal and not into a temporary.
        decal = &state.decals.back();
        decal->name = name;
    }
    decal->imageFile = imageFile ? imageFile : "";
    decal->placement = mx::engine::decalPlacementFromName(placement ? placement : "");
    decal->size_percent = size;
    decal->frame = frame;
    decal->rotation_deg = rotation;
    decal->screenX_percent = screenX;
    decal->screenY_percent = screenY;
    decal->visible = visible;
    return 1;
}

} // namespace

extern "C" int Ov3d_StatusBar_Show(int on, int height)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       auto& strip = instance().viewState().statusStrip;
                       strip.shown = on != 0;
                       // A height of 0 or less keeps the present one, so a caller can hide the
                       // strip with (0, 0) and show it again with (1, 0) at its old height.
                       if (height > 0)
                           strip.height_px = height;
                       return 1;
                   });
}

// Null clears the text.
extern "C" int Ov3d_StatusBar_Set_Text(const char* text)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       instance().setStatusText(text ? text : "");
                       return 1;
                   });
}

// Text too long for the buffer is cut and the result is still 1, so success does not mean the text
// is complete. With bufSize 1 the caller gets just the terminator.
extern "C" int Ov3d_StatusBar_Get_Text(char* buf, int bufSize)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       if (!buf || bufSize <= 0)
                           return fail("status text: no buffer");
                       copyText(buf, bufSize, instance().viewState().statusStrip.text);
                       return 1;
                   });
}

extern "C" int Ov3d_StatusBar_Set_Font_Color(int color)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // setStatusLook takes colour and size together, so the current size is read
                       // back and passed along to leave it as it was.
                       instance().setStatusLook(color, instance().viewState().statusStrip.fontSize_pt);
                       return 1;
                   });
}

extern "C" int Ov3d_StatusBar_Set_Font_Size(int size)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // Refused before the look is touched, so the old size stays in force.
                       if (size <= 0)
                           return fail("status text: font size must be positive");
                       instance().setStatusLook(instance().viewState().statusStrip.fontColor, size);
                       return 1;
                   });
}

// Shares setDecal with Ov3d_View_Decal_Set_Data, so adding a name that exists updates that decal
// instead of making a second one.
extern "C" int Ov3d_View_Decal_Add(const char* name, const char* imageFile, const char* placement, float size,
                                   int frame, float rotation, float screenX, float screenY, int visible)
{
    return uiEntry(
        __func__, 0,
        [&]() -> int
        { return setDecal(name, imageFile, placement, size, frame, rotation, screenX, screenY, visible); });
}

// Creates the decal when the name is not known yet, so a wrongly spelled name yields a new decal
// and not an error.
extern "C" int Ov3d_View_Decal_Set_Data(const char* name, const char* imageFile, const char* placement,
                                        float size, int frame, float rotation, float screenX, float screenY,
                                        int visible)
{
    return uiEntry(
        __func__, 0,
        [&]() -> int
        { return setDecal(name, imageFile, placement, size, frame, rotation, screenX, screenY, visible); });
}

extern "C" int Ov3d_SetColorMap(int id, float r, float g, float b)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       instance().viewState().colorMap[id] = {r, g, b};
                       return 1;
                   });
}

// Renders, encodes into memory and only then writes the file, so a failed render or encoding
// leaves a file already on disk untouched.
extern "C" int Ov3d_Save_Thumbnail_Image(const char* file, int width, int height)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       if (!file || !*file)
                           return fail("picture: no file name");
                       // The type is settled first, so a name with an unknown extension costs no
                       // rendering.
                       const char* format = pictureFormat(file);
                       if (!*format)
                           return fail(std::string("picture: unknown picture type of ") + file);
                       std::string error;
                       const QImage picture = instance().renderPicture(width, height, error);
                       if (picture.isNull())
                           return fail(error);
                       // The buffer writes into bytes, so bytes is declared first and outlives it.
                       QByteArray bytes;
                       QBuffer buffer(&bytes);
                       buffer.open(QIODevice::WriteOnly);
                       QImageWriter writer(&buffer, format);
                       // Set for JPEG alone; BMP and PNG keep the writer's defaults.
                       if (std::strcmp(format, "JPEG") == 0)
                           writer.setQuality(92);
                       if (!writer.write(picture))
                           return fail("picture: " + writer.errorString().toStdString());
                       // The length is passed explicitly because encoded pictures contain zero
                       // bytes, at which a plain C string would end.
                       if (!mx::platform::writeAtomically(
                               file, std::string(bytes.constData(), std::size_t(bytes.size())), error))
                           return fail(error);
                       return 1;
                   });
}

// When the engine has no text to give, the buffer becomes an empty string and the result is 0. A
// missing buffer also returns 0, without recording an error.
extern "C" int Ov3d_Get_GL_String(int which, char* buf, int bufSize)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       if (!buf || bufSize <= 0)
                           return 0;
                       const std::string text = instance().glString(which);
                       copyText(buf, bufSize, text);
                       return text.empty() ? 0 : 1;
                   });
}

// Passes on the engine's value as it is; readReported takes 0 or less to mean that no GPU limit is
// known.
extern "C" int Ov3d_Get_GL_Max_Texture_Size(void)
{
    return uiEntry(__func__, 0, [&]() -> int { return instance().glMaxTextureSize_px(); });
}

// Picks the mesh under a pixel. Every output may be null and is then skipped, while the result
// still tells hit from miss. The layer and item buffers must hold 256 bytes.
extern "C" int Ov3d_Get_Mesh_Location_At_Point(int x, int y, int* hit, double xyz[3], char layer[256],
                                               char item[256], float rgb[3])
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       mx::engine::MeshPick pick;
                       if (!mx::engine::pickMesh(instance(), x, y, pick))
                           return 0; // a miss leaves every output as the caller had it
                       // 2 is the value that marks a valid mesh point, as in RubberPoint.
                       if (hit)
                           *hit = 2;
                       if (xyz)
                           std::copy_n(pick.xyz, 3, xyz);
                       copyText(layer, 256, pick.layer);
                       // The pick supplies no item name, so the buffer is emptied to keep old text
                       // from passing as a result.
                       copyText(item, 256, "");
                       if (rgb)
                           std::copy_n(pick.rgb, 3, rgb);
                       return 1;
                   });
}
