/*
 * Sorts the stored panels into lettered groups and numbered rows by geometry alone. Each group
 * starts from the lowest ungrouped store index and spreads through AreAdjacent, which compares
 * edges in plan; once all groups stand, numberRows splits each one by sideBySide, which compares
 * corners in space. The results go both into the caller's table and into the GroupingName and Row
 * of the global panels. Corners run 0 lower left, 1 upper left, 2 upper right, 3 lower right, and
 * the edge and corner tests rely on that order.
 */
#include "panels/ConstructionGroups.h"

#include "core/FixedText.h"
#include "core/PanelStore.h"
#include "core/Geometry.h"
#include "shell/ModelState.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

using namespace mx::panels;

// A point in metres relative to a nearby panel corner, not a project coordinate.
struct Plan
{
    double x, y;
};

// Corner k of p in plan, relative to origin (the difference of two doubles near each other is
// exact, so no precision is lost to the size of the coordinates).
Plan relativeCorner(const PANEL& p, int k, const TGIS_Point3D& origin)
{
    return {p.Corners[k].X - origin.X, p.Corners[k].Y - origin.Y};
}

double cornerDistance(const TGIS_Point3D& a, const TGIS_Point3D& b)
{
    return distance(a.X, a.Y, a.Z, b.X, b.Y, b.Z);
}

// Closest distance between edge e1 of a and edge e2 of b, from the midpoint of e2 as in the
// edge pair test: q = mid(e2), c1 = nearest on e1 to q, c2 = nearest on e2 to c1.
double edgePairDistance(Plan a0, Plan a1, Plan b0, Plan b1)
{
    // Both points lie on their edges, so the result is never below the true gap. For edges
    // (0,0)-(1,0) and (1.05,0)-(3.05,0), q is (2.05,0), c1 is (1,0), c2 is (1.05,0) and the
    // distance 0.05.
    const double qx = 0.5 * (b0.x + b1.x), qy = 0.5 * (b0.y + b1.y);
    double c1x = 0, c1y = 0, c2x = 0, c2y = 0;
    ClosestPointOnSegment(a0.x, a0.y, a1.x, a1.y, qx, qy, &c1x, &c1y);
    ClosestPointOnSegment(b0.x, b0.y, b1.x, b1.y, c1x, c1y, &c2x, &c2y);
    return Distance2D(c1x, c1y, c2x, c2y);
}

// B joins A's row when A's right edge lies on B's left edge or the other way round (strictly
// closer than kRowJoin_m at both corners).
bool sideBySide(const PANEL& a, const PANEL& b)
{
    // The slack is subtracted because the test is strict: a gap stored as 0.04999999999 counts as
    // 0.05 and does not join. Inclusive limits elsewhere add it instead.
    const double limit = kRowJoin_m - kThresholdSlack_m;
    const bool aLeftOfB = cornerDistance(a.Corners[3], b.Corners[0]) < limit &&
                          cornerDistance(a.Corners[2], b.Corners[1]) < limit;
    const bool bLeftOfA = cornerDistance(b.Corners[3], a.Corners[0]) < limit &&
                          cornerDistance(b.Corners[2], a.Corners[1]) < limit;
    return aLeftOfB || bLeftOfA;
}

// Grows group g from its seed: walks the member list (members appended during the walk
// included) until a whole walk appends nobody.
void growGroup(CONSTRUCTION_GROUP& g, std::vector<char>& grouped)
{
    // The loop ends because each append marks one more panel as grouped, and a full group appends
    // nobody. The mark also keeps a panel out of a second group and stops a member from being
    // matched with itself.
    bool appended = true;
    while (appended)
    {
        appended = false;
        for (int m = 0; m < g.panelCount; ++m)
            for (int c = 0; c < NumPanelsCreated; ++c)
            {
                if (grouped[c] || !AreAdjacent(g.panelIndices[m], c, kAdjacency_m, nullptr))
                    continue;
                if (g.panelCount >= MAX_PER_GROUP)
                    continue; // a full group leaves the panel for a later group
                g.panelIndices[g.panelCount++] = c;
                grouped[c] = 1;
                panels[c].GroupingName = g.groupLetter;
                appended = true;
            }
    }
}

// Row 0 means not yet numbered, so old numbers are cleared first. Each round seeds the next row
// with the first unnumbered member, so numbers follow the member list, not the position on the
// roof: for members 4, 5, 9 with 4 beside 9, panels 4 and 9 get row 1 and panel 5 row 2.
void numberRows(const CONSTRUCTION_GROUP& g)
{
    for (int m = 0; m < g.panelCount; ++m)
        panels[g.panelIndices[m]].Row = 0;
    for (int row = 1;; ++row)
    {
        int seed = -1;
        for (int m = 0; m < g.panelCount && seed < 0; ++m)
            if (panels[g.panelIndices[m]].Row == 0)
                seed = g.panelIndices[m];
        if (seed < 0)
            return;
        panels[seed].Row = row;
        // One pass can miss panels. With members S, X, Y, Z standing in the order S-Y-X-Z, X is
        // numbered only after its turn as A has passed, so Z is reached in the second pass.
        bool changed = true;
        while (changed)
        {
            changed = false;
            for (int a = 0; a < g.panelCount; ++a)
            {
                const PANEL& A = panels[g.panelIndices[a]];
                if (A.Row != row)
                    continue;
                for (int b = 0; b < g.panelCount; ++b)
                {
                    PANEL& B = panels[g.panelIndices[b]];
                    if (B.Row == 0 && sideBySide(A, B))
                    {
                        B.Row = row;
                        changed = true;
                    }
                }
            }
        }
    }
}

} // namespace

// groupTable needs room for MAX_GROUPS entries; those past the returned count are not touched. A
// panel left without a group has GroupingName 0 but keeps the Row it had before.
int PerformAdjacencyGrouping(CONSTRUCTION_GROUP* groupTable)
{
    if (NumPanelsCreated <= 0 || !groupTable)
        return 0;
    for (int i = 0; i < NumPanelsCreated; ++i)
        panels[i].GroupingName = 0;
    std::vector<char> grouped(static_cast<size_t>(NumPanelsCreated), 0);
    int formed = 0, placed = 0;
    while (placed < NumPanelsCreated && formed < MAX_GROUPS)
    {
        int seed = -1;
        for (int i = 0; i < NumPanelsCreated && seed < 0; ++i)
            if (!grouped[i])
                seed = i;
        if (seed < 0)
            break;
        CONSTRUCTION_GROUP& g = groupTable[formed];
        // Clears what an earlier run left in the entry, since the caller may reuse its table.
        g = CONSTRUCTION_GROUP{};
        g.groupIndex = formed;
        g.groupLetter = static_cast<char>('A' + formed);
        g.panelIndices[0] = seed;
        g.panelCount = 1;
        grouped[seed] = 1;
        panels[seed].GroupingName = g.groupLetter;
        growGroup(g, grouped);
        placed += g.panelCount;
        ++formed;
    }
    for (int k = 0; k < formed; ++k)
        numberRows(groupTable[k]);
    return formed;
}

bool AreAdjacent(int i1, int i2, double Adjacency, std::FILE* logFile)
{
    if (i1 < 0 || i2 < 0 || i1 >= NumPanelsCreated || i2 >= NumPanelsCreated)
        return false;
    const PANEL &a = panels[i1], &b = panels[i2];
    const TGIS_Point3D& origin = a.Corners[0];
    const double centres = Distance2D(a.CenterPoint.X - origin.X, a.CenterPoint.Y - origin.Y,
                                      b.CenterPoint.X - origin.X, b.CenterPoint.Y - origin.Y);
    // Decides before the 16 edge pairs are measured, so even touching edges do not count when the
    // centres are farther apart than the gate.
    if (centres > kCentreGate_m)
    {
        if (logFile)
            std::fprintf(logFile, "AreAdjacent %d %d: centres %.4f m apart, not adjacent\n", i1, i2, centres);
        return false;
    }
    double nearest = 1e9;
    for (int e1 = 0; e1 < 4; ++e1)
        for (int e2 = 0; e2 < 4; ++e2)
        {
            // The remainder closes the outline: edge 3 runs from corner 3 back to corner 0.
            const double d =
                edgePairDistance(relativeCorner(a, e1, origin), relativeCorner(a, (e1 + 1) % 4, origin),
                                 relativeCorner(b, e2, origin), relativeCorner(b, (e2 + 1) % 4, origin));
            nearest = std::min(nearest, d);
        }
    // The slack widens this inclusive limit: with Adjacency 0.1 a gap computed as 0.10000000009
    // still touches. Heights play no part, as the corners were reduced to plan.
    const bool adjacent = nearest <= Adjacency + kThresholdSlack_m;
    if (logFile)
        std::fprintf(logFile, "AreAdjacent %d %d: nearest edges %.6f m, %s\n", i1, i2, nearest,
                     adjacent ? "adjacent" : "not adjacent");
    return adjacent;
}

double Distance2D(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1, dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

void ClosestPointOnSegment(double ax, double ay, double bx, double by, double px, double py, double* cx,
                           double* cy)
{
    const double abx = bx - ax, aby = by - ay;
    const double ab2 = abx * abx + aby * aby;
    // t is the position along the segment, from 0 at a to 1 at b. For a (0,0), b (2,0), p (3,1) it
    // is 6 / 4 = 1.5, clamped to 1, which gives b. The guard avoids dividing by zero when a and b
    // coincide.
    double t = 0;
    if (ab2 > 0)
        t = std::clamp(((px - ax) * abx + (py - ay) * aby) / ab2, 0.0, 1.0);
    *cx = ax + t * abx;
    *cy = ay + t * aby;
}

bool ArePanelsNeighbours(const PANEL& p1, const PANEL& p2)
{
    const double limit = kNeighbourCorner_m + kThresholdSlack_m;
    const double rightUpper = cornerDistance(p1.Corners[2], p2.Corners[1]);
    const double rightLower = cornerDistance(p1.Corners[3], p2.Corners[0]);
    const double leftUpper = cornerDistance(p1.Corners[1], p2.Corners[2]);
    const double leftLower = cornerDistance(p1.Corners[0], p2.Corners[3]);
    // Both corners of one side must be close: 0.15 m at the top and 0.25 m at the bottom is no
    // match.
    const bool verdict =
        (rightUpper <= limit && rightLower <= limit) || (leftUpper <= limit && leftLower <= limit);
    if (SunGlobalLogfile)
    {
        std::fprintf(SunGlobalLogfile, "ArePanelsNeighbours %s / %s\n", mx::core::fieldText(p1.Name).c_str(),
                     mx::core::fieldText(p2.Name).c_str());
        for (const PANEL* p : {&p1, &p2})
            for (const TGIS_Point3D& c : p->Corners)
                std::fprintf(SunGlobalLogfile, "  corner %.4f %.4f %.4f\n", c.X, c.Y, c.Z);
        std::fprintf(SunGlobalLogfile, "  UR-UL %.4f  LR-LL %.4f  UL-UR %.4f  LL-LR %.4f  %s\n", rightUpper,
                     rightLower, leftUpper, leftLower, verdict ? "neighbours" : "not neighbours");
    }
    return verdict;
}
