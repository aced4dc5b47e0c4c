/*
 * Answers what lies under a pixel by casting a ray from the active camera through the pixel's
 * middle. Mesh picking asks the engine's ray queries for the nearest layer triangle, then takes
 * the colour from the layer's texture through the texel cache or, without one, from its material.
 * Overlay picking tests spheres and billboards against the same kind of ray and measure lines in
 * screen space, all competing through one running best distance. Those distances compare directly
 * because pixelRay gives a unit direction, so a ray parameter is a length from the eye.
 */
#include "engine/render/Picking.h"

#include "engine/Engine.h"
#include "engine/io/TextureFile.h"
#include "engine/overlay/OverlayGeometry.h"
#include "engine/query/RayQueries.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mx::engine
{
namespace
{

constexpr double kLinePickTolerance_px = 5.0;

double dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Distance along the ray to the triangle, or a negative value on a miss (Moller-Trumbore).
double rayTriangle(const double origin[3], const double dir[3], const double a[3], const double b[3],
                   const double c[3])
{
    double e1[3], e2[3], p[3], t[3], q[3];
    for (int i = 0; i < 3; ++i)
        e1[i] = b[i] - a[i], e2[i] = c[i] - a[i], t[i] = origin[i] - a[i];
    p[0] = dir[1] * e2[2] - dir[2] * e2[1];
    p[1] = dir[2] * e2[0] - dir[0] * e2[2];
    p[2] = dir[0] * e2[1] - dir[1] * e2[0];
    // A determinant near zero means the ray runs parallel to the triangle's plane. Its sign is
    // ignored, so both faces can be hit.
    const double det = dot(e1, p);
    if (std::abs(det) < 1e-12)
        return -1;
    const double u = dot(t, p) / det;
    if (u < 0 || u > 1)
        return -1;
    q[0] = t[1] * e1[2] - t[2] * e1[1];
    q[1] = t[2] * e1[0] - t[0] * e1[2];
    q[2] = t[0] * e1[1] - t[1] * e1[0];
    const double v = dot(dir, q) / det;
    if (v < 0 || u + v > 1)
        return -1;
    // u and v weigh corners b and c. A triangle behind the eye gives a negative result here, which
    // callers reject together with the -1 of a miss.
    return dot(e2, q) / det;
}

double raySphere(const double origin[3], const double dir[3], const double centre[3], double radius)
{
    double oc[3];
    for (int i = 0; i < 3; ++i)
        oc[i] = origin[i] - centre[i];
    // With a unit dir the quadratic's leading factor is 1. An eye 10 in front of the centre of a
    // sphere of radius 2 gives b = -10, c = 96, disc = 4 and so a hit at 8.
    const double b = dot(oc, dir), c = dot(oc, oc) - radius * radius;
    const double disc = b * b - c;
    if (disc < 0)
        return -1;
    const double root = std::sqrt(disc);
    const double t = -b - root;
    // A negative near root means the eye is inside the sphere or past it; the far root is then
    // positive inside and negative past it, which reads as a miss.
    return t >= 0 ? t : -b + root;
}

long long itemCode(long long base, std::size_t index)
{
    // Measure item 999 gives 1999, and item 1000 gives 1001000 instead of 2000, which is billboard
    // 0. Spheres hold the last base, so they just count on.
    if (base == kPickSphereBase || index < 1000)
        return base + static_cast<long long>(index);
    return base * 1000 + static_cast<long long>(index);
}

// The measure line passing within a few pixels of (x, y), when it is nearer than best.
void nearestMeasureLine(const Overlay& overlay, const ViewPose& pose, int width, int height, int x_px,
                        int y_px, double& best, long long& code)
{
    FrameSpec spec;
    spec.width_px = spec.tileWidth_px = width;
    spec.height_px = spec.tileHeight_px = height;
    // Centre and radius set just the near and far planes, which cancel out of x / w and y / w, so
    // fixed values do.
    const Projection p = projectionFor(pose, spec, QVector3D(0, 0, 0), 1.0f);
    const QMatrix4x4 mvp = p.projection * p.view;
    auto toScreen = [&](const double w[3], QPointF& s)
    {
        const QVector4D clip = mvp * QVector4D(float(w[0]), float(w[1]), float(w[2]), 1.0f);
        if (clip.w() <= 0)
            return false;
        s = QPointF((clip.x() / clip.w() + 1) / 2 * float(width),
                    (1 - clip.y() / clip.w()) / 2 * float(height));
        return true;
    };
    const QPointF at(x_px + 0.5, y_px + 0.5);
    for (std::size_t i = 0; i < overlay.measures.size(); ++i)
    {
        const MeasureItem& m = overlay.measures[i];
        QPointF a, b;
        if (!m.visible || !toScreen(m.v1, a) || !toScreen(m.v2, b))
            continue;
        const QPointF ab = b - a;
        const double len2 = QPointF::dotProduct(ab, ab);
        // Nearest point of the segment as a fraction from v1 to v2, clamped so that the endless
        // line beyond its ends does not count. Ends falling on one screen point give 0 rather than
        // a division by zero.
        const double s = len2 > 0 ? std::clamp(QPointF::dotProduct(at - a, ab) / len2, 0.0, 1.0) : 0.0;
        const QPointF gap = at - (a + s * ab);
        if (std::hypot(gap.x(), gap.y()) > kLinePickTolerance_px)
            continue;
        double toEye[3];
        for (int k = 0; k < 3; ++k)
            toEye[k] = m.v1[k] + s * (m.v2[k] - m.v1[k]) - pose.eye[k];
        // With a sphere hit at 100, a line at 100.5 still wins, as the limit is 101.
        const double t = std::sqrt(dot(toEye, toEye));
        // A line drawn over the model stays pickable a little behind what hides it.
        if (t < best * 1.01 || code == 0)
            best = t, code = itemCode(kPickMeasureBase, i);
    }
}

} // namespace

bool TexelCache::colourAt(const std::string& file, int limit_px, float u, float v, float rgb[3],
                          std::string& reason)
{
    auto found = m_images.find(file);
    if (found == m_images.end())
    {
        // The cache holds up to nine pictures; the next new file empties it first, which also
        // gives their room in the budget back before decoding.
        if (m_images.size() > 8)
            m_images.clear();
        DecodedTexture decoded = decodeTexture(file, limit_px, textureBudget());
        if (decoded.image.isNull() && !decoded.notes.empty())
            reason = decoded.notes.front();
        decoded.reservation.shrinkTo(static_cast<std::uint64_t>(decoded.image.sizeInBytes()));
        // A picture that failed is stored as well, so later calls return false without reading the
        // file again. The key is the file alone, so limit_px counts just at the first decode.
        found = m_images.emplace(file, std::move(decoded)).first;
    }
    const QImage& image = found->second.image;
    if (image.isNull())
        return false;
    // Texture coordinates repeat; v runs up from the picture's bottom row.
    const float fu = u - std::floor(u), fv = v - std::floor(v);
    // A u of -0.25 wraps to 0.75, column 3 of 4. The clamp catches a tiny negative u whose
    // fraction rounds to 1.0.
    const int x = std::clamp(static_cast<int>(fu * float(image.width())), 0, image.width() - 1);
    // The decoded picture goes bottom row first, as textures are drawn.
    const int y = std::clamp(static_cast<int>(fv * float(image.height())), 0, image.height() - 1);
    const QRgb pixel = image.pixel(x, y);
    rgb[0] = float(qRed(pixel)) / 255.0f;
    rgb[1] = float(qGreen(pixel)) / 255.0f;
    rgb[2] = float(qBlue(pixel)) / 255.0f;
    return true;
}

bool pickMesh(Engine& engine, int x_px, int y_px, MeshPick& pick)
{
    const int width = engine.viewWidth_px(), height = engine.sceneHeight_px();
    if (x_px < 0 || y_px < 0 || x_px >= width || y_px >= height)
        return false;
    const ViewPose pose = engine.cameras().activePose();
    double direction[3];
    pixelRay(pose, width, height, x_px, y_px, direction);
    const auto hit = engine.rays().nearestHitAlongRay(pose.eye, direction);
    if (!hit || hit->layerIndex >= engine.scene().layerCount())
        return false;
    const Layer& layer = engine.scene().layer(hit->layerIndex);
    hit->copyTo(pick.xyz);
    pick.layer = layer.name;
    // Material colour first; colourAt writes rgb just on success, so an unreadable texture leaves
    // this in place.
    std::copy_n(layer.material.diffuse, 3, pick.rgb);
    const std::size_t face = hit->triangle;
    if (engine.flagOr(OV3D_FLAG_TEXTURES, 1) != 0 && !layer.material.textureFile.empty() &&
        layer.texCoords.size() == layer.vertexCount() * 2 && 3 * face + 2 < layer.triangles.size())
    {
        const std::uint32_t* t = &layer.triangles[3 * face];
        const float w0 = 1.0f - hit->u - hit->v;
        const float u = w0 * layer.texCoords[2 * t[0]] + hit->u * layer.texCoords[2 * t[1]] +
                        hit->v * layer.texCoords[2 * t[2]];
        const float v = w0 * layer.texCoords[2 * t[0] + 1] + hit->u * layer.texCoords[2 * t[1] + 1] +
                        hit->v * layer.texCoords[2 * t[2] + 1];
        // A picked colour needs no more than a moderate picture; huge textures are read smaller.
        std::string reason;
        if (!engine.texels().colourAt(layer.material.textureFile,
                                      std::min(engine.scene().maxTextureSize_px(), 4096), u, v, pick.rgb,
                                      reason) &&
            !reason.empty())
            engine.noteTextureFailure(reason);
    }
    return true;
}

bool projectToScreen(Engine& engine, const double xyz[3], int& x_px, int& y_px)
{
    const int width = engine.viewWidth_px(), height = engine.sceneHeight_px();
    FrameSpec spec;
    spec.width_px = spec.tileWidth_px = width;
    spec.height_px = spec.tileHeight_px = height;
    const Projection p = projectionFor(engine.cameras().activePose(), spec, QVector3D(0, 0, 0), 1.0f);
    // A point outside the view still returns true, with coordinates below 0 or past the size;
    // floor takes -0.5 to -1 instead of pulling it onto pixel 0.
    const QVector4D clip =
        p.projection * p.view * QVector4D(float(xyz[0]), float(xyz[1]), float(xyz[2]), 1.0f);
    if (clip.w() <= 0)
        return false;
    x_px = static_cast<int>(std::floor((clip.x() / clip.w() + 1) / 2 * float(width)));
    y_px = static_cast<int>(std::floor((1 - clip.y() / clip.w()) / 2 * float(height)));
    return true;
}

long long pickOverlayItem(Engine& engine, int x_px, int y_px)
{
    const int width = engine.viewWidth_px(), height = engine.sceneHeight_px();
    if (x_px < 0 || y_px < 0 || x_px >= width || y_px >= height)
        return 0;
    const ViewPose pose = engine.cameras().activePose();
    double dir[3];
    pixelRay(pose, width, height, x_px, y_px, dir);
    const Overlay& overlay = engine.overlay();
    double best = std::numeric_limits<double>::infinity();
    long long code = 0;

    if (engine.flagOr(OV3D_FLAG_SHOW_SPHERES, 1) != 0)
        for (std::size_t i = 0; i < overlay.spheres.size(); ++i)
        {
            const SphereMarker& s = overlay.spheres[i];
            const double t = s.visible ? raySphere(pose.eye, dir, s.centre, s.diameter_m / 2) : -1;
            if (t >= 0 && t < best)
                best = t, code = itemCode(kPickSphereBase, i);
        }
    if (engine.flagOr(OV3D_FLAG_SHOW_BILLBOARDS, 1) != 0)
        for (std::size_t i = 0; i < overlay.billboards.size(); ++i)
        {
            const Billboard& b = overlay.billboards[i];
            if (!b.visible)
                continue;
            double c[4][3];
            billboardCorners(b, pose, c);
            for (const double t :
                 {rayTriangle(pose.eye, dir, c[0], c[1], c[2]), rayTriangle(pose.eye, dir, c[0], c[2], c[3])})
                if (t >= 0 && t < best)
                    best = t, code = itemCode(kPickBillboardBase, i);
        }
    // Lines go last because their slightly relaxed limit is measured from the nearest sphere or
    // billboard found so far.
    if (engine.flagOr(OV3D_FLAG_SHOW_MEASURE_LINES, 1) != 0)
        nearestMeasureLine(overlay, pose, width, height, x_px, y_px, best, code);
    return code;
}

} // namespace mx::engine
