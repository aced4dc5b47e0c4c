// Feeds arbitrary bytes to the OBJ reader; material libraries are looked for in a folder that
// does not exist, so only the OBJ text itself is exercised.
#include "engine/io/ModelIo.h"
#include "engine/scene/Scene.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    mx::engine::LayerList layers;
    std::vector<std::string> warnings;
    std::string error;
    mx::engine::readObjText(std::string_view(reinterpret_cast<const char*>(data), size), "/nonexistent/",
                            "fuzz", layers, warnings, error);
    return 0;
}
