#pragma once
// The camera records of every polygon of one footprint file, read when the oblique set is read.
//
// A footprint shapefile is read straight from its own files: the attribute table's fixed-width
// records (".dbf") and the first ring of each polygon (".shp" through ".shx"), with only the
// schema's fields turned into numbers. That takes a fraction of the time the GIS drivers take to
// build every record, and gives the same values: each text is read the way the drivers read a
// field of its type. Whatever the drivers may read another way (a file whose counts of records or
// fields differ from what they found, a polygon of several rings, a name that is not plain ASCII)
// is taken from the drivers, for that polygon or for the whole file.

#include "gis/FeatureLayer.h"
#include "photos/FootprintRecords.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mx::photos
{

struct FootprintTable
{
    std::vector<FootprintRecord> records; // by uid - 1
    std::string firstDate;                // the "Date" text of the first polygon
};

// keepGoing gets the polygons read and their number now and then; false from it stops the reading.
using FootprintProgress = std::function<bool(int done, int total)>;
// The image file of a photo whose footprint's "Proj" text is proj; empty when there is none.
using FootprintImageOf = std::function<std::string(std::string_view proj)>;

// The records of the footprint file of layer (opened through the GIS drivers), straight from its
// shapefile, each with its image by imageOf; nullopt when the layer is no shapefile, its files do
// not agree with what the drivers found in it, or keepGoing stopped it (stopped set then).
std::optional<FootprintTable> readFootprintTableStraight(const gis::FeatureLayer& layer,
                                                         const FootprintSchema& schema,
                                                         const FootprintImageOf& imageOf,
                                                         const FootprintProgress& keepGoing, bool& stopped);

// The same through the GIS drivers, for any footprint file. False, with error set, when a polygon
// cannot be read, or with stopped set, when keepGoing stopped it.
bool readFootprintTableThroughDrivers(const gis::FeatureLayer& layer, const FootprintSchema& schema,
                                      const FootprintImageOf& imageOf, FootprintTable& table,
                                      const FootprintProgress& keepGoing, bool& stopped, std::string& error);

// Straight where the shapefile allows it, else through the drivers.
bool readFootprintTable(const gis::FeatureLayer& layer, const FootprintSchema& schema,
                        const FootprintImageOf& imageOf, FootprintTable& table,
                        const FootprintProgress& keepGoing, bool& stopped, std::string& error);

} // namespace mx::photos
