#pragma once
// The main window opened on a copy of the sample house by the real model-open command, with a
// module table in the data folder, dialogs from the script: the program as users reach it. Also
// helpers that find the pixel of a model point and post the engine's messages.

#include "engine/Engine.h"
#include "core/PanelStruct.h"
#include "engine/ov3dx.h"
#include "engine/overlay/Overlay.h"
#include "panels/forms/UnitPanels.h"
#include "shell/Geodesy.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/forms/Unit1.h"

#include "support/Fixtures.h"
#include "support/HouseRoad.h"
#include "support/MainFormSession.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace test
{

using houseroad::filesIn;
using houseroad::kEast;
using houseroad::kNorth;
using houseroad::layerNames;
using houseroad::pixelNearest;
using houseroad::roofPoint;

inline void postEngineMessage(TFormOv3& form, long long wParam)
{
    QCoreApplication::postEvent(&form, new Ov3dMessageEvent(OV3D_MSG_MESH_LOCATION, wParam, 1));
    QCoreApplication::sendPostedEvents(&form);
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

class HouseWindow : public ::testing::Test
{
protected:
    explicit HouseWindow(test::MainFormOptions o = options()) : session(std::move(o)) {}
    ~HouseWindow() override { Ov3d_Clear(); }

    static test::MainFormOptions options()
    {
        test::MainFormOptions o;
        o.beforeStart = [](const std::string& home)
        {
            std::filesystem::create_directories(home + "Korvel_");
            std::ofstream(home + "Korvel_/Panels.csv")
                << "Type,L,W,T,kg,W,%,NOCT W,TC,NOCT,Bif,Deg\n"
                   "Alpha-590,2465,1134,35,34.6,590,21,444,-0.3,45,80,0.4\n";
            GlobalARGVforDebug = test::copySampleHouse(home + "site/");
        };
        o.startupOpen = [](TFormOv3& form) { form.ReadModelBtnClick(nullptr); };
        return o;
    }
    TFormOv3& form() { return session.form(); }

    test::DialogScriptGuard dialogs; // made before the window, so it outlives it
    test::MainFormSession session;
};

// Lays rows of panels as users do: the module table read as opening the menu reads it, "Roofs",
// three corners of the south roof clicked from above and the "Solar Panels" dialog answered OK.
inline void layPanelsOnSouthRoof(TFormOv3& form)
{
    Q_EMIT form.SolarpanelMnu->aboutToShow();
    form.Roofs1->trigger();
    test::expectFormActions("FormPanels", [](QWidget& w) { static_cast<TFormPanels&>(w).OK->click(); });
    houseroad::lookStraightDown();
    const TGIS_Point3D roof[3] = {roofPoint(-5.6, -3.8), roofPoint(5.6, -3.8), roofPoint(-5.6, -0.3)};
    for (int k = 0; k < 3; ++k)
        houseroad::clickAt(houseroad::engineWindow(form), roof[k], k < 2 ? Qt::LeftButton : Qt::RightButton);
}

// Sets the engine's rubber band to two mesh points (project coordinates), as two picks leave it.
inline void setBand(const TGIS_Point3D& p1, const TGIS_Point3D& p2)
{
    auto& band = mx::engine::instance().overlay().rubberBand;
    band.clear();
    band.point1.hit = band.point2.hit = 2;
    const TGIS_Point3D* ends[2] = {&p1, &p2};
    double* xyz[2] = {band.point1.xyz, band.point2.xyz};
    for (int k = 0; k < 2; ++k)
    {
        xyz[k][0] = ends[k]->X - OC(0);
        xyz[k][1] = ends[k]->Y - OC(1);
        xyz[k][2] = ends[k]->Z - OC(2);
    }
    band.clicks = 2;
}

} // namespace test
