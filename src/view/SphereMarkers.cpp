/*
 * Puts sphere markers into the engine, from code or from a file, and lists those it holds. The
 * markers themselves live in the engine; this code keeps just a name counter, the footprint centre
 * and the flag that tells toggleCameraCentre whether to delete or add. Positions are in project
 * coordinates outside and have OC subtracted on the way in, except for file lines already in the
 * engine's frame.
 */
#include "view/SphereMarkers.h"

#include "engine/ov3dx.h"
#include "gis/VectorLayer.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "shell/KorvelFiles.h"
#include "shell/ModelState.h"
#include "view/Billboards.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <sstream>

bool CENTERSPHEREVISIBLE = false;
std::optional<TGIS_Point3D> ConvexHullCenterPoint;

namespace
{

int sphereCounter = 0;

} // namespace

void AddSphere(double East, double North, double Z, float Diameter, unsigned TC)
{
    double centre[3] = {East - OC(0), North - OC(1), Z - OC(2)};
    float rgb[3] = {static_cast<float>(TC & 0xFF) / 255.0f, static_cast<float>((TC >> 8) & 0xFF) / 255.0f,
                    static_cast<float>((TC >> 16) & 0xFF) / 255.0f};
    // The counter goes on after markers are deleted, so names do not repeat until
    // resetSphereMarkerState sets it back to 0.
    const std::string name = "S" + std::to_string(sphereCounter++);
    Ov3d_Sphere_Marker_Add(name.c_str(), Diameter, centre, rgb, rgb, 0, 0, 0, 1);
    CENTERSPHEREVISIBLE = true;
}

namespace mx::view
{

bool markerCentreFromFile(const double stored[3], const double oc[3], const double localMinMax[6],
                          double centre[3])
{
    const double project[3] = {stored[0] - oc[0], stored[1] - oc[1], stored[2] - oc[2]};
    // Tests the plan position only; height plays no part. For an extent of -100 to 100 by -40 to
    // 40 the larger side is 200, so the margin is 100 and x may run from -200 to 200.
    const auto nearModel = [&](const double p[3])
    {
        // Markers stand on or beside the model: its plan extent grown by half its larger side.
        const double margin = std::max(kMarkerMargin_m, 0.5 * std::max(localMinMax[1] - localMinMax[0],
                                                                       localMinMax[3] - localMinMax[2]));
        return p[0] >= localMinMax[0] - margin && p[0] <= localMinMax[1] + margin &&
               p[1] >= localMinMax[2] - margin && p[1] <= localMinMax[3] + margin;
    };
    // Project coordinates win when both readings or neither fit. With that extent and OC(0) at
    // 500000, a stored x of 500030 gives 30 and is shifted; a stored x of 30 would give -499970,
    // so it is kept as it stands, provided y fits too.
    const bool engineFrame = !nearModel(project) && nearModel(stored);
    std::copy_n(engineFrame ? stored : project, 3, centre);
    return engineFrame;
}

int importSphereMarkers(const std::string& file, std::string& error)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
    {
        error = "Cannot open file " + file;
        return -1;
    }
    std::string problem;
    std::stringstream in(StringFromFile(file, kStringFromFileLimit, &problem));
    if (!problem.empty())
    {
        error = "Cannot read file " + problem;
        return -1;
    }
    const double oc[3] = {OC(0), OC(1), OC(2)};
    double minMax[6] = {};
    // Read once before the loop: each line is judged against the model's extent, not against
    // markers added on the way.
    Ov3d_GetObjectMinMax(minMax);
    int lines = 0;
    for (std::string line; std::getline(in, line);)
    {
        // getline splits at the line feed, so a file with CR LF endings leaves the CR behind.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        // Counted before parsing, so a line that holds no marker still counts: three markers and
        // one unreadable line give 4.
        ++lines;
        const auto m = parseSphereMarkerLine(line);
        if (!m)
            continue;
        double centre[3];
        markerCentreFromFile(m->centre, oc, minMax, centre);
        float rgb[3] = {m->rgb[0], m->rgb[1], m->rgb[2]};
        // The same colour goes in as both first and second colour. CENTERSPHEREVISIBLE is not set
        // here, so after an import alone the next toggle adds the centre ball; the one after that
        // deletes the imported markers with it.
        Ov3d_Sphere_Marker_Add(m->name.c_str(), m->diameter_m, centre, rgb, rgb, m->color2Flag, m->interval,
                               m->strobeFlag, m->visibleFlag);
    }
    // Reached only after a successful read; on failure the earlier count stays.
    DezeSpheresandCranes = lines;
    return lines;
}

std::string sphereMarkerListing()
{
    std::string text = "Name,X,Y,Z\r\n";
    const int n = Ov3d_Sphere_Marker_Get_Count();
    for (int i = 0; i < n; ++i)
    {
        char name[256] = "";
        // A marker whose name cannot be fetched is left out, since the data call below looks it up
        // by name.
        if (!Ov3d_Sphere_Marker_Get_Name(i, name))
            continue;
        double diameter = 0, centre[3] = {};
        float rgb[3], rgb2[3];
        int color2 = 0, interval = 0, strobe = 0, visible = 0;
        Ov3d_Sphere_Marker_Get_Data(name, &diameter, centre, rgb, rgb2, &color2, &interval, &strobe,
                                    &visible);
        // The centring shift alone, without the offset: project coordinates only for a model
        // without an offset file.
        text +=
            mx::platform::format("%s,%.2lf,%.2lf,%.2lf\r\n", name, centre[0] + OriginalobjectCenter[0],
                                 centre[1] + OriginalobjectCenter[1], centre[2] + OriginalobjectCenter[2]);
    }
    return text;
}

std::optional<TGIS_Point3D> footprintCentre(const std::string& file, std::string& error)
{
    mx::gis::VectorLayer layer;
    if (!mx::gis::readVectorLayer(file, layer, nullptr, error))
        return std::nullopt;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // The limits start inside out, so the first point sets all four.
    double lo[2] = {kInf, kInf}, hi[2] = {-kInf, -kInf};
    for (const auto& shape : layer.shapes)
        for (const auto& part : shape.parts)
            for (const auto& p : part)
            {
                lo[0] = std::min(lo[0], p.x);
                lo[1] = std::min(lo[1], p.y);
                hi[0] = std::max(hi[0], p.x);
                hi[1] = std::max(hi[1], p.y);
            }
    // Still inside out means that no point was seen.
    if (lo[0] > hi[0])
    {
        error = file + "\nholds no point";
        return std::nullopt;
    }
    // The middle of the bounding box, not the mean of the points: x values 0, 1 and 10 give 5.
    // Height is set to 0.
    return TGIS_Point3D{(lo[0] + hi[0]) / 2.0, (lo[1] + hi[1]) / 2.0, 0.0, 0.0};
}

std::string markerCountCaption(const std::string& caption, int count)
{
    std::string text = caption;
    // Dropping the old count keeps captions from growing: "Model! 3 Spheres and Cranes" with 5
    // becomes "Model! 5 Spheres and Cranes". Without a "!" the count is simply appended.
    if (const auto bang = text.rfind('!'); bang != std::string::npos)
        text.erase(bang, 99);
    return text + "! " + std::to_string(count) + " Spheres and Cranes";
}

void toggleCameraCentre()
{
    if (CENTERSPHEREVISIBLE)
    {
        Ov3d_Sphere_Marker_Delete_All();
        CENTERSPHEREVISIBLE = false;
        return;
    }
    if (!ConvexHullCenterPoint)
        return;
    const TGIS_Point3D& c = *ConvexHullCenterPoint;
    // 255 fills the lowest colour byte, which is red. AddSphere sets the flag, so the next call
    // deletes.
    AddSphere(c.X, c.Y, GetZFromXY(c.X, c.Y), 0.5f, 255u);
}

// Clears this code's own state only; markers in the engine are not deleted here. The next
// AddSphere starts again at "S0".
void resetSphereMarkerState()
{
    CENTERSPHEREVISIBLE = false;
    ConvexHullCenterPoint.reset();
    sphereCounter = 0;
}

} // namespace mx::view
