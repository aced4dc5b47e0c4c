#pragma once
// The photo subsystem's work area of vector layers: every vector file it opens (the footprint
// files of oblique photo sets) is kept here under a unique name and found again by its path, so a
// file is opened and indexed once per run.

#include "gis/FeatureLayer.h"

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
    // Closes every layer.
    void clear() { m_layers.clear(); }

private:
    std::vector<std::pair<std::string, std::unique_ptr<gis::FeatureLayer>>> m_layers;
};

} // namespace mx::photos
