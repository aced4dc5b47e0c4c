// The model-open command as logic: the real engine and files, no main window.
#include "models/OpenModel.h"

#include "app/ProcessSetup.h"
#include "engine/ov3dx.h"
#include "models/ModelEvents.h"
#include "models/ModelOpen.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/Startup.h"
#include "support/Fixtures.h"
#include "support/QtApp.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The engine started without a window, the process state as at program start, and the open's
// calls to the window and the model events recorded in order.
struct WindowlessOpen : ::testing::Test
{
    WindowlessOpen()
    {
        test::qtApp();
        mx::app::resetProcessState();
        mx::shell::setDataFolders(mx::shell::dataRoot(home.path().c_str(), false, ""));
        dllOpen = Ov3d_Start();
        auto& events = mx::models::modelEvents();
        events.sceneCleared.join("test", [this] { calls.push_back("scene cleared"); });
        events.modelOpened.join("test",
                                [this](const std::string& model) { calls.push_back("opened " + model); });
    }
    ~WindowlessOpen() override
    {
        Ov3d_Clear();
        Ov3d_Stop();
        mx::app::resetProcessState();
    }

    test::TempHome home;
    // The window's answers, each recorded.
    struct Answers final : mx::models::OpenUi
    {
        explicit Answers(std::vector<std::string>& record) : calls(record) {}
        void askForPrj() override { calls.push_back("ask for prj"); }
        void showProgress(const std::string&) override { calls.push_back("progress"); }
        void locationsOff() override { calls.push_back("locations off"); }
        void fullView() override
        {
            calls.push_back("full view");
            Ov3d_WriteFlag_LIBFLAG_NO_DRAW(0); // what the full view does at its end
        }
        void addModels(const std::vector<std::string>&) override { calls.push_back("add models"); }
        void showError(const std::string&) override {}
        std::vector<std::string>& calls;
    };
    std::vector<std::string> calls;
    Answers window{calls};
};

} // namespace

TEST_F(WindowlessOpen, SampleHouseIsPlacedAndEveryStepComesInItsOrder)
{
    ASSERT_NE(dllOpen, 0);
    const std::string model = test::copySampleHouse(home.path() + "house/");
    mx::models::prepareOpen();
    const mx::models::OpenResult result = mx::models::openModel({model}, window);

    EXPECT_TRUE(result.read);
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(result.objModel);
    EXPECT_EQ(result.caption.rfind(mx::models::modelCaption(NV, NF, NL, model), 0), 0u) << result.caption;
    EXPECT_NE(result.caption.find("s read in"), std::string::npos);
    EXPECT_EQ(EPSG, 32636);
    EXPECT_DOUBLE_EQ(Offset[0], 700000.0);
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_NO_DRAW), 0); // the no-draw bracket is closed
    EXPECT_TRUE(test::fileExists(home.path() + "house/Home.vpt"));
    EXPECT_EQ(calls, (std::vector<std::string>{"scene cleared", "locations off", "progress", "full view",
                                               "opened " + model}));
}

TEST_F(WindowlessOpen, MissingModelIsReportedAndTheOpenStillEndsWithAView)
{
    const std::string model = home.path() + "nowhere/house.obj";
    // No ".prj" either: the open asks for one on its way.
    const mx::models::OpenResult result = mx::models::openModel({model}, window);
    EXPECT_FALSE(result.read);
    EXPECT_EQ(result.error, "Missing\n" + model);
    EXPECT_EQ(calls, (std::vector<std::string>{"ask for prj", "full view"}));
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_NO_DRAW), 0);
    EXPECT_EQ(Ov3d_LayerCount(), 0);
}
