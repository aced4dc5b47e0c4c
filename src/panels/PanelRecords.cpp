/*
 * Builds panel records and keeps the panel store in order: adding, merging, finding and deleting,
 * along with geometry and small helpers for separate panel lists. A new record is put together
 * from the caller's geometry and the global template and enters the store as its last step. The
 * stored panels fill the indices from 0 to NumPanelsCreated - 1 without gaps, and deleting closes
 * the gap, so indices held elsewhere go stale. Names are the key for lookups and compare without
 * regard to case.
 */
#include "panels/PanelRecords.h"

#include "core/VectorMath.h"

#include "collada/PanelFiles.h"
#include "core/FixedTable.h"
#include "core/FixedText.h"
#include "core/PanelStore.h"
#include "panels/PanelsState.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/ModelState.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace
{

using mx::core::copyToField;
using mx::core::FieldFit;
using mx::core::fieldText;

constexpr double kPi = 3.14159265358979323846;

using mx::core::Vector3;

// The vector from q to p.
Vector3 sub(const TGIS_Point3D& p, const TGIS_Point3D& q)
{
    return mx::core::toVector(p) - mx::core::toVector(q);
}

// The unit normal n turned upward.
Vector3 upward(Vector3 n)
{
    return n.z < 0 ? -n : n;
}

// A missing template text: empty, "-", "?" or "??".
bool isMissingS(const std::string& text)
{
    return text.empty() || text == "-" || text == "?" || text == "??";
}

void logLine(const std::string& line)
{
    if (SunGlobalLogfile)
        std::fprintf(SunGlobalLogfile, "%s\n", line.c_str());
}

TGIS_Point3D mean(const TGIS_Point3D (&c)[4])
{
    return {0.25 * (c[0].X + c[1].X + c[2].X + c[3].X), 0.25 * (c[0].Y + c[1].Y + c[2].Y + c[3].Y),
            0.25 * (c[0].Z + c[1].Z + c[2].Z + c[3].Z), 0};
}

// Moves the corners by lift along the panel's upward unit normal and recentres it.
void liftCorners(PANEL& p, double lift)
{
    Vector3 n = cross(sub(p.Corners[1], p.Corners[0]), sub(p.Corners[3], p.Corners[0]));
    // If corner 0 coincides with a neighbour or lies in line with both, its edges span no area, so
    // the normal is tried again at corner 1. If that fails too, the lift goes straight up.
    if (length(n) < 1e-12)
        n = cross(sub(p.Corners[2], p.Corners[1]), sub(p.Corners[0], p.Corners[1]));
    n = upward(length(n) < 1e-12 ? Vector3{0, 0, 1} : mx::core::normalized(n));
    for (TGIS_Point3D& c : p.Corners)
    {
        // On a panel tilted by 30 degrees a lift of 0.1 moves each corner about 0.087 up and 0.05
        // sideways.
        c.X += lift * n.x;
        c.Y += lift * n.y;
        c.Z += lift * n.z;
    }
    p.CenterPoint = mean(p.Corners);
}

// Fills p from the template t. A size of 0 in the template means "not given" and leaves p's own
// value, while the other values are taken over even when they are 0. Corners, colours and texts
// are not touched here.
void copyTemplateData(PANEL& p, const PANEL& t)
{
    if (t.Length != 0)
        p.Length = t.Length;
    if (t.Width != 0)
        p.Width = t.Width;
    if (t.Thickness != 0)
        p.Thickness = t.Thickness;
    p.Landscape = t.Landscape;
    p.Lift = t.Lift;
    p.Efficiency = t.Efficiency;
    p.PanelPowerratingKW = t.PanelPowerratingKW;
    p.Weight_kg = t.Weight_kg;
    p.MaxPowerNOCT_W = t.MaxPowerNOCT_W;
    p.TempCoeff_Pmax_PercentPercent = t.TempCoeff_Pmax_PercentPercent;
    p.NOCT_C = t.NOCT_C;
    p.BifacialFactor_Percent = t.BifacialFactor_Percent;
    p.AnnualDegradation = t.AnnualDegradation;
    p.Cleaningfactor = t.Cleaningfactor;
    p.EPSG = t.EPSG;
    p.CenterLat = t.CenterLat;
    p.CenterLon = t.CenterLon;
    p.RawEnergy = t.RawEnergy;
    p.AdjustedEnergy = t.AdjustedEnergy;
    p.Shaded_Hours = t.Shaded_Hours;
    p.DirectSun_Hours = t.DirectSun_Hours;
    p.Shading_Percent = t.Shading_Percent;
    p.Annual_kWh = t.Annual_kWh;
    p.Shadingloss_kWh = t.Shadingloss_kWh;
    // A template without a repeat count still describes one module.
    p.Repeat = t.Repeat != 0 ? t.Repeat : 1;
    p.Gapmm = t.Gapmm;
    p.Active = true;
    p.RoofType = t.RoofType;
}

// The record's texts: the name, its own file in the panel folder and the bare picture name.
bool setTexts(PANEL& p, const std::string& name, std::string& error)
{
    if (!copyToField(p.Name, name, FieldFit::Refuse))
    {
        error = "The panel name \"" + name + "\" is longer than 9 bytes";
        return false;
    }
    const std::string moduleType = fieldText(GlobalPanel.ModuleType);
    // A missing module type leaves the field as it was, and one that is too long is cut. The name,
    // file path and texture name are refused instead, since a shortened one would point at
    // something else.
    if (!isMissingS(moduleType))
        copyToField(p.ModuleType, moduleType, FieldFit::Cut);
    const std::string file = mx::collada::panelFilePath(PANELSFOLDER, name);
    if (!copyToField(p.Filename, file, FieldFit::Refuse))
    {
        error = "The panel file path is longer than 255 bytes: " + file;
        return false;
    }
    std::string texture = fieldText(GlobalPanel.TextureName);
    if (isMissingS(texture))
        texture = GlobalPanelJPGName;
    // Only the bare name is kept: "a/b.jpg" becomes "b.jpg".
    texture = mx::platform::fileNameOf(texture);
    if (!copyToField(p.TextureName, texture, FieldFit::Refuse))
    {
        error = "The texture name is longer than 255 bytes: " + texture;
        return false;
    }
    return true;
}

} // namespace

// Works on a local record and appends it last, so a refusal at any step leaves both the store and
// stored as they were. Fewer than four points are no refusal: the panel is added without corners
// and a warning is logged.
bool AddPanelToGlobalArray(const TGIS_Point3D* panelPoints, int NP, const std::string& Name,
                           bool /*createBox*/, float thickness, TColor color1, TColor color2, int opacity,
                           double tilt, double azimuth, const TGIS_Point3D* originalRoofPoints,
                           const TGIS_Point3D* /*masterCrossDir*/, PANEL& stored, std::string& error)
{
    if (NumPanelsCreated >= MAX_PANELS)
    {
        error = "The panel store is full: it holds " + std::to_string(MAX_PANELS) + " panels";
        return false;
    }
    PANEL p{};
    p.Opacity = opacity;
    p.Color1 = color1;
    p.Color2 = color2;
    // Metres become whole millimetres. Rounding matters, because 0.04 as a float lies just below
    // 0.04 and cutting off would give 39 instead of 40.
    p.Thickness = static_cast<int>(std::lround(static_cast<double>(thickness) * 1000.0));
    if (NP >= 4 && panelPoints)
    {
        for (int k = 0; k < 4; ++k)
            p.Corners[k] = panelPoints[k];
        p.CenterPoint = mean(p.Corners);
    }
    else
        logLine("WARNING: AddPanelToGlobalArray: corners not set for panel " + Name);
    // The caller's array must hold at least three points.
    if (originalRoofPoints)
        for (int k = 0; k < 3; ++k)
            p.PP[k] = originalRoofPoints[k];
    // This has to follow the thickness above, so that a nonzero template thickness wins over the
    // argument, and to precede the lift below, which uses the template's value.
    copyTemplateData(p, GlobalPanel);
    if (!setTexts(p, Name, error))
        return false;
    // The letters repeat after 26 groups: group 1 gives B, 26 gives A and 27 gives B again. A
    // negative group sets no letter.
    if (GlobalPanelGroup >= 0)
        p.GroupingName = static_cast<char>('A' + GlobalPanelGroup % 26);
    p.DTilt = tilt;
    p.DAzimuth = azimuth;
    // By now the corners are in place, so the lift can take its direction from them; it also
    // computes the centre again.
    if (p.Lift != 0)
        liftCorners(p, p.Lift);
    if (p.Length == 0 && GlobalPanel.Length > 0)
        p.Length = GlobalPanel.Length;
    if (p.Width == 0 && GlobalPanel.Width > 0)
        p.Width = GlobalPanel.Width;
    if (!mx::core::appendToTable(panels, NumPanelsCreated, p))
    {
        error = "The panel store is full";
        return false;
    }
    stored = p;
    return true;
}

// Appends the waiting panels to the store in their order and returns how many went in. Empty
// names, names already stored and panels beyond the capacity are left out and counted in the log.
int AddPanelsT()
{
    const int waiting = NumPanelsCreatedT;
    int added = 0, duplicates = 0, empty = 0, overCapacity = 0;
    logLine("AddPanelsT: " + std::to_string(waiting) + " waiting, " + std::to_string(NumPanelsCreated) +
            " stored");
    for (int i = 0; i < waiting; ++i)
    {
        const std::string name = mx::platform::trim(fieldText(panelsT[i].Name));
        if (name.empty())
        {
            ++empty;
            continue;
        }
        if (NumPanelsCreated >= MAX_PANELS)
        {
            // The count covers everything not yet looked at: with 10 waiting and the store full at
            // index 7, it is 3.
            overCapacity = waiting - i;
            break;
        }
        // The store grows during the loop, so this also catches a name that occurs twice among the
        // waiting panels; the first one stays.
        if (GetPanelIndexFromName(name) >= 0)
        {
            ++duplicates;
            continue;
        }
        if (mx::core::appendToTable(panels, NumPanelsCreated, panelsT[i]))
            ++added;
    }
    // The waiting table is emptied whatever happened, so panels that were left out do not wait for
    // another call.
    NumPanelsCreatedT = 0;
    logLine("AddPanelsT: added " + std::to_string(added) + ", duplicates " + std::to_string(duplicates) +
            ", empty " + std::to_string(empty) + ", skipped for capacity " + std::to_string(overCapacity) +
            ", stored " + std::to_string(NumPanelsCreated));
    return added;
}

int GetPanelIndexFromName(const std::string& Name)
{
    for (int i = 0; i < NumPanelsCreated; ++i)
        if (mx::platform::equalsNoCase(fieldText(panels[i].Name), Name))
            return i;
    return -1;
}

void DeletePanelByName(const std::string& panelName)
{
    const int index = GetPanelIndexFromName(panelName);
    if (index < 0)
        return;
    // Only the panel's own file in the open model's panel folder is ever renamed.
    const std::string file = mx::collada::panelFilePath(PANELSFOLDER, fieldText(panels[index].Name));
    // The file is not erased but set aside under another extension.
    if (!file.empty() && mx::platform::isExistingFile(file))
        std::rename(file.c_str(), mx::platform::changeExtension(file, ".DA-").c_str());
    // Later panels move down by one: deleting index 2 of 5 brings 3 and 4 to 2 and 3, and slot 4
    // is then cleared before the count drops.
    for (int i = index; i + 1 < NumPanelsCreated; ++i)
        panels[i] = panels[i + 1];
    panels[NumPanelsCreated - 1] = PANEL{};
    --NumPanelsCreated;
}

// The group as text, at most 12 characters: "12/345" gives "345". A name without a slash is
// returned itself.
std::string GetGroup(const PANEL& p)
{
    const std::string name = fieldText(p.Name);
    const auto slash = name.find('/');
    return slash == std::string::npos ? name.substr(0, 12) : name.substr(slash + 1, 12);
}

// The group as a number: "12/345" gives 345, "12/" gives 0, and a name without a slash gives -1.
int GetPanelGroup(const PANEL& p)
{
    const std::string name = fieldText(p.Name);
    const auto slash = name.find('/');
    if (slash == std::string::npos)
        return -1;
    int value = 0;
    for (size_t i = slash + 1; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
        value = value * 10 + (name[i] - '0');
    return value;
}

// Returns the centre moved along the normal of the three roof points; the panel itself is
// unchanged. The normal is not turned upward here, so the order of the roof points decides which
// way a positive Lift goes.
TGIS_Point3D LiftPanel(const PANEL& panel, float Lift)
{
    const Vector3 n =
        mx::core::normalized(cross(sub(panel.PP[1], panel.PP[0]), sub(panel.PP[2], panel.PP[0])));
    TGIS_Point3D c = panel.CenterPoint;
    c.X += Lift * n.x;
    c.Y += Lift * n.y;
    c.Z += Lift * n.z;
    return c;
}

void CalculatePanelOrientation(PANEL& panel, double& azimuth, double& tilt)
{
    const Vector3 raw =
        cross(sub(panel.Corners[1], panel.Corners[0]), sub(panel.Corners[3], panel.Corners[0]));
    // Corners that span almost no area have no direction. The caller gets 0 for both angles, while
    // those stored in the panel keep their values.
    if (length(raw) < 0.0001)
    {
        azimuth = tilt = 0;
        return;
    }
    const Vector3 n = upward(mx::core::normalized(raw));
    tilt = std::acos(std::fabs(n.z)) * 180.0 / kPi;
    // Swapping the usual arguments measures the angle clockwise from the Y axis. A normal of (0.5,
    // 0, 0.866) gives a tilt of 30 and an azimuth of 90; leaning to the negative X side it gives
    // -90, which becomes 270.
    azimuth = std::atan2(n.x, n.y) * 180.0 / kPi;
    if (azimuth < 0)
        azimuth += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360, which would leave the range from 0
    // up to but not including 360.
    if (azimuth >= 360.0)
        azimuth = 0;
    panel.DTilt = tilt;
    panel.DAzimuth = azimuth;
}

// Reads the digits at the end of the name, so "12/345" gives 345, the part after the slash.
// Without digits at the end the result is 0.
int ExtractNumericSuffix(const std::string& name)
{
    size_t start = name.size();
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9')
        --start;
    int value = 0;
    // Stops after nine significant digits at most, which still fit an int.
    for (size_t i = start; i < name.size() && value < 100000000; ++i)
        value = value * 10 + (name[i] - '0');
    return value;
}

// Sorts in place by the trailing number only: "1/2" comes before "9/10". Panels with the same
// trailing number, such as "12/3" and "7/3", have no guaranteed order.
void SortPanelList(PANEL_LIST& list)
{
    for (int i = 0; i < list.count; ++i)
        for (int j = i + 1; j < list.count; ++j)
            if (ExtractNumericSuffix(fieldText(list.list[j].Name)) <
                ExtractNumericSuffix(fieldText(list.list[i].Name)))
                std::swap(list.list[i], list.list[j]);
}

void DeletePanelFromList(PANEL_LIST& list, int index)
{
    if (index < 0 || index >= list.count)
        return;
    for (int i = index; i + 1 < list.count; ++i)
        list.list[i] = list.list[i + 1];
    // The slot after the new end keeps its old record; only the count says what is valid.
    --list.count;
}

void DeletePanelFromListByName(PANEL_LIST& list, const std::string& panelName)
{
    for (int i = 0; i < list.count; ++i)
        if (mx::platform::equalsNoCase(fieldText(list.list[i].Name), panelName))
        {
            DeletePanelFromList(list, i);
            // Stops at the first match, so a second entry of the same name stays in the list.
            return;
        }
}

void ClearPanelList(PANEL_LIST& list)
{
    // The records stay in the array until they are overwritten.
    list.count = 0;
}

PANEL GetPanel(const PANEL_LIST& list, int index)
{
    // An index outside the list gives an empty record, so the caller has to recognise that case by
    // its empty fields.
    return index >= 0 && index < list.count ? list.list[index] : PANEL{};
}
