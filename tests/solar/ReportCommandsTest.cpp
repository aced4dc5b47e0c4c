// The report commands over the program's state: the four report variants of the menu, the
// energy loss asked again until it is a whole percentage below 100, a model without a
// coordinate system refused before any analysis, and the customer's name written beside the
// model.
#include "solar/ReportRun.h"

#include "platform/IniFile.h"
#include "shell/KorvelFiles.h"
#include "shell/ModelState.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/forms/Unit1.h"
#include "solar/SolarState.h"
#include "solar/forms/FormOv3Solar.h"

#include "support/MainFormSession.h"
#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

class ReportCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mx::shell::resetModelState();
        // The global borrows the fixture's own object, so it is valid only while this test's
        // fixture lives. TearDown clears it before the members are destroyed.
        KORVELINI = &ini;
        GlobalModelFileName = home.writeFile("site/model.obj", "v 0 0 0\n");
    }
    void TearDown() override
    {
        KORVELINI = nullptr;
        mx::shell::resetModelState();
        // Both values go back to no loss, a factor of 1, so a test that sets a percentage does not
        // pass it on to the next.
        ENERGYLOSSPERCENT = 0;
        REALFACTOR = 1.0f;
    }
    test::TempHome home;
    // Must stay declared after home: its initializer calls home.file, and members are built in
    // declaration order and destroyed in reverse.
    mx::platform::IniFile ini{home.file("Korvel.ini")};
};

TEST_F(ReportCommands, EnergyLossAskedAgainAndSiteWithoutCoordinateSystemRefused)
{
    // Starts at a value other than the expected 12, so the checks below can pass only if DoReport
    // stored the new answer.
    ENERGYLOSSPERCENT = 5;
    {
        test::DialogScriptGuard dialogs;
        test::expectInput("Please define the general energy loss", "150");
        test::expectMessageBox("from 0 to 99", test::kIdOk);
        test::expectInput("Please define the general energy loss", "letters");
        test::expectMessageBox("from 0 to 99", test::kIdOk);
        // The third answer ends the asking: 12.5 is in range and loses its fraction, giving 12 and
        // a factor of 1 - 12/100 = 0.88. The loss is therefore kept even though the report is then
        // refused.
        test::expectInput("Please define the general energy loss", "12.5");
        test::expectMessageBox("no coordinate system", test::kIdOk);
        DoReport();
    }
    EXPECT_EQ(ENERGYLOSSPERCENT, 12);
    EXPECT_FLOAT_EQ(REALFACTOR, 0.88f);
    // The default of -1 tells a missing entry from a stored one.
    EXPECT_EQ(ini.ReadInteger("Modelux3D", "EnergyLoss", -1), 12);
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(home.file("site/PVGIST_H.csv"), ec))
        << "no climate request was made";

    {
        test::DialogScriptGuard dialogs;
        // The 30 is valid, so only the cancel can explain why the loss stays at 12.
        test::expectInput("Please define the general energy loss", "30", false); // cancelled
        DoReport();
    }
    EXPECT_EQ(ENERGYLOSSPERCENT, 12);
}

TEST_F(ReportCommands, CustomerWrittenBesideTheModel)
{
    {
        test::DialogScriptGuard dialogs;
        test::expectInput("Please define the customer", "Dana Levi & Sons");
        EXPECT_TRUE(DefineCustomer());
    }
    EXPECT_EQ(Customer, "Dana Levi & Sons");
    // The ampersand is written as typed, and the file's text ends with a newline that the global
    // does not have.
    EXPECT_EQ(StringFromFile(home.file("site/Customer.TXT")), "Dana Levi & Sons\n");
}

} // namespace

namespace
{

TEST(ReportMenu, EachVariantSetsItsSettingsBeforeAskingTheLoss)
{
    test::MainFormSession session({.beforeStart = {}, .show = false});
    TFormOv3& form = session.form();
    const struct
    {
        QAction* item;
        const char* caption;
        bool onlyCenter;
        int optimizer;
    } variants[] = {{form.N5pointsOptimizer1, "5 points +Optimizer", false, 1},
                    {form.CenterOptimizer1, "Center + Optimizer", true, 1},
                    {form.N5points1, "5 points + String Inverter", false, 0},
                    {form.CenterStringInverter1, "Center + String Inverter", true, 0}};
    // Neighbouring rows differ in onlyCenter, and the optimizer changes halfway, so a setting left
    // over from the previous item would show.
    for (const auto& v : variants)
    {
        SCOPED_TRACE(v.caption);
        ASSERT_NE(v.item, nullptr);
        EXPECT_EQ(v.item->text().toStdString(), v.caption);
        test::DialogScriptGuard dialogs;
        // Cancelling here ends the command early, yet both settings must already hold the
        // variant's values.
        test::expectInput("Please define the general energy loss", "", false);
        v.item->trigger();
        EXPECT_EQ(OnlyCenter, v.onlyCenter);
        EXPECT_EQ(OptimizerType, v.optimizer);
    }
    EXPECT_EQ(form.Detailedreport1->title().toStdString(), "Detailed  report");
}

} // namespace
