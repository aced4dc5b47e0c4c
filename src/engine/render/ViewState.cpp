#include "engine/render/ViewState.h"

#include <QString>

namespace mx::engine
{
namespace
{

// Code points of 0x80..0x9F in Windows-1252; 0 where the code page leaves a byte undefined.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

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

Decal* ViewState::findDecal(const std::string& name)
{
    for (auto& decal : decals)
        if (decal.name == name)
            return &decal;
    return nullptr;
}

QString fromCp1252(const std::string& bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char c : bytes)
    {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b < 0xA0 && kCp1252High[b - 0x80] != 0)
            text.append(QChar(kCp1252High[b - 0x80]));
        else
            text.append(QChar(static_cast<char16_t>(b)));
    }
    return text;
}

} // namespace mx::engine
