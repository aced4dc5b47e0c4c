// Feeds arbitrary bytes to the Collada reader: from memory, and from a file read in small blocks
// so that markup and numbers fall across every block boundary.
#include "engine/io/ColladaXml.h"
#include "engine/io/ModelIo.h"
#include "engine/scene/Scene.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    mx::engine::LayerList layers;
    std::vector<std::string> warnings;
    std::string error;
    mx::engine::readColladaText(text, "/nonexistent/", layers, warnings, error);

    const std::string path = "/tmp/fuzz_collada_" + std::to_string(getpid()) + ".dae";
    if (std::FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        mx::engine::readXmlFile(path, error, 1 + size % 13);
        std::remove(path.c_str());
    }
    return 0;
}
