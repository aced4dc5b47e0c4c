// Writes the bundled sample model: a small textured house with a south-facing pitched roof, a
// flat-roofed annex, a tall shed to the south-east that shades the roof on winter mornings, and a
// ground patch. Output: house.obj, house.mtl, house.jpg, house.prj and offset.txt in the folder
// given as the only argument.
//
// Vertices are local metres with x east, y north and z up, stored as the file's x, y, z; the
// model reader turns OBJ files so that every vertex ends up at its file coordinates. offset.txt
// moves the model to its project position in WGS 84 / UTM zone 36N.

#include "platform/AtomicWrite.h"

#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr const char* kUtm36nWkt =
    "PROJCS[\"WGS_1984_UTM_Zone_36N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
    "6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\","
    "0.0],PARAMETER[\"Central_Meridian\",33.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER["
    "\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";

// Project position of the local origin [m]: easting, northing, height.
constexpr const char* kOffsetLine = "700000.000 3550000.000 0.000\n";

constexpr int kTextureSize_px = 1024;
constexpr double kRoofTilt_deg = 35.0;
constexpr double kPi = 3.14159265358979323846;

struct Vec3
{
    double x, y, z;
};

double dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 normalized(Vec3 a)
{
    const double length = std::sqrt(dot(a, a));
    return {a.x / length, a.y / length, a.z / length};
}
Vec3 cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A rectangle of the texture atlas in texture coordinates (v = 0 at the image's bottom row).
struct Region
{
    double u0, v0, u1, v1;
};

// The atlas: roof tiles on the upper half, walls bottom left, ground and gravel bottom right.
constexpr double kInset = 4.0 / kTextureSize_px; // keeps filtering from bleeding into a neighbour
constexpr Region kRoofTiles{kInset, 0.5 + kInset, 1.0 - kInset, 1.0 - kInset};
constexpr Region kWallBricks{kInset, kInset, 0.5 - kInset, 0.5 - kInset};
constexpr Region kGrass{0.5 + kInset, 0.25 + kInset, 1.0 - kInset, 0.5 - kInset};
constexpr Region kGravel{0.5 + kInset, kInset, 1.0 - kInset, 0.25 - kInset};

std::string number(double value, int decimals)
{
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0.0; // no "-0.000"
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

// Accumulates the OBJ text group by group; indices run over the whole file.
class ObjWriter
{
public:
    void group(const std::string& name, const std::string& material)
    {
        m_faces += "g " + name + "\nusemtl " + material + "\n";
    }

    // Adds a convex planar polygon whose corners run counter-clockwise seen from outside, as a
    // fan of triangles with one normal and texture coordinates stretched over the region.
    void polygon(const std::vector<Vec3>& corners, const Region& region)
    {
        Vec3 newell{0, 0, 0};
        for (size_t i = 0; i < corners.size(); ++i)
        {
            const Vec3 a = corners[i], b = corners[(i + 1) % corners.size()];
            newell.x += (a.y - b.y) * (a.z + b.z);
            newell.y += (a.z - b.z) * (a.x + b.x);
            newell.z += (a.x - b.x) * (a.y + b.y);
        }
        const Vec3 n = normalized(newell);
        // Texture axes in the plane: x and y for level faces, else horizontal and up the slope.
        const Vec3 uAxis = std::fabs(n.z) > 0.9 ? Vec3{1, 0, 0} : normalized(Vec3{-n.y, n.x, 0});
        const Vec3 vAxis = cross(n, uAxis);

        double uMin = 1e300, uMax = -1e300, vMin = 1e300, vMax = -1e300;
        for (const Vec3& c : corners)
        {
            uMin = std::min(uMin, dot(c, uAxis));
            uMax = std::max(uMax, dot(c, uAxis));
            vMin = std::min(vMin, dot(c, vAxis));
            vMax = std::max(vMax, dot(c, vAxis));
        }

        m_normals += "vn " + number(n.x, 6) + " " + number(n.y, 6) + " " + number(n.z, 6) + "\n";
        ++m_normalCount;
        const int first = m_vertexCount + 1;
        for (const Vec3& c : corners)
        {
            m_vertices += "v " + number(c.x, 4) + " " + number(c.y, 4) + " " + number(c.z, 4) + "\n";
            const double s = (dot(c, uAxis) - uMin) / (uMax - uMin);
            const double t = (dot(c, vAxis) - vMin) / (vMax - vMin);
            m_texcoords += "vt " + number(region.u0 + s * (region.u1 - region.u0), 5) + " " +
                           number(region.v0 + t * (region.v1 - region.v0), 5) + "\n";
            ++m_vertexCount;
        }
        const std::string nIndex = std::to_string(m_normalCount);
        auto corner = [&](int index)
        {
            const std::string i = std::to_string(index);
            return i + "/" + i + "/" + nIndex;
        };
        for (size_t i = 1; i + 1 < corners.size(); ++i)
            m_faces +=
                "f " + corner(first) + " " + corner(first + int(i)) + " " + corner(first + int(i) + 1) + "\n";
    }

    // A box standing on the ground: four walls and a level top.
    void box(double x0, double y0, double x1, double y1, double height, const Region& walls,
             const Region& top)
    {
        polygon({{x0, y0, 0}, {x1, y0, 0}, {x1, y0, height}, {x0, y0, height}}, walls);
        polygon({{x1, y0, 0}, {x1, y1, 0}, {x1, y1, height}, {x1, y0, height}}, walls);
        polygon({{x1, y1, 0}, {x0, y1, 0}, {x0, y1, height}, {x1, y1, height}}, walls);
        polygon({{x0, y1, 0}, {x0, y0, 0}, {x0, y0, height}, {x0, y1, height}}, walls);
        polygon({{x0, y0, height}, {x1, y0, height}, {x1, y1, height}, {x0, y1, height}}, top);
    }

    std::string text(const std::string& header) const
    {
        return header + m_vertices + m_texcoords + m_normals + m_faces;
    }

private:
    std::string m_vertices, m_texcoords, m_normals, m_faces;
    int m_vertexCount = 0;
    int m_normalCount = 0;
};

std::string houseObj()
{
    // Main house: 12 m x 8 m, eaves at 3 m, ridge along x so one roof plane faces due south.
    const double eave_m = 3.0;
    const double ridge_m = eave_m + 4.0 * std::tan(kRoofTilt_deg * kPi / 180.0);

    ObjWriter obj;
    obj.group("roof", "roof");
    obj.polygon({{-6, -4, eave_m}, {6, -4, eave_m}, {6, 0, ridge_m}, {-6, 0, ridge_m}}, kRoofTiles);
    obj.polygon({{6, 4, eave_m}, {-6, 4, eave_m}, {-6, 0, ridge_m}, {6, 0, ridge_m}}, kRoofTiles);

    // Annex west of the house (x -12..-6, y -4..2), flat roof at eave height.
    obj.group("flatroof", "flatroof");
    obj.polygon({{-12, -4, eave_m}, {-6, -4, eave_m}, {-6, 2, eave_m}, {-12, 2, eave_m}}, kGravel);

    obj.group("walls", "walls");
    obj.polygon({{-6, -4, 0}, {6, -4, 0}, {6, -4, eave_m}, {-6, -4, eave_m}}, kWallBricks);
    obj.polygon({{6, 4, 0}, {-6, 4, 0}, {-6, 4, eave_m}, {6, 4, eave_m}}, kWallBricks);
    obj.polygon({{6, -4, 0}, {6, 4, 0}, {6, 4, eave_m}, {6, 0, ridge_m}, {6, -4, eave_m}}, kWallBricks);
    obj.polygon({{-6, 4, 0}, {-6, -4, 0}, {-6, -4, eave_m}, {-6, 0, ridge_m}, {-6, 4, eave_m}}, kWallBricks);
    obj.polygon({{-12, -4, 0}, {-6, -4, 0}, {-6, -4, eave_m}, {-12, -4, eave_m}}, kWallBricks);
    obj.polygon({{-12, 2, 0}, {-12, -4, 0}, {-12, -4, eave_m}, {-12, 2, eave_m}}, kWallBricks);
    obj.polygon({{-6, 2, 0}, {-12, 2, 0}, {-12, 2, eave_m}, {-6, 2, eave_m}}, kWallBricks);

    // Shed 6 m tall south-east of the house: with the sun low in the south-east (winter
    // mornings) its shadow falls on the eastern part of the south roof.
    obj.group("shed", "shed");
    obj.box(8, -9, 11, -6, 6.0, kWallBricks, kWallBricks);

    obj.group("ground", "ground");
    obj.polygon({{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}}, kGrass);

    return obj.text(
        "# Sample house. Local metres: x east, y north, z up; offset.txt gives the project position.\n"
        "mtllib house.mtl\n");
}

std::string houseMtl()
{
    struct Material
    {
        const char* name;
        const char* diffuse;
    };
    const Material materials[] = {{"roof", "1.000 1.000 1.000"},
                                  {"flatroof", "1.000 1.000 1.000"},
                                  {"walls", "1.000 1.000 1.000"},
                                  {"shed", "0.850 0.850 0.850"},
                                  {"ground", "1.000 1.000 1.000"}};
    std::string text = "# Materials of the sample house; every one draws from the atlas house.jpg.\n";
    for (const Material& m : materials)
    {
        text += std::string("\nnewmtl ") + m.name + "\nKa 0.200 0.200 0.200\nKd " + m.diffuse +
                "\nKs 0.000 0.000 0.000\nd 1.0\nillum 1\nmap_Kd house.jpg\n";
    }
    return text;
}

// Deterministic pseudo-random value in [0, 1) for integer coordinates.
double hash01(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return (h & 0xffffffu) / double(0x1000000);
}

using Rgb = std::array<double, 3>;

Rgb scaled(const Rgb& c, double factor)
{
    return {c[0] * factor, c[1] * factor, c[2] * factor};
}

// Clay tiles in staggered rows, each tile darker towards its lower edge where the next row laps.
Rgb roofTile(int x, int y)
{
    const int row = y / 32, inRow = y % 32;
    const int shifted = x + (row % 2) * 24;
    const int column = shifted / 48, inColumn = shifted % 48;
    if (inColumn < 2 || inRow > 29)
        return {60, 30, 22};
    const double variation = 0.85 + 0.25 * hash01(column, row, 1);
    const double curve = 0.8 + 0.2 * std::sin(kPi * inColumn / 48.0);
    const double lap = 1.0 - 0.35 * inRow / 32.0;
    const double grain = 0.95 + 0.1 * hash01(x, y, 2);
    return scaled({178, 78, 50}, variation * curve * lap * grain);
}

Rgb wallBrick(int x, int y)
{
    const int row = y / 24, inRow = y % 24;
    const int shifted = x + (row % 2) * 32;
    const int inColumn = shifted % 64;
    if (inRow < 3 || inColumn < 3)
        return scaled({205, 200, 190}, 0.95 + 0.1 * hash01(x, y, 3));
    const double variation = 0.8 + 0.3 * hash01(shifted / 64, row, 4);
    return scaled({196, 120, 84}, variation * (0.93 + 0.14 * hash01(x, y, 5)));
}

Rgb grass(int x, int y)
{
    const double coarse = hash01(x / 8, y / 8, 6);
    const double fine = hash01(x, y, 7);
    return scaled({86, 132, 58}, 0.75 + 0.25 * coarse + 0.2 * fine);
}

Rgb gravel(int x, int y)
{
    const double stone = hash01(x / 3, y / 3, 8);
    return scaled({150, 150, 146}, 0.7 + 0.45 * stone);
}

std::vector<unsigned char> atlasPixels()
{
    const int n = kTextureSize_px, half = n / 2, quarter = n / 4;
    std::vector<unsigned char> pixels(size_t(n) * n * 3);
    for (int y = 0; y < n; ++y)
    {
        for (int x = 0; x < n; ++x)
        {
            // Image rows run top-down: row 0 is v = 1.
            Rgb c;
            if (y < half)
                c = roofTile(x, y);
            else if (x < half)
                c = wallBrick(x, y - half);
            else if (y < half + quarter)
                c = grass(x - half, y - half);
            else
                c = gravel(x - half, y - half - quarter);
            unsigned char* p = &pixels[(size_t(y) * n + x) * 3];
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<unsigned char>(std::clamp(c[k], 0.0, 255.0));
        }
    }
    return pixels;
}

struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Encodes the atlas as a baseline JPEG; empty on an encoder failure.
std::string atlasJpeg()
{
    const std::vector<unsigned char> pixels = atlasPixels();
    jpeg_compress_struct info{};
    JpegError error{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    if (setjmp(error.jump))
    {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = kTextureSize_px;
    info.image_height = kTextureSize_px;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<unsigned char*>(&pixels[size_t(info.next_scanline) * kTextureSize_px * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::string jpeg(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return jpeg;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s output-folder\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    if (!folder.ends_with('/'))
        folder += '/';
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
    {
        std::fprintf(stderr, "Can not create %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }

    const std::string jpeg = atlasJpeg();
    if (jpeg.empty())
    {
        std::fprintf(stderr, "Can not encode the texture\n");
        return 1;
    }
    const std::pair<const char*, std::string> files[] = {{"house.obj", houseObj()},
                                                         {"house.mtl", houseMtl()},
                                                         {"house.jpg", jpeg},
                                                         {"house.prj", kUtm36nWkt},
                                                         {"offset.txt", kOffsetLine}};
    for (const auto& [name, content] : files)
    {
        std::string error;
        if (!mx::platform::writeAtomically(folder + name, content, error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
