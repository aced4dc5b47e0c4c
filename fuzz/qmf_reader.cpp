// Feeds arbitrary bytes to the .qmf reader.
#include "engine/io/ModelIo.h"
#include "engine/scene/Scene.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The reader sees the input in place through a string view, with fresh layers and error text per
// run, and its outcome is ignored.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    mx::engine::LayerList layers;
    std::string error;
    mx::engine::readQmfBytes(std::string_view(reinterpret_cast<const char*>(data), size), "/nonexistent/",
                             layers, error);
    return 0;
}
