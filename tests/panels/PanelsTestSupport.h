#pragma once
// Clean panel state for each test and a template module like the table's default line.

#include "core/FixedText.h"
#include "core/PanelStore.h"
#include "core/PanelStruct.h"
#include "panels/PanelsState.h"
#include "shell/ModelState.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace paneltest
{

// Empties the store and the panel state; PANELSFOLDER as given (no model when empty).
inline void resetAll(const std::string& panelsFolder = {})
{
    mx::core::resetPanelStore();
    mx::panels::resetPanelsState();
    ModuleType.clear();
    PANELSFOLDER = panelsFolder;
}

// A 2465 x 1134 x 35 mm module of 590 W in the template.
inline void setTemplateModule()
{
    PANEL& t = GlobalPanel;
    mx::core::copyToField(t.ModuleType, "M590", mx::core::FieldFit::Refuse);
    t.Length = 2465;
    t.Width = 1134;
    t.Thickness = 35;
    t.PanelPowerratingKW = 0.59;
    t.Efficiency = 21;
    t.AnnualDegradation = 0.4;
    t.Gapmm = 20;
    t.Opacity = 100;
    t.CenterLat = 32.08;
    t.CenterLon = 34.78;
}

inline PANEL named(const std::string& name)
{
    PANEL p{};
    mx::core::copyToField(p.Name, name, mx::core::FieldFit::Refuse);
    return p;
}

// A level panel in plan from (x, y) to (x + w, y + h) at height z, named name: corners LL, UL,
// UR, LR, its centre, active, its roof points on the same plane.
inline PANEL rectangle(double x, double y, double w, double h, double z = 0, const std::string& name = "1/1")
{
    PANEL p = named(name);
    p.Corners[0] = {x, y, z, 0};
    p.Corners[1] = {x, y + h, z, 0};
    p.Corners[2] = {x + w, y + h, z, 0};
    p.Corners[3] = {x + w, y, z, 0};
    p.CenterPoint = {x + w / 2, y + h / 2, z, 0};
    p.PP[0] = p.Corners[0];
    p.PP[1] = p.Corners[3];
    p.PP[2] = p.Corners[1];
    p.Active = true;
    return p;
}

// Appends a panel to the store.
inline int store(const PANEL& p)
{
    panels[NumPanelsCreated] = p;
    return NumPanelsCreated++;
}

// Copies a picture a test made (in its own folder) to the folder MX_KEEP_PICTURES names, when set.
inline void keepPicture(const std::string& picture)
{
    if (const char* keep = std::getenv("MX_KEEP_PICTURES"))
    {
        std::error_code ec;
        std::filesystem::copy_file(picture,
                                   std::filesystem::path(keep) / std::filesystem::path(picture).filename(),
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
}

} // namespace paneltest
