// The Ov3d_ functions of the engine's life, its window and drawing.

#include "engine/ov3dx.h"

#include "engine/Engine.h"
#include "engine/EntryGuard.h"

#include <QWidget>

#include <algorithm>
#include <exception>

using mx::engine::fail;
using mx::engine::instance;
using mx::engine::uiEntry;

extern "C" int Ov3d_Set_Mesh_Location_Observer_Parameters(float lineRGB[3], float pointRGB[3], float width,
                                                          float size, int lineFlag, int pointFlag)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // The pointers are tested before the first write, so a refused call leaves
                       // the whole look as it was. Each must point to three floats.
                       if (!lineRGB || !pointRGB)
                           return fail("observer look: null colour");
                       // The reference is essential: plain auto would copy the look, and the
                       // settings would be lost on return.
                       auto& look = instance().observerLook;
                       std::copy_n(lineRGB, 3, look.lineRgb);
                       std::copy_n(pointRGB, 3, look.pointRgb);
                       look.width_px = width;
                       look.size_px = size;
                       look.lineFlag = lineFlag;
                       look.pointFlag = pointFlag;
                       return 1;
                   });
}

extern "C" int Ov3d_Start(void)
{
    // The engine's bool is turned into the 1 or 0 that C callers expect.
    return uiEntry(__func__, 0, [&]() -> int { return instance().start() ? 1 : 0; });
}

extern "C" void Ov3d_Stop(void)
{
    // There is no result to hand back, so this form of uiEntry is called without the value 0 that
    // the other functions pass.
    uiEntry(__func__, [&] { instance().stop(); });
}

extern "C" int Ov3d_Init_Mesh_Location(void* window, int message)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       if (!window)
                           return fail("mesh location: no receiver");
                       // The cast from void* is unchecked, so the caller must pass the address of
                       // a live QObject. The message number is handed over with the receiver, and
                       // a later call supplies both again.
                       instance().setMessageReceiver(static_cast<QObject*>(window), message);
                       return 1;
                   });
}

extern "C" int Ov3d_Set_Mesh_Location_Parameters(float lineRGB[3], float point1RGB[3], float point2RGB[3],
                                                 float lineWidth, float pointSize, int depthTest,
                                                 int pointsFlag)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // All three colours are required; one null pointer refuses the call before
                       // any part of the look has changed.
                       if (!lineRGB || !point1RGB || !point2RGB)
                           return fail("mesh location look: null colour");
                       // The values are only stored here, and the function itself draws nothing.
                       // The sizes are in pixels, and the two flags are kept as plain integers.
                       auto& look = instance().meshLocationLook;
                       std::copy_n(lineRGB, 3, look.lineRgb);
                       std::copy_n(point1RGB, 3, look.point1Rgb);
                       std::copy_n(point2RGB, 3, look.point2Rgb);
                       look.lineWidth_px = lineWidth;
                       look.pointSize_px = pointSize;
                       look.depthTest = depthTest;
                       look.pointsFlag = pointsFlag;
                       return 1;
                   });
}

extern "C" int Ov3d_Set_Mesh_Obstruction_Parameters(float rgb[3], float size, int display,
                                                    double skipDistance)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // The colour is the only pointer, so it is the only argument tested. The
                       // size is in pixels while the skip distance is in metres.
                       if (!rgb)
                           return fail("obstruction look: null colour");
                       auto& look = instance().obstructionLook;
                       std::copy_n(rgb, 3, look.rgb);
                       look.size_px = size;
                       look.display = display;
                       look.skipDistance_m = skipDistance;
                       return 1;
                   });
}

extern "C" int Ov3d_SetParent(void* parentWidget)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // The engine must be started before the view can be given a parent, so
                       // Ov3d_Start comes first. This test also gives the caller a message of its
                       // own for that mistake.
                       if (!instance().started())
                           return fail("view: the engine is not started");
                       // The pointer must come from a QWidget, since the cast cannot check it. A
                       // null pointer stays null through the cast and is passed on to setParent().
                       return instance().setParent(static_cast<QWidget*>(parentWidget)) ? 1 : 0;
                   });
}

extern "C" int Ov3d_Size(int width, int height)
{
    return uiEntry(__func__, 0, [&]() -> int { return instance().setViewSize(width, height) ? 1 : 0; });
}

extern "C" int Ov3d_Show(void)
{
    return uiEntry(__func__, 0, [&]() -> int { return instance().showView() ? 1 : 0; });
}

extern "C" int Ov3d_WriteFlag(int number, int value)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // The function returns 1 once writeFlag() has returned, so the result says
                       // nothing about the flag's number or value.
                       instance().writeFlag(number, value);
                       return 1;
                   });
}

extern "C" int Ov3d_ReadFlag(int number)
{
    // The flag's value is itself the return value, so a 0 may simply be what the flag holds and
    // need not mean failure.
    return uiEntry(__func__, 0, [&]() -> int { return instance().readFlag(number); });
}

extern "C" int Ov3d_RenderOpenGLScene(void)
{
    // The drawing is done within this call, and a false from render() reaches the caller as 0.
    return uiEntry(__func__, 0, [&]() -> int { return instance().render() ? 1 : 0; });
}
