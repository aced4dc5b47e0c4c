#include "engine/io/ModelIo.h"
#include "engine/scene/Scene.h"

#include "platform/FolderTree.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

namespace mx::engine
{

namespace
{

void placeTriples(std::vector<double>& xyz, double scale, const double offset[3])
{
    for (std::size_t i = 0; i + 2 < xyz.size(); i += 3)
        for (int a = 0; a < 3; ++a)
            xyz[i + a] = xyz[i + a] * scale + offset[a];
}

// The longest start of text of at most size bytes that does not split a UTF-8 character.
std::string cutAtCharacter(const std::string& text, std::size_t size)
{
    if (text.size() <= size)
        return text;
    std::size_t end = size;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// The name without the add prefixes it begins with ("P" + digits + "_", any number of them): a
// layer written out by a model export and read back carries the prefix of its earlier add.
std::string withoutAddPrefixes(const std::string& name)
{
    std::size_t start = 0;
    for (;;)
    {
        std::size_t digitsEnd = start + 1;
        while (digitsEnd < name.size() && name[digitsEnd] >= '0' && name[digitsEnd] <= '9')
            ++digitsEnd;
        const bool prefixed = start < name.size() && name[start] == 'P' && digitsEnd > start + 1 &&
                              digitsEnd + 1 < name.size() && name[digitsEnd] == '_';
        if (!prefixed)
            return name.substr(start);
        start = digitsEnd + 1;
    }
}

} // namespace

std::string findCompanionFile(std::string_view reference, const std::string& folder, const std::string& tree,
                              std::string* why)
{
    std::string ref(reference);
    std::replace(ref.begin(), ref.end(), '\\', '/');
    if (ref.empty())
        return {};
    const std::string root = tree.empty() ? folder : tree;
    // Names are matched without regard to case (files made on Windows spell them at will), and
    // whatever they name must stay inside the model's folder: an absolute name, "../" or a link
    // must not make the reader take /proc, a device or another user's file.
    const auto inside = [&](const std::string& name, std::string& reason)
    {
        std::error_code ec;
        const std::string found = platform::resolveInFolderTree(name, folder, root, reason);
        if (found.empty() || std::filesystem::is_regular_file(found, ec))
            return found;
        reason = "is no plain file";
        return std::string();
    };
    std::string reason;
    if (std::string found = inside(ref, reason); !found.empty())
        return found;
    // Windows paths and paths from other machines: the bare name beside the model.
    const auto slash = ref.find_last_of('/');
    if (slash != std::string::npos && slash + 1 < ref.size())
    {
        std::string ignored;
        if (std::string found = inside(ref.substr(slash + 1), ignored); !found.empty())
            return found;
    }
    if (why)
        *why = reason;
    return {};
}

void nameNewLayers(LayerList& layers, const std::string& prefix, const Scene& scene)
{
    std::unordered_set<std::string> taken;
    auto isTaken = [&](const std::string& name) { return taken.count(name) || scene.find(name); };
    for (auto& l : layers)
    {
        // The new prefix takes the place of earlier ones, so names keep their length however
        // often a scene is written out and read back.
        const std::string wanted = prefix.empty() ? l->name : prefix + "_" + withoutAddPrefixes(l->name);
        std::string name = cutAtCharacter(wanted, kMaxLayerName);
        for (int n = 2; isTaken(name); ++n)
        {
            const std::string suffix = "_" + std::to_string(n);
            name = cutAtCharacter(wanted, kMaxLayerName - suffix.size()) + suffix;
        }
        taken.insert(name);
        l->name = name;
    }
}

void turnFromFile(LayerList& layers)
{
    for (auto& l : layers)
        turnLayerX90Plus(*l);
}

void placeLayers(LayerList& layers, double scale, const double offset[3])
{
    if (scale == 1.0 && offset[0] == 0 && offset[1] == 0 && offset[2] == 0)
        return;
    for (auto& l : layers)
    {
        placeTriples(l->positions.edit(), scale, offset);
        placeTriples(l->lineVertices, scale, offset);
        if (scale < 0)
            for (float& n : l->normals)
                n = -n;
    }
}

bool readModelFile(int code, const std::string& path, LayerList& layers, std::vector<std::string>& warnings,
                   std::string& error)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
    {
        error = "a folder, not a model file: " + path;
        return false;
    }
    if (!std::filesystem::exists(path, ec))
    {
        error = "missing model file: " + path;
        return false;
    }
    switch (code)
    {
    case kReadDae:
        return readCollada(path, layers, warnings, error);
    case kReadQmf:
        return readQmf(path, layers, error);
    case kReadDxf:
    case kRead3ds:
    case kReadCob:
    case kReadStl:
        return readWithAssimp(path, layers, error);
    default:
        return readObj(path, layers, warnings, error);
    }
}

bool writeModelFile(int code, const std::string& path, const std::vector<const Layer*>& layers,
                    const WriteOptions& options, std::string& error)
{
    WriteOptions o = options;
    switch (code)
    {
    case kWriteDae:
        return writeCollada(path, layers, o, error);
    case kWriteQmf:
        o.turnBack = true;
        return writeQmf(path, layers, o, error);
    case kWriteDxf:
        return writeDxf(path, layers, o, error);
    case kWrite3ds:
        return writeWithAssimp(path, "3ds", layers, o, error);
    case kWriteStl:
        return writeWithAssimp(path, "stl", layers, o, error);
    case kWriteCob:
        error = "writing COB files is not supported";
        return false;
    default:
        o.turnBack = true;
        return writeObj(path, layers, o, error);
    }
}

} // namespace mx::engine
