// Feeds arbitrary bytes to the formats read through the import library, as a COB, an STL and a
// 3DS file (the importer picks its reader by the file name).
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
    for (const char* extension : {".cob", ".stl", ".3ds"})
    {
        const std::string path = "/tmp/fuzz_assimp_" + std::to_string(getpid()) + extension;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return 0;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        mx::engine::LayerList layers;
        std::string error;
        mx::engine::readWithAssimp(path, layers, error);
        std::remove(path.c_str());
    }
    return 0;
}
