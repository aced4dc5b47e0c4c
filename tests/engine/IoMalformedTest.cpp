// Malformed and missing model files: a clear failure, nothing added to the scene, no crash.
#include "engine/Engine.h"
#include "engine/ov3dx.h"
#include "engine/scene/Scene.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// One row of the table below: the content is written to a temporary file of the given name and
// read under the format code, and the reason labels a failing row.
struct BadFile
{
    const char* why;
    int code;
    const char* name;
    // A std::string because content may hold zero bytes: the cut QMF row passes its length of 16,
    // where a plain literal would end at the first zero, after 9 bytes.
    std::string content;
};

// OBJ indices count from 1, and negative ones back from the last vertex, so with three vertices 4
// is one past the end and -4 one before the start. Collada indices count from 0: nine floats at
// stride 3 give vertices 0 to 2, so 7 is out of range, and a vcount of 5 asks for two more indices
// than the three listed.
const BadFile kBadFiles[] = {
    {"truncated face", 8, "a.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2"},
    {"truncated vertex", 8, "b.obj", "v 0 0 0\nv 1 0 0\nv 0 1"},
    {"index past the end", 8, "c.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n"},
    {"index zero", 8, "d.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n"},
    {"negative index before the start", 8, "e.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -4 1 2\n"},
    {"texture index past the end", 8, "f.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/2 3/1\n"},
    {"not a number", 8, "g.obj", "v 0 0 zero\n"},
    {"infinite coordinate", 8, "h.obj", "v 0 0 inf\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
    {"no faces", 8, "i.obj", "v 0 0 0\n"},
    {"empty OBJ", 8, "empty.obj", ""},
    {"a KML file read as OBJ", 8, "j.kml", "<?xml version=\"1.0\"?><kml></kml>\n"},
    {"empty Collada", 42, "empty.dae", ""},
    {"broken XML", 42, "k.dae", "<COLLADA><library_geometries><geometry id=\"g\"><mesh></geometry>"},
    {"not Collada", 42, "l.dae", "<?xml version=\"1.0\"?><html/>"},
    {"Collada without mesh", 42, "m.dae", "<COLLADA version=\"1.4.1\"/>"},
    {"Collada index out of range", 42, "n.dae",
     "<COLLADA><library_geometries><geometry id=\"g\"><mesh><source id=\"p\"><float_array id=\"a\">"
     "0 0 0 1 0 0 0 1 0</float_array><technique_common><accessor source=\"#a\" stride=\"3\"/>"
     "</technique_common></source><vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/>"
     "</vertices><triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
     "<p>0 1 7</p></triangles></mesh></geometry></library_geometries></COLLADA>"},
    {"Collada vcount past the indices", 42, "o.dae",
     "<COLLADA><library_geometries><geometry id=\"g\"><mesh><source id=\"p\"><float_array id=\"a\">"
     "0 0 0 1 0 0 0 1 0</float_array><technique_common><accessor source=\"#a\" stride=\"3\"/>"
     "</technique_common></source><vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/>"
     "</vertices><polylist count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
     "<vcount>5</vcount><p>0 1 2</p></polylist></mesh></geometry></library_geometries></COLLADA>"},
    {"empty QMF", 52, "empty.qmf", ""},
    {"QMF cut short", 52, "p.qmf", std::string("MXQMF\r\n\x1a\x01\0\0\0\x05\0\0\0", 16)},
    {"empty STL", 9, "empty.stl", ""},
    {"garbage 3DS", 6, "q.3ds", "this is not a 3DS file at all, just text long enough"},
};

// The engine is one instance shared by the whole process, so layers are cleared on both sides of
// each test; the temporary folder belongs to the fixture object, which GoogleTest builds anew for
// each test.
class IoMalformed : public ::testing::Test
{
protected:
    void SetUp() override { Ov3d_Clear(); }
    void TearDown() override
    {
        Ov3d_Clear();
        // Some tests here leave their errors untaken; taking the last one keeps it from satisfying
        // a later test's check for an error.
        mx::engine::instance().takeError();
    }
    test::TempHome home;
};

TEST_F(IoMalformed, BadFilesFailWithReasonAndAddNothing)
{
    // The checks are EXPECTs, so one bad row does not stop the rows after it.
    for (const auto& c : kBadFiles)
    {
        SCOPED_TRACE(c.why);
        const std::string path = home.writeFile(c.name, c.content);
        EXPECT_EQ(Ov3d_Read(c.code, path.c_str(), 1.0), 0);
        EXPECT_EQ(Ov3d_Mesh_Static_Read_And_Add(c.code, path.c_str(), 1.0, 1, nullptr, "P1"), 0);
        // Counted after both ways of reading, so a layer left half-built by either would show.
        EXPECT_EQ(Ov3d_LayerCount(), 0);
        EXPECT_NE(mx::engine::instance().takeError(), "");
    }
}

TEST_F(IoMalformed, FolderAndMissingFileFailForEveryCode)
{
    // The folder's name ends like a model file's, so the name alone cannot tell the reader that it
    // is no file.
    const std::string folder = home.makeFolder("looks_like.obj");
    for (int code : {8, 0, 52, 6, 7, 9, 42})
    {
        SCOPED_TRACE(code);
        EXPECT_EQ(Ov3d_Read(code, folder.c_str(), 1.0), 0);
        EXPECT_EQ(Ov3d_Read(code, home.file("missing.obj").c_str(), 1.0), 0);
        EXPECT_EQ(Ov3d_LayerCount(), 0);
    }
    // A null path must come back as an ordinary failure too.
    EXPECT_EQ(Ov3d_Read(8, nullptr, 1.0), 0);
}

TEST_F(IoMalformed, MissingMaterialLibraryStillLoadsTheGeometry)
{
    const std::string path = home.writeFile("n.obj", "mtllib nowhere.mtl\nusemtl roof\n"
                                                     "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    ASSERT_NE(Ov3d_Read(8, path.c_str(), 1.0), 0);
    // The layer gets its name from the usemtl line, although no library defines that material.
    EXPECT_EQ(Ov3d_FaceCount("roof"), 1);
}

TEST_F(IoMalformed, FailedWriteReportsAndLeavesWhatWasThere)
{
    // One valid triangle gives the writer something to write, so the failures below come from the
    // paths.
    mx::engine::Layer& l = mx::engine::instance().scene().addLayer("a");
    l.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    l.triangles = {0, 1, 2};
    const std::string folder = home.makeFolder("taken.dae");
    const std::string inside = home.writeFile("taken.dae/keep.txt", "kept");
    EXPECT_EQ(Ov3d_Write(39, home.file("taken.dae").c_str(), 1.0), 0); // a folder holds the name
    EXPECT_EQ(test::readFile(inside), "kept");
    // Taken between the two writes, so the last check sees the second write's own error.
    EXPECT_NE(mx::engine::instance().takeError(), "");
    // The parent folders do not exist, and the write must fail rather than succeed by creating
    // them.
    EXPECT_EQ(Ov3d_Write(12, home.file("no/such/folder/x.obj").c_str(), 1.0), 0);
    EXPECT_NE(mx::engine::instance().takeError(), "");
}

} // namespace
