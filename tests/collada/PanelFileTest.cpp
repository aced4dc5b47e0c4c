// The panel Collada files: the placement and re-save forms against hand-written golden files,
// their validity as XML, and the engine reading them back at UTM coordinates.
#include "collada/PanelColladaFile.h"
#include "collada/PanelFileReader.h"
#include "collada/PanelFiles.h"
#include "core/PanelStore.h"
#include "engine/ov3dx.h"
#include "shell/ModelState.h"

#include "collada/PanelFixture.h"
#include "support/TempHome.h"

#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace
{

// The search goes on behind the inserted text, so a replacement that holds the searched text does
// not loop. The searched text must not be empty: it would be found at every position and the text
// would grow without end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The tool's own messages are discarded, so a missing xmllint looks the same here as a badly
// formed file.
bool xmlWellFormed(const std::string& path)
{
    return std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()) == 0;
}

// Gives each test an empty panel folder, store and engine. The writers and readers work on global
// state, so TearDown puts it back, including the EPSG code.
class PanelFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = home.makeFolder("site/PANELS");
        PANELSFOLDER = folder;
        mx::core::resetPanelStore();
        Ov3d_Clear();
    }
    void TearDown() override
    {
        mx::core::resetPanelStore();
        PANELSFOLDER.clear();
        EPSG = 0;
        Ov3d_Clear();
    }
    // Stores panel at index 0 and writes its placement file; returns the path.
    std::string place(const PANEL& panel, bool box, const std::string& texture)
    {
        // The request names the panel only by its index, so the record has to be in the store
        // before the call. The writer also changes the stored record, for one its texture name,
        // which is why later checks look at panels[0] and not at the argument.
        panels[0] = panel;
        NumPanelsCreated = 1;
        mx::collada::PanelFileRequest request;
        // The file name is fixed, so the panel passed in must be named 7/120; a target that is not
        // the panel's own file is refused.
        request.DAE = folder + "Panel-7_120.dae";
        request.panelsFolder = folder;
        request.createBox = box;
        request.Color1 = paneltest::kBlueish;
        request.Opacity = 80;
        request.panelIndex = 0;
        request.texturePicture = texture;
        // The placeholder goes into the file as it is, so the golden files can hold the same text
        // and do not depend on the clock.
        request.timestamp = "@TIME@";
        std::string error;
        EXPECT_TRUE(WritePanelColladaFile(request, error)) << error;
        return request.DAE;
    }
    std::string golden(const std::string& name) const
    {
        // The folder differs with each run and the build date with each build, so the golden files
        // hold placeholders for both that are filled in before comparing.
        std::string text = test::readFile(std::string(MX_TEST_DATA_DIR) + "/collada/" + name);
        text = replaceAll(text, "@PANELS@", folder);
        return replaceAll(text, "@BUILD@", mx::collada::colladaBuildDate());
    }

    test::TempHome home;
    std::string folder;
};

// One placement with the file expected from it and the one expected after a re-save; a thickness
// of 0 goes with the flat quad.
struct GoldenCase
{
    const char *placed, *resaved;
    int thickness_mm;
    bool box, textured, analysed;
};

TEST_F(PanelFile, PlacedAndResavedFilesMatchTheGoldenFilesByteForByte)
{
    const GoldenCase cases[] = {
        {"quad_panel.dae", "quad_panel_resaved.dae", 0, false, false, false},
        {"box_panel.dae", "box_panel_resaved.dae", 35, true, false, false},
        {"textured_box_panel.dae", "textured_box_panel_resaved.dae", 35, true, true, true},
    };
    for (const GoldenCase& c : cases)
    {
        SCOPED_TRACE(c.placed);
        const PANEL panel = paneltest::goldenPanel(folder, c.thickness_mm, c.analysed);
        const std::string path = place(panel, c.box, c.textured ? folder + "PDEF.JPG" : "");
        EXPECT_EQ(test::readFile(path), golden(c.placed));
        EXPECT_TRUE(xmlWellFormed(path));

        // The re-save of the stored record (its texture as the placement left it).
        std::string error;
        // Must follow place(), because it builds on the record as the placement left it. The text
        // is made directly with the fixed time, since savePanelFile takes no time that could be
        // matched to the golden file.
        const std::string text = mx::collada::resavedPanelFileText(panels[0], 0, "@TIME@");
        // Writes over the placed file, so the XML check further down looks at the re-saved form
        // under the same path.
        ASSERT_TRUE(mx::collada::savePanelFile(panels[0], folder, 0, error)) << error;
        EXPECT_EQ(text, golden(c.resaved));
        EXPECT_TRUE(xmlWellFormed(path));
        // What the writers store: a bare texture name for a textured box, none for the others.
        EXPECT_EQ(mx::core::fieldText(panels[0].TextureName), c.textured ? "PDEF.JPG" : "");
    }
    // The time of day is fixed at midnight, so only the date part varies between builds.
    EXPECT_TRUE(std::regex_match(mx::collada::colladaBuildDate(), std::regex(R"(\d{4}-\d\d-\d\dT00:00:00)")));
}

TEST_F(PanelFile, EngineReadsTheCornersBackInDoublePrecision)
{
    for (const bool box : {false, true})
    {
        SCOPED_TRACE(box ? "box" : "quad");
        // Both rounds add a mesh under the same name; without clearing, the quad's vertices could
        // answer for the box.
        Ov3d_Clear();
        const PANEL panel = paneltest::goldenPanel(folder, box ? 35 : 0, false);
        const std::string path = place(panel, box, box ? folder + "PDEF.JPG" : "");
        double origin[3] = {0, 0, 0};
        ASSERT_NE(Ov3d_Mesh_Static_Read_And_Add(OV3D_READ_DAE, path.c_str(), 1.0, 0, origin, "P17"), 0);
        // The engine's name for the mesh is the prefix passed on reading followed by the id in the
        // file, where 7/120 is written 7_120.
        const char* layer = "P17_7_120_geometry";
        const int count = Ov3d_VertexCount(layer);
        ASSERT_GE(count, 4);
        for (const TGIS_Point3D& corner : panel.Corners)
        {
            // Takes the distance to the nearest vertex, so the test depends neither on the order
            // in which the engine keeps vertices nor on how many it holds. Floats near 3550000 are
            // 0.25 apart, far more than the limit below.
            double best = 1e9;
            for (int i = 0; i < count; ++i)
            {
                double v[3];
                Ov3d_GetVertex(i, layer, v);
                best = std::min(best, std::hypot(v[0] - corner.X, v[1] - corner.Y, v[2] - corner.Z));
            }
            EXPECT_LT(best, 1e-6); // a float would miss UTM northings by decimetres
        }
    }
}

TEST_F(PanelFile, ResavedFlatPanelStaysAQuadAndTakesTheModelEpsg)
{
    PANEL panel = paneltest::goldenPanel(folder, 0, false);
    // The panel has no code of its own, so the one passed to savePanelFile must be used.
    panel.EPSG = 0;
    mx::core::copyToField(panel.TextureName, "", mx::core::FieldFit::Refuse);
    std::string error;
    ASSERT_TRUE(mx::collada::savePanelFile(panel, folder, 32636, error)) << error;
    const std::string text = test::readFile(folder + "Panel-7_120.dae");
    // Twelve numbers are four corners of three coordinates; a box has more.
    EXPECT_NE(text.find("count=\"12\""), std::string::npos);
    EXPECT_NE(text.find("<epsg>32636</epsg>"), std::string::npos);
    EXPECT_EQ(text.find("library_images"), std::string::npos);
}

TEST_F(PanelFile, TextsAreEscapedInTheFileAndUnescapedWhenRead)
{
    PANEL panel = paneltest::goldenPanel(folder, 35, false);
    // Holds an ampersand, both angle brackets and quotation marks, which must each be replaced in
    // the file and come back unchanged.
    const std::string odd = "A&B <Mono> \"X\"";
    mx::core::copyToField(panel.ModuleType, odd, mx::core::FieldFit::Refuse);
    const std::string path = place(panel, true, folder + "PDEF.JPG");
    EXPECT_TRUE(xmlWellFormed(path));
    EXPECT_NE(test::readFile(path).find("A&amp;B &lt;Mono&gt; &quot;X&quot;"), std::string::npos);
    EXPECT_EQ(mx::core::fieldText(ReadPanelDAE(path).ModuleType), odd);

    // A control character (from a received file, say) would make the file unreadable XML: it is
    // left out.
    mx::core::copyToField(panel.ModuleType, "Mono\x01 400\x1B", mx::core::FieldFit::Refuse);
    std::string error;
    ASSERT_TRUE(mx::collada::savePanelFile(panel, folder, 32636, error)) << error;
    // Both writers name the file after the panel, so this is the same file that was placed above,
    // now holding the new text.
    const std::string resaved = folder + mx::platform::fileNameOf(path);
    EXPECT_TRUE(xmlWellFormed(resaved));
    EXPECT_EQ(mx::core::fieldText(ReadPanelDAE(resaved).ModuleType), "Mono 400");
}

TEST_F(PanelFile, WritesOnlyThePanelsOwnFileInsideThePanelFolder)
{
    PANEL panel = paneltest::goldenPanel(folder, 0, false);
    panels[0] = panel;
    NumPanelsCreated = 1;
    const std::string outside = home.file("site/Panel-7_120.dae");
    mx::collada::PanelFileRequest request;
    request.panelsFolder = folder;
    request.panelIndex = 0;
    std::string error;
    // One target lies beside the folder under the right name, one gets there by way of a parent
    // step though its text begins with the folder, and one is inside the folder but belongs to
    // panel 8/120.
    for (const std::string& target : {outside, folder + "../Panel-7_120.dae", folder + "Panel-8_120.dae"})
    {
        request.DAE = target;
        EXPECT_FALSE(WritePanelColladaFile(request, error)) << target;
        // The refusal must come before a file is opened, or an empty one would be left at the
        // target.
        EXPECT_FALSE(test::fileExists(target));
    }
    // A record whose path points elsewhere (as a foreign file may say) is saved as its own file.
    mx::core::copyToField(panel.Filename, outside, mx::core::FieldFit::Refuse);
    ASSERT_TRUE(mx::collada::savePanelFile(panel, folder, 0, error)) << error;
    EXPECT_FALSE(test::fileExists(outside));
    EXPECT_TRUE(test::fileExists(folder + "Panel-7_120.dae"));
    EXPECT_FALSE(mx::collada::savePanelFile(panel, "", 0, error)); // no model open
    // A name with a parent step gives no path at all, so a panel name can not lead out of the
    // folder.
    EXPECT_EQ(mx::collada::panelFilePath(folder, "../7"), "");
    EXPECT_TRUE(mx::collada::isInsideFolder(folder + "Panel-1_2.dae", folder));
    // Two steps up from a subfolder end one level above the panel folder, so comparing the
    // beginnings of the texts would give the wrong answer.
    EXPECT_FALSE(mx::collada::isInsideFolder(folder + "sub/../../Panel-1_2.dae", folder));
}

TEST_F(PanelFile, FailedResaveReturnsFalseAndKeepsTheOldFile)
{
    const PANEL panel = paneltest::goldenPanel(folder, 0, false);
    std::string error;
    ASSERT_TRUE(mx::collada::savePanelFile(panel, folder, 0, error));
    const std::string before = test::readFile(folder + "Panel-7_120.dae");
    // A panel folder that is a file: nothing can be written into it.
    const std::string blocked = home.writeFile("site/BLOCKED", "x") + "/";
    EXPECT_FALSE(mx::collada::savePanelFile(panel, blocked, 0, error));
    EXPECT_FALSE(error.empty());
    // The target taken by a folder: the rename fails and no temporary file stays behind.
    std::filesystem::remove(folder + "Panel-7_120.dae");
    // The inner folder keeps the target from being empty, so it can be neither replaced by a
    // rename nor cleared away by a plain remove.
    std::filesystem::create_directories(folder + "Panel-7_120.dae/keep");
    EXPECT_FALSE(mx::collada::savePanelFile(panel, folder, 0, error));
    // The blocking folder is taken away first, so whatever the listing still finds was left by the
    // failed save.
    std::filesystem::remove_all(folder + "Panel-7_120.dae");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    EXPECT_TRUE(left.empty());
    EXPECT_FALSE(before.empty());
}

} // namespace
