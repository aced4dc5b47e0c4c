#pragma once
// Clean panel state for each test and a template module like the table's default line.

#include "core/FixedText.h"
#include "core/PanelStore.h"
#include "panels/PanelsState.h"
#include "shell/ModelState.h"

#include <string>

namespace paneltest
{

// Empties the store and the panel state; PANELSFOLDER as given (no model when empty).
inline void resetAll(const std::string &panelsFolder = {})
{
    mx::core::resetPanelStore();
    mx::panels::resetPanelsState();
    ModuleType.clear();
    PANELSFOLDER = panelsFolder;
}

// A 2465 x 1134 x 35 mm module of 590 W in the template.
inline void setTemplateModule()
{
    PANEL &t = GlobalPanel;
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

inline PANEL named(const std::string &name)
{
    PANEL p{};
    mx::core::copyToField(p.Name, name, mx::core::FieldFit::Refuse);
    return p;
}

} // namespace paneltest
