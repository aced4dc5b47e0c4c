#pragma once
// Oblique photo sets made by the test: the real engine with a ground and coloured plates at UTM
// coordinates, photos rendered by the engine from known cameras, the camera model of such a photo,
// and footprint shapefiles written through the GIS drivers with the attributes a producer writes.

#include "engine/Engine.h"
#include "engine/ov3dx.h"
#include "engine/scene/Scene.h"
#include "gis/VectorLayer.h"
#include "photos/ObliqueCamera.h"
#include "shell/ModelState.h"

#include "support/QtApp.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace test
{

// Where the model's local frame sits in UTM (project = local + shift).
constexpr double kShiftEast_m = 700000.0, kShiftNorth_m = 3550000.0, kShiftUp_m = 0.0;

// The real engine, started and stopped, with OC set to the shift (Offset 0).
class ObliqueEngine
{
public:
    explicit ObliqueEngine(double shiftUp_m = kShiftUp_m)
    {
        qtApp();
        Ov3d_Stop();
        started = Ov3d_Start() != 0;
        OriginalobjectCenter[0] = kShiftEast_m;
        OriginalobjectCenter[1] = kShiftNorth_m;
        OriginalobjectCenter[2] = shiftUp_m;
        Offset[0] = Offset[1] = Offset[2] = 0.0;
    }
    ~ObliqueEngine()
    {
        Ov3d_Stop();
        OriginalobjectCenter[0] = OriginalobjectCenter[1] = OriginalobjectCenter[2] = 0.0;
    }
    ObliqueEngine(const ObliqueEngine&) = delete;
    ObliqueEngine& operator=(const ObliqueEngine&) = delete;

    // A horizontal square of side size_m centred at the local point, in colour (flat, facing up).
    static void addSquare(const std::string& name, double x, double y, double z, double size_m, QColor colour)
    {
        auto& layer = mx::engine::instance().scene().addLayer(name);
        const double h = size_m / 2;
        layer.positions = {x - h, y - h, z, x + h, y - h, z, x + h, y + h, z, x - h, y + h, z};
        layer.triangles = {0, 1, 2, 0, 2, 3};
        layer.material.diffuse[0] = float(colour.redF());
        layer.material.diffuse[1] = float(colour.greenF());
        layer.material.diffuse[2] = float(colour.blueF());
        layer.material.ambient[0] = layer.material.diffuse[0];
        layer.material.ambient[1] = layer.material.diffuse[1];
        layer.material.ambient[2] = layer.material.diffuse[2];
        layer.touch();
    }
    // A vertical wall across x from x0 to x1 at local y, from z0 up to z1.
    static void addWall(const std::string& name, double x0, double x1, double y, double z0, double z1)
    {
        auto& layer = mx::engine::instance().scene().addLayer(name);
        layer.positions = {x0, y, z0, x1, y, z0, x1, y, z1, x0, y, z1};
        layer.triangles = {0, 1, 2, 0, 2, 3};
        layer.touch();
    }

    bool started = false;
};

// Plates of the test scene: local centres and colours, on a grey ground at local z 0.
struct Plate
{
    const char* name;
    double x, y; // local [m]
    QColor colour;
};
inline const Plate kPlates[] = {
    {"red", 0.0, 0.0, QColor(255, 0, 0)},
    {"green", 25.0, 10.0, QColor(0, 255, 0)},
    {"blue", -20.0, -15.0, QColor(0, 0, 255)},
};
constexpr double kPlateSide_m = 6.0;
constexpr double kPlateHeight_m = 0.3; // above the ground, clear of its depth

// The ground (400 m across, grey) and the plates, kPlateHeight_m above it.
inline void addPlateScene()
{
    ObliqueEngine::addSquare("ground", 0, 0, 0, 400, QColor(128, 128, 128));
    for (const Plate& p : kPlates)
        ObliqueEngine::addSquare(p.name, p.x, p.y, kPlateHeight_m, kPlateSide_m, p.colour);
}

// A camera in project coordinates looking at a target, with a vertical field of view and picture
// size; its sensor is 36 mm wide, its principal point in the picture's centre.
struct PhotoCamera
{
    double eye[3];
    double target[3];
    double fov_deg = 40.0;
    int width_px = 640, height_px = 480;
};

// The camera model of the picture the engine renders for camera: row 1 of the rotation is the
// picture's right, row 2 its up and row 3 the viewing direction, each applied to
// (X - Xorg, Y - Yorg, Zorg - Z).
inline OBLIQUE obliqueOf(const PhotoCamera& c, const std::string& image)
{
    double f[3] = {c.target[0] - c.eye[0], c.target[1] - c.eye[1], c.target[2] - c.eye[2]};
    const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& v : f)
        v /= fl;
    double r[3] = {f[1], -f[0], 0.0}; // forward x up(0, 0, 1)
    const double rl = std::sqrt(r[0] * r[0] + r[1] * r[1]);
    r[0] /= rl, r[1] /= rl;
    const double u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
    OBLIQUE o;
    o.q11 = r[0], o.q12 = r[1], o.q13 = -r[2];
    o.q21 = u[0], o.q22 = u[1], o.q23 = -u[2];
    o.q31 = f[0], o.q32 = f[1], o.q33 = -f[2];
    o.Qxorg = c.eye[0], o.Qyorg = c.eye[1], o.Qzorg = float(c.eye[2]);
    o.Qxtarg = c.target[0], o.Qytarg = c.target[1], o.Qztarg = float(c.target[2]);
    o.Width = c.width_px, o.Height = c.height_px;
    o.QW_mm = 36.0f;
    const double scale = c.width_px / 36.0;
    o.fpc = float(c.height_px / 2.0 / (scale * std::tan(c.fov_deg * M_PI / 360.0)));
    o.Azimuth = int(std::fmod(std::atan2(f[0], f[1]) * 180.0 / M_PI + 360.0, 360.0));
    o.Incl = mx::photos::inclinationOf(o.Qxorg, o.Qyorg, o.Qzorg, o.Qxtarg, o.Qytarg, o.Qztarg);
    o.Proj = image;
    mx::photos::setPictureConstants(o);
    return o;
}

// The engine's picture of the scene from camera.
inline QImage renderPhoto(const PhotoCamera& c)
{
    double eye[3], centre[3];
    for (int i = 0; i < 3; ++i)
    {
        eye[i] = c.eye[i] - OriginalobjectCenter[i];
        centre[i] = c.target[i] - OriginalobjectCenter[i];
    }
    double up = 0.0, fov = c.fov_deg;
    Ov3d_Add_Roaming_Camera("photo");
    Ov3d_Set_Roaming_Data("photo", eye, centre, &up, &fov);
    Ov3d_Switch_OGL_Camera("photo");
    std::string error;
    QImage picture = mx::engine::instance().renderPicture(c.width_px, c.height_px, error);
    EXPECT_FALSE(picture.isNull()) << error;
    return picture;
}

// The footprint attributes as a producer writes them, in a layer with one polygon per record: its
// footprint the square of side 2 * halfSide_m around the record's target point. The camera centre
// is stored with offset added. Proj holds the given text of each photo.
struct FootprintPhoto
{
    OBLIQUE camera;
    std::string projText;
    double halfSide_m = 60.0;
    std::string date = "2023/05/12";
    int inclination = 45;
};

// A photo looking at (x, y) from 200 m south and 200 m west of it, 200 m up, its image named name.
inline FootprintPhoto footprintPhotoAt(double x, double y, const std::string& name)
{
    const PhotoCamera camera{{x - 200, y - 200, 200}, {x, y, 0}, 40.0, 640, 480};
    return {obliqueOf(camera, name), name};
}

inline mx::gis::VectorLayer footprintLayer(const std::vector<FootprintPhoto>& photos, double offset = 0.0,
                                           bool withInclination = false)
{
    using mx::gis::FieldType;
    using mx::gis::FieldValue;
    mx::gis::VectorLayer layer;
    layer.type = mx::gis::ShapeType::Polygon;
    layer.fields = {{"Proj", FieldType::String, 200, 0},
                    {"Date", FieldType::Date, 10, 0},
                    {"RotationAngle", FieldType::Integer, 10, 0},
                    {"Azimuth", FieldType::Integer, 10, 0},
                    {"Ravia", FieldType::Integer, 10, 0},
                    {"Width", FieldType::Integer, 10, 0},
                    {"Height", FieldType::Integer, 10, 0},
                    {"fpc", FieldType::Real, 24, 10},
                    {"QW_mm", FieldType::Real, 24, 10},
                    {"Qxorg", FieldType::Real, 24, 6},
                    {"Qyorg", FieldType::Real, 24, 6},
                    {"Qzorg", FieldType::Real, 24, 6},
                    {"Qxtarg", FieldType::Real, 24, 6},
                    {"Qytarg", FieldType::Real, 24, 6},
                    {"Qztarg", FieldType::Real, 24, 6},
                    {"PrincipalXOffset", FieldType::Real, 24, 10},
                    {"PrincipalYOffset", FieldType::Real, 24, 10}};
    for (const char* q : {"q11", "q12", "q13", "q21", "q22", "q23", "q31", "q32", "q33"})
        layer.fields.push_back({q, FieldType::Real, 24, 15});
    if (withInclination)
        layer.fields.push_back({"Inclination", FieldType::Integer, 10, 0});
    for (const FootprintPhoto& p : photos)
    {
        const OBLIQUE& o = p.camera;
        mx::gis::VectorShape shape;
        const double x = o.Qxtarg, y = o.Qytarg, h = p.halfSide_m;
        shape.parts = {
            {{x - h, y - h, 0, 0}, {x + h, y - h, 0, 0}, {x + h, y + h, 0, 0}, {x - h, y + h, 0, 0}}};
        shape.values = {FieldValue::of(p.projText),
                        FieldValue::of(p.date),
                        FieldValue::of(o.RotationDeg),
                        FieldValue::of(o.Azimuth),
                        FieldValue::of(7),
                        FieldValue::of(o.Width),
                        FieldValue::of(o.Height),
                        FieldValue::of(o.fpc),
                        FieldValue::of(o.QW_mm),
                        FieldValue::of(o.Qxorg + offset),
                        FieldValue::of(o.Qyorg + offset),
                        FieldValue::of(o.Qzorg + offset),
                        FieldValue::of(o.Qxtarg),
                        FieldValue::of(o.Qytarg),
                        FieldValue::of(o.Qztarg),
                        FieldValue::of(o.PrincipalXOffset),
                        FieldValue::of(o.PrincipalYOffset),
                        FieldValue::of(o.q11),
                        FieldValue::of(o.q12),
                        FieldValue::of(o.q13),
                        FieldValue::of(o.q21),
                        FieldValue::of(o.q22),
                        FieldValue::of(o.q23),
                        FieldValue::of(o.q31),
                        FieldValue::of(o.q32),
                        FieldValue::of(o.q33)};
        if (withInclination)
            shape.values.push_back(FieldValue::of(p.inclination));
        layer.shapes.push_back(std::move(shape));
    }
    return layer;
}

} // namespace test
