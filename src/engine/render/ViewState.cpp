/*
 * Turns placement names into enum values, searches the decal list by name and converts 8-bit text
 * to a QString by way of UTF-8.
 */
#include "engine/render/ViewState.h"

#include "platform/TextCodec.h"

#include <QString>

namespace mx::engine
{

DecalPlacement decalPlacementFromName(const std::string& name)
{
    if (name == "Top_Left")
        return DecalPlacement::TopLeft;
    if (name == "Top_Right")
        return DecalPlacement::TopRight;
    if (name == "Bottom_Left")
        return DecalPlacement::BottomLeft;
    if (name == "Bottom_Right")
        return DecalPlacement::BottomRight;
    return DecalPlacement::Anywhere;
}

// The first decal of that name wins. The pointer aims into the vector, so adding or removing
// decals can invalidate it.
Decal* ViewState::findDecal(const std::string& name)
{
    for (auto& decal : decals)
        if (decal.name == name)
            return &decal;
    return nullptr;
}

QString fromWindowsText(const std::string& bytes)
{
    return QString::fromStdString(platform::windowsTextToUtf8(bytes));
}

} // namespace mx::engine
