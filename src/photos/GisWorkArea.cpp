/*
 * Keeps opened layers and newly made ones in two separate lists, each searched from the front
 * without regard to case. The lists own their layers and hand out plain pointers and references,
 * which last until the layer is removed or the area cleared.
 */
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
    // Numbering starts at 2: with "roads" and "Roads_2" taken, another "roads" becomes "roads_3".
    if (byName(name))
        for (int n = 2;; ++n)
            if (std::string numbered = name + "_" + std::to_string(n); !byName(numbered))
            {
                name = std::move(numbered);
                break;
            }
    m_layers.emplace_back(std::move(name), std::move(layer));
    // The reference survives later additions, since the vector moves only the owning pointers;
    // layer must therefore not be null.
    return *m_layers.back().second;
}

gis::VectorLayer& GisWorkArea::replaceNewLayer(const std::string& name)
{
    std::erase_if(m_newLayers, [&](const auto& layer) { return platform::equalsNoCase(layer->name, name); });
    m_newLayers.push_back(std::make_unique<gis::VectorLayer>());
    m_newLayers.back()->name = name;
    return *m_newLayers.back();
}

gis::VectorLayer* GisWorkArea::newLayer(std::string_view name) const
{
    for (const auto& layer : m_newLayers)
        if (platform::equalsNoCase(layer->name, name))
            return layer.get();
    return nullptr;
}

} // namespace mx::photos
