#pragma once
// The main window opened on a copy of the sample house by the real model-open command, for the
// measuring tests: the real engine holds the house, dialogs come from the script, and the
// measuring state and hooks are put back afterwards. Also the rubber band set to two exact mesh
// points, as two clicks in the mesh-location mode leave it.

#include "engine/Engine.h"
#include "engine/ov3dx.h"
#include "engine/overlay/Overlay.h"
#include "measure/MeasureState.h"
#include "shell/Geodesy.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/forms/Unit1.h"
#include "view/forms/FormOv3View.h"

#include "support/Fixtures.h"
#include "support/MainFormSession.h"
#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace measuretest
{

// The sample house's offset file puts file coordinates at easting 700000, northing 3550000.
constexpr double kEast = 700000.0, kNorth = 3550000.0;
const double kTan35 = std::tan(35.0 * M_PI / 180.0);

// A project point of the sample house from its file coordinates.
inline TGIS_Point3D project(double x, double y, double z)
{
    return {x + kEast, y + kNorth, z, 0};
}

inline void toLocal(const TGIS_Point3D& p, double local[3])
{
    local[0] = p.X - OC(0);
    local[1] = p.Y - OC(1);
    local[2] = p.Z - OC(2);
}

struct Session
{
    // Opens a copy of the sample house, or the model given (a file set up by the caller);
    // beforeOpen runs just before the open (e.g. to queue the dialogs the open asks).
    explicit Session(const std::string& model = {}, std::function<void()> beforeOpen = {})
        : session(options(model.empty() ? houseCopy() : model, std::move(beforeOpen)))
    {
    }
    ~Session()
    {
        mx::measure::resetMeasureState();
        Ov3d_Clear();
        mx::shell::closeComprehensiveLog();
        mx::shell::resetModelState();
        GlobalARGVforDebug.clear();
    }
    static test::MainFormOptions options(const std::string& model, std::function<void()> beforeOpen = {})
    {
        test::MainFormOptions o;
        // The session resets the process state first; the model is named after that.
        o.beforeStart = [model, beforeOpen](const std::string&)
        {
            GlobalARGVforDebug = model;
            if (beforeOpen)
                beforeOpen();
        };
        o.startupOpen = [](TFormOv3& f) { f.ReadModelBtnClick(nullptr); };
        return o;
    }
    std::string houseCopy() { return test::copySampleHouse(files.path() + "house/"); }
    TFormOv3& form() { return session.form(); }
    std::string modelFolder() const { return files.path() + "house/"; }
    std::string panel(int i) { return form().StatusPanels[i]->text().toStdString(); }

    test::TempHome files;
    test::DialogScriptGuard dialogs; // made before the window, so it outlives it
    test::MainFormSession session;
};

// Sets the rubber band to two mesh points (project coordinates), as two clicks leave it.
inline void setBand(const TGIS_Point3D& p1, const TGIS_Point3D& p2)
{
    auto& band = mx::engine::instance().overlay().rubberBand;
    band.clear();
    band.point1.hit = band.point2.hit = 2;
    toLocal(p1, band.point1.xyz);
    toLocal(p2, band.point2.xyz);
    band.clicks = 2;
}

inline std::string statusStrip()
{
    char text[256] = "";
    Ov3d_StatusBar_Get_Text(text, sizeof text);
    return text;
}

inline std::vector<std::string> layerNames()
{
    std::vector<std::string> names;
    char name[256] = "";
    for (void* layer = Ov3d_GetNextLayer(nullptr, name); layer; layer = Ov3d_GetNextLayer(layer, name))
        names.emplace_back(name);
    return names;
}

inline std::vector<std::string> measureIds()
{
    std::vector<std::string> ids;
    for (int i = 0; i < Ov3d_MeasureList_Get_Count(); ++i)
    {
        char id[80] = "";
        Ov3d_MeasureList_Get_Item(i, id, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr);
        ids.emplace_back(id);
    }
    return ids;
}

} // namespace measuretest
