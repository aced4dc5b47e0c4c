// The chunk structure of binary COB files, checked before the importer sees them.
#include "engine/io/ModelIo.h"

#include "platform/LineReader.h"

#include <assimp/Importer.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace mx::engine
{

namespace
{

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kChunkHeaderSize = 20; // type, major, minor, id, parent, size

// Little-endian reads inside [pos, end); every read fails once past the end.
class Bytes
{
public:
    Bytes(const unsigned char* data, std::size_t pos, std::size_t end) : m_data(data), m_pos(pos), m_end(end)
    {
    }
    bool skip(std::uint64_t n)
    {
        if (n > m_end - m_pos)
            return false;
        m_pos += static_cast<std::size_t>(n);
        return true;
    }
    bool u8(std::uint32_t& v) { return get(1, v); }
    bool u16(std::uint32_t& v) { return get(2, v); }
    bool u32(std::uint32_t& v) { return get(4, v); }

private:
    bool get(std::size_t n, std::uint32_t& v)
    {
        if (n > m_end - m_pos)
            return false;
        v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v |= std::uint32_t(m_data[m_pos + i]) << (8 * i);
        m_pos += n;
        return true;
    }
    const unsigned char* m_data;
    std::size_t m_pos, m_end;
};

// A chunk's type for a message: its four letters ("PolH"), or its bytes in hex ("[00 FF 50 6F]")
// when they are no plain text.
std::string chunkName(const unsigned char* type)
{
    bool text = true;
    for (int i = 0; i < 4; ++i)
        text = text && type[i] >= 0x20 && type[i] < 0x7F;
    if (text)
        return std::string(reinterpret_cast<const char*>(type), 4);
    char hex[16];
    std::snprintf(hex, sizeof hex, "[%02X %02X %02X %02X]", type[0], type[1], type[2], type[3]);
    return hex;
}

// A polygon mesh chunk: name, axes and transform, then vertices, texture coordinates and faces,
// whose counts must fit in the chunk.
bool polygonMeshFits(Bytes b, std::uint32_t version)
{
    std::uint32_t v = 0, count = 0;
    if (!b.u16(v) || !b.u16(count) || !b.skip(count) || !b.skip(48 + 48))
        return false;
    if (!b.u32(count) || !b.skip(std::uint64_t(count) * 12)) // vertices, three floats
        return false;
    if (!b.u32(count) || !b.skip(std::uint64_t(count) * 8)) // texture coordinates, two floats
        return false;
    if (!b.u32(count))
        return false;
    for (std::uint32_t f = 0; f < count; ++f)
    {
        std::uint32_t flags = 0, corners = 0;
        if (!b.u8(flags) || !b.u16(corners))
            return false;
        if (!(flags & 0x08) && !b.skip(2)) // a hole has no material
            return false;
        if (!b.skip(std::uint64_t(corners) * 8))
            return false;
    }
    return (version <= 4 || b.skip(4)) && (version <= 5 || version >= 8 || b.skip(4));
}

// The chunks the importer makes into scene nodes (each up to the version it reads); the others
// (thumbnails, materials, units) take no part in its tree.
bool isNodeChunk(const std::string& type, std::uint32_t version)
{
    if (type == "PolH")
        return version <= 8;
    return (type == "Grou" || type == "Lght" || type == "Came") && version <= 2;
}

// The importer hangs each node under every node whose id its parent id names (0 naming no
// parent) and walks those links recursively: a node that names itself as parent, or a ring of
// parents, never ends that walk and overflows the stack. So does a node of id 0, which the
// importer hangs under itself as it looks for its children among the nodes naming parent 0. And
// nodes that share ids are each hung under every node of their parent's id, so a few hundred
// chunks, two to an id in a chain, would make a tree of billions of nodes.
// Returns the text of the first such fault, or an empty text.
std::string parentFault(const std::vector<std::uint32_t>& ids, const std::vector<std::uint32_t>& parents,
                        const std::vector<std::string>& types)
{
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == 0)
            return "chunk " + types[i] + " carries the id 0, which stands for no parent";
    // The nodes hung under the nodes of each id.
    std::map<std::uint32_t, std::vector<std::size_t>> childrenOf;
    for (std::size_t i = 0; i < ids.size(); ++i)
        childrenOf[parents[i]].push_back(i);
    // The size of the tree below the nodes of each id, found depth first without recursion (a
    // hostile file may chain as many nodes as it has chunks); an id met again while its own tree
    // is being sized lies on a ring.
    enum class Mark
    {
        Open,
        Done
    };
    std::map<std::uint32_t, Mark> marks;
    std::map<std::uint32_t, std::uint64_t> treeSize; // the node itself and everything below it
    const std::uint64_t limit = std::max<std::uint64_t>(100000, 10 * ids.size());
    for (std::size_t start = 0; start < ids.size(); ++start)
    {
        if (marks.count(ids[start]))
            continue;
        std::vector<std::pair<std::size_t, std::size_t>> stack{{start, 0}}; // node, next child
        marks[ids[start]] = Mark::Open;
        while (!stack.empty())
        {
            auto& [node, next] = stack.back();
            const auto kids = childrenOf.find(ids[node]);
            if (kids != childrenOf.end() && next < kids->second.size())
            {
                const std::size_t child = kids->second[next++];
                const auto mark = marks.find(ids[child]);
                if (mark == marks.end())
                {
                    marks[ids[child]] = Mark::Open;
                    stack.emplace_back(child, 0);
                }
                else if (mark->second == Mark::Open)
                    return "chunk " + types[child] +
                           (ids[child] == parents[child] ? " is its own parent" : " is in a ring of parents");
                continue;
            }
            std::uint64_t size = 1;
            if (kids != childrenOf.end())
                for (const std::size_t child : kids->second)
                    size = std::min(limit + 1, size + treeSize[ids[child]]);
            treeSize[ids[node]] = size;
            marks[ids[node]] = Mark::Done;
            stack.pop_back();
        }
    }
    std::uint64_t total = 0;
    const auto roots = childrenOf.find(0);
    if (roots != childrenOf.end())
        for (const std::size_t root : roots->second)
            total = std::min(limit + 1, total + treeSize[ids[root]]);
    if (total > limit)
        return "its " + std::to_string(ids.size()) +
               " scene chunks share ids so that they would make a tree of more than " +
               std::to_string(limit) + " nodes";
    return {};
}

// The importer's binary COB reader skips to each chunk's end in a destructor, which ends the
// program when a read inside the chunk ran past the file's end (the skip throws while the first
// error unwinds). The structure check above cannot follow every chunk kind the reader knows, so
// a file that passes it is read once more in a child process: a child that dies marks the file
// as one the importer cannot survive.
bool importerSurvives(const std::string& path)
{
    // The child's only normal endings; anything else (a signal, or a crash handler of the
    // process that exits with its own code) means the importer did not survive.
    constexpr int kRead = 0, kNotRead = 7;
    const pid_t child = fork();
    if (child < 0)
        return true; // no child to try in: the structure check stands alone
    if (child == 0)
    {
        for (const int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
            std::signal(sig, SIG_DFL);
        Assimp::Importer importer;
        const bool read = importer.ReadFile(path, 0) != nullptr;
        _exit(read ? kRead : kNotRead);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return true;
    return WIFEXITED(status) && (WEXITSTATUS(status) == kRead || WEXITSTATUS(status) == kNotRead);
}

} // namespace

bool checkCobFile(const std::string& path, std::string& error)
{
    char head[kHeaderSize] = {};
    std::size_t headSize = 0;
    {
        std::string why;
        const platform::FilePtr file = platform::openRegularFile(path, why);
        if (!file)
            return true; // the importer reports it
        headSize = std::fread(head, 1, kHeaderSize, file.get());
    }
    // Only binary little-endian COB files ("Caligari V00.01BLH") go through the chunk reader.
    if (headSize < 17 || std::memcmp(head, "Caligari ", 9) != 0 || head[15] == 'A' || head[16] != 'L')
        return true;
    std::string bytes, why;
    if (!platform::readRegularFile(path, kMaxCobFileBytes, bytes, why))
    {
        error = "the COB file " + why;
        return false;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t pos = kHeaderSize;
    std::vector<std::uint32_t> ids, parents;
    std::vector<std::string> types;
    while (true)
    {
        if (size < pos || size - pos < kChunkHeaderSize)
        {
            error = "the COB file is cut short (no END chunk)";
            return false;
        }
        const std::string type(reinterpret_cast<const char*>(data + pos), 4);
        const std::string named = chunkName(data + pos);
        Bytes header(data, pos + 4, pos + kChunkHeaderSize);
        std::uint32_t major = 0, minor = 0, id = 0, parent = 0, chunkSize = 0;
        header.u16(major), header.u16(minor), header.u32(id), header.u32(parent), header.u32(chunkSize);
        if (type == "END ")
        {
            const std::string fault = parentFault(ids, parents, types);
            if (!fault.empty())
            {
                error = "damaged COB file: " + fault;
                return false;
            }
            if (!importerSurvives(path))
            {
                error = "damaged COB file: a chunk reads past the end of the file";
                return false;
            }
            return true;
        }
        if (isNodeChunk(type, major * 10 + minor))
        {
            ids.push_back(id);
            parents.push_back(parent);
            types.push_back(named);
        }
        const std::size_t start = pos + kChunkHeaderSize;
        if (chunkSize == 0xFFFFFFFFu)
        {
            error = "COB chunk " + named + " without a size";
            return false;
        }
        if (chunkSize > size - start)
        {
            error = "the COB file is cut short inside chunk " + named;
            return false;
        }
        if (type == "PolH" && major * 10 + minor <= 8 &&
            !polygonMeshFits(Bytes(data, start, start + chunkSize), major * 10 + minor))
        {
            error = "damaged COB mesh chunk (its counts do not fit its size)";
            return false;
        }
        pos = start + chunkSize;
    }
}

} // namespace mx::engine
