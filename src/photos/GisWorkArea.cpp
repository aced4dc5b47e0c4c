#include "photos/GisWorkArea.h"

#include "platform/TextUtil.h"

namespace mx::photos
{

gis::FeatureLayer* GisWorkArea::byPath(const std::string& path, std::string* name) const
{
    if (name)
        *name = "Undefined";
    for (const auto& [layerName, layer] : m_layers)
        if (layer && platform::equalsNoCase(layer->path(), path))
        {
            if (name)
                *name = layerName;
            return layer.get();
        }
    return nullptr;
}

gis::FeatureLayer* GisWorkArea::byName(std::string_view name) const
{
    for (const auto& [layerName, layer] : m_layers)
        if (platform::equalsNoCase(layerName, name))
            return layer.get();
    return nullptr;
}

gis::FeatureLayer& GisWorkArea::add(std::string name, std::unique_ptr<gis::FeatureLayer> layer)
{
    if (byName(name))
        for (int n = 2;; ++n)
            if (std::string numbered = name + "_" + std::to_string(n); !byName(numbered))
            {
                name = std::move(numbered);
                break;
            }
    m_layers.emplace_back(std::move(name), std::move(layer));
    return *m_layers.back().second;
}

} // namespace mx::photos
