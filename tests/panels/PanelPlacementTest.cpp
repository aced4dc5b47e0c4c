// Placing panels on a roof: the layout, one file per new panel, and nothing changed on failure.
#include "panels/PanelPlacement.h"

#include "collada/PanelFileReader.h"
#include "panels/PanelsTestSupport.h"
#include "platform/AtomicWrite.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

using mx::core::fieldText;

constexpr double kPi = 3.14159265358979323846;

class PanelPlacement : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = home.makeFolder("model/PANELS");
        paneltest::resetAll(folder);
        paneltest::setTemplateModule();
        GlobalPanel.RoofType = 1;
        GlobalPanelJPGName = folder + "PDEF.JPG";
        mx::core::copyToField(GlobalPanel.TextureName, "PDEF.JPG", mx::core::FieldFit::Refuse);
        GlobalRowsGap = 1.0f;
        GlobalRowpairing = 0;
    }
    void TearDown() override { paneltest::resetAll(); }
    mx::panels::PlacementRequest request(int repeat, int thickness_mm, double depth = 3)
    {
        mx::panels::PlacementRequest r;
        const double t = 30 * kPi / 180;
        r.roof = {{700000, 3550000, 5, 0},
                  {700012, 3550000, 5, 0},
                  {700000, 3550000 + depth * std::cos(t), 5 + depth * std::sin(t), 0}};
        r.opacity = 100;
        r.color1 = 0x00602010;
        r.thickness_mm = thickness_mm;
        r.tilt_deg = 30;
        r.repeat = repeat;
        r.gap_mm = 20;
        r.panelsFolder = folder;
        r.group = 345;
        return r;
    }
    test::TempHome home;
    std::string folder;
};

TEST_F(PanelPlacement, EveryNewPanelGetsItsOwnFileNamedAfterIt)
{
    for (int i = 12; i <= 15; ++i)
        panels[NumPanelsCreated++] = paneltest::named(std::to_string(i) + "/101");
    const auto placed = mx::panels::placePanels(request(4, 35));
    ASSERT_TRUE(placed.error.empty()) << placed.error;
    ASSERT_EQ(placed.files.size(), 4u);
    for (size_t k = 0; k < placed.files.size(); ++k)
    {
        const PANEL& p = panels[4 + k];
        const std::string name = std::to_string(16 + k) + "/345";
        EXPECT_EQ(fieldText(p.Name), name);
        EXPECT_EQ(placed.files[k], folder + "Panel-" + std::to_string(16 + k) + "_345.dae");
        EXPECT_EQ(fieldText(p.Filename), placed.files[k]);
        EXPECT_EQ(p.Thickness, 35);
        EXPECT_EQ(fieldText(p.TextureName), "PDEF.JPG");
        const std::string text = test::readFile(placed.files[k]);
        EXPECT_NE(text.find("<node id=\"" + name + "\" name=\"" + name + "\">"), std::string::npos);
        EXPECT_NE(text.find("count=\"24\""), std::string::npos); // a box
        EXPECT_EQ(fieldText(ReadPanelDAE(placed.files[k]).Name), name);
    }
    EXPECT_TRUE(test::fileExists(folder + "PDEF.JPG")); // the texture the boxes name
}

TEST_F(PanelPlacement, FlatPlacementGivesQuadsAndRowsOfOneAtLeast)
{
    const auto placed = mx::panels::placePanels(request(0, 0));
    ASSERT_EQ(placed.files.size(), 1u);
    EXPECT_EQ(panels[0].Thickness, 0);
    EXPECT_EQ(fieldText(panels[0].TextureName), "");
    const std::string text = test::readFile(placed.files[0]);
    EXPECT_NE(text.find("count=\"12\""), std::string::npos);
    EXPECT_EQ(text.find("library_images"), std::string::npos);
}

TEST_F(PanelPlacement, UnwritableFolderOrFullStoreChangesNothing)
{
    panels[NumPanelsCreated++] = paneltest::named("1/7");
    const PANEL templateBefore = GlobalPanel;
    auto r = request(3, 35);
    r.panelsFolder = home.writeFile("model/FILE", "not a folder") + "/";
    GlobalPanelJPGName = r.panelsFolder + "PDEF.JPG";
    auto placed = mx::panels::placePanels(r);
    EXPECT_FALSE(placed.error.empty());
    EXPECT_TRUE(placed.files.empty());
    EXPECT_EQ(NumPanelsCreated, 1);
    EXPECT_EQ(fieldText(panels[1].Name), "");
    EXPECT_EQ(GlobalPanel.Length, templateBefore.Length);

    // What lies in the folder under a panel's name is never written over: the numbers go on
    // past it.
    GlobalPanelJPGName = folder + "PDEF.JPG";
    std::filesystem::create_directories(folder + "Panel-3_345.dae.new/blocked");
    placed = mx::panels::placePanels(request(3, 35));
    EXPECT_TRUE(placed.error.empty()) << placed.error;
    EXPECT_EQ(NumPanelsCreated, 4);
    EXPECT_EQ(fieldText(panels[1].Name), "4/345");
    EXPECT_TRUE(test::fileExists(folder + "Panel-3_345.dae.new/blocked"));
    EXPECT_FALSE(test::fileExists(folder + "Panel-4_345.dae.new"));
    NumPanelsCreated = 1;

    NumPanelsCreated = MAX_PANELS;
    placed = mx::panels::placePanels(request(3, 35));
    EXPECT_NE(placed.error.find("full"), std::string::npos);
    r = request(3, 35);
    r.panelsFolder.clear();
    NumPanelsCreated = 1;
    EXPECT_NE(mx::panels::placePanels(r).error.find("No model"), std::string::npos);
}

// Another running instance of the program on the same model: it writes its panel file under the
// number this placement gave its first panel, right after the layout named it (as the layout's
// log line shows).
class CompetingInstance
{
public:
    CompetingInstance(std::string folder, std::string group)
        : m_folder(std::move(folder)), m_group(std::move(group))
    {
        cookie_io_functions_t io{};
        io.write = &CompetingInstance::onLog;
        m_log = ::fopencookie(this, "w", io);
        std::setvbuf(m_log, nullptr, _IONBF, 0);
    }
    ~CompetingInstance() { std::fclose(m_log); }
    CompetingInstance(const CompetingInstance&) = delete;
    CompetingInstance& operator=(const CompetingInstance&) = delete;

    std::FILE* log() const { return m_log; }
    const std::string& takenFile() const { return m_taken; }

private:
    static ssize_t onLog(void* cookie, const char* data, size_t size)
    {
        auto* self = static_cast<CompetingInstance*>(cookie);
        self->m_text.append(data, size);
        const std::string marker = "row 0 module 0: ";
        const auto at = self->m_text.find(marker);
        if (self->m_taken.empty() && at != std::string::npos &&
            self->m_text.find('\n', at) != std::string::npos)
        {
            const auto start = at + marker.size();
            const std::string number = self->m_text.substr(start, self->m_text.find('/', start) - start);
            self->m_taken = self->m_folder + "Panel-" + number + "_" + self->m_group + ".dae";
            std::ofstream(self->m_taken) << "the other instance's panel";
        }
        return static_cast<ssize_t>(size);
    }

    std::string m_folder, m_group, m_taken, m_text;
    std::FILE* m_log = nullptr;
};

// Two instances placing panels at once: the other one's file under this placement's number made
// it fail with "already exists" (same group), or gave two panels one number (another group). The
// new panels take the next free numbers, and the other instance's file stays as it was.
TEST_F(PanelPlacement, NumberTakenByAnotherInstanceMeanwhileGivesTheNextFree)
{
    for (const std::string otherGroup : {"345", "999"})
    {
        SCOPED_TRACE(otherGroup);
        std::filesystem::remove_all(folder);
        folder = home.makeFolder("model/PANELS");
        paneltest::resetAll(folder);
        panels[NumPanelsCreated++] = paneltest::named("1/7");
        const CompetingInstance other(folder, otherGroup);
        auto r = request(3, 35);
        r.log = other.log();
        const auto placed = mx::panels::placePanels(r);
        ASSERT_TRUE(placed.error.empty()) << placed.error;
        EXPECT_EQ(other.takenFile(), folder + "Panel-2_" + otherGroup + ".dae");
        EXPECT_EQ(test::readFile(other.takenFile()), "the other instance's panel");
        ASSERT_EQ(placed.files.size(), 3u);
        for (size_t k = 0; k < placed.files.size(); ++k)
        {
            const std::string name = std::to_string(3 + k) + "/345";
            EXPECT_EQ(fieldText(panels[1 + k].Name), name);
            EXPECT_EQ(placed.files[k], folder + "Panel-" + std::to_string(3 + k) + "_345.dae");
            EXPECT_EQ(fieldText(ReadPanelDAE(placed.files[k]).Name), name);
        }
    }
}

} // namespace

// A kill during a placement left empty "Panel-N_G.dae" files under real names (each name was
// taken with an empty file and filled later), kept for good and counted as taken. A name now
// comes only with its whole file: wherever the kill comes, every panel file in the folder reads
// as its panel, and the killed run's temporaries go at the next sweep.
TEST_F(PanelPlacement, KillDuringPlacementLeavesNoPanelFileWithoutItsContent)
{
    for (int kill = 1; kill <= 12; ++kill)
    {
        SCOPED_TRACE("killed at sync " + std::to_string(kill));
        std::filesystem::remove_all(folder);
        folder = home.makeFolder("model/PANELS");
        paneltest::resetAll(folder);
        test::runKilledAtSync(kill, [&] { mx::panels::placePanels(request(4, 35)); });
        mx::platform::removeTemporariesOfEndedRuns(folder);
        for (const auto& entry : std::filesystem::directory_iterator(folder))
        {
            const std::string name = entry.path().filename().string();
            if (name == "PDEF.JPG")
                continue;
            EXPECT_EQ(name.rfind("Panel-", 0), 0u) << name;
            const std::string number = name.substr(6, name.find('_') - 6);
            EXPECT_EQ(fieldText(ReadPanelDAE(entry.path().string()).Name), number + "/345") << name;
        }
    }
}
