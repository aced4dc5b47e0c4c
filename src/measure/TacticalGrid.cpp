/*
 * Loads named cells from a line or polygon shapefile into a shared grid and answers from it which
 * cell holds a point and where a named cell lies. TryToLoadtacticalGrid fills the grid;
 * GetGridName and GetGridCenter scan it in file order, take the first match and give an empty or
 * zero result while no grid is loaded. importTacticalGrid copies a chosen set of files into place
 * and then loads it, and centerToGridCell uses GetGridCenter to move the camera and place a label.
 * The global TacticalG holds the path that loading and importing work on.
 */
#include "measure/TacticalGrid.h"

#include "engine/ov3dx.h"
#include "gis/VectorLayer.h"
#include "measure/MeasureState.h"
#include "platform/AtomicWrite.h"
#include "platform/FileLookup.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "core/Geometry.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/StatusTexts.h"
#include "view/Billboards.h"
#include "view/ViewUi.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;
using mx::platform::format;

namespace
{

double partLength(const std::vector<mx::gis::GisPoint3>& part)
{
    double length = 0;
    // Lengths are measured in plan, without the heights; a part of one point has length 0.
    for (size_t i = 1; i < part.size(); ++i)
        length += std::hypot(part[i].x - part[i - 1].x, part[i].y - part[i - 1].y);
    return length;
}

// The name's alef, in UTF-8 or as the single byte of the Hebrew code page.
bool isHebrew(const std::string& name)
{
    return name.find("\xD7\x90") != std::string::npos || name.find('\xE0') != std::string::npos;
}

} // namespace

bool TryToLoadtacticalGrid()
{
    // With a model open the path follows the model; without one the path set earlier is kept.
    if (!GlobalModelFileName.empty())
        TacticalG = mx::measure::tacticalGridPath(GlobalModelFileName);
    const std::string file = mx::platform::resolvePathNoCase(TacticalG);
    if (TacticalG.empty() || file.empty())
        return false;
    mx::gis::VectorLayer layer;
    std::string error;
    if (!mx::gis::readVectorLayer(file, layer, nullptr, error))
    {
        ShowMessage("The tactical grid can not be read\n" + file + "\n" + error);
        return false;
    }
    if (layer.type != mx::gis::ShapeType::Line && layer.type != mx::gis::ShapeType::Polygon)
    {
        ShowMessage("The tactical grid must hold lines or polygons\n" + file);
        return false;
    }
    const int nameField = layer.fieldIndex("name"), terrainField = layer.fieldIndex("Terrain");
    // The cells are gathered in a local grid that replaces the shared one after the loop, so a
    // refusal above leaves the earlier grid in use.
    mx::measure::TacticalGrid grid;
    for (const auto& shape : layer.shapes)
    {
        // The cell's two points are the first two vertices of the first part, so a shape with
        // fewer is skipped.
        if (shape.parts.empty() || shape.parts.front().size() < 2)
            continue;
        const auto& part = shape.parts.front();
        mx::measure::GridCell cell;
        cell.name = nameField >= 0 ? mx::platform::trim(shape.values[nameField].text) : std::string();
        cell.terrain = terrainField >= 0 ? shape.values[terrainField].number : 0.0;
        cell.p1 = {part[0].x, part[0].y, part[0].z, 0};
        cell.p2 = {part[1].x, part[1].y, part[1].z, 0};
        // The length sums all parts of the shape, while p1 and p2 come from the first part alone;
        // GetGridName uses this length for the cell's extent in Y.
        for (const auto& p : shape.parts)
            cell.length += partLength(p);
        grid.cells.push_back(cell);
    }
    HebrewGrid = false;
    for (const auto& cell : grid.cells)
        if (!cell.name.empty())
        {
            // The first cell that has a name settles the language for the whole grid.
            HebrewGrid = isHebrew(cell.name);
            break;
        }
    mx::measure::tacticalGrid() = std::move(grid);
    SSetTextOv3W(std::string(HebrewGrid ? " HEBREW " : "English") + " Tactical grid loaded");
    return true;
}

std::string GetGridName(double X, double Y)
{
    const auto& grid = mx::measure::tacticalGrid();
    if (!grid)
        return {};
    for (const auto& cell : grid->cells)
    {
        if (cell.name.empty())
            continue;
        // The cell's extent as the grid defines it, taken as it is (not ordered).
        const double minX = cell.p1.X, minY = cell.p1.Y - cell.length / 2;
        const double maxX = cell.p2.X, maxY = cell.p2.Y + cell.length / 2;
        // For p1 (100, 200), p2 (300, 200) and length 200 the cell covers X 100 to 300 and Y 100
        // to 300. Borders count as inside, so on a shared border the earlier cell is named.
        if (minX <= X && X <= maxX && minY <= Y && Y <= maxY)
            return cell.name;
    }
    return {};
}

TGIS_Point3D GetGridCenter(const std::string& Name_in)
{
    // X stays 0 when no cell matches, and centerToGridCell takes that as its sign of a missing
    // cell.
    TGIS_Point3D centre{0, 0, 0, 0};
    const auto& grid = mx::measure::tacticalGrid();
    if (!grid)
        return centre;
    const std::string name = mx::platform::trim(Name_in);
    for (const auto& cell : grid->cells)
        if (mx::platform::equalsNoCase(cell.name, name))
        {
            centre.X = (cell.p1.X + cell.p2.X) / 2;
            centre.Y = cell.p1.Y;
            centre.Z = cell.terrain;
            break;
        }
    return centre;
}

namespace mx::measure
{

std::string tacticalGridPath(const std::string& modelPath)
{
    const fs::path folder = fs::path(modelPath).parent_path();
    return (folder / "TacticalG.shp").string();
}

bool importTacticalGrid(const std::string& chosen)
{
    if (TacticalG.empty())
        TacticalG = tacticalGridPath(GlobalModelFileName);
    const std::string chosenBase = fs::path(chosen).replace_extension().string();
    // Companion names are built on the path without its extension, so ".shp.ini" turns "Grid.shp"
    // into "Grid.shp.ini".
    const std::string targetBase = fs::path(TacticalG).replace_extension().string();
    static const char* const kCompanions[] = {".shx", ".prj", ".dbf", ".cpg", ".shp.ini", ".shp.fld"};
    // A link at any name of the set refuses the whole import before anything is copied, so the
    // file it points to stays as it was and the set never mixes old and new files.
    std::string error;
    bool linked = mx::platform::linkStandsAt(TacticalG, error);
    for (const char* ext : kCompanions)
        linked = linked || mx::platform::linkStandsAt(targetBase + ext, error);
    // The grid file goes first, since its failure refuses the import before a companion has been
    // replaced.
    if (linked || !mx::platform::copyFileAtomically(chosen, TacticalG, error))
    {
        ShowMessage("Can not copy the tactical grid to\n" + TacticalG + "\n" + error);
        return false;
    }
    for (const char* ext : kCompanions)
    {
        // A companion that is missing or cannot be copied is skipped.
        const std::string from = mx::platform::resolvePathNoCase(chosenBase + ext);
        if (!from.empty())
            mx::platform::copyFileAtomically(from, targetBase + ext, error);
    }
    // The result of the load is not passed on: true means that the grid file was copied, and a
    // file that is refused as a grid gets its own message during the load.
    TryToLoadtacticalGrid();
    return true;
}

bool centerToGridCell(const std::string& name)
{
    const std::string upper = mx::platform::toUpperAscii(name);
    const TGIS_Point3D c = GetGridCenter(upper);
    if (c.X == 0.0)
        return false;
    // The clipboard is filled before the surface is looked up, so the cell's coordinates are there
    // even when the function returns false for want of a surface.
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdString(format("%.0lf %.0lf", c.X, c.Y)));
    const double z = GetZFromXY(c.X, c.Y);
    if (z < -9990.0)
        return false;
    // Taking off the origin OC turns project coordinates into the ones the camera and the label
    // are given.
    double q[3] = {c.X - OC(0), c.Y - OC(1), z - OC(2)};
    Ov3d_SetCameraViewPoint(q[0], q[1], q[2]);
    // The label's pivot starts 2 above the surface point and then goes through DAzim with 1.5 and
    // the camera's azimuth less 180 degrees, so the label's place depends on the current view.
    double pivot[3] = {q[0], q[1], q[2] + 2.0};
    double tilt = 0, roll = 0, azimuth = 0;
    Ov3d_GetCameraAngles(&tilt, &roll, &azimuth);
    DAzim(pivot[0], pivot[1], 1.5f, static_cast<float>(azimuth - 180.0), pivot[0], pivot[1]);
    if (mx::view::ViewUi* ui = mx::view::viewUi())
        ui->chooseBillboardSize(0);
    const float red[3] = {1, 0, 0};
    MakeBillboard(q, pivot, upper, red, false, false);
    Ov3d_RenderOpenGLScene();
    return true;
}

} // namespace mx::measure
