// Panels-only save and restore on the sample house: the file holds the panel layers alone with
// their data, two saves in one second keep both files, and a restore brings back the same store.
#include "HouseSession.h"

#include "panels/PanelsOnly.h"

#include "collada/PanelFiles.h"
#include "core/FixedText.h"
#include "panels/PanelNames.h"
#include "panels/PanelRecords.h"
#include "panels/forms/PanelCommands.h"
#include "platform/FileLookup.h"
#include "platform/Paths.h"
#include "shell/Geodesy.h"
#include "shell/ModelState.h"
#include "shell/forms/Unit1.h"

#include <QAction>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

namespace
{

using housetest::HouseSession;
using mx::core::fieldText;

size_t occurrences(const std::string& text, const std::string& needle)
{
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

std::tm at093005()
{
    std::tm t{};
    t.tm_year = 2025 - 1900;
    t.tm_mon = 5;
    t.tm_mday = 14;
    t.tm_hour = 9;
    t.tm_min = 30;
    t.tm_sec = 5;
    return t;
}

std::string saveNow(TFormOv3& form)
{
    test::expectMessageBox("SUCCESS: Embedded data for all 13 panels", test::kIdOk);
    std::string error;
    const std::string written = mx::panels::savePanelsOnly(
        [&form](const std::string& file) { return form.SaveTheModel(file); }, at093005(), error);
    EXPECT_FALSE(written.empty()) << error;
    return written;
}

TEST(PanelsOnlyOnHouse, SaveHoldsThePanelsAloneAndRestoreBringsThemBack)
{
    HouseSession house;
    ASSERT_EQ(housetest::placeOnSouthRoof().size(), 13u);
    const std::vector<PANEL> placed(panels, panels + NumPanelsCreated);
    const int layersBefore = Ov3d_LayerCount();

    const std::string folder = mx::platform::folderOf(house.model);
    EXPECT_EQ(mx::panels::panelsOnlyFileName(house.model, at093005()), folder + "Panels_20250614_093005.dae");
    const std::string first = saveNow(house.session.form());
    const std::string second = saveNow(house.session.form());
    EXPECT_EQ(first, folder + "Panels_20250614_093005_(13).DAE");
    EXPECT_EQ(second, folder + "Panels_20250614_093005_2_(13).DAE"); // the same second keeps both
    EXPECT_EQ(Ov3d_LayerCount(), layersBefore);
    for (int i = 0; i < Ov3d_LayerCount(); ++i) // every layer shown again
    {
        char name[256];
        void* handle = nullptr;
        for (int k = 0; k <= i; ++k)
            handle = Ov3d_GetNextLayer(handle, name);
        EXPECT_EQ(Ov3d_GetLayerOutputFlag(name), 1) << name;
    }

    const std::string text = test::readFile(first);
    EXPECT_EQ(occurrences(text, "<geometry "), 13u);
    EXPECT_EQ(occurrences(text, "profile=\"solar_panel_data\""), 13u);
    EXPECT_EQ(std::system(("xmllint --noout '" + first + "'").c_str()), 0);

    // Restore: the panels are deleted first, then read back from the file.
    test::expectOpenFile("Open the panels model file(input)", first);
    RestorePanelsOnlyCommand();
    ASSERT_EQ(NumPanelsCreated, 13);
    for (const PANEL& p : placed)
    {
        const int i = GetPanelIndexFromName(fieldText(p.Name));
        ASSERT_GE(i, 0) << fieldText(p.Name);
        EXPECT_EQ(fieldText(panels[i].ModuleType), fieldText(p.ModuleType));
        EXPECT_EQ(fieldText(panels[i].Filename), fieldText(p.Filename));
        EXPECT_EQ(panels[i].Length, p.Length);
        EXPECT_NEAR(panels[i].DTilt, p.DTilt, 1e-3);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR(panels[i].Corners[k].X, p.Corners[k].X, 1e-6);
            EXPECT_NEAR(panels[i].Corners[k].Z, p.Corners[k].Z, 1e-6);
        }
        EXPECT_FALSE(GetLayerOfPanel(panels[i]).empty());
    }
    // One set of panel layers: the restored ones replace the placed ones.
    EXPECT_EQ(Ov3d_LayerCount(), layersBefore);
}

// The local points of a layer's mesh.
std::vector<std::array<double, 3>> layerPoints(const std::string& layer)
{
    std::vector<std::array<double, 3>> points;
    for (int i = 0; i < Ov3d_VertexCount(layer.c_str()); ++i)
    {
        double xyz[3] = {0, 0, 0};
        if (Ov3d_GetVertex(i, layer.c_str(), xyz))
            points.push_back({xyz[0], xyz[1], xyz[2]});
    }
    return points;
}

// Every placed panel is in the store and its shape stands on its corners in the open model.
void expectPanelsOnTheirCorners(const std::vector<PANEL>& placed)
{
    ASSERT_EQ(NumPanelsCreated, static_cast<int>(placed.size()));
    for (const PANEL& p : placed)
    {
        SCOPED_TRACE(fieldText(p.Name));
        const int i = GetPanelIndexFromName(fieldText(p.Name));
        ASSERT_GE(i, 0);
        const std::vector<std::array<double, 3>> points = layerPoints(GetLayerOfPanel(panels[i]));
        ASSERT_FALSE(points.empty());
        for (const auto& point : points)
        {
            double nearest = 1e300;
            for (const TGIS_Point3D& corner : p.Corners)
                nearest =
                    std::min(nearest, std::hypot(point[0] - (corner.X - OC(0)), point[1] - (corner.Y - OC(1)),
                                                 point[2] - (corner.Z - OC(2))));
            ASSERT_LT(nearest, 1e-3); // written with the engine's decimals; far less than a panel
        }
    }
}

// Restored panels came back with their records right but their shapes 3,550 km away: the file
// holds the model file's coordinates, and the add took every Collada file for project coordinates
// and took the house's offset off a second time. Saved and restored through the menu, every
// panel's shape stands on its corners again. The saved file's ".prj" bears its name with the panel
// count, and saving prints nothing on the console.
TEST(PanelsOnlyOnHouse, RestoredPanelsStandWhereTheyWereLaid)
{
    HouseSession house;
    TFormOv3& form = house.session.form();
    ASSERT_EQ(housetest::placeOnSouthRoof().size(), 13u);
    ASSERT_GT(std::abs(Offset[1]), 1e6); // the sample house comes with its "offset.txt"
    const std::vector<PANEL> placed(panels, panels + NumPanelsCreated);

    test::expectMessageBox("SUCCESS: Embedded data for all 13 panels", test::kIdOk);
    testing::internal::CaptureStdout();
    form.Save3->trigger();
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console.find("No EPSG code found"), std::string::npos) << console;
    const std::string folder = mx::platform::folderOf(house.model);
    const std::vector<std::string> saved = mx::platform::findFiles(folder, "Panels_*_(13).DAE", false);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(test::fileExists(mx::platform::changeExtension(saved[0], ".prj")));
    EXPECT_EQ(mx::platform::findFiles(folder, "Panels_*.prj", false).size(), 1u);

    test::expectOpenFile("Open the panels model file(input)", saved[0]);
    form.Restore1->trigger();
    ASSERT_EQ(placed.size(), 13u);
    expectPanelsOnTheirCorners(placed);
    EXPECT_EQ(house.dialogs.pending(), 0u);
}

// The engine's layer names, in engine order.
std::vector<std::string> engineLayers()
{
    std::vector<std::string> names;
    char name[256] = "";
    for (void* layer = Ov3d_GetNextLayer(nullptr, name); layer; layer = Ov3d_GetNextLayer(layer, name))
        names.emplace_back(name);
    return names;
}

// A saved file with the add prefixes and the times taken out: what must not change from one
// save and restore to the next.
std::string withoutPrefixesAndTimes(const std::string& text)
{
    static const std::regex prefix("P[0-9]+_"), created("<created>[^<]*</created>"),
        modified("<modified>[^<]*</modified>"), exported("<export_timestamp>[^<]*</export_timestamp>");
    std::string out = std::regex_replace(text, prefix, "P_");
    out = std::regex_replace(out, created, "");
    out = std::regex_replace(out, modified, "");
    return std::regex_replace(out, exported, "");
}

// The first line in which two texts differ, as "line N: <a> | <b>"; empty when they are equal.
std::string firstDifference(const std::string& a, const std::string& b)
{
    std::istringstream left(a), right(b);
    std::string l, r;
    for (int line = 1;; ++line)
    {
        const bool more = static_cast<bool>(std::getline(left, l));
        const bool moreRight = static_cast<bool>(std::getline(right, r));
        if (!more && !moreRight)
            return {};
        if (more != moreRight || l != r)
            return "line " + std::to_string(line) + ": " + l + " | " + r;
    }
}

// Each restore put its prefix in front of the one the saved layer already had
// ("P75_P24_1_84_geometry"): at the 16th save and restore the names passed the layer table's 80
// characters, the panels no longer found their layers, the restore left the old ones in place, and
// layers and file doubled with every cycle. Thirty cycles through the menu give back the same
// panels, each on one layer named with one prefix, in files that differ only in those prefixes and
// the times.
TEST(PanelsOnlyOnHouse, ThirtySavesAndRestoresNeitherLengthenLayerNamesNorDoublePanels)
{
    HouseSession house;
    TFormOv3& form = house.session.form();
    ASSERT_EQ(housetest::placeOnSouthRoof().size(), 13u);
    std::set<std::string> placedNames;
    for (int i = 0; i < NumPanelsCreated; ++i)
        placedNames.insert(fieldText(panels[i].Name));
    const int layersBefore = Ov3d_LayerCount();
    const std::string folder = mx::platform::folderOf(house.model);
    static const std::regex onePrefix("P[0-9]+_[0-9]+_[0-9]+_geometry");

    std::string firstText;
    for (int cycle = 1; cycle <= 30; ++cycle)
    {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        const std::vector<std::string> before = mx::platform::findFiles(folder, "Panels_*.DAE", false);
        test::expectMessageBox("SUCCESS: Embedded data for all 13 panels", test::kIdOk);
        form.Save3->trigger();
        std::vector<std::string> saved;
        for (const std::string& file : mx::platform::findFiles(folder, "Panels_*.DAE", false))
            if (std::find(before.begin(), before.end(), file) == before.end())
                saved.push_back(file);
        ASSERT_EQ(saved.size(), 1u);
        const std::string text = withoutPrefixesAndTimes(test::readFile(saved[0]));
        if (cycle == 1)
            firstText = text;
        else
            ASSERT_EQ(firstDifference(text, firstText), ""); // the same file, but for the prefix digits

        test::expectOpenFile("Open the panels model file(input)", saved[0]);
        form.Restore1->trigger();
        ASSERT_EQ(NumPanelsCreated, 13);
        std::set<std::string> names;
        for (int i = 0; i < NumPanelsCreated; ++i)
            names.insert(fieldText(panels[i].Name));
        ASSERT_EQ(names, placedNames);
        ASSERT_EQ(Ov3d_LayerCount(), layersBefore);
        int panelLayers = 0;
        for (const std::string& layer : engineLayers())
            if (GetPanelIndexFromLayer(layer) >= 0)
            {
                ++panelLayers;
                ASSERT_TRUE(std::regex_match(layer, onePrefix)) << layer;
            }
        ASSERT_EQ(panelLayers, 13);
        for (int i = 0; i < NumPanelsCreated; ++i)
            ASSERT_FALSE(GetLayerOfPanel(panels[i]).empty()) << fieldText(panels[i].Name);
    }
    EXPECT_EQ(house.dialogs.pending(), 0u);
}

// A copy of the sample house in folder whose file holds the project coordinates themselves: its
// vertices moved by the sample's offset, no "offset.txt", the sample's ".prj" or prj (text of a
// ".prj"). Returns the model's path.
std::string houseInProjectCoordinates(const std::string& folder, const std::string& prj = {})
{
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    for (const char* name : {"house.mtl", "house.jpg", "house.prj"})
        fs::copy_file(test::sampleHouseFolder() + name, folder + name, fs::copy_options::overwrite_existing);
    if (!prj.empty())
        std::ofstream(folder + "house.prj", std::ios::binary) << prj;
    std::istringstream in(test::readFile(test::sampleHouseFolder() + "house.obj"));
    std::ofstream out(folder + "house.obj", std::ios::binary);
    std::string line;
    char text[160];
    while (std::getline(in, line))
    {
        double x = 0, y = 0, z = 0;
        if (std::sscanf(line.c_str(), "v %lf %lf %lf", &x, &y, &z) == 3)
        {
            std::snprintf(text, sizeof text, "v %.4f %.4f %.4f", x + housetest::kEast, y + housetest::kNorth,
                          z);
            line = text;
        }
        out << line << "\n";
    }
    return folder + "house.obj";
}

// Opens model in the window as the open command does.
void openModel(TFormOv3& form, const std::string& model)
{
    GlobalARGVforDebug = model;
    form.ReadModelBtnClick(nullptr);
    ASSERT_EQ(GlobalModelFileName, model);
}

// Places the panels on the south roof and saves them through the menu; returns the saved file
// and, in placed, the panels as laid.
std::string placeAndSave(TFormOv3& form, std::vector<PANEL>& placed)
{
    EXPECT_EQ(housetest::placeOnSouthRoof().size(), 13u);
    placed.assign(panels, panels + NumPanelsCreated);
    const std::string folder = mx::platform::folderOf(GlobalModelFileName);
    test::expectMessageBox("SUCCESS: Embedded data for all 13 panels", test::kIdOk);
    form.Save3->trigger();
    const std::vector<std::string> saved = mx::platform::findFiles(folder, "Panels_*_(13).DAE", false);
    EXPECT_EQ(saved.size(), 1u);
    return saved.empty() ? std::string() : saved[0];
}

// Takes the frame record out of a panels-only file, as earlier builds wrote it. False when the
// file held none.
bool dropFrameRecord(const std::string& file)
{
    static const std::regex frame("[ \t]*<extra id=\"frame_data\">[\\s\\S]*?</extra>\r?\n");
    const std::string text = test::readFile(file);
    const std::string without = std::regex_replace(text, frame, "");
    std::ofstream(file, std::ios::binary) << without;
    return without.size() < text.size();
}

// A panels-only file restored into another model of the same site whose file holds other
// coordinates (one with "offset.txt", one in project coordinates) put every panel 3,618 km away:
// the file holds the coordinates of the model that wrote it. The file now records its frame, and
// a file that does not (as earlier builds wrote them) shows it through its panels' data.
TEST(PanelsOnlyOnHouse, PanelsRestoredIntoAModelOfAnotherFileFrameStandWhereTheyWereLaid)
{
    struct Case
    {
        const char* what;
        bool laidInProjectFrame;
        bool recordDropped;
    };
    const Case cases[] = {
        {"laid on the house with its offset file, restored into the one in project coordinates", false,
         false},
        {"laid on the house in project coordinates, restored into the one with its offset file", true, false},
        {"a file without its frame, as earlier builds wrote it", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HouseSession house;
        TFormOv3& form = house.session.form();
        const std::string projectFrame = houseInProjectCoordinates(house.home.makeFolder("site2"));
        if (c.laidInProjectFrame)
            openModel(form, projectFrame);
        std::vector<PANEL> placed;
        const std::string saved = placeAndSave(form, placed);
        ASSERT_FALSE(saved.empty());
        if (c.recordDropped)
        {
            ASSERT_TRUE(dropFrameRecord(saved));
        }
        openModel(form, c.laidInProjectFrame ? house.model : projectFrame);
        ASSERT_EQ(NumPanelsCreated, 0);

        test::expectOpenFile("Open the panels model file(input)", saved);
        form.Restore1->trigger();
        expectPanelsOnTheirCorners(placed);
        EXPECT_EQ(house.dialogs.pending(), 0u);
    }
}

// "Restore" of file is refused with a message holding why, and leaves the placed panels, the
// engine's layers and the imported files as they were.
void expectRestoreRefused(TFormOv3& form, const std::string& file, const std::string& why,
                          const std::vector<PANEL>& placed)
{
    const int layers = Ov3d_LayerCount();
    const std::vector<std::string> imported = TSImportedFiles;
    test::expectOpenFile("Open the panels model file(input)", file);
    test::expectMessageBox(why, test::kIdOk);
    form.Restore1->trigger();
    expectPanelsOnTheirCorners(placed);
    EXPECT_EQ(Ov3d_LayerCount(), layers);
    EXPECT_EQ(TSImportedFiles, imported);
}

// A panels-only file of another coordinate system is refused with its reason, by the restore
// before it deletes the placed panels, and by "Add model(s)".
TEST(PanelsOnlyOnHouse, PanelsOfAnotherCoordinateSystemAreRefusedAndThePlacedOnesStay)
{
    HouseSession house;
    TFormOv3& form = house.session.form();
    std::vector<PANEL> laid;
    const std::string saved = placeAndSave(form, laid);
    ASSERT_FALSE(saved.empty());
    std::string zone35 = test::readFile(test::sampleHouseFolder() + "house.prj");
    zone35 = std::regex_replace(zone35, std::regex("Zone_36N"), "Zone_35N");
    zone35 = std::regex_replace(zone35, std::regex("\"Central_Meridian\",33.0"), "\"Central_Meridian\",27.0");
    openModel(form, houseInProjectCoordinates(house.home.makeFolder("zone35"), zone35));
    ASSERT_EQ(EPSG, 32635);
    std::vector<PANEL> placed;
    ASSERT_FALSE(placeAndSave(form, placed).empty());
    const int layers = Ov3d_LayerCount();
    const std::vector<std::string> imported = TSImportedFiles;

    const std::string why = "is not added: its coordinates are in EPSG:32636, the model's in EPSG:32635";
    expectRestoreRefused(form, saved, why, placed);

    test::expectMessageBox(why, test::kIdOk);
    addFilesToScene({saved});
    expectPanelsOnTheirCorners(placed);
    EXPECT_EQ(Ov3d_LayerCount(), layers);
    EXPECT_EQ(TSImportedFiles, imported);
    EXPECT_EQ(house.dialogs.pending(), 0u);
}

// A file without its frame record whose panels agree on no frame (each panel's recorded corners
// moved 5 m further east than the one before) cannot be added. The restore deleted the placed
// panels first and then found that out as the add read the file: it now refuses the file before
// it deletes anything.
TEST(PanelsOnlyOnHouse, FileWhosePanelsShowNoFrameIsRefusedAndThePlacedOnesStay)
{
    HouseSession house;
    TFormOv3& form = house.session.form();
    std::vector<PANEL> placed;
    const std::string saved = placeAndSave(form, placed);
    ASSERT_FALSE(saved.empty());
    ASSERT_TRUE(dropFrameRecord(saved));
    std::istringstream lines(test::readFile(saved));
    std::string scattered, line;
    static const std::regex eastOf("(<corner_[a-z]{2} x=\")([-0-9.]+)");
    int panel = -1;
    while (std::getline(lines, line))
    {
        std::smatch m;
        if (line.find("<corner_ll ") != std::string::npos)
            ++panel;
        if (std::regex_search(line, m, eastOf))
            line = m.prefix().str() + m[1].str() + std::to_string(std::stod(m[2].str()) + 5.0 * panel) +
                   m.suffix().str();
        scattered += line + "\n";
    }
    ASSERT_EQ(panel + 1, 13);
    std::ofstream(saved, std::ios::binary) << scattered;

    expectRestoreRefused(form, saved, "do not agree on it, so its panels cannot be placed", placed);
    EXPECT_EQ(house.dialogs.pending(), 0u);
}

// A layer whose name did not fit the layer table's 80 characters was looked up by the cut name:
// the save could not hide it, so it went into the panels-only file, and each restore added one
// more copy of it. The save and the restore take the engine's whole names.
TEST(PanelsOnlyOnHouse, LayerNamedBeyondTheLayerTableStaysOutOfThePanelsFile)
{
    HouseSession house;
    TFormOv3& form = house.session.form();
    const std::string folder = mx::platform::folderOf(house.model);
    const std::string longName = "wall_" + std::string(90, 'w');
    const std::string wall = folder + "wall.obj";
    std::ofstream(wall) << "# " << std::string(250, '-') << "\n"
                        << std::regex_replace(test::wallObjText({.x_m = 20, .width_m = 10, .height_m = 12}),
                                              std::regex("g wall"), "g " + longName);
    addFilesToScene({wall});
    std::vector<PANEL> placed;
    const std::string saved = placeAndSave(form, placed);
    const int layers = Ov3d_LayerCount();
    EXPECT_EQ(occurrences(test::readFile(saved), "<geometry "), 13u);
    EXPECT_EQ(test::readFile(saved).find(longName), std::string::npos);

    test::expectOpenFile("Open the panels model file(input)", saved);
    form.Restore1->trigger();
    expectPanelsOnTheirCorners(placed);
    EXPECT_EQ(Ov3d_LayerCount(), layers);
    const std::vector<std::string> names = engineLayers();
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [&](const std::string& n) { return n.find(longName) != std::string::npos; }),
              1);
    EXPECT_EQ(house.dialogs.pending(), 0u);
}

TEST(PanelsOnlyOnHouse, NothingToSaveWithoutPanelsAndDeleteAllKeepsTheModel)
{
    HouseSession house;
    std::string error;
    std::tm t = at093005();
    EXPECT_EQ(mx::panels::savePanelsOnly([](const std::string&) { return std::string("x"); }, t, error), "");
    EXPECT_EQ(error, "No panels to save");
    const int modelLayers = Ov3d_LayerCount();
    ASSERT_EQ(housetest::placeOnSouthRoof().size(), 13u);
    EXPECT_EQ(DeleteAllPanels(), 13);
    EXPECT_EQ(NumPanelsCreated, 0);
    EXPECT_EQ(Ov3d_LayerCount(), modelLayers);
    EXPECT_TRUE(TSImportedFiles.empty());
    EXPECT_EQ(mx::platform::findFiles(PANELSFOLDER, "Panel-*.dae", false).size(), 13u); // the files stay
}

} // namespace
