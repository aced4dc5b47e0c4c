#pragma once
// What the engine shows, read back for the tests: the status strip's text and the north arrow's
// turn. Header only: every test program that includes it links the engine.

#include "engine/Engine.h"
#include "engine/ov3dx.h"

#include <limits>
#include <string>

namespace test
{

// The text of the engine's status strip.
inline std::string statusStripText()
{
    char text[512] = "";
    Ov3d_StatusBar_Get_Text(text, sizeof text);
    return text;
}

// The north arrow's rotation in degrees; NaN when no arrow is drawn.
inline float northArrowRotation()
{
    const auto* arrow = mx::engine::instance().viewState().findDecal("NothrArrow");
    return arrow ? arrow->rotation_deg : std::numeric_limits<float>::quiet_NaN();
}

} // namespace test
