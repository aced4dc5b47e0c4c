#pragma once
// The sample house opened in the main window as the program opens it, with the panel hooks
// installed, and panels placed on one of its roofs through the "Solar Panels" dialog (answered by
// script) and CreatePanelDAE, as the roof digitizing does.

#include "panels/PanelHooks.h"
#include "panels/forms/PanelPlacementCommand.h"
#include "panels/forms/PanelsControls.h"
#include "panels/forms/UnitPanels.h"

#include "engine/ov3dx.h"
#include "models/forms/FormOv3Models.h"
#include "panels/PanelTemplate.h"
#include "panels/PanelsTestSupport.h"
#include "shell/Geodesy.h"
#include "shell/ShellState.h"
#include "shell/ModelState.h"
#include "shell/ShellHooks.h"
#include "shell/forms/Unit1.h"
#include "support/Fixtures.h"
#include "support/MainFormSession.h"
#include "support/ScriptedDialogs.h"
#include "view/forms/FormOv3View.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace housetest
{

// Project position of the sample house's local origin (its offset file).
constexpr double kEast = 700000, kNorth = 3550000;

struct HouseSession
{
    HouseSession()
        : session(
              [this]
              {
                  paneltest::resetAll();
                  mx::shell::resetModelState();
                  model = test::copySampleHouse(home.makeFolder("site"));
                  test::MainFormOptions o;
                  o.beforeStart = [this](const std::string& h)
                  {
                      GlobalARGVforDebug = model;
                      std::filesystem::create_directories(h + "Korvel_");
                      std::ofstream(h + "Korvel_/Panels.csv")
                          << "Type,L,W,T,kg,W,%,NOCT W,TC,NOCT,Bif,Deg\n"
                             "Alpha-590,2465,1134,35,34.6,590,21,444,-0.3,45,80,0.4\n";
                  };
                  o.startupOpen = [](TFormOv3& f) { f.ReadModelBtnClick(nullptr); };
                  return o;
              }())
    {
    }
    ~HouseSession()
    {
        Ov3d_Clear();
        mx::shell::closeComprehensiveLog();
        mx::shell::resetModelState();
        GlobalARGVforDebug.clear();
        paneltest::resetAll();
    }
    test::TempHome home;
    std::string model;
    test::DialogScriptGuard dialogs;
    test::MainFormSession session;
};

// Three clicks at plan positions of the house's local frame [m]: the model surface under each,
// in project coordinates, as the digitizing takes them.
inline void roofClicks(const double (&plan)[3][2], TGIS_Point3D (&roof)[3])
{
    for (int k = 0; k < 3; ++k)
    {
        roof[k].X = kEast + plan[k][0];
        roof[k].Y = kNorth + plan[k][1];
        roof[k].Z = GetZFromXY(roof[k].X, roof[k].Y);
    }
}

// Answers the "Solar Panels" dialog (rows pairing, roof type, lift) and places the panels; returns
// their files.
inline std::vector<std::string> placePanels(const TGIS_Point3D (&roof)[3], int pairing, int roofType,
                                            double lift)
{
    test::expectFormActions("FormPanels",
                            [=](QWidget& w)
                            {
                                auto& f = static_cast<TFormPanels&>(w);
                                f.RowsPairingRG->setItemIndex(pairing);
                                f.RooftypeRG->setItemIndex(roofType);
                                f.LiftEdit->setValue(lift);
                                f.OK->click();
                            });
    if (!mx::panels::openPanelsDialogForRoof(roof))
        return {};
    GlobalPanel.Opacity = 100;
    GlobalPanel.Color1 = 0x00602010;
    const int perRow = mx::panels::modulesAlongEdge(GlobalPanel);
    return CreatePanelDAE(roof, 3, 100, GlobalPanel.Color1, 0x00FFFFFF, 35, GlobalPanel.DTilt, perRow, 20);
}

// The south roof (x -6..6, y -4..0, 35 degrees), rows of 9 portrait panels and a landscape row.
inline std::vector<std::string> placeOnSouthRoof()
{
    const double plan[3][2] = {{-5.6, -3.8}, {5.6, -3.8}, {-5.6, -0.3}};
    TGIS_Point3D roof[3];
    roofClicks(plan, roof);
    return placePanels(roof, 1, 0, 0.2);
}

} // namespace housetest
