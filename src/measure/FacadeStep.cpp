// The facade standoff line: where a camera stands to photograph a digitized facade.
#include "engine/ov3dx.h"
#include "gis/VectorLayer.h"
#include "measure/MeasureCommands.h"
#include "measure/MeasureFiles.h"
#include "measure/MeasureState.h"
#include "measure/MeasureUi.h"
#include "measure/Rubberband.h"
#include "measure/ShapeExport.h"
#include "photos/PhotosState.h"
#include "photos/VectorLayers.h"
#include "view/SceneItems.h"
#include "core/Geometry.h"
#include "shell/ModelState.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{

// A TColor holds blue, green and red from high to low byte, so 0xFF is red and 0xFF0000 is blue.
constexpr TColor kGreen = 0xFF00, kRed = 0xFF, kBlue = 0xFF0000, kYellow = 0xFFFF;

// 12.341 and 12.344 both become 12.34 and tie. Comparing rounded values keeps the order
// transitive, as std::stable_sort requires; a test such as "differs by less than a centimetre"
// would not.
double hundredths(double v)
{
    return std::round(v * 100.0) / 100.0;
}

struct Plan
{
    double x = 0, y = 0;
};

} // namespace

namespace mx::measure
{

bool facadeStep(const TGIS_Point3D points[4], float D, const std::string& M, std::string& error)
{
    // By height: the lowest is the lower right corner, the highest the upper left, the two
    // between lie on the facade's base line (heights compared to the centimetre, then X, Y).
    std::vector<TGIS_Point3D> p(points, points + 4);
    // The click order does not matter: heights of 7.5, 12, 3 and 7.6 put 3 in p[0], 12 in p[3] and
    // the two base points in p[1] and p[2].
    std::stable_sort(p.begin(), p.end(),
                     [](const TGIS_Point3D& a, const TGIS_Point3D& b)
                     {
                         if (hundredths(a.Z) != hundredths(b.Z))
                             return hundredths(a.Z) < hundredths(b.Z);
                         if (hundredths(a.X) != hundredths(b.X))
                             return hundredths(a.X) < hundredths(b.X);
                         return hundredths(a.Y) < hundredths(b.Y);
                     });
    const float lowerZ = static_cast<float>(p[0].Z), upperZ = static_cast<float>(p[3].Z);
    const Plan c1{p[3].X, p[3].Y}, c2{p[0].X, p[0].Y}, f1{p[1].X, p[1].Y}, f2{p[2].X, p[2].Y};
    Plan pp1, pp2, ll, rr;
    extrapolate(f1.x, f1.y, f2.x, f2.y, -1000.0, pp1.x, pp1.y);
    extrapolate(f1.x, f1.y, f2.x, f2.y, 1000.0, pp2.x, pp2.y);
    x3y3dd(pp1.x, pp1.y, pp2.x, pp2.y, c1.x, c1.y, ll.x, ll.y);
    x3y3dd(pp1.x, pp1.y, pp2.x, pp2.y, c2.x, c2.y, rr.x, rr.y);
    clearMeasurements();

    // Candidates for both sides of the base line: t1 and t2 make one, t3 and t4 the other. The
    // sign of D differs within a pair because the second call runs along the line in the opposite
    // direction.
    Plan t1, t2, t3, t4;
    x3y3dDouble(ll.x, ll.y, rr.x, rr.y, -D, t1.x, t1.y);
    x3y3dDouble(rr.x, rr.y, ll.x, ll.y, D, t2.x, t2.y);
    x3y3dDouble(ll.x, ll.y, rr.x, rr.y, D, t3.x, t3.y);
    x3y3dDouble(rr.x, rr.y, ll.x, ll.y, -D, t4.x, t4.y);
    // Needs ll while it is still a point of the base line; further down ll and rr are overwritten
    // with the standoff line.
    double azimToFacade = azimD(t2.x, t2.y, ll.x, ll.y);
    double tilt = 0, roll = 0, cameraAzimuth = 0;
    Ov3d_GetCameraAngles(&tilt, &roll, &cameraAzimuth);
    const int dif = static_cast<int>(
        GetAngleBetweenAzimuths(static_cast<float>(azimToFacade), static_cast<float>(cameraAzimuth)));
    // The standoff line on the side that faces the camera.
    ll = t1;
    rr = t2;
    // The cast above dropped the fraction, so 100.9 counts as 100 and keeps the first side, while
    // 101 takes the other.
    if (dif > 100)
    {
        ll = t3;
        rr = t4;
        // The other side looks the opposite way: 270 becomes 450 and wraps to 90. A sum of exactly
        // 360 stays 360.
        azimToFacade += 180.0;
        if (azimToFacade > 360.0)
            azimToFacade -= 360.0;
    }
    // cc serves just the red line drawn from the left end towards the facade; it is not saved.
    Plan cc;
    DAzim(ll.x, ll.y, D, static_cast<float>(azimToFacade), cc.x, cc.y);
    const TGIS_Point3D hiL{ll.x, ll.y, upperZ, 0}, hiR{rr.x, rr.y, upperZ, 0};
    AddLineToScene("HI", hiL, hiR, kGreen, 4);
    AddLineToScene("CC", hiL, {cc.x, cc.y, upperZ, 0}, kRed, 4);
    AddLineToScene("LOW", {ll.x, ll.y, lowerZ, 0}, {rr.x, rr.y, lowerZ, 0}, kBlue, 4);

    mx::gis::VectorLayer& layer = GenNewLayer(GIS_TMP, M);
    layer.cs = GlobalCS;
    layer.style = digitizedShapeStyle();
    layer.type = mx::gis::ShapeType::Line;
    layer.fields = {{"Color", mx::gis::FieldType::Integer, 20, 0},
                    {"DistToFacade", mx::gis::FieldType::Real, 20, 0},
                    {"AzimToFacade", mx::gis::FieldType::Real, 20, 0},
                    {"LowerZ", mx::gis::FieldType::Real, 20, 0}};
    // The values follow the order of the fields above. The upper height is stored in the two
    // vertices, the lower one just as an attribute.
    layer.shapes.push_back({{{{ll.x, ll.y, upperZ, 0}, {rr.x, rr.y, upperZ, 0}}},
                            {mx::gis::FieldValue::of(kYellow), mx::gis::FieldValue::of(D),
                             mx::gis::FieldValue::of(azimToFacade), mx::gis::FieldValue::of(lowerZ)}});
    // The file goes beside the model, whatever folder M names: an M of "wall.LIN" gives
    // "wall_Facade.SHP".
    const std::string shpo =
        (fs::path(GlobalModelFileName).parent_path() / (fs::path(M).stem().string() + "_Facade.SHP"))
            .string();
    if (!SaveLayer(layer, shpo, error))
    {
        error = "Could not write the facade shapefile\n" + shpo + "\n" + error;
        return false;
    }
    // The picture takes the shapefile's name with .JPG, and is saved after the three lines were
    // added and before the depth flag is changed.
    measureUi().saveViewPicture(fs::path(shpo).replace_extension(".JPG").string());
    measureUi().pressDepthFlagButton();
    applyDepthFlag(true);
    return true;
}

} // namespace mx::measure
