#include "models/SimilarityFit.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace mx::models
{

namespace
{

using mx::core::Matrix3;
using mx::core::Vector3;

// Pairs closer than this are one point (metres; control points are picked to centimetres).
constexpr double kSamePoint_m = 1e-6;

void centroids(std::span<const ControlPair> pairs, Vector3& model, Vector3& world)
{
    model = world = {};
    for (const ControlPair& p : pairs)
    {
        model += p.model;
        world += p.world;
    }
    model *= 1.0 / double(pairs.size());
    world *= 1.0 / double(pairs.size());
}

// Text naming two pairs that share a point; empty when all points differ.
std::string sharedPoint(std::span<const ControlPair> pairs)
{
    for (std::size_t i = 0; i < pairs.size(); ++i)
        for (std::size_t j = i + 1; j < pairs.size(); ++j)
        {
            const char* side = nullptr;
            if (length(pairs[i].model - pairs[j].model) < kSamePoint_m)
                side = "model";
            else if (length(pairs[i].world - pairs[j].world) < kSamePoint_m)
                side = "world";
            if (side)
                return "Control points " + std::to_string(i + 1) + " and " + std::to_string(j + 1) +
                       " are the same " + side + " point.\nEach pair needs its own points.";
        }
    return {};
}

} // namespace

std::optional<ScaleOffsetFit> fitScaleAndOffset(std::span<const ControlPair> pairs, std::string& error)
{
    if (pairs.size() < 3)
    {
        error = "3 control point pairs are needed, the file holds " + std::to_string(pairs.size()) + ".";
        return std::nullopt;
    }
    error = sharedPoint(pairs);
    if (!error.empty())
        return std::nullopt;
    ScaleOffsetFit fit;
    const Vector3 u = pairs[1].model - pairs[0].model, w = pairs[2].model - pairs[0].model;
    fit.collinear = length(cross(u, w)) < 1e-6;
    fit.scale1 = length(pairs[1].world - pairs[0].world) / length(u);
    fit.scale2 = length(pairs[2].world - pairs[0].world) / length(w);

    // Unknowns scale, ox, oy, oz over the pairs taken about their centroids (the offsets then
    // stay small and the system well conditioned).
    Vector3 cm, cw;
    centroids(pairs, cm, cw);
    std::vector<double> a, b;
    for (const ControlPair& p : pairs)
    {
        const Vector3 m = p.model - cm, t = p.world - cw;
        a.insert(a.end(), {m.x, 1, 0, 0, m.y, 0, 1, 0, m.z, 0, 0, 1});
        b.insert(b.end(), {t.x, t.y, t.z});
    }
    const auto x = mx::core::solveLeastSquares(a, b, 4);
    if (!x || !((*x)[0] > 1e-12))
    {
        error = "The control points give no scale: check that the model and world points match.";
        return std::nullopt;
    }
    fit.scale = (*x)[0];
    fit.offset = cw + Vector3{(*x)[1], (*x)[2], (*x)[3]} - cm * fit.scale;
    return fit;
}

Vector3 UprightSimilarity::apply(const Vector3& p) const
{
    return {scale * (r11 * p.x + r12 * p.y) + tx, scale * (r21 * p.x + r22 * p.y) + ty, scale * p.z + tz};
}

Matrix3 UprightSimilarity::rotation() const
{
    return {{{r11, r12, 0}, {r21, r22, 0}, {0, 0, 1}}};
}

std::optional<UprightSimilarity> fitUprightSimilarity(std::span<const ControlPair> pairs, std::string& error)
{
    UprightSimilarity s;
    if (pairs.size() < 2)
    {
        error = "ERROR: degenerate local XY spread\n";
        return std::nullopt;
    }
    centroids(pairs, s.localCentroid, s.worldCentroid);
    const Vector3 cl = s.localCentroid, cr = s.worldCentroid;
    double spread = 0;
    // X = a x - b y + tx, Y = b x + a y + ty about the centroids, so tx = ty = 0 there.
    std::vector<double> a, b;
    for (const ControlPair& p : pairs)
    {
        const double xl = p.model.x - cl.x, yl = p.model.y - cl.y;
        spread += xl * xl + yl * yl;
        a.insert(a.end(), {xl, -yl, yl, xl});
        b.insert(b.end(), {p.world.x - cr.x, p.world.y - cr.y});
    }
    if (spread <= 1e-15)
    {
        error = "ERROR: degenerate local XY spread\n";
        return std::nullopt;
    }
    const auto x = mx::core::solveLeastSquares(a, b, 2);
    const double num = x ? std::hypot((*x)[0], (*x)[1]) : 0.0;
    if (!(num > 1e-15))
    {
        error = "ERROR: degenerate XY covariance\n";
        return std::nullopt;
    }
    s.scale = num;
    s.r11 = s.r22 = (*x)[0] / num;
    s.r21 = (*x)[1] / num;
    s.r12 = -s.r21;
    s.tx = cr.x - s.scale * (s.r11 * cl.x + s.r12 * cl.y);
    s.ty = cr.y - s.scale * (s.r21 * cl.x + s.r22 * cl.y);
    s.tz = cr.z - s.scale * cl.z;
    s.angle_deg = std::atan2(s.r21, s.r11) * 180.0 / std::numbers::pi;
    return s;
}

Vector3 Similarity3D::apply(const Vector3& p) const
{
    return rotation * ((p - fromCentre) * scale) + toCentre;
}

std::optional<Similarity3D> fitSimilarity3D(std::span<const ControlPair> pairs, std::string& error)
{
    if (pairs.size() < 3)
    {
        error = "3 control point pairs are needed for a 3D fit.";
        return std::nullopt;
    }
    Similarity3D s;
    centroids(pairs, s.fromCentre, s.toCentre);
    double tt = 0, ft = 0;
    for (const ControlPair& p : pairs)
    {
        const Vector3 f = p.model - s.fromCentre, t = p.world - s.toCentre;
        tt += dot(t, t);
        ft += length(f) * length(t);
    }
    if (!(ft > 1e-15))
    {
        error = "The control points give no scale: their points coincide.";
        return std::nullopt;
    }
    s.scale = tt / ft;
    // With f scaled and o = f + t: t - f = g x o for the rotation's Gibbs vector g, solved by
    // least squares through M g = r, M = sum(|o|^2 I - o o^T), r = 2 sum(t x f).
    Matrix3 m;
    Vector3 r;
    for (const ControlPair& p : pairs)
    {
        const Vector3 f = (p.model - s.fromCentre) * s.scale, t = p.world - s.toCentre;
        const Vector3 o = f + t;
        m = m + Matrix3::identity() * dot(o, o) + outer(o, o) * -1.0;
        r += cross(t, f) * 2.0;
    }
    const auto g = mx::core::solve(m, r);
    if (!g)
    {
        error = "The control points fix no rotation: they lie on one line.";
        return std::nullopt;
    }
    const double gg = dot(*g, *g);
    const Matrix3 skew{{{0, -g->z, g->y}, {g->z, 0, -g->x}, {-g->y, g->x, 0}}};
    s.rotation = (Matrix3::identity() * (1 - gg) + outer(*g, *g) * 2.0 + skew * -2.0) * (1.0 / (1.0 + gg));
    return s;
}

void Similarity2D::apply(double x, double y, double& outX, double& outY) const
{
    outX = (x - IX0) * COSA - (y - IY0) * SINA + XO;
    outY = (x - IX0) * SINA + (y - IY0) * COSA + YO;
}

std::optional<Similarity2D> fitSimilarity2D(std::span<const ControlPair> pairs, std::string& error)
{
    Similarity2D s;
    if (pairs.empty())
    {
        error = "No control point pairs.";
        return std::nullopt;
    }
    Vector3 ci, co;
    centroids(pairs, ci, co);
    s.IX0 = ci.x;
    s.IY0 = ci.y;
    s.XO = co.x;
    s.YO = co.y;
    double sina = 0, cosa = 0, ratio = 0;
    int used = 0;
    for (const ControlPair& p : pairs)
    {
        const double gx = p.world.x - co.x, gy = p.world.y - co.y;
        const double dx = p.model.x - ci.x, dy = p.model.y - ci.y;
        const double lg = std::hypot(gx, gy), ld = std::hypot(dx, dy);
        if (!(lg * ld > 1e-12))
            continue; // on its centroid: it has no direction
        sina += (gy * dx - gx * dy) / (lg * ld);
        cosa += (gx * dx + gy * dy) / (lg * ld);
        ratio += lg / ld;
        ++used;
    }
    if (used == 0)
    {
        error = "The control points fix no direction: they coincide.";
        return std::nullopt;
    }
    const double meanRatio = ratio / used;
    s.SINA = sina / used * meanRatio;
    s.COSA = cosa / used * meanRatio;
    return s;
}

} // namespace mx::models
