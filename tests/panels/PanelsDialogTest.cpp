// The "Solar Panels" dialog, worked by script as a user would.
#include "panels/forms/UnitPanels.h"

#include "panels/ModuleTable.h"
#include "panels/PanelTemplate.h"
#include "panels/RowSpacing.h"
#include "panels/forms/PanelsControls.h"
#include "panels/PanelsTestSupport.h"
#include "platform/IniFile.h"
#include "shell/ShellState.h"
#include "support/QtApp.h"
#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"

#include <QCheckBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{

using mx::core::fieldText;

constexpr double kPi = 3.14159265358979323846;

// Three points of a roof facing south with the given tilt.
void roofPoints(double tilt_deg, TGIS_Point3D (&roof)[3], double edge_m = 10)
{
    // The third point lies 4 m up the slope: at 30 degrees that is 3.46 m north and 2 m higher.
    // The first two points share one height, so the first edge is level and the slope falls to the
    // south.
    const double t = tilt_deg * kPi / 180;
    roof[0] = {700000, 3550000, 5, 0};
    roof[1] = {700000 + edge_m, 3550000, 5, 0};
    roof[2] = {700000, 3550000 + 4 * std::cos(t), 5 + 4 * std::sin(t), 0};
}

class PanelsDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::qtApp();
        // The globals outlive each test, so the reset comes first and the paths and the ini
        // pointer are set on top of it.
        paneltest::resetAll(home.makeFolder("model/PANELS"));
        KORVEL_ = home.makeFolder("Korvel_");
        ROZ_Path = home.makeFolder("exe");
        // The rows are out of order on purpose, and "beta" and "Beta" differ only in case and in
        // data (length 1722 against 1800), so a mixed-up lookup shows.
        home.writeFile("Korvel_/Panels.csv", "Type,L,W,T,kg,W,%,NOCT W,TC,NOCT,Bif,Deg\n"
                                             "beta,1722,1134,30,21,400,20,300,-0.3,45,0,0.5\n"
                                             "Alpha,2465,1134,35,34.6,590,21,444,-0.3,45,80,0.4\n"
                                             "alpha2,2000,1000,35,30,500,21,400,-0.3,45,0,0.4\n"
                                             "Beta,1800,1100,30,21,410,20,300,-0.3,45,0,0.5\n");
        ini = std::make_unique<mx::platform::IniFile>(home.file("Korvel_/Korvel.ini"));
        KORVELINI = ini.get();
        ModuleType.clear();
    }
    void TearDown() override
    {
        // KORVELINI only borrows the object that ini owns; it is cleared here because the members
        // are destroyed after TearDown.
        KORVELINI = nullptr;
        paneltest::resetAll();
        KORVEL_.clear();
        ROZ_Path.clear();
    }
    // Opens the dialog for a roof and works it with act; returns GlobalPanelsOK.
    // Opens the dialog for a roof and works it with act; the message boxes the dialog shows come
    // after it. Returns GlobalPanelsOK.
    bool open(double roofTilt_deg, std::function<void(TFormPanels&)> act,
              std::vector<std::string> messages = {})
    {
        TGIS_Point3D roof[3];
        roofPoints(roofTilt_deg, roof);
        // The script and the message answers are queued before the dialog opens, since the call
        // that opens it returns only when it is closed. The cast needs the form named "FormPanels"
        // to be a TFormPanels.
        test::expectFormActions("FormPanels", [act](QWidget& w) { act(static_cast<TFormPanels&>(w)); });
        for (const std::string& message : messages)
            test::expectMessageBox(message, test::kIdOk);
        return mx::panels::openPanelsDialogForRoof(roof);
    }

    // Declared before ini, so it is destroyed after it and the folder outlasts the IniFile object.
    test::TempHome home;
    test::DialogScriptGuard dialogs;
    std::unique_ptr<mx::platform::IniFile> ini;
};

TEST_F(PanelsDialog, ActivationListsModulesAndOkFillsTheTemplate)
{
    std::vector<std::string> listed;
    std::string caption;
    const bool ok = open(30,
                         [&](TFormPanels& f)
                         {
                             listed = f.PanelsRG->items();
                             caption = f.windowTitle().toStdString();
                             EXPECT_EQ(f.TiltEdit->value(), 30.0);
                             EXPECT_EQ(f.RooftypeRG->itemIndex(), 0);
                             f.PanelsRG->setItemIndex(2); // "beta"
                             f.LiftEdit->setValue(0.3);
                             f.RowsPairingRG->setItemIndex(1);
                             f.OK->click();
                         });
    ASSERT_TRUE(ok);
    // The order ignores case, where a plain comparison would put "Beta" before "alpha2"; the two
    // equal names keep their order in the file.
    EXPECT_EQ(listed, (std::vector<std::string>{"Alpha", "alpha2", "beta", "Beta"}));
    // rfind from position 0 can match only at the start, so this checks the beginning of the
    // caption and leaves the rest open.
    EXPECT_EQ(
        caption.rfind("8 Solar panel(s). Panels azimuth and tilt  180.0  30.0 at: [700000,3550000,5.00]", 0),
        0u);
    EXPECT_EQ(ModuleType, "beta");
    EXPECT_EQ(fieldText(GlobalPanel.ModuleType), "beta");
    EXPECT_EQ(GlobalPanel.Length, 1722); // the data of the module whose name it carries
    EXPECT_NEAR(GlobalPanel.Lift, 0.3, 1e-6);
    EXPECT_NEAR(GlobalPanel.DTilt, 30, 1e-6);
    EXPECT_EQ(GlobalRowpairing, 1);
    EXPECT_EQ(GlobalPanel.RoofType, 0);
    EXPECT_EQ(ini->ReadString("Oskel3D", "ModuleType", ""), "beta");
}

TEST_F(PanelsDialog, LandscapeGoesWithSingleRowsAndIsRemembered)
{
    // Written before the dialog opens, which takes its starting state from it.
    ini->WriteInteger("Oskel3D", "LandscapePanel", 1);
    ASSERT_TRUE(open(30,
                     [](TFormPanels& f)
                     {
                         EXPECT_TRUE(f.LandscapeCB->isChecked());
                         EXPECT_EQ(f.RowsPairingRG->itemIndex(), 0);
                         // The two settings exclude each other: a pairing of 2 clears the
                         // landscape box, and checking the box again brings the pairing back to 0,
                         // as GlobalRowpairing shows after OK.
                         f.RowsPairingRG->setItemIndex(2);
                         EXPECT_FALSE(f.LandscapeCB->isChecked());
                         f.LandscapeCB->setChecked(true);
                         f.OK->click();
                     }));
    EXPECT_TRUE(GlobalPanel.Landscape);
    EXPECT_EQ(GlobalRowpairing, 0);
    EXPECT_EQ(ini->ReadInteger("Oskel3D", "LandscapePanel", 0), 1);
}

TEST_F(PanelsDialog, RedTileRoofRefusesATiltBelowTheRoofs)
{
    // A roof of 23.7 degrees gives 23 whole degrees; 22.99 is refused, 23 accepted.
    bool stayedOpen = false;
    ASSERT_TRUE(open(23.7,
                     [&](TFormPanels& f)
                     {
                         f.TiltEdit->setValue(22.99);
                         f.OK->click();
                         // Read between the two clicks, as the second OK accepts the dialog and
                         // would hide the refusal.
                         stayedOpen = f.result() != QDialog::Accepted;
                         f.TiltEdit->setValue(23);
                         f.OK->click();
                     },
                     {"For redtiled roof tilt has to be at least 23"}));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(GlobalRoofTilt, 23);
    std::string message;
    EXPECT_TRUE(mx::panels::tiltAccepted(1, 5, 23, message)); // "WHITE_FLAT " takes any tilt
}

TEST_F(PanelsDialog, CancelLeavesNothingToPlace)
{
    EXPECT_FALSE(open(30, [](TFormPanels& f) { f.Cancel->click(); }));
    EXPECT_FALSE(GlobalPanelsOK);
}

TEST_F(PanelsDialog, HelpProposesThe95PercentGap)
{
    double gap = 0;
    ASSERT_TRUE(open(5,
                     [&](TFormPanels& f)
                     {
                         EXPECT_EQ(f.RooftypeRG->itemIndex(), 1); // a roof below 10 degrees is flat
                         // A flat roof does not pass its own 5 degrees on to the panels; the field
                         // starts at 8.
                         EXPECT_EQ(f.TiltEdit->value(), 8.0);
                         // The tilt is set before the help button, because the proposed gap
                         // depends on it.
                         f.TiltEdit->setValue(15);
                         f.GapHelp->click();
                         gap = f.RowsGap->value();
                         f.OK->click();
                     },
                     {"Clear-sky sun-geometry estimate"}));
    PANEL expected = GlobalPanel;
    // The exact tilt replaces the stored one, so both gaps are worked out for 15 degrees. The
    // tolerance of 0.006 leaves room for a field rounded to hundredths, which is off by 0.005 at
    // most.
    expected.DTilt = 15;
    EXPECT_NEAR(gap, RowSpacing4Panel(expected).spacing95, 0.006);
    // Without this, two zero gaps would pass the comparison above.
    EXPECT_GT(gap, 0);
    EXPECT_NEAR(GlobalRowsGap, gap, 1e-6);
}

TEST_F(PanelsDialog, OkIsRefusedWhileNoModuleMatches)
{
    // Replaces the fixture's table before the dialog opens, leaving one module to list.
    home.writeFile("Korvel_/Panels.csv", "header\nOnly,1722,1134,30,21,400,20,300,-0.3,45,0,0.5\n");
    bool refused = false;
    ASSERT_TRUE(open(30,
                     [&](TFormPanels& f)
                     {
                         // Changes the global behind the dialog's back, so the name OK looks up is
                         // in no row of the table.
                         ModuleType = "Ghost";
                         f.OK->click();
                         refused = f.result() != QDialog::Accepted && !GlobalPanelsOK;
                         // Going through -1 makes the step to 0 a real change even if 0 was
                         // already selected; ModuleType then holds "Only" again.
                         f.PanelsRG->setItemIndex(-1); // choosing the listed module again
                         f.PanelsRG->setItemIndex(0);
                         f.OK->click();
                     },
                     {"No module of the module table matches \"Ghost\""}));
    EXPECT_TRUE(refused);
    EXPECT_EQ(fieldText(GlobalPanel.ModuleType), "Only");
}

TEST(PanelTemplate, ModulesAlongTheFirstEdge)
{
    PANEL t{};
    // The other corners stay at zero, so the first edge is 10 m long; the module sizes and the gap
    // are in millimetres.
    t.PP[1].X = 10;
    t.Width = 1134;
    t.Length = 2465;
    t.Gapmm = 20;
    // Portrait modules take 1.134 + 0.02 = 1.154 m each, and 10 / 1.154 = 8.67 gives 8 whole ones.
    EXPECT_EQ(mx::panels::modulesAlongEdge(t), 8);
    t.Landscape = true;
    // Landscape turns the length along the edge: 10 / 2.485 = 4.02 gives 4.
    EXPECT_EQ(mx::panels::modulesAlongEdge(t), 4);
    t.PP[1].X = 0.5;
    // An edge shorter than one module still counts 1, not 0.
    EXPECT_EQ(mx::panels::modulesAlongEdge(t), 1);
}

} // namespace
