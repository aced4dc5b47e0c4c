// Panel data on the panel nodes of an exported Collada model.
#include "collada/PanelColladaFile.h"
#include "collada/PanelEmbed.h"
#include "collada/PanelFiles.h"
#include "collada/PanelRecordsReader.h"
#include "core/PanelStore.h"
#include "engine/ov3dx.h"
#include "shell/ModelState.h"

#include "collada/PanelFixture.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

size_t countOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Sets up two panels that differ only in their names. The panel store, the panel folder and the
// engine are global, so they are reset both before and after each test; otherwise the panels or
// meshes of one test would show up in the next.
class PanelEmbed : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = home.makeFolder("site/PANELS");
        PANELSFOLDER = folder;
        // Has to come before the loop below, which uses NumPanelsCreated as the next free index
        // and relies on it starting at 0.
        mx::core::resetPanelStore();
        Ov3d_Clear();
        for (const char* name : {"7/120", "8/120"})
        {
            PANEL p = paneltest::goldenPanel(folder, 0, false);
            mx::core::copyToField(p.Name, name, mx::core::FieldFit::Refuse);
            panels[NumPanelsCreated++] = p;
        }
    }
    void TearDown() override
    {
        mx::core::resetPanelStore();
        PANELSFOLDER.clear();
        Ov3d_Clear();
    }
    // The two panels written, added to the engine under their prefixes and exported as Collada.
    std::string exportedModel()
    {
        // A zero origin and a scale of 1 leave the panels at their own coordinates, which the
        // read-back test compares.
        double origin[3] = {0, 0, 0};
        const char* prefixes[] = {"P17", "P23"};
        for (int i = 0; i < 2; ++i)
        {
            std::string error;
            // The engine takes the mesh from the file, so the panel must be saved before it can be
            // added.
            EXPECT_TRUE(mx::collada::savePanelFile(panels[i], folder, 0, error)) << error;
            const std::string file = mx::collada::panelFilePath(folder, mx::core::fieldText(panels[i].Name));
            EXPECT_NE(Ov3d_Mesh_Static_Read_And_Add(OV3D_READ_DAE, file.c_str(), 1.0, 0, origin, prefixes[i]),
                      0);
        }
        const std::string out = home.file("site/export.dae");
        EXPECT_NE(Ov3d_Write(OV3D_WRITE_DAE, out.c_str(), 1.0), 0);
        return out;
    }
    // Puts the given nodes into a minimal Collada document, with plain line feeds and no
    // byte-order mark. The file name is fixed, so a second call in one test replaces the first
    // file.
    std::string text(const char* nodes)
    {
        return home.writeFile(
            "site/model.dae",
            std::string(
                "<?xml version=\"1.0\"?>\n<COLLADA><library_visual_scenes><visual_scene id=\"s\">\n") +
                nodes + "</visual_scene></library_visual_scenes></COLLADA>\n");
    }

    test::TempHome home;
    std::string folder;
};

TEST_F(PanelEmbed, EveryPanelNodeGetsItsBlockOnceAndThePanelsReadBack)
{
    const std::string model = exportedModel();
    mx::collada::EmbedResult r = mx::collada::embedPanelData(model, panels, NumPanelsCreated, nullptr);
    EXPECT_EQ(r.blocks, 2);
    EXPECT_EQ(r.message, "SUCCESS: Embedded data for all 2 panels");
    // A second run replaces its own blocks instead of stacking them.
    r = mx::collada::embedPanelData(model, panels, NumPanelsCreated, nullptr);
    EXPECT_EQ(r.blocks, 2);
    const std::string written = test::readFile(model);
    EXPECT_EQ(written.rfind("\xEF\xBB\xBF", 0), 0u);
    // Each line feed must belong to a CRLF pair, in the lines taken over as well as in the new
    // ones.
    EXPECT_EQ(countOf(written, "\n"), countOf(written, "\r\n"));
    // Each block brings one data and one specs profile. Two panels make two of each; had the
    // second run added to the first, there would be four.
    EXPECT_EQ(countOf(written, "profile=\"solar_panel_data\""), 2u);
    EXPECT_EQ(countOf(written, "profile=\"solar_panel_specs\""), 2u);
    // Needs xmllint on the path: a missing tool gives a nonzero status just as a badly formed file
    // does.
    EXPECT_EQ(std::system(("xmllint --noout '" + model + "'").c_str()), 0);

    PANEL readBack[MAX_PANELS];
    int count = 0;
    const mx::collada::PanelsFromDae read = mx::collada::readPanelsFromDae(model, folder, readBack, count);
    // Stops the test here if a panel is missing, since the lines below look at index 1.
    ASSERT_EQ(read.added, 2);
    EXPECT_EQ(mx::core::fieldText(readBack[1].Name), "8/120");
    // The path is put together from the folder and the panel name, with the slash of 8/120 turned
    // into an underscore.
    EXPECT_EQ(mx::core::fieldText(readBack[1].Filename), folder + "Panel-8_120.dae");
    EXPECT_NEAR(readBack[1].Corners[2].Y, 3549998.2, 1e-6);
}

TEST_F(PanelEmbed, RemovesOnlyEarlierPanelExtrasAndCountsDistinctPanels)
{
    // The first node carries a foreign extra, which must stay, and an old panel block, which must
    // go. The second names the same panel with its ending in capitals. The third has the panel's
    // number in a roof's name, and the last has a letter where the group number should be; neither
    // counts as a panel. There is no node for 8/120, so the result can only be partial.
    const std::string model = text(
        "<node id=\"P1_7_120_geometry\">\n  <extra><technique profile=\"mine\"><x>1</x></technique></extra>\n"
        "  <extra>\n    <technique profile=\"solar_panel_data\"><old/></technique>\n  </extra>\n</node>\n"
        "<node id=\"P9_7_120_GEOMETRY\"></node>\n"
        "<node id=\"roof_polygon_7_120_geometry\"><extra><technique "
        "profile=\"solar_panel_data\"/></extra></node>\n"
        "<node id=\"P1_7_A_geometry\"/>\n");
    const mx::collada::EmbedResult r = mx::collada::embedPanelData(model, panels, NumPanelsCreated, nullptr);
    EXPECT_EQ(r.blocks, 2);         // two nodes of the same panel
    EXPECT_EQ(r.distinctPanels, 1); // ... are one panel of two
    EXPECT_EQ(r.message, "PARTIAL: Embedded data for 1 of 2 panels");
    const std::string written = test::readFile(model);
    EXPECT_NE(written.find("profile=\"mine\""), std::string::npos);
    EXPECT_EQ(written.find("<old/>"), std::string::npos);
    EXPECT_EQ(countOf(written, "profile=\"solar_panel_data\""), 3u); // two new, the roof's own kept
    EXPECT_EQ(std::system(("xmllint --noout '" + model + "'").c_str()), 0);
}

TEST_F(PanelEmbed, FileWithoutPanelNodesOrBadXmlStaysByteForByte)
{
    // The first id has the ending of a panel node but no panel name in it, the second has neither.
    const std::string none = text("<node id=\"roof_polygon_geometry\"></node>\n<node id=\"Walls\"/>\n");
    const std::string before = test::readFile(none);
    mx::collada::EmbedResult r = mx::collada::embedPanelData(none, panels, NumPanelsCreated, nullptr);
    EXPECT_EQ(r.blocks, 0);
    EXPECT_EQ(r.message, "WARNING: No panel data was embedded - check log for details");
    // With nothing to embed the file is not even written anew, which would have changed its line
    // ends and added a byte-order mark.
    EXPECT_EQ(test::readFile(none), before);

    const std::string broken =
        home.writeFile("site/broken.dae", "<COLLADA><node id=\"P1_7_120_geometry\"></COLLADA>");
    r = mx::collada::embedPanelData(broken, panels, NumPanelsCreated, nullptr);
    // -1 means the embedding could not be carried out, as distinct from 0 for a readable model in
    // which no panel node was found.
    EXPECT_EQ(r.blocks, -1);
    EXPECT_EQ(test::readFile(broken), "<COLLADA><node id=\"P1_7_120_geometry\"></COLLADA>");
    EXPECT_EQ(mx::collada::embedPanelData(home.file("missing.dae"), panels, 2, nullptr).blocks, -1);
    // An empty panel list is an error too, although the same file gave 0 blocks when panels were
    // passed.
    EXPECT_EQ(mx::collada::embedPanelData(none, panels, 0, nullptr).blocks, -1);
}

} // namespace
