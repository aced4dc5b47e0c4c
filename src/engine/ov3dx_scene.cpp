// The Ov3d_ functions of the scene, its layers and the model files.
#include "engine/ov3dx.h"

#include "engine/Engine.h"
#include "engine/EntryGuard.h"
#include "engine/io/ModelIo.h"
#include "engine/io/TextureFile.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <string>
#include <utility>

using mx::engine::uiEntry;

namespace
{

using mx::engine::Layer;
using mx::engine::Scene;

// Looks the scene up in the engine on each call, so no reference to it is held between interface
// calls.
Scene& scene()
{
    return mx::engine::instance().scene();
}

// Turns a caller's layer name into a layer. A null name and an unknown name both come out as null,
// so callers need one check for both. The scene keeps ownership, and the pointer is used within a
// single call only.
Layer* layerNamed(const char* name)
{
    return name ? scene().find(name) : nullptr;
}

void copyText(const std::string& text, char* buf, std::size_t size)
{
    // The zero test has to come before size - 1 below, because size is unsigned and 0 - 1 would
    // wrap to a huge count.
    if (!buf || size == 0)
        return;
    // One byte is held back for the terminator: a 300-character name and a 256-byte buffer give n
    // = 255, and buf[255] takes the zero.
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
}

// The readers' own codes are the published ones.
constexpr bool sameCodes(std::initializer_list<std::pair<int, int>> pairs)
{
    for (const auto& [own, published] : pairs)
        if (own != published)
            return false;
    return true;
}
// The build stops when a pair differs. Ov3d_Read and Ov3d_Write hand the caller's code straight to
// the reader and writer with no translation, so both sets of numbers must stay equal.
static_assert(sameCodes({{mx::engine::kReadDxf, OV3D_READ_DXF},
                         {mx::engine::kRead3ds, OV3D_READ_3DS},
                         {mx::engine::kReadCob, OV3D_READ_COB},
                         {mx::engine::kReadObj, OV3D_READ_OBJ},
                         {mx::engine::kReadStl, OV3D_READ_STL},
                         {mx::engine::kReadDae, OV3D_READ_DAE},
                         {mx::engine::kReadQmf, OV3D_READ_QMF},
                         {mx::engine::kWriteDxf, OV3D_WRITE_DXF},
                         {mx::engine::kWrite3ds, OV3D_WRITE_3DS},
                         {mx::engine::kWriteCob, OV3D_WRITE_COB},
                         {mx::engine::kWriteObj, OV3D_WRITE_OBJ},
                         {mx::engine::kWriteStl, OV3D_WRITE_STL},
                         {mx::engine::kWriteDae, OV3D_WRITE_DAE},
                         {mx::engine::kWriteQmf, OV3D_WRITE_QMF}}));

// Tests for the codes that are not OBJ, so any other number, OV3D_READ_OBJ or an unknown one,
// counts as OBJ. A newly added format must be listed here too, or its layers get the OBJ turn.
bool readsAsObj(int code)
{
    return code != OV3D_READ_DXF && code != OV3D_READ_3DS && code != OV3D_READ_COB && code != OV3D_READ_STL &&
           code != OV3D_READ_DAE && code != OV3D_READ_QMF;
}

// Names the whole list against the scene before the first layer goes in. Each element is then
// moved from, so the caller must not use the list's layers afterwards.
void addAll(mx::engine::LayerList& layers, const std::string& prefix)
{
    mx::engine::nameNewLayers(layers, prefix, scene());
    for (auto& l : layers)
        scene().addLayer(std::move(l));
}

// Reads a model file and keeps the read's reason or notes in the engine's read report; textures
// that would not load are noted at once.
bool readReported(int code, const char* path, mx::engine::LayerList& layers)
{
    mx::engine::Engine& engine = mx::engine::instance();
    mx::engine::ReadReport& report = engine.readReport();
    // Emptied before each read, so the report speaks only of the latest file and a successful read
    // leaves no old error behind.
    report.clear();
    std::string error;
    // The reader writes its notes straight into the report, so notes made before a failure stay
    // there beside the error.
    if (!mx::engine::readModelFile(code, path, layers, report.warnings, error))
    {
        report.error = error;
        return mx::engine::fail(error) != 0;
    }
    const int gpuLimit = engine.glMaxTextureSize_px();
    // The smaller of the scene's and the GPU's limit wins, with the GPU value never taken below
    // 64. With a scene limit of 4096, a GPU limit of 2048 gives 2048 and one of 32 gives 64. A GPU
    // value of 0 or less leaves the scene's 4096 in force.
    const int limit = gpuLimit > 0 ? std::min(scene().maxTextureSize_px(), std::max(64, gpuLimit))
                                   : scene().maxTextureSize_px();
    mx::engine::checkTextures(layers, limit, report.warnings);
    return true;
}

// Reads point i from a flat x, y, z list. Nine values make three points, so i may be 0 to 2, and i
// = 2 starts at element 6. A bad index or null out returns 0 and leaves out unwritten.
int getPoint(const std::vector<double>& xyz, int i, double out[3])
{
    if (!out || i < 0 || static_cast<std::size_t>(i) >= xyz.size() / 3)
        return 0;
    std::copy_n(&xyz[3 * static_cast<std::size_t>(i)], 3, out);
    return 1;
}

// Mesh points change the shape the ray queries see; line points only what is drawn.
int setPoint(Layer& l, bool meshPoint, int i, const double in[3])
{
    // The count comes from the same list that is written below, so an index is checked against
    // mesh or line points as meshPoint says. Passing the wrong flag would edit the other list.
    std::size_t count = meshPoint ? l.vertexCount() : l.lineVertexCount();
    if (!in || i < 0 || static_cast<std::size_t>(i) >= count)
        return 0;
    double* xyz = meshPoint ? l.positions.data() : l.lineVertices.data();
    std::copy_n(in, 3, xyz + 3 * static_cast<std::size_t>(i));
    if (meshPoint)
        l.touch();
    else
        l.touchLook();
    return 1;
}

} // namespace

extern "C" int Ov3d_Clear(void)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // The whole scene goes: layers and the measure list, billboards and sphere markers.
                       // Cameras stay; adding an existing roaming camera again is harmless.
                       scene().clear();
                       // The overlay belongs to the engine and not to the scene, so it needs its
                       // own call. Besides the items this resets the measure look, the selections
                       // and the rubber band to their defaults.
                       mx::engine::instance().overlay().clear();
                       return 1;
                   });
}

// Adds the file's layers to those already in the scene; a caller who wants to replace the model
// calls Ov3d_Clear first. The layers are read, turned and placed in a local list, so a failed read
// adds nothing to the scene.
extern "C" int Ov3d_Read(int code, const char* path, double scale)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       if (!path || !*path)
                           return mx::engine::fail("model read: no file name");
                       mx::engine::LayerList layers;
                       if (!readReported(code, path, layers))
                           return 0;
                       // Turning comes before scaling and placing, the same order as in
                       // Ov3d_Mesh_Static_Read_And_Add.
                       if (readsAsObj(code))
                           mx::engine::turnFromFile(layers);
                       const double none[3] = {0, 0, 0};
                       // A scale of 0 stands for 1, so a caller can leave it unset without
                       // collapsing the model to a point.
                       mx::engine::placeLayers(layers, scale == 0 ? 1.0 : scale, none);
                       addAll(layers, {});
                       return 1;
                   });
}

// Like Ov3d_Read, but with a choice of turn, a position and a name prefix. Only xRotFlag 1 is
// special; every other value acts like 0. OBJ layers are turned unless the flag is 1, and layers
// of the other formats are turned only when it is 1.
extern "C" int Ov3d_Mesh_Static_Read_And_Add(int code, const char* path, double scale, int xRotFlag,
                                             double pos[3], const char* prefix)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       if (!path || !*path)
                           return mx::engine::fail("model add: no file name");
                       mx::engine::LayerList layers;
                       if (!readReported(code, path, layers))
                           return 0;
                       // The reader's turn of an OBJ and the Z-up turn cancel out: flag 1 keeps file
                       // coordinates.
                       if (readsAsObj(code) && xRotFlag != 1)
                           mx::engine::turnFromFile(layers);
                       else if (!readsAsObj(code) && xRotFlag == 1)
                           for (auto& l : layers)
                               mx::engine::turnLayerX90Minus(*l);
                       const double zero[3] = {0, 0, 0};
                       // Placed after the turn, so pos is given in the scene's axes; turning later
                       // would swing the offset round as well. A null pos means no shift.
                       mx::engine::placeLayers(layers, scale == 0 ? 1.0 : scale, pos ? pos : zero);
                       addAll(layers, prefix ? prefix : "");
                       return 1;
                   });
}

// Selects layers by prefix, so parts added together by Ov3d_Mesh_Static_Read_And_Add under one
// prefix can move together. The result is whatever translatePrefix returns, and the flag is
// ignored.
extern "C" int Ov3d_Mesh_Static_Translate(const char* prefix, int /*flag*/, double offset[3])
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       if (!prefix || !offset)
                           return mx::engine::fail("translate: missing prefix or offset");
                       return scene().translatePrefix(prefix, offset);
                   });
}

// Writes only the layers whose output flag is on, in scene order. With all of them off the writer
// is still called, with an empty list.
extern "C" int Ov3d_Write(int code, const char* file, double scale)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       if (!file || !*file)
                           return mx::engine::fail("model write: no file name");
                       // Borrowed pointers into the scene, good only while no layer is added or
                       // deleted, which holds for the length of this call.
                       std::vector<const Layer*> shown;
                       for (std::size_t i = 0; i < scene().layerCount(); ++i)
                           if (scene().layer(i).shown)
                               shown.push_back(&scene().layer(i));
                       mx::engine::WriteOptions options;
                       // As when reading, 0 means unscaled.
                       options.scale = scale == 0 ? 1.0 : scale;
                       options.producer = scene().producedBy();
                       std::string error;
                       if (!mx::engine::writeModelFile(code, file, shown, options, error))
                           return mx::engine::fail(error);
                       return 1;
                   });
}

// Returns 0 for a null array without recording an error; otherwise the scene fills c.
extern "C" int Ov3d_GetObjectCenter(double c[3])
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       if (!c)
                           return 0;
                       scene().centre(c);
                       return 1;
                   });
}

extern "C" int Ov3d_GetObjectMinMax(double minMax[6])
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       if (!minMax)
                           return 0;
                       scene().extent(minMax);
                       return 1;
                   });
}

// Moves the scene so that the point c lands on the origin; it does not move the centre to c. For c
// = (10, 0, -5) the offset is (-10, 0, 5). The shift is relative, so a second call with the same c
// moves everything again.
extern "C" int Ov3d_SetObjectCenter(double c[3])
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       if (!c)
                           return 0;
                       const double offset[3] = {-c[0], -c[1], -c[2]};
                       scene().translate(offset);
                       return 1;
                   });
}

// Same shift as Ov3d_SetObjectCenter, with the scene's own centre as the point that goes to the
// origin.
extern "C" int Ov3d_SetObject_XYZCenter(void)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       double c[3];
                       scene().centre(c);
                       // Worked out in full before translate runs, so the offset does not change
                       // while the layers move.
                       const double offset[3] = {-c[0], -c[1], -c[2]};
                       scene().translate(offset);
                       return 1;
                   });
}

extern "C" int Ov3d_RotateObjectX_90Minus(void)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       scene().rotateX90Minus();
                       return 1;
                   });
}

extern "C" int Ov3d_RotateObjectX_90Plus(void)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       scene().rotateX90Plus();
                       return 1;
                   });
}

extern "C" int Ov3d_ScaleObject(double s[3])
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // One NaN or infinite factor would spread into the coordinates, and no
                       // later scaling could bring them back, so the call is refused before
                       // anything changes. Unlike the scale of a read or write, a 0 here is not
                       // replaced by 1.
                       if (!s || !std::isfinite(s[0]) || !std::isfinite(s[1]) || !std::isfinite(s[2]))
                           return mx::engine::fail("scale: bad factors");
                       scene().scale(s);
                       return 1;
                   });
}

extern "C" int Ov3d_VertNormAllCalculate(void)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       scene().computeNormals();
                       return 1;
                   });
}

extern "C" int Ov3d_LayerCount(void)
{
    return uiEntry(__func__, 0, [&]() -> int { return static_cast<int>(scene().layerCount()); });
}

// Steps through the layers: start with null and pass each result back in until null returns. The
// result is a layer's id dressed as a pointer, so it must never be dereferenced.
extern "C" void* Ov3d_GetNextLayer(void* previous, char name[256])
{
    return uiEntry(__func__, static_cast<void*>(nullptr),
                   [&]() -> void*
                   {
                       const long index = scene().nextLayerIndex(reinterpret_cast<std::uintptr_t>(previous));
                       // At the end of the list name keeps what the last step put there, so
                       // callers must test the result and not the name.
                       if (index < 0)
                           return nullptr;
                       const Layer& l = scene().layer(static_cast<std::size_t>(index));
                       // A null name is allowed; copyText then writes nothing and the walk goes
                       // on.
                       copyText(l.name, name, 256);
                       // Ids must be nonzero for this to work, as an id of 0 would look like the
                       // end of the list.
                       return reinterpret_cast<void*>(static_cast<std::uintptr_t>(l.id()));
                   });
}

// A null name returns 0 without asking the scene.
extern "C" int Ov3d_DeleteLayer(const char* layer)
{
    return uiEntry(__func__, 0, [&]() -> int { return layer && scene().deleteLayer(layer) ? 1 : 0; });
}

// An unknown layer gives 0, the same as a layer without mesh points, so 0 does not prove that the
// layer exists.
extern "C" int Ov3d_VertexCount(const char* layer)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       const Layer* l = layerNamed(layer);
                       return l ? static_cast<int>(l->vertexCount()) : 0;
                   });
}

extern "C" int Ov3d_FaceCount(const char* layer)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       const Layer* l = layerNamed(layer);
                       return l ? static_cast<int>(l->faceCount()) : 0;
                   });
}

// Counts the line points, which are kept apart from the mesh points and have their own indices in
// Ov3d_2DGetVertex and Ov3d_2DSetVertex.
extern "C" int Ov3d_2DVertexCount(const char* layer)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       const Layer* l = layerNamed(layer);
                       return l ? static_cast<int>(l->lineVertexCount()) : 0;
                   });
}

extern "C" int Ov3d_GetVertex(int i, const char* layer, double xyz[3])
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       const Layer* l = layerNamed(layer);
                       return l ? getPoint(l->positions, i, xyz) : 0;
                   });
}

// Writes one mesh point in place through setPoint, which marks the layer as changed on each call.
// It cannot add points: an index at or past Ov3d_VertexCount returns 0.
extern "C" int Ov3d_SetVertex(int i, const char* layer, double xyz[3])
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       Layer* l = layerNamed(layer);
                       return l ? setPoint(*l, true, i, xyz) : 0;
                   });
}

extern "C" int Ov3d_2DGetVertex(int i, const char* layer, double xyz[3])
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       const Layer* l = layerNamed(layer);
                       return l ? getPoint(l->lineVertices, i, xyz) : 0;
                   });
}

extern "C" int Ov3d_2DSetVertex(int i, const char* layer, double xyz[3])
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       Layer* l = layerNamed(layer);
                       return l ? setPoint(*l, false, i, xyz) : 0;
                   });
}

// Marks the layer as changed in shape, just as a mesh point edit does. The flag is ignored, so
// passing 0 marks it as well.
extern "C" int Ov3d_Set_Layer_GPU_Update(const char* layer, int /*flag*/)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       Layer* l = layerNamed(layer);
                       if (!l)
                           return 0;
                       l->touch();
                       return 1;
                   });
}

extern "C" int Ov3d_SetMaterial_F3(const char* layer, int which, float rgb[3])
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       Layer* l = layerNamed(layer);
                       if (!l || !rgb)
                           return 0;
                       // 1 picks ambient and 2 specular; any other value, 0 included, falls
                       // through to diffuse.
                       float* target = which == 1   ? l->material.ambient
                                       : which == 2 ? l->material.specular
                                                    : l->material.diffuse;
                       // Each channel is held to 0 to 1, so (1.5, -0.2, 0.5) is stored as (1, 0,
                       // 0.5).
                       for (int a = 0; a < 3; ++a)
                           target[a] = std::clamp(rgb[a], 0.0f, 1.0f);
                       // Colour alters only what is drawn, so the lighter mark is enough and the
                       // shape counts as unchanged.
                       l->touchLook();
                       return 1;
                   });
}

extern "C" int Ov3d_GetTextureName(const char* layer, char buf[256])
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       const Layer* l = layerNamed(layer);
                       // An unknown layer still writes an empty string, so the caller does not go
                       // on to read an old name from the buffer.
                       copyText(l ? l->material.textureFile : std::string(), buf, 256);
                       return l && !l->material.textureFile.empty() ? 1 : 0;
                   });
}

// Stores the name without opening the file, so a result of 1 says only that the layer was found.
// Null or an empty name takes the texture off.
extern "C" int Ov3d_SetTextureName(const char* layer, const char* file)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       Layer* l = layerNamed(layer);
                       if (!l)
                           return 0;
                       l->material.textureFile = file ? file : "";
                       l->touchLook();
                       return 1;
                   });
}

// readReported takes the scene's limit at the time of a read, so set this before the read whose
// textures it should govern.
extern "C" int Ov3d_Set_Max_Texture_Size(int exponent)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       scene().setMaxTextureExponent(exponent);
                       return 1;
                   });
}

// The name is picked up by the next Ov3d_Write; null stores an empty one.
extern "C" int Ov3d_SetProducedByName(const char* producer)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       scene().setProducedBy(producer ? producer : "");
                       return 1;
                   });
}

// Returns 0 both for a hidden layer and for an unknown one.
extern "C" int Ov3d_GetLayerOutputFlag(const char* layer)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       const Layer* l = layerNamed(layer);
                       return l && l->shown ? 1 : 0;
                   });
}

// Sets the flag that also decides whether Ov3d_Write includes the layer.
extern "C" int Ov3d_SetLayerOutputFlag(const char* layer, int flag)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       Layer* l = layerNamed(layer);
                       if (!l)
                           return 0;
                       // Any nonzero flag means on, so flag 5 on a shown layer is no change. The
                       // layer is marked only when the state really flips, which spares needless
                       // updates.
                       if (l->shown != (flag != 0))
                       {
                           l->shown = flag != 0;
                           l->touchLook();
                       }
                       return 1;
                   });
}
