#pragma once
// The photo subsystem's work area of vector layers: every vector file it opens (the footprint
// files of oblique photo sets) is kept here under a unique name and found again by its path, so a
// file is opened and indexed once per run; and the new layers the program makes before it writes
// them to files, one per name.

#include "gis/FeatureLayer.h"
#include "gis/VectorLayer.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mx::photos
{

class GisWorkArea
{
public:
    // The layer of the file at path (compared without regard to case); nullptr when there is none.
    // name (when given) receives its name, or "Undefined" when there is none.
    gis::FeatureLayer* byPath(const std::string& path, std::string* name = nullptr) const;
    // The layer of that name (case ignored); nullptr when there is none.
    gis::FeatureLayer* byName(std::string_view name) const;
    // Adds layer under name (made unique by a number when taken) and returns it.
    gis::FeatureLayer& add(std::string name, std::unique_ptr<gis::FeatureLayer> layer);
    int count() const { return static_cast<int>(m_layers.size()); }

    // A new, empty layer of that name (case ignored); a new layer made before under the name is
    // removed first, and a reference to it must not be used any more.
    gis::VectorLayer& replaceNewLayer(const std::string& name);
    // The new layer of that name (case ignored); nullptr when there is none.
    gis::VectorLayer* newLayer(std::string_view name) const;

    // Closes every layer and drops the new ones.
    void clear()
    {
        m_layers.clear();
        m_newLayers.clear();
    }

private:
    std::vector<std::pair<std::string, std::unique_ptr<gis::FeatureLayer>>> m_layers;
    std::vector<std::unique_ptr<gis::VectorLayer>> m_newLayers;
};

} // namespace mx::photos
