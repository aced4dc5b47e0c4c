// The open model's state: what a new model forgets of the previous one, the folders beside a
// model, the comprehensive log and the layer table's limits.
#include "shell/ModelState.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace
{

// The model state lives in globals that outlast a test, so each test starts from a reset and
// leaves one behind. GoogleTest builds a new fixture for every test, which gives each its own home
// folder.
class ModelState : public ::testing::Test
{
protected:
    void SetUp() override { mx::shell::resetModelState(); }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the log is closed while the
        // home folder object still exists.
        mx::shell::closeComprehensiveLog();
        mx::shell::resetModelState();
    }
    test::TempHome home;
};

// A path that does not exist gives false rather than an exception, and so does a plain file of
// that name.
bool isFolder(const std::string& path)
{
    return std::filesystem::is_directory(path);
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". The part must not be empty, because an empty one matches at every position.
size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1))
        ++n;
    return n;
}

} // namespace

TEST_F(ModelState, NewModelForgetsThePreviousModelsPlacementAndCoordinateSystem)
{
    std::string error;
    // Every value set here differs from its reset value, so a field that beginModel() leaves alone
    // fails its check below.
    GlobalCS = mx::gis::CoordinateSystem::fromEpsg(32636, error);
    EPSG = 32636;
    Offset[0] = 100;
    OriginalobjectCenter[1] = 3550000;
    OCENTERLat = 32.1;
    SCALE = 1.25;
    Customer = "First customer\n";
    FLIPPED = true;

    mx::shell::beginModel({"/data/second/model.obj", "/data/second/extra.dxf"});

    EXPECT_FALSE(GlobalCS); // a model without its own system must not use the previous one
    EXPECT_EQ(EPSG, 0);
    EXPECT_EQ(Offset[0], 0.0);
    EXPECT_EQ(OriginalobjectCenter[1], 0.0);
    EXPECT_EQ(OCENTERLat, 0.0);
    // The neutral scale is 1, unlike the placement values, which go back to 0.
    EXPECT_EQ(SCALE, 1.0);
    EXPECT_TRUE(Customer.empty());
    EXPECT_FALSE(FLIPPED);
    EXPECT_EQ(GlobalModelFileName, "/data/second/model.obj");
    EXPECT_EQ(INPUTFILES.size(), 2u);
    EXPECT_EQ(TSImportedFiles, INPUTFILES);
}

TEST_F(ModelState, FoldersBesideTheModelAreNamedAndMade)
{
    const std::string model = home.writeFile("site/house.obj", "v 0 0 0\n");
    std::string error;
    ASSERT_TRUE(mx::shell::setModelFolders(model, error)) << error;
    EXPECT_EQ(MEASUREMENTSFOLDER, home.path() + "site/Measurements/");
    EXPECT_EQ(SCREENSHOTSFOLDER, home.path() + "site/Screenshots/");
    EXPECT_EQ(PANELSFOLDER, home.path() + "site/PANELS/");
    EXPECT_EQ(SHADINGFOLDER, home.path() + "site/PANELS/SHADING/");
    for (const auto* folder : {&MEASUREMENTSFOLDER, &SCREENSHOTSFOLDER, &PANELSFOLDER, &SHADINGFOLDER})
        EXPECT_TRUE(isFolder(*folder)) << *folder;
    EXPECT_FALSE(isFolder(home.path() + "site/Reports/")); // only while a module type is chosen

    // A file in the way of a folder is reported, not hidden.
    const std::string blocked = home.writeFile("blocked/house.obj", "v 0 0 0\n");
    // A plain file already holds the name PANELS, so no folder can be made at that path.
    home.writeFile("blocked/PANELS", "a file, not a folder");
    EXPECT_FALSE(mx::shell::setModelFolders(blocked, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(ModelState, ComprehensiveLogOfTheFirstModelStaysInUse)
{
    const std::string first = home.writeFile("one/house.model.obj", "v 0 0 0\n");
    const std::string second = home.writeFile("two/barn.obj", "v 0 0 0\n");
    // Only the last extension is dropped: house.model.obj gives house.model.
    EXPECT_EQ(mx::shell::comprehensiveLogName("/r/", 4711, "/m/house.model.obj"),
              "/r/4711_house.model_ComprehensiveLog.LOG");

    std::string error;
    ASSERT_TRUE(mx::shell::openComprehensiveLog(first, 4711, error)) << error;
    // Kept as a copy, because opening the log for the second model changes the global name.
    const std::string firstLog = SunGlobalLogfileName;
    EXPECT_EQ(firstLog, home.path() + "one/Reports/4711_house.model_ComprehensiveLog.LOG");
    ASSERT_TRUE(mx::shell::openComprehensiveLog(second, 4711, error)) << error;
    EXPECT_EQ(Solarpath, home.path() + "two/Reports/");
    EXPECT_EQ(SunGlobalLogfileName, home.path() + "two/Reports/4711_barn_ComprehensiveLog.LOG");

    // Unbuffered: the lines are in the file at once, both in the first model's log.
    EXPECT_EQ(count(test::readFile(firstLog), kInitializedLogLine), 2u);
    // The global name follows the newest model while the lines still go to the first log, so the
    // file it names was not made.
    EXPECT_FALSE(test::fileExists(SunGlobalLogfileName));
}

TEST_F(ModelState, LayerTableRefusesRowsBeyondItsSizeAndCutsLongNames)
{
    const std::string longName(200, 'L');
    // The last valid row. The 200 characters must exceed the name field, whose last byte is kept
    // for the terminating zero.
    EXPECT_TRUE(mx::shell::setLayerRow(kMaxLayers - 1, longName, 10, 19));
    EXPECT_EQ(std::strlen(layerName[kMaxLayers - 1]), static_cast<size_t>(kLayerNameSize - 1));
    EXPECT_EQ(LayerFirstVertex[kMaxLayers - 1], 10);
    EXPECT_EQ(LayerLastVertex[kMaxLayers - 1], 19);
    EXPECT_FALSE(mx::shell::setLayerRow(kMaxLayers, "one too many", 0, 0));
    EXPECT_FALSE(mx::shell::setLayerRow(-1, "negative", 0, 0));
}
