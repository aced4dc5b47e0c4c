/*
 * Finds the centres for new panels that continue a row. rowStep decides on one step vector, either
 * by mirroring the panel across an edge or by repeating the pitch to an existing neighbour;
 * neighbourCentres applies it repeatedly up to the target, and firstNeighbourCentre applies it
 * once. The choice depends on the panel store as it is at the time of the call. The two global
 * functions at the end wrap these for callers that use the shared result array or want a single
 * point.
 */
#include "panels/NeighbourCentres.h"

#include "core/FixedText.h"
#include "core/PanelStore.h"
#include "panels/PanelGeometry.h"
#include "panels/PanelsState.h"
#include "shell/ModelState.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <optional>

namespace
{

using namespace mx::panels;

// Declared separately because GCC does not take the attribute in this place on a definition; it
// lets the compiler check the arguments against the format.
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void trace(const char* format, ...)
{
    if (!SunGlobalLogfile)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(SunGlobalLogfile, format, args);
    va_end(args);
    std::fflush(SunGlobalLogfile);
}

TGIS_Point3D sub(const TGIS_Point3D& a, const TGIS_Point3D& b)
{
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z, 0};
}

// Edge e runs from corner e to corner (e + 1) % 4, so the pairs are 0 with 2 and 1 with 3.
int oppositeEdge(int e)
{
    return (e + 2) % 4;
}

bool isSelf(const PANEL& q, const PANEL& p)
{
    // The comparison is limited to the field's size, so a name that fills the field without a
    // terminator is not read past its end.
    if (std::strncmp(q.Name, p.Name, sizeof p.Name) == 0)
        return true;
    for (int k = 0; k < 4; ++k)
        if (distancePP(q.Corners[k], p.Corners[k]) > kCornerMatch_m)
            return false;
    return true; // a copy lying exactly on p is not its neighbour
}

// Index of another panel that has the edge a-b (either direction), -1 when none.
int findNeighbourOnEdge(const PANEL& p, const TGIS_Point3D& a, const TGIS_Point3D& b)
{
    for (int i = 0; i < NumPanelsCreated; ++i)
    {
        const PANEL& q = panels[i];
        if (isSelf(q, p))
            continue;
        for (int k = 0; k < 4; ++k)
        {
            const TGIS_Point3D &qa = q.Corners[k], &qb = q.Corners[(k + 1) % 4];
            // Two panels wound the same way run along a shared edge in opposite directions, hence
            // both orders are tried. Each corner may be off by kCornerMatch_m, which lets panels
            // with a small gap between them count as neighbours.
            const bool same = distancePP(a, qa) <= kCornerMatch_m && distancePP(b, qb) <= kCornerMatch_m;
            const bool reversed = distancePP(a, qb) <= kCornerMatch_m && distancePP(b, qa) <= kCornerMatch_m;
            if (same || reversed)
            {
                trace("  neighbour %s on edge %d\n", mx::core::fieldText(q.Name).c_str(), k);
                return i;
            }
        }
    }
    return -1;
}

// The step from p's centre to the first new centre; nullopt when no edge qualifies.
std::optional<TGIS_Point3D> rowStep(const PANEL& p, const TGIS_Point3D& target)
{
    const TGIS_Point3D& cp = p.CenterPoint;
    const int onTarget = GetPanelIndexFromCoordinates(target.X, target.Y, target.Z);
    trace("Neighbour centres of %s: centre %.3f %.3f %.3f, P2 %.3f %.3f %.3f on panel %d\n",
          mx::core::fieldText(p.Name).c_str(), cp.X, cp.Y, cp.Z, target.X, target.Y, target.Z, onTarget);
    if (onTarget < 0)
    {
        // If the target coincides with the centre, d stays zero, every edge looks parallel below
        // and no step is found.
        TGIS_Point3D d = sub(target, cp);
        const double len = std::sqrt(d.X * d.X + d.Y * d.Y + d.Z * d.Z);
        if (len > 0)
            d = {d.X / len, d.Y / len, d.Z / len, 0};
        int best = -1;
        double bestT = 1e9;
        for (int e = 0; e < 4; ++e)
        {
            const TGIS_Point3D v = sub(p.Corners[(e + 1) % 4], p.Corners[e]), w = sub(p.Corners[e], cp);
            const double det = d.X * v.Y - d.Y * v.X;
            if (std::fabs(det) <= 1e-10)
                continue;
            // Solves cp + t * d = corner e + s * v in plan. With the centre at (0, 0), the target
            // at (3, 0) and an edge from (0.5, -1) to (0.5, 1), det is 2, t 0.5 and s 0.5: the
            // edge is hit in its middle, half a metre ahead.
            const double t = (w.X * v.Y - w.Y * v.X) / det, s = (w.X * d.Y - w.Y * d.X) / det;
            trace("  edge %d: t %.4f s %.4f\n", e, t, s);
            if (s >= 0 && s <= 1 && t > 0 && t < bestT)
                bestT = t, best = e;
        }
        if (best < 0)
        {
            trace("  no edge faces P2: no centres\n");
            return std::nullopt;
        }
        const TGIS_Point3D &a = p.Corners[best], &b = p.Corners[(best + 1) % 4];
        const TGIS_Point3D mid = {0.5 * (a.X + b.X), 0.5 * (a.Y + b.Y), 0.5 * (a.Z + b.Z), 0};
        trace("  across edge %d\n", best);
        // Twice the way from the centre to the edge's middle, so the copy touches the panel along
        // that edge without a gap. In the example above the step is (1, 0).
        return TGIS_Point3D{2 * (mid.X - cp.X), 2 * (mid.Y - cp.Y), 2 * (mid.Z - cp.Z), 0};
    }
    for (int e = 0; e < 4; ++e)
    {
        const int here = findNeighbourOnEdge(p, p.Corners[e], p.Corners[(e + 1) % 4]);
        const int o = oppositeEdge(e);
        const int other = findNeighbourOnEdge(p, p.Corners[o], p.Corners[(o + 1) % 4]);
        trace("  edge %d: neighbour %d, opposite edge %d: neighbour %d\n", e, here, o, other);
        // Free on this side and occupied on the other: the step repeats the existing pitch, gap
        // included. A neighbour centred at x = 0 and p at 1.02 give 1.02, so the next centre is
        // 2.04. The first such edge in corner order decides.
        if (here < 0 && other >= 0)
            return sub(cp, panels[other].CenterPoint);
    }
    trace("  no free edge facing away from a neighbour: no centres\n");
    return std::nullopt;
}

bool isBeyond(const TGIS_Point3D& c, const TGIS_Point3D& start, const TGIS_Point3D& target)
{
    const TGIS_Point3D u = sub(target, start), w = sub(c, start);
    const double uu = u.X * u.X + u.Y * u.Y + u.Z * u.Z;
    // Start and target in one place give no direction; reporting everything as beyond yields an
    // empty list.
    if (uu < 1e-10)
        return true;
    // The share of the way from start to target, measured along that line; a centre exactly level
    // with the target still counts.
    return (w.X * u.X + w.Y * u.Y + w.Z * u.Z) / uu > 1.0;
}

} // namespace

namespace mx::panels
{

std::vector<TGIS_Point3D> neighbourCentres(const PANEL& p, const TGIS_Point3D& start,
                                           const TGIS_Point3D& target)
{
    std::vector<TGIS_Point3D> centres;
    const std::optional<TGIS_Point3D> step = rowStep(p, target);
    if (!step)
        return centres;
    for (int n = 1; n <= kMaxNeighbourCentres; ++n)
    {
        // Computed from p's centre each time rather than from the previous centre, so rounding
        // does not add up along the row.
        const TGIS_Point3D c = {p.CenterPoint.X + n * step->X, p.CenterPoint.Y + n * step->Y,
                                p.CenterPoint.Z + n * step->Z, 0};
        if (isBeyond(c, start, target))
            break;
        trace("  centre %d: %.3f %.3f %.3f\n", n, c.X, c.Y, c.Z);
        centres.push_back(c);
    }
    trace("  %zu centre(s)\n", centres.size());
    return centres;
}

TGIS_Point3D firstNeighbourCentre(const PANEL& p, const TGIS_Point3D& target)
{
    const std::optional<TGIS_Point3D> step = rowStep(p, target);
    if (!step)
        return {};
    return {p.CenterPoint.X + step->X, p.CenterPoint.Y + step->Y, p.CenterPoint.Z + step->Z, 0};
}

} // namespace mx::panels

void GetNeighbourCenters(const PANEL& p, const TGIS_Point3D& P1, const TGIS_Point3D& P2)
{
    const std::vector<TGIS_Point3D> centres = mx::panels::neighbourCentres(p, P1, P2);
    HowmanyNeighbours = static_cast<int>(centres.size());
    // Entries from HowmanyNeighbours on keep whatever an earlier call left there, so readers have
    // to stop at that count.
    for (size_t i = 0; i < centres.size(); ++i)
        GlobalNeighbourPanelCenters[i] = centres[i];
}

TGIS_Point3D GetNeighbourCenter(const PANEL& p, const TGIS_Point3D& P2)
{
    return mx::panels::firstNeighbourCentre(p, P2);
}
