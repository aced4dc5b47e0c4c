/*
 * Turns shading rays into a Collada document of line segments and writes it to disk whole.
 * writeRayFile does this in one call from a finished list; the global functions spread it over
 * BeginShadingDAE, LogShadowRay for each ray and EndDAE, in that order, sharing g_rayFile between
 * them without a lock. Both ways name the geometry with rayGeometryName, collect number text
 * through addRay and build the markup around it in text().
 */
#include "solar/ShadingDae.h"

#include "collada/FixedNumber.h"
#include "platform/AtomicWrite.h"
#include "platform/Paths.h"
#include "shell/Geodesy.h"
#include "shell/ModelState.h"
#include "core/Numbers.h"

#include <cmath>
#include <memory>

namespace mx::solar
{

RayColladaFile::RayColladaFile(std::string geometryName) : m_name(std::move(geometryName)) {}

bool RayColladaFile::addRay(const Vec3& start, const Vec3& hit)
{
    const double v[6] = {start.x, start.y, start.z, hit.x, hit.y, hit.z};
    // All six numbers are tested before the first is appended, so a refused ray leaves no half
    // segment behind and m_rays stays in step with m_values.
    for (double x : v)
        if (std::isnan(x))
            return false;
    for (int k = 0; k < 6; ++k)
    {
        // A blank precedes every number but the very first of the file.
        if (m_rays > 0 || k > 0)
            m_values.push_back(' ');
        mx::core::appendFixed(m_values, v[k], 2);
    }
    ++m_rays;
    return true;
}

std::string RayColladaFile::text() const
{
    std::string out;
    // Room for the coordinates, two indices per ray and the fixed markup. It is an estimate that
    // saves reallocations, not a limit.
    out.reserve(m_values.size() + 16 * m_rays + 2048);
    out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
           "<asset><contributor><authoring_tool>ZezoviVerEdarer</authoring_tool></contributor>\n"
           "<created>2025-06-14</created><modified>2025-06-14</modified>\n"
           "<unit name=\"meter\" meter=\"1\"/><up_axis>Z_UP</up_axis></asset>\n"
           "<library_geometries>\n";
    // The name comes from a file name and may hold characters such as & that XML reserves. The ids
    // are fixed text, so the references between elements do not depend on it.
    const std::string name = mx::collada::xmlEscape(m_name);
    out += "<geometry id=\"ShadingRays-geo\" name=\"" + name + "\">\n";
    out += "<mesh><source id=\"ShadingRays-positions\">\n";
    // The counts here and below must agree: 3 rays give 18 floats, 6 vertices of stride 3 and 3
    // lines.
    out += "<float_array id=\"ShadingRays-positions-array\" count=\"" + std::to_string(6 * m_rays) + "\">\n";
    out += m_values;
    out += "\n</float_array>\n";
    out += "<technique_common><accessor source=\"#ShadingRays-positions-array\" count=\"" +
           std::to_string(2 * m_rays) + "\" stride=\"3\">\n";
    out += "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" "
           "type=\"float\"/></accessor></technique_common></source>\n";
    out += "<vertices id=\"ShadingRays-vertices\"><input semantic=\"POSITION\" "
           "source=\"#ShadingRays-positions\"/></vertices>\n";
    out += "<lines count=\"" + std::to_string(m_rays) +
           "\"><input semantic=\"VERTEX\" source=\"#ShadingRays-vertices\" offset=\"0\"/><p>\n";
    // addRay stores start then hit, so ray i owns vertices 2i and 2i+1; ray 2 gives " 4 5". Rays
    // from one test point do not share a vertex.
    for (int i = 0; i < m_rays; ++i)
    {
        out.push_back(' ');
        mx::core::appendInteger(out, 2 * i);
        out.push_back(' ');
        mx::core::appendInteger(out, 2 * i + 1);
    }
    out += "\n</p></lines>\n";
    out += "</mesh></geometry>\n";
    out += "</library_geometries>\n";
    out += "<library_visual_scenes><visual_scene id=\"ShadingRays-scene\" name=\"ShadingRays\">"
           "<node id=\"ShadingRays-node\" name=\"" +
           name +
           "\"><instance_geometry url=\"#ShadingRays-geo\"/></node></visual_scene></library_visual_scenes>\n";
    out += "<scene><instance_visual_scene url=\"#ShadingRays-scene\"/></scene>\n";
    out += "</COLLADA>\n";
    return out;
}

std::string rayGeometryName(const std::string& rayFilePath)
{
    std::string name = platform::fileNameOf(rayFilePath);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    // The search goes on from the place of the removal, so "PanPanel-el-3" becomes "Panel-3" and
    // stays so.
    for (size_t at = name.find("Panel-"); at != std::string::npos; at = name.find("Panel-", at))
        name.erase(at, 6);
    return name;
}

bool writeRayFile(const std::string& path, const std::vector<RayRecord>& rays, const double shift[3],
                  std::string& error)
{
    RayColladaFile file(rayGeometryName(path));
    // The result of addRay is not needed: a NaN ray is skipped and the others are still written.
    // An empty list gives a document with counts of 0.
    for (const RayRecord& r : rays)
        file.addRay({r.start.x + shift[0], r.start.y + shift[1], r.start.z + shift[2]},
                    {r.hit.x + shift[0], r.hit.y + shift[1], r.hit.z + shift[2]});
    // Later leaves the flush to the run's common sync, so true here does not yet mean that the
    // data is on the disk.
    return platform::writeAtomically(path, file.text(), error, platform::SyncToDisk::Later);
}

} // namespace mx::solar

namespace
{

struct OpenRayFile
{
    std::string path;
    mx::solar::RayColladaFile file;
};
std::unique_ptr<OpenRayFile> g_rayFile; // the file BeginShadingDAE opened, until EndDAE
// Kept apart from g_rayFile so that GetRayCount still answers after EndDAE has released the file.
int g_lastRayCount = 0;

} // namespace

void BeginShadingDAE(const std::string& filename)
{
    g_rayFile = std::make_unique<OpenRayFile>(
        OpenRayFile{filename, mx::solar::RayColladaFile(mx::solar::rayGeometryName(filename))});
    g_lastRayCount = 0;
}

void LogShadowRay(const Vec3& orig, const Vec3& hit, double /*altitude*/, double /*azimuth*/)
{
    if (!g_rayFile)
        return;
    // OC is read anew for each ray, so the model shift must stay the same while a file is open or
    // its rays will not line up.
    if (g_rayFile->file.addRay({orig.x + OC(0), orig.y + OC(1), orig.z + OC(2)},
                               {hit.x + OC(0), hit.y + OC(1), hit.z + OC(2)}))
        g_lastRayCount = g_rayFile->file.rayCount();
}

void EndDAE()
{
    if (!g_rayFile)
        return;
    std::string error;
    const bool written = mx::platform::writeAtomically(g_rayFile->path, g_rayFile->file.text(), error);
    if (SunGlobalLogfile)
    {
        if (written)
            std::fprintf(SunGlobalLogfile, "DAE closed successfully, %d rays written\n",
                         g_rayFile->file.rayCount());
        else
            std::fprintf(SunGlobalLogfile, "%s\n", error.c_str());
    }
    // The file is closed after a failed write too; another EndDAE then does nothing.
    g_rayFile.reset();
}

int GetRayCount()
{
    return g_lastRayCount;
}
