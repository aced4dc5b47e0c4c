// Feeds arbitrary bytes to the footprint reader of oblique photo sets as a shapefile: the input is
// split into its ".shp", ".shx" and ".dbf" files at two 16-bit lengths (little-endian) at its
// start, written to a folder of this process's own, and read as a set's footprint file: the
// analysis, the camera record of every polygon and a candidate search in the middle of its extent.
#include "gis/FeatureLayer.h"
#include "photos/FootprintRecords.h"
#include "photos/FootprintSets.h"
#include "photos/GisWorkArea.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

const std::string& folder()
{
    static const std::string path = []
    {
        const auto made =
            std::filesystem::temp_directory_path() / ("mx_fuzz_footprint_" + std::to_string(::getpid()));
        std::filesystem::create_directories(made);
        return made.string() + "/";
    }();
    return path;
}

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    std::size_t shp = static_cast<std::size_t>(data[0] | data[1] << 8);
    std::size_t shx = static_cast<std::size_t>(data[2] | data[3] << 8);
    data += 4;
    size -= 4;
    shp = std::min(shp, size);
    shx = std::min(shx, size - shp);
    const std::string base = folder() + "slantorslantor";
    writeFile(base + ".shp", data, shp);
    writeFile(base + ".shx", data + shp, shx);
    writeFile(base + ".dbf", data + shp + shx, size - shp - shx);

    mx::photos::GisWorkArea area;
    mx::photos::ImageLocator images;
    const mx::photos::FootprintAnalysis result =
        mx::photos::analyzeFootprintFiles({base + ".shp"}, area, images);
    const mx::gis::FeatureLayer* layer = area.byPath(base + ".shp");
    if (!layer || result.files.empty())
        return 0;
    mx::photos::FootprintSchema schema;
    std::string error;
    if (mx::photos::footprintSchemaOf(*layer, schema, error))
        layer->forEachShape(
            [&](const mx::gis::GisShape& shape)
            {
                mx::photos::obliqueFromShape(shape, schema, "image.jpg", 0.0);
                return shape.uid < 1000;
            },
            error);
    const mx::gis::Envelope e = layer->extent();
    std::vector<OBLIQUE> out(mx::photos::kMaxCandidates);
    mx::photos::collectCandidates((e.XMin + e.XMax) / 2, (e.YMin + e.YMax) / 2, result.files.data(), 1, area,
                                  0.0, out.data(), mx::photos::kMaxCandidates, nullptr);
    return 0;
}
