/*
 * Builds small OBJ and MTL texts, writes them to disk and prepares the generated sample house for
 * tests. The text builders touch no files, so a test can use the mesh without a folder; the
 * writing functions pass their output through one helper, which reports a failed write as a test
 * failure and hands back an empty path. The sample house is copied before use, and ogrinfo runs an
 * outside program and returns what it printed.
 */
#include "support/Fixtures.h"

#include <filesystem>

#include "platform/AtomicWrite.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>

namespace test
{
namespace
{

std::string number(double value)
{
    // The shortest text that reads back as the same double needs at most 24 characters. to_chars
    // ignores the locale, so the decimal sign is a point, and it writes no terminating zero, hence
    // the end pointer below.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string vertex(double x, double y, double z)
{
    return "v " + number(x) + " " + number(y) + " " + number(z) + "\n";
}

std::string folderWithSlash(std::string folder)
{
    if (!folder.empty() && !folder.ends_with('/'))
        folder += '/';
    return folder;
}

std::string write(const std::string& path, const std::string& text)
{
    std::string error;
    if (!mx::platform::writeAtomically(path, text, error))
    {
        // ADD_FAILURE does not stop the test, so callers have to look for the empty path.
        ADD_FAILURE() << error;
        return {};
    }
    return path;
}

} // namespace

std::string houseObjText(const std::string& mtlName)
{
    return "# test house: 10 m x 8 m, eaves 3 m, ridge 6 m along x\n"
           "mtllib " +
           mtlName +
           "\n"
           "v 0 0 0\nv 10 0 0\nv 10 8 0\nv 0 8 0\n"
           "v 0 0 3\nv 10 0 3\nv 10 8 3\nv 0 8 3\n"
           "v 0 4 6\nv 10 4 6\n"
           "g roof\nusemtl roof\n"
           "f 5 6 10\nf 5 10 9\n" // south plane
           "f 7 8 9\nf 7 9 10\n"  // north plane
           "g walls\nusemtl walls\n"
           "f 1 2 6\nf 1 6 5\n"           // south wall
           "f 2 3 7\nf 2 7 6\nf 6 7 10\n" // east wall and gable
           "f 3 4 8\nf 3 8 7\n"           // north wall
           "f 4 1 5\nf 4 5 8\nf 8 5 9\n"; // west wall and gable
}

std::string houseMtlText()
{
    return "newmtl roof\nKa 0 0 0\nKd 0.8 0.2 0.1\nd 1\nillum 1\n\n"
           "newmtl walls\nKa 0 0 0\nKd 1 1 1\nd 1\nillum 1\n";
}

std::string writeHouseObj(const std::string& folder, const std::string& name)
{
    const std::string base = folderWithSlash(folder) + name;
    // The material file goes first: when it fails, no OBJ is left that names a missing library.
    // The OBJ gets the bare file name, since both files share a folder.
    if (write(base + ".mtl", houseMtlText()).empty())
        return {};
    return write(base + ".obj", houseObjText(name + ".mtl"));
}

std::string wallObjText(const WallSpec& wall)
{
    // With the default wall, y runs from -5 to 5 and z from 0 to 12.
    const double y0 = wall.y_m - wall.width_m / 2, y1 = wall.y_m + wall.width_m / 2;
    const double z0 = wall.base_m, z1 = wall.base_m + wall.height_m;
    std::string text = "# test wall\n" + vertex(wall.x_m, y0, z0) + vertex(wall.x_m, y1, z0) +
                       vertex(wall.x_m, y1, z1) + vertex(wall.x_m, y0, z1) + "g wall\n";
    // Counter-clockwise seen from the side the wall faces.
    if (wall.x_m > 0)
        text += "f 1 4 3\nf 1 3 2\n";
    else
        text += "f 1 2 3\nf 1 3 4\n";
    return text;
}

std::string sampleHouseFolder()
{
    return MX_SAMPLES_DIR "/house/";
}

std::string writeWallObj(const std::string& folder, const WallSpec& wall, const std::string& name)
{
    return write(folderWithSlash(folder) + name + ".obj", wallObjText(wall));
}

} // namespace test

namespace test
{

std::string copySampleHouse(const std::string& folder)
{
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    // Existing copies are overwritten, so a second call brings changed files back to the sample's
    // state. A failing copy throws.
    for (const auto& entry : fs::directory_iterator(sampleHouseFolder()))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), folder + entry.path().filename().string(),
                          fs::copy_options::overwrite_existing);
    return folder + "house.obj";
}

std::string ogrinfo(const std::string& path)
{
    std::string out;
    // Error output joins the listing, so a file GDAL cannot open yields its message instead of an
    // empty text.
    const std::string command = "ogrinfo -ro -al '" + path + "' 2>&1";
    if (std::FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

} // namespace test
