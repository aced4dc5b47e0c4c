/*
 * Moves panels, singly or by group, and keeps panel file, scene mesh and stored record in step.
 * DoMovepanels checks the two picked points and passes the vector to MovePanels, which finds the
 * panel by its layer name, collects the members and, if the height is unknown, derives it from
 * rays cast at the roof. For each member the file is saved first, then the mesh is shifted and the
 * record replaced. LiftPanels turns a lift into such a vector, or shifts a layer that is no panel
 * in the scene alone. The layer table must be refreshed before moveMembers walks it.
 */
#include "panels/PanelMoves.h"

#include "collada/PanelColladaFile.h"
#include "core/FixedText.h"
#include "core/PanelStore.h"
#include "engine/ov3dx.h"
#include "models/LayerTable.h"
#include "panels/PanelGeometry.h"
#include "panels/PanelLabels.h"
#include "panels/PanelNames.h"
#include "panels/PanelOverlays.h"
#include "panels/PanelsState.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "core/Geometry.h"
#include "shell/ModelState.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{

using namespace mx::panels;
using mx::core::fieldText;

void trace(const std::string& line)
{
    if (SunGlobalLogfile)
        std::fprintf(SunGlobalLogfile, "%s\n", line.c_str());
}

std::string layerAt(int i)
{
    return fieldText(layerName[i], kLayerNameSize);
}

void refreshLayerTable()
{
    // The call updates the layer table and NL; the face count is required by the call but not
    // used.
    int faces = 0;
    GetTotalVertices(NL, faces);
}

// The corner of p nearest to (x, y) in plan; of equally near corners the last.
TGIS_Point3D nearestCornerInPlan(const PANEL& p, double x, double y)
{
    TGIS_Point3D best = p.Corners[0];
    double bestDistance = 1e10;
    for (const TGIS_Point3D& c : p.Corners)
    {
        const double d = distance(c.X, c.Y, x, y);
        if (d <= bestDistance)
        {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

// The first mesh point of the segment from -> to (project coordinates), beyond 0.03 m.
std::optional<TGIS_Point3D> castRay(const TGIS_Point3D& from, const TGIS_Point3D& to)
{
    // The engine's coordinates are relative to OC, so the ends are shifted before the query and
    // the hit is shifted back.
    double a[3] = {from.X - OC(0), from.Y - OC(1), from.Z - OC(2)};
    double b[3] = {to.X - OC(0), to.Y - OC(1), to.Z - OC(2)};
    double hit[3];
    if (!Ov3d_Get_Line_Mesh_Intersection_Point(a, b, 0.03, hit, 0))
        return std::nullopt;
    return TGIS_Point3D{hit[0] + OC(0), hit[1] + OC(1), hit[2] + OC(2), 0};
}

// Keeps the members' own layers out of the ray queries while it lives.
class MembersHidden
{
public:
    explicit MembersHidden(const std::vector<int>& members)
    {
        for (const int index : members)
        {
            const std::string layer = GetLayerOfPanel(panels[index]);
            if (!layer.empty())
                m_layers.emplace_back(layer, Ov3d_GetLayerOutputFlag(layer.c_str()));
        }
        // Hiding waits until every flag has been read. If two members shared a layer and it were
        // hidden at once, the second reading would record 0, and the destructor would leave the
        // layer hidden.
        for (const auto& [layer, flag] : m_layers)
            Ov3d_SetLayerOutputFlag(layer.c_str(), 0);
    }
    ~MembersHidden()
    {
        // Being in the destructor, this also runs on the early returns taken when a ray finds no
        // roof.
        for (const auto& [layer, flag] : m_layers)
            Ov3d_SetLayerOutputFlag(layer.c_str(), flag);
    }

private:
    std::vector<std::pair<std::string, int>> m_layers;
};

const char* kNoRoofBelow =
    "No roof surface was found below the panel, so its height cannot be taken from the "
    "roof. Nothing was moved.";

// The displacement of a move whose height is to come from the roof; nullopt, with message set,
// when a ray meets no roof.
std::optional<TGIS_Point3D> roofDerivedDisplacement(const PANEL& selected, double DX, double DY, int IDX2,
                                                    const PanelPick& pick, const std::vector<int>& members,
                                                    std::string& message)
{
    const TGIS_Point3D corner = nearestCornerInPlan(selected, pick.first.X, pick.first.Y);
    if (IDX2 >= 0)
    {
        // Down from the corner to 22 m below the roof plane, along the plane's upward normal.
        TGIS_Point3D n = roofPlaneNormal(selected);
        ForceUpward(n.X, n.Y, n.Z);
        // A lift of 0 drops the corner onto the roof plane. For a flat roof at height 10 and a
        // corner at 10.2, the ray runs from 10.2 down to -12.
        const TGIS_Point3D onRoof = LiftPointAlongPanelNormal(selected, corner, 0);
        const TGIS_Point3D below = {onRoof.X - 22.0 * n.X, onRoof.Y - 22.0 * n.Y, onRoof.Z - 22.0 * n.Z, 0};
        const std::optional<TGIS_Point3D> roof = castRay(corner, below);
        if (!roof)
        {
            message = kNoRoofBelow;
            return std::nullopt;
        }
        // The vector leads from the roof point under the corner to the second picked point, so DX
        // and DY play no part here.
        return TGIS_Point3D{pick.second.X - roof->X, pick.second.Y - roof->Y, pick.second.Z - roof->Z, 0};
    }
    // No target: the corner keeps its height above the roof at its new place.
    const MembersHidden hidden(members);
    const auto down = [&](double x, double y) {
        // For a corner at height 12 the ray runs from 34 down to -32, which leaves room for a roof
        // that is higher or lower at the new place.
        return castRay({x, y, corner.Z + 22.0, 0}, {x, y, corner.Z - 44.0, 0});
    };
    const std::optional<TGIS_Point3D> here = down(corner.X, corner.Y);
    const std::optional<TGIS_Point3D> there = down(corner.X + DX, corner.Y + DY);
    if (!here || !there)
    {
        message = here ? "No roof surface was found at the new place of the panel. Nothing was moved."
                       : kNoRoofBelow;
        return std::nullopt;
    }
    // The height difference comes from the roof alone: 10.0 here and 11.5 there gives a rise of
    // 1.5, with DX and DY unchanged.
    return TGIS_Point3D{DX, DY, there->Z - here->Z, 0};
}

} // namespace

namespace mx::panels
{

std::vector<int> moveMembers(int index, int panelOrGroup)
{
    if (index < 0 || index >= NumPanelsCreated)
        return {};
    std::vector<int> members{index};
    const char letter = ::panels[index].GroupingName;
    if (panelOrGroup != 2 || letter == 0)
        return members; // a panel in no group is a group of its own
    const std::string selectedLayer = GetLayerOfPanel(::panels[index]);
    // Going through the layers rather than the panel table takes in just those other panels that
    // show in the scene. The picked panel is already first in the list and counts toward
    // kMaxMovedPanels.
    for (int i = 0; i < NL && i < kMaxLayers && static_cast<int>(members.size()) < kMaxMovedPanels; ++i)
    {
        const std::string layer = layerAt(i);
        // "P12_geometry" passes this filter, while "P12_roof_polygon_geometry" is dropped as a
        // roof plane.
        if (layer.empty() || platform::equalsNoCase(layer, selectedLayer) ||
            (layer[0] != 'P' && layer[0] != 'p') || layer.find("_geometry") == std::string::npos ||
            layer.find("_roof") != std::string::npos)
            continue;
        const int other = GetPanelIndexFromLayer(layer);
        // Two layers may lead to the same panel; without the search it would be moved twice.
        if (other < 0 || std::find(members.begin(), members.end(), other) != members.end())
            continue;
        const char otherLetter = ::panels[other].GroupingName;
        // Case is ignored, so groups "b" and "B" move together.
        if (std::toupper(static_cast<unsigned char>(otherLetter)) ==
            std::toupper(static_cast<unsigned char>(letter)))
            members.push_back(other);
    }
    return members;
}

} // namespace mx::panels

MoveOutcome DoMovepanels(const PanelPick& pick)
{
    // Read before the next call, which clears the flag.
    const bool labelsWereShown = panelOverlays().labelsShown;
    AddNamesToPanels(0);
    const int IDX1 = GetPanelIndexFromCoordinates(pick.first.X, pick.first.Y, pick.first.Z);
    const int IDX2 = GetPanelIndexFromCoordinates(pick.second.X, pick.second.Y, pick.second.Z);
    MoveOutcome outcome;
    // IDX2 may be -1, meaning that the second point lies on open roof. Two points on the same
    // panel move nothing.
    if (IDX1 >= 0 && IDX1 != IDX2)
        outcome = MovePanels(pick.moveVector.X, pick.moveVector.Y, pick.moveVector.Z, IDX2, pick);
    // The labels come back even when nothing moved; after a move they are made afresh from the new
    // centres and groups.
    if (labelsWereShown)
        AddNamesToPanels(1);
    return outcome;
}

MoveOutcome MovePanels(double DXIN, double DYIN, double DZIN, int IDX2, const PanelPick& pick)
{
    MoveOutcome outcome;
    if (PanelOrGroup == 0)
        return outcome;
    const int IDX = GetPanelIndexFromLayer(pick.layerName);
    if (IDX < 0)
    {
        outcome.message = "The picked layer " + pick.layerName + " shows no stored panel. Nothing was moved.";
        return outcome;
    }
    GlobalPanel = panels[IDX];
    refreshLayerTable();
    const std::vector<int> members = moveMembers(IDX, PanelOrGroup);
    TGIS_Point3D d{DXIN, DYIN, DZIN, 0};
    // A DZ below kNoHeight marks the height as unknown. Any other value is used as given, and then
    // IDX2 and the picked points have no influence on the vector.
    if (DZIN < kNoHeight)
    {
        const auto derived =
            roofDerivedDisplacement(panels[IDX], DXIN, DYIN, IDX2, pick, members, outcome.message);
        if (!derived)
            return outcome;
        d = *derived;
    }
    trace(mx::platform::format("MovePanels: %zu panel(s) by %.4f %.4f %.4f", members.size(), d.X, d.Y, d.Z));
    std::string failures;
    for (const int index : members)
    {
        // Work is done on a copy, so a panel whose file cannot be saved keeps its stored position,
        // and the loop goes on with the other members.
        PANEL copy = panels[index];
        const std::string prefix = GetPrefixOfPanel(copy);
        std::string error;
        if (prefix.empty())
            error = "The panel " + fieldText(copy.Name) + " has no layer in the scene";
        else if (UpdatePanelCornersAfterTranslation(d.X, d.Y, d.Z, copy, error))
        {
            double offset[3] = {d.X, d.Y, d.Z};
            // Reached only after the file was saved, so a failed save leaves the mesh where it
            // was.
            Ov3d_Mesh_Static_Translate(prefix.c_str(), 1, offset);
            panels[index] = copy;
            outcome.moved.push_back(index);
            continue;
        }
        failures += "\n" + error;
    }
    // One moved panel is enough, so acted can be true while the message lists others that failed.
    outcome.acted = !outcome.moved.empty();
    if (!failures.empty())
        outcome.message = "These panels were not moved:" + failures;
    Ov3d_RenderOpenGLScene();
    return outcome;
}

PANEL translatedPanel(const PANEL& p, double DX, double DY, double DZ)
{
    PANEL moved = p;
    for (TGIS_Point3D& c : moved.Corners)
        c.X += DX, c.Y += DY, c.Z += DZ;
    moved.CenterPoint.X += DX, moved.CenterPoint.Y += DY, moved.CenterPoint.Z += DZ;
    // Latitude and longitude are derived from the shifted centre, so they must be computed after
    // it has moved.
    GPSEastNorth2LatLon(moved.CenterPoint.X, moved.CenterPoint.Y, moved.CenterLat, moved.CenterLon);
    return moved;
}

bool UpdatePanelCornersAfterTranslation(double DX, double DY, double DZ, PANEL& p, std::string& error)
{
    // The labels go even if the save below fails; a caller that wants them back has to show them
    // again, as DoMovepanels does.
    AddNamesToPanels(0);
    const PANEL moved = translatedPanel(p, DX, DY, DZ);
    // p is replaced only after a successful save, so on failure the caller still holds the old
    // position.
    if (!mx::collada::savePanelFile(moved, PANELSFOLDER, EPSG, error))
    {
        trace("UpdatePanelCornersAfterTranslation: " + error);
        return false;
    }
    p = moved;
    return true;
}

MoveOutcome LiftPanels(const PanelPick& pick, double Lift)
{
    MoveOutcome outcome;
    const int IDX = GetPanelIndexFromLayer(pick.layerName);
    if (IDX >= 0)
    {
        GlobalPanel = panels[IDX];
        // The normal points upward, so a positive lift raises the panel. At a tilt of 30 degrees a
        // lift of 0.10 m gives about 0.05 m sideways and 0.087 m up. In a group, all members get
        // this one vector.
        const TGIS_Point3D n = upwardCornerNormal(panels[IDX]);
        return MovePanels(Lift * n.X, Lift * n.Y, Lift * n.Z, -1, pick);
    }
    refreshLayerTable();
    std::string layer;
    // The comparison ignores case, but the table's own spelling is kept for the engine calls that
    // follow.
    for (int i = 0; i < NL && i < kMaxLayers && layer.empty(); ++i)
        if (mx::platform::equalsNoCase(layerAt(i), pick.layerName))
            layer = layerAt(i);
    const int count = layer.empty() ? 0 : Ov3d_VertexCount(layer.c_str());
    if (count < 3)
        return outcome;
    std::vector<TGIS_Point3D> points(static_cast<size_t>(count));
    for (int v = 0; v < count; ++v)
    {
        double xyz[3] = {0, 0, 0};
        Ov3d_GetVertex(v, layer.c_str(), xyz);
        // OC is not added: it would shift all points alike and leave the normal unchanged.
        points[static_cast<size_t>(v)] = {xyz[0], xyz[1], xyz[2], 0};
    }
    const TGIS_Point3D d = LiftPointAlongPolygonNormal(points.data(), count, Lift);
    // The mesh is addressed by the part before the first underscore: "R3_roof_polygon_geometry"
    // gives "R3". A name with no underscore, or starting with one, is used whole.
    const auto underscore = layer.find('_');
    const std::string prefix =
        underscore == std::string::npos || underscore == 0 ? layer : layer.substr(0, underscore);
    double offset[3] = {d.X, d.Y, d.Z};
    Ov3d_Mesh_Static_Translate(prefix.c_str(), 1, offset);
    Ov3d_RenderOpenGLScene();
    return outcome; // a roof polygon moves in the scene only; the dialog stays as it was
}

// Height change that keeps a horizontal move within the roof plane, from n · (DX, DY, dz) = 0. For
// a roof rising 0.5 m per metre in X the normal is about (-0.447, 0, 0.894), and DX = 2 gives dz =
// 1.0. The normal's sense does not matter, since its sign cancels.
double GetDZ2TranslatePanel(const PANEL& panel, double DX, double DY)
{
    const double ax = panel.PP[1].X - panel.PP[0].X, ay = panel.PP[1].Y - panel.PP[0].Y,
                 az = panel.PP[1].Z - panel.PP[0].Z;
    const double bx = panel.PP[2].X - panel.PP[0].X, by = panel.PP[2].Y - panel.PP[0].Y,
                 bz = panel.PP[2].Z - panel.PP[0].Z;
    double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len > 1e-6)
        nx /= len, ny /= len, nz /= len;
    // A vertical plane, or roof points on one line, leaves nz near zero; dz is then 0 instead of a
    // division by almost nothing.
    const double dz = std::fabs(nz) > 1e-6 ? -(nx * DX + ny * DY) / nz : 0.0;
    trace(mx::platform::format("GetDZ2TranslatePanel: normal %.6f %.6f %.6f, move %.4f %.4f gives dz %.4f",
                               nx, ny, nz, DX, DY, dz));
    return dz;
}
