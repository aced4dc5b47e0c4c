// Model files as other programs write them, and damaged copies: each loads as the file means
// it, with its oddities noted, or is refused with the reason; none ends the program.
#include "engine/Engine.h"
#include "engine/io/ModelIo.h"
#include "engine/ov3dx.h"
#include "engine/scene/Scene.h"

#include "support/MemoryLimit.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using mx::engine::Layer;
using mx::engine::LayerList;

std::string fixture(const std::string& relative)
{
    return std::string(MX_TEST_DATA_DIR) + "/engine/fuzz/" + relative;
}

struct Read
{
    bool ok = false;
    LayerList layers;
    std::vector<std::string> warnings;
    std::string error;

    std::size_t faces() const
    {
        std::size_t n = 0;
        for (const auto& l : layers)
            n += l->faceCount();
        return n;
    }
    const Layer* layer(const std::string& name) const
    {
        for (const auto& l : layers)
            if (l->name == name)
                return l.get();
        return nullptr;
    }
    bool noted(const std::string& text) const
    {
        for (const auto& w : warnings)
            if (w.find(text) != std::string::npos)
                return true;
        return false;
    }
};

Read readFixture(int code, const std::string& relative)
{
    Read r;
    r.ok = mx::engine::readModelFile(code, fixture(relative), r.layers, r.warnings, r.error);
    return r;
}

double area(const Layer& l)
{
    double sum = 0;
    for (std::size_t f = 0; f < l.faceCount(); ++f)
    {
        const double *a = &l.positions[3 * l.triangles[3 * f]], *b = &l.positions[3 * l.triangles[3 * f + 1]],
                     *c = &l.positions[3 * l.triangles[3 * f + 2]];
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]},
                     v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        sum += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    }
    return sum;
}

constexpr int kObj = 8, kDae = 42, kCob = 7, kStl = 9, k3ds = 6;

struct FileCase
{
    const char* file;
    int code;
    bool loads;
    std::size_t faces;  // when it loads
    const char* reason; // in a note when it loads, in the error when it is refused; "" for none
};

const FileCase kFiles[] = {
    {"obj/empty_slots.obj", kObj, true, 3, ""},
    {"obj/continuation.obj", kObj, true, 2, ""},
    {"obj/nan_normal.obj", kObj, true, 1, "1 normals that are not numbers set to zero"},
    // "-1.#IND", "1.#QNAN", "-1.#INF00": a NaN or infinity as one common C runtime prints it
    {"obj/runtime_nan.obj", kObj, true, 1, "3 normals that are not numbers set to zero"},
    {"obj/runtime_nan_vertex.obj", kObj, false, 0, "line 3: bad vertex"},
    {"obj/two_corner_face.obj", kObj, true, 1, "1 faces with fewer than three corners skipped"},
    {"obj/cr_only.obj", kObj, true, 1, ""},
    {"obj/bent_pentagon.obj", kObj, true, 3, ""}, // a face that is not planar loses no triangle
    {"obj/bom.obj", kObj, true, 1, ""},
    {"dae/decimal_comma.dae", kDae, true, 1, "numbers with decimal commas read in 1 arrays"},
    {"dae/count_exceeded.dae", kDae, false, 0, "declares 9 numbers but holds 12"},
    {"dae/comma_separated.dae", kDae, false, 0, "reads 3 items but its array holds 1"},
    {"dae/instance_bomb.dae", kDae, false, 0, "instances add up to 422222223 nodes, triangles and lines"},
    // The same tree over a node that is missing: each reference costs a look-up, so it counts.
    {"dae/missing_instance_bomb.dae", kDae, false, 0, "instances add up to 122222223 nodes"},
    {"dae/instances.dae", kDae, true, 100, ""},
    {"dae/utf16.dae", kDae, true, 1, ""},
    {"cob/box.cob", kCob, true, 2, ""},
    {"cob/cut.cob", kCob, false, 0, "cut short inside chunk PolH"},
    {"cob/count.cob", kCob, false, 0, "counts do not fit"},
    {"cob/roof.cob", kCob, true, 3, ""}, // a thumbnail of id 0 and parent 0 before a group and its mesh
    {"cob/self_parent.cob", kCob, false, 0, "chunk PolH carries the id 0"},
    // A bitmap chunk whose own length reaches past the chunk: the importer reads on past the
    // file's end and would end the program.
    {"cob/bitmap_past_end.cob", kCob, false, 0, "reads past the end"},
    // A texture name whose length reads as negative: the importer said "basic_string::_M_replace_aux".
    {"cob/texture_name_length.cob", kCob, false, 0,
     "damaged COB file: a count or a length in it is far larger than the file itself"},
    {"cob/binary_type.cob", kCob, false, 0, "cut short inside chunk [00 FF 50 6F]"}, // bytes, not text
    // A position track declaring 4 billion keys: the importer asked for 96 GB and said "std::bad_alloc".
    {"3ds/track_keys.3ds", k3ds, false, 0,
     "damaged 3DS file: track chunk B020 declares 4294967295 keys, but its 38 bytes hold at most 1"},
    {"3ds/one_key.3ds", k3ds, true, 1, ""},
    {"stl/empty_solid.stl", kStl, true, 1, ""},
    {"stl/nan_vertex.stl", kStl, false, 0, "not numbers"},
};

TEST(IoRealWorld, FilesLoadWithTheirNotesOrAreRefusedWithTheReason)
{
    for (const auto& c : kFiles)
    {
        SCOPED_TRACE(c.file);
        const Read r = readFixture(c.code, c.file);
        ASSERT_EQ(r.ok, c.loads) << r.error;
        if (c.loads)
        {
            EXPECT_EQ(r.faces(), c.faces);
            if (*c.reason)
            {
                EXPECT_TRUE(r.noted(c.reason)) << ::testing::PrintToString(r.warnings);
            }
        }
        else
        {
            EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
            // What is wrong with the file, never the C++ library's own words.
            EXPECT_EQ(r.error.find("std::"), std::string::npos) << r.error;
            EXPECT_EQ(r.error.find("::_M_"), std::string::npos) << r.error;
        }
    }
}

TEST(IoRealWorld, ReadsWhatTheOddLinesMean)
{
    // Empty index slots keep the indices that are there.
    const Read empty = readFixture(kObj, "obj/empty_slots.obj");
    ASSERT_TRUE(empty.ok) << empty.error;
    EXPECT_EQ(empty.layer("slots_normals")->normals.size(), 3 * empty.layer("slots_normals")->vertexCount());
    EXPECT_EQ(empty.layer("slots_texture")->texCoords[2], 1.0f);
    // Texture coordinates printed as a runtime's NaN are counted and set to zero, not cut short.
    const Read runtime = readFixture(kObj, "obj/runtime_nan.obj");
    ASSERT_TRUE(runtime.ok) << runtime.error;
    EXPECT_TRUE(runtime.noted("2 texture coordinates that are not numbers set to zero"));
    EXPECT_EQ(runtime.layers[0]->texCoords, (std::vector<float>{0, 0, 0, 0, 0, 1}));
    // A continued line is one face of four corners.
    EXPECT_NEAR(area(*readFixture(kObj, "obj/continuation.obj").layers[0]), 1.0, 1e-12);
    // Decimal commas are the numbers they stand for.
    const Read comma = readFixture(kDae, "dae/decimal_comma.dae");
    ASSERT_TRUE(comma.ok) << comma.error;
    EXPECT_EQ(comma.layers[0]->positions, (std::vector<double>{0, 0, 0, 1.5, 0, 0, 0, 2.25, 0.5}));
    // UTF-16 names come through as text.
    EXPECT_NE(readFixture(kDae, "dae/utf16.dae")
                  .layer("Fl\xC3\xA4"
                         "che"),
              nullptr);
}

TEST(IoRealWorld, DamagedCobFilesAreRefusedAtEveryCut)
{
    const std::string whole = test::readFile(fixture("cob/box.cob"));
    ASSERT_GT(whole.size(), 200u);
    test::TempHome home;
    for (std::size_t size = 0; size < whole.size(); ++size)
    {
        SCOPED_TRACE(size);
        const std::string path = home.writeFile("cut.cob", whole.substr(0, size));
        LayerList layers;
        std::vector<std::string> warnings;
        std::string error;
        EXPECT_FALSE(mx::engine::readModelFile(kCob, path, layers, warnings, error));
        EXPECT_FALSE(error.empty());
    }
}

// A crash handler of the process (as a sanitizer or a fuzzer installs) turns the importer's end
// in the trial read into an ordinary exit; the file must still be refused.
TEST(IoRealWorld, ImporterEndIsSeenThroughTheProcessCrashHandler)
{
    struct sigaction exitOnAbort = {}, before = {};
    exitOnAbort.sa_handler = [](int) { _exit(77); };
    ASSERT_EQ(sigaction(SIGABRT, &exitOnAbort, &before), 0);
    LayerList layers;
    std::vector<std::string> warnings;
    std::string error;
    const bool read =
        mx::engine::readModelFile(kCob, fixture("cob/bitmap_past_end.cob"), layers, warnings, error);
    sigaction(SIGABRT, &before, nullptr);
    EXPECT_FALSE(read);
    EXPECT_NE(error.find("reads past the end"), std::string::npos) << error;
}

// The reader's buffer follows the file: a four-line file is read without touching megabytes.
TEST(IoRealWorld, ASmallObjIsReadWithoutABigBuffer)
{
    test::TempHome home;
    const std::string path = home.writeFile("tiny.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    Read first; // the first read sets up what every read shares
    first.ok = mx::engine::readModelFile(kObj, path, first.layers, first.warnings, first.error);
    ASSERT_TRUE(first.ok) << first.error;
    if (!test::resetPeakMemory())
        GTEST_SKIP() << "the peak memory of the process cannot be reset here";
    const long before = test::statusKilobytes("VmRSS:");
    Read r;
    r.ok = mx::engine::readModelFile(kObj, path, r.layers, r.warnings, r.error);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.faces(), 1u);
    // Other threads of the test program may touch a little memory meanwhile; 16 MB is the fault.
    EXPECT_LT(test::statusKilobytes("VmHWM:") - before, 4096);
}

// Sets the parent id of the first chunk of a type in a binary COB file's bytes.
void setCobParent(std::string& bytes, const std::string& type, std::uint32_t parent)
{
    for (std::size_t pos = 32; pos + 20 <= bytes.size();)
    {
        std::uint32_t size = 0;
        std::memcpy(&size, &bytes[pos + 16], 4);
        if (bytes.compare(pos, 4, type) == 0)
        {
            std::memcpy(&bytes[pos + 12], &parent, 4);
            return;
        }
        pos += 20 + size;
    }
    FAIL() << "no chunk " << type;
}

// Chunks of id 0 and parent 0 (the thumbnail) have no parent; a scene node naming itself, or
// two naming each other, are refused before the importer walks them without end.
TEST(IoRealWorld, CobParentsOfZeroAreNoneAndRingsAreRefused)
{
    const std::string valid = test::readFile(fixture("cob/roof.cob"));
    test::TempHome home;
    struct Case
    {
        const char* why;
        std::vector<std::pair<const char*, std::uint32_t>> parents; // chunk type, new parent id
        const char* error;                                          // "" when it loads
    };
    const Case cases[] = {
        {"as written", {}, ""},
        {"mesh under no group", {{"PolH", 0}}, ""},
        {"group is its own parent", {{"Grou", 1}}, "chunk Grou is its own parent"},
        {"group and mesh name each other", {{"Grou", 2}}, "chunk Grou is in a ring of parents"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        std::string bytes = valid;
        for (const auto& [type, parent] : c.parents)
            setCobParent(bytes, type, parent);
        LayerList layers;
        std::vector<std::string> warnings;
        std::string error;
        const bool read =
            mx::engine::readModelFile(kCob, home.writeFile("roof.cob", bytes), layers, warnings, error);
        EXPECT_EQ(read, !*c.error) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// Group chunks two to an id in a chain: the importer hangs each under both of its parent's id, a
// tree of 2^41 nodes that it never finished building. Refused before it sees them; the same
// chain with one chunk to an id loads.
TEST(IoRealWorld, CobNodesSharingIdsThatWouldMultiplyAreRefused)
{
    const std::string valid = test::readFile(fixture("cob/roof.cob"));
    std::string group;
    std::size_t end = 0;
    for (std::size_t pos = 32; pos + 20 <= valid.size();)
    {
        std::uint32_t size = 0;
        std::memcpy(&size, &valid[pos + 16], 4);
        if (valid.compare(pos, 4, "Grou") == 0)
            group = valid.substr(pos, 20 + size);
        if (valid.compare(pos, 4, "END ") == 0)
            end = pos;
        pos += 20 + size;
    }
    ASSERT_FALSE(group.empty());
    ASSERT_GT(end, 0u);
    test::TempHome home;
    for (const int perId : {1, 2})
    {
        SCOPED_TRACE(perId);
        std::string chain;
        for (std::uint32_t level = 0; level < 40; ++level)
            for (int copy = 0; copy < perId; ++copy)
            {
                std::string chunk = group;
                const std::uint32_t id = 100 + level, parent = level == 0 ? 0 : 99 + level;
                std::memcpy(&chunk[8], &id, 4);
                std::memcpy(&chunk[12], &parent, 4);
                chain += chunk;
            }
        std::string bytes = valid;
        bytes.insert(end, chain);
        LayerList layers;
        std::vector<std::string> warnings;
        std::string error;
        const bool read =
            mx::engine::readModelFile(kCob, home.writeFile("chain.cob", bytes), layers, warnings, error);
        EXPECT_EQ(read, perId == 1) << error;
        EXPECT_EQ(error.find("share ids") != std::string::npos, perId == 2) << error;
    }
}

// A C-shaped face of area 7 and a convex quad of area 1, as OBJ and as a Collada polylist.
TEST(IoRealWorld, ConcaveFacesCoverTheirTrueArea)
{
    for (const auto& [file, code, c, quad] :
         {std::tuple{"obj/c_shape.obj", kObj, "c", "quad"}, std::tuple{"dae/c_shape.dae", kDae, "c", "c"}})
    {
        SCOPED_TRACE(file);
        const Read r = readFixture(code, file);
        ASSERT_TRUE(r.ok) << r.error;
        if (code == kObj)
        {
            EXPECT_NEAR(area(*r.layer(c)), 7.0, 1e-12);
            EXPECT_NEAR(area(*r.layer(quad)), 1.0, 1e-12);
            EXPECT_EQ(r.layer(quad)->triangles, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3})); // the fan
        }
        else
            EXPECT_NEAR(area(*r.layer(c)), 8.0, 1e-12);
    }
}

TEST(IoRealWorld, OpaqueMaterialsStayOpaque)
{
    const Read dae = readFixture(kDae, "dae/transparency.dae");
    ASSERT_TRUE(dae.ok) << dae.error;
    const Read obj = readFixture(kObj, "obj/opacity.obj");
    ASSERT_TRUE(obj.ok) << obj.error;
    const struct
    {
        const Read& read;
        const char* layer;
        float opacity;
    } cases[] = {
        {dae, "zero_with_opaque_colour", 1.0f}, // transparency 0 with an opaque colour: opaque
        {dae, "rgb_zero_black", 1.0f},
        {dae, "own_panel_quarter", 0.25f}, // no <transparent>: the value is the opacity
        {dae, "a_one_half", 0.5f},
        {dae, "a_zero_three_tenths", 0.7f},
        {dae, "rgb_one_white", 0.6f},
        {dae, "rgb_zero_white_fifth", 0.8f},
        {obj, "tr_one_textured", 1.0f}, // "Tr 1" without "d": the exporter's opaque
        {obj, "tr_one", 1.0f},
        {obj, "tr_quarter", 0.75f},
        {obj, "d_wins", 0.5f},
        {obj, "d_only", 0.3f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.layer);
        const Layer* l = c.read.layer(c.layer);
        ASSERT_NE(l, nullptr);
        EXPECT_NEAR(l->material.opacity, c.opacity, 1e-6);
    }
    EXPECT_FALSE(obj.layer("tr_one_textured")->material.textureFile.empty());
}

TEST(IoRealWorld, MaterialLibrariesAreReadWholeAndFoundInAnyCase)
{
    const Read longLine = readFixture(kObj, "obj/long_line.obj");
    ASSERT_TRUE(longLine.ok) << longLine.error;
    const float* kd = longLine.layers[0]->material.diffuse;
    EXPECT_EQ(std::vector<float>(kd, kd + 3), (std::vector<float>{0, 0, 1})); // no tail read as "Kd 1 0 0"

    const Read anyCase = readFixture(kObj, "obj/case.obj"); // "CASE.MTL", "Textures\CASE.PNG"
    ASSERT_TRUE(anyCase.ok) << anyCase.error;
    EXPECT_TRUE(anyCase.warnings.empty()) << ::testing::PrintToString(anyCase.warnings);
    EXPECT_EQ(anyCase.layers[0]->material.textureFile, fixture("obj/textures/case.png"));
}

} // namespace
