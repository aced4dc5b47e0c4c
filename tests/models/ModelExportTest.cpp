// Exporting the open model: the real engine writes real files, which are read back; the window
// runs under Xvfb and every dialog is answered from the script.
#include "models/ModelExport.h"

#include "collada/EpsgTag.h"
#include "models/ModelEvents.h"

#include "AddExportSession.h"

#include <QComboBox>
#include <QFileDialog>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

namespace fs = std::filesystem;
using addexport::kBase;
using addexport::kHouseCentre;
using addexport::Point;
using addexport::writeText;

// Moving the scene out and back adds and subtracts the UTM-sized centre: the round trip may
// change a vertex by a rounding step of those numbers (about 1e-9 m), never more.
constexpr double kRoundTrip_m = 1e-6;

void expectSameScene(const std::vector<Point>& before, const std::vector<Point>& after)
{
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i)
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(after[i][k], before[i][k], kRoundTrip_m) << "vertex " << i << " axis " << k;
}

// The "v" lines of an OBJ file, sorted.
std::vector<Point> objVertices(const std::string& path)
{
    std::istringstream in(test::readFile(path));
    std::vector<Point> points;
    std::string line;
    while (std::getline(in, line))
    {
        Point p;
        if (line.rfind("v ", 0) == 0 && std::istringstream(line.substr(2)) >> p[0] >> p[1] >> p[2])
            points.push_back(p);
    }
    std::sort(points.begin(), points.end());
    return points;
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

struct ModelExport : ::testing::Test
{
    test::TempHome files;
    std::string folder = files.path() + "site/";
    std::string model = addexport::writeSiteModel(folder);
};

TEST_F(ModelExport, EachFormatIsWrittenAndTheSceneStaysPut)
{
    addexport::Session open(model);
    ASSERT_NE(fileLoaded, 0);
    const std::vector<Point> before = addexport::sceneVertices();
    struct Row
    {
        const char* output;
        const char* written;
    };
    const Row rows[] = {{"out.obj", "out.obj"}, {"out.3ds", "out.3ds"},     {"out.qmf", "out.qmf"},
                        {"out.dxf", "out.dxf"}, {"out.dae", "out_(0).DAE"}, {"out.stl", "out.stl"},
                        {"out.ply", "out.ply"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.output);
        const std::string out = files.path() + "out/" + row.output;
        fs::create_directories(files.path() + "out/");
        EXPECT_EQ(open.form().SaveTheModel(out), files.path() + "out/" + row.written);
        EXPECT_GT(fs::file_size(files.path() + "out/" + row.written), 0u);
        expectSameScene(before, addexport::sceneVertices());
    }
    // An unknown extension is written as OBJ.
    EXPECT_EQ(objVertices(files.path() + "out/out.ply").size(),
              objVertices(files.path() + "out/out.obj").size());
    EXPECT_TRUE(test::fileExists(files.path() + "out/out.prj"));
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_EXPORT_3DS), 1); // the 3DS writer's flag stays set

    // COB writing is not available: the user is told, nothing is written.
    test::expectMessageBox("COB", test::kIdOk);
    EXPECT_EQ(open.form().SaveTheModel(files.path() + "out/out.cob"), "");
    EXPECT_FALSE(test::fileExists(files.path() + "out/out.cob"));
}

TEST_F(ModelExport, ObjExportReopensAtItsFileCoordinates)
{
    const std::string out = files.path() + "site/copy.obj";
    {
        addexport::Session open(model);
        ASSERT_EQ(open.form().SaveTheModel(out), out);
    }
    // The writer repeats shared corners per layer: compare the sets of points.
    const std::vector<Point> written = objVertices(out), original = objVertices(model);
    auto within = [](const Point& p, const std::vector<Point>& set)
    {
        return std::any_of(set.begin(), set.end(),
                           [&](const Point& q)
                           { return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]) < kRoundTrip_m; });
    };
    ASSERT_FALSE(written.empty());
    for (const Point& p : written)
        EXPECT_TRUE(within(p, original)) << p[0] << " " << p[1] << " " << p[2];
    for (const Point& p : original)
        EXPECT_TRUE(within(p, written)) << p[0] << " " << p[1] << " " << p[2];

    // Opened again, the copy lies where the model lay.
    addexport::Session reopen(out);
    ASSERT_NE(fileLoaded, 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(OriginalobjectCenter[k], kBase[k] + kHouseCentre[k], kRoundTrip_m);
    EXPECT_EQ(EPSG, 32636); // from the copied ".prj"
}

// A model that was not turned at open (Collada) is turned back for OBJ with its own centre turned
// along, so the OBJ holds the same file coordinates as the model it came from.
TEST_F(ModelExport, ColladaModelExportsToObjAtItsFileCoordinates)
{
    std::string dae;
    {
        addexport::Session open(model);
        dae = open.form().SaveTheModel(folder + "site.dae");
        ASSERT_EQ(dae, folder + "site_(0).DAE");
    }
    const std::string out = files.path() + "site/fromdae.obj";
    {
        addexport::Session open(dae);
        ASSERT_NE(fileLoaded, 0);
        ASSERT_EQ(open.form().SaveTheModel(out), out);
    }
    const std::vector<Point> written = objVertices(out), original = objVertices(model);
    ASSERT_FALSE(written.empty());
    for (const Point& p : written)
        EXPECT_TRUE(std::any_of(original.begin(), original.end(),
                                [&](const Point& q)
                                { return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]) < kRoundTrip_m; }))
            << p[0] << " " << p[1] << " " << p[2];
}

TEST_F(ModelExport, LocalizedObjStandsUprightAndIsMadeOnce)
{
    const std::string localized = folder + "site_Localized.obj";
    {
        addexport::Session open(model);
        const std::vector<Point> before = addexport::sceneVertices();
        test::expectMessageBox(localized + "\nCreated", test::kIdOk);
        open.form().SaveLocalizedModel->trigger();
        expectSameScene(before, addexport::sceneVertices());
    }
    ASSERT_TRUE(test::fileExists(localized));
    EXPECT_TRUE(test::fileExists(folder + "site_Localized.prj"));

    addexport::Session reopen(localized);
    ASSERT_NE(fileLoaded, 0);
    // Centred in the file, and upright: 10 m east-west, 8 m north-south, 6 m high.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(OriginalobjectCenter[k], 0.0, kRoundTrip_m);
    const double sizes[3] = {10, 8, 6};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(OriginalModelMinMax[2 * k + 1] - OriginalModelMinMax[2 * k], sizes[k], kRoundTrip_m);

    test::expectMessageBox("The model is already localized", test::kIdOk);
    reopen.form().SaveLocalizedModelClick(nullptr);
    EXPECT_FALSE(test::fileExists(folder + "site_Localized_Localized.obj"));
}

TEST_F(ModelExport, ColladaCarriesTheEpsgTagOnceAndThePrj)
{
    addexport::Session open(model);
    std::vector<std::string> embedded;
    mx::models::modelEvents().colladaWritten.join(
        "test",
        [&](const std::string& file)
        {
            embedded.push_back(file);
            EXPECT_EQ(GetEPSGFromDAE(file), 32636); // the tag is there before the panel data
        });
    NumPanelsCreated = 3;
    // The panels' own observer finds no panel records behind the count and says so.
    test::expectMessageBox("No panel data was embedded", test::kIdOk);
    const std::string out = folder + "site_exported.dae";
    const std::string written = open.form().SaveTheModel(out);
    mx::models::modelEvents().colladaWritten.leave("test");

    EXPECT_EQ(written, folder + "site_exported_(3).DAE");
    const std::string text = test::readFile(written);
    EXPECT_EQ(count(text, "id=\"epsg_data\""), 1u);
    EXPECT_EQ(GetEPSGFromDAE(written), 32636);
    // The ".prj" stands beside the file as written, under its name with the panel count.
    EXPECT_TRUE(test::fileExists(folder + "site_exported_(3).prj"));
    EXPECT_FALSE(test::fileExists(folder + "site_exported.prj"));
    EXPECT_EQ(embedded.size(), 1u);
    EXPECT_FALSE(test::fileExists(written + ".part"));
    // Collada is written in the model file's frame, not turned: a coordinate of the base shows.
    EXPECT_NE(text.find(addexport::number(kBase[0])), std::string::npos);
}

TEST_F(ModelExport, UnwritableTargetIsReportedAndLeavesNoFile)
{
    addexport::Session open(model);
    const std::vector<Point> before = addexport::sceneVertices();
    // A folder that cannot exist: a file stands in its place.
    const std::string blocker = writeText(files.path() + "blocker", "a file, not a folder");
    for (const char* name : {"out.obj", "out.dae"})
    {
        SCOPED_TRACE(name);
        test::expectMessageBox("could not be written", test::kIdOk);
        EXPECT_EQ(open.form().SaveTheModel(blocker + "/" + name), "");
        expectSameScene(before, addexport::sceneVertices());
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(files.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"blocker", "site"}));
}

TEST_F(ModelExport, DialogProposesTheExportedNameAndCancelWritesNothing)
{
    addexport::Session open(model);
    const auto before = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    test::expectCancel(mx::platform::DialogKind::SaveFile, mx::models::kExportTitle);
    open.form().ExportModelMnu->trigger();
    ASSERT_FALSE(open.dialogs.log().empty());
    EXPECT_EQ(open.dialogs.log().back().text, folder + "site_exported");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), before);

    test::expectSaveFile(mx::models::kExportTitle, folder + "chosen.obj");
    open.form().ExportModelMnuClick(nullptr);
    EXPECT_TRUE(test::fileExists(folder + "chosen.obj"));
}

// Picks a type in the save dialog's type box as the user does.
void pickType(QFileDialog& dialog, const QString& type)
{
    auto* box = dialog.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(box, nullptr);
    const int index = box->findText(type);
    ASSERT_GE(index, 0) << type.toStdString();
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
    Q_EMIT box->textActivated(type);
}

// The real save dialog, worked as the user works it: the type it shows decides the format
// written, and the proposed name's extension follows the type.
TEST_F(ModelExport, TheFormatFollowsTheTypeTheDialogShows)
{
    addexport::Session open(model);
    const auto fileName = [](QFileDialog& dialog)
    { return fs::path(dialog.selectedFiles().value(0).toStdString()).filename().string(); };

    // Accepted as it opens: the Collada type, and the name with its extension.
    test::expectSaveDialogActions(
        mx::models::kExportTitle,
        [&](QWidget& widget)
        {
            auto& dialog = dynamic_cast<QFileDialog&>(widget);
            EXPECT_EQ(dialog.selectedNameFilter().toStdString(), "COLLADA file (*.dae)");
            EXPECT_EQ(fileName(dialog), "site_exported.dae");
            // Only the types the program writes are offered.
            EXPECT_FALSE(dialog.nameFilters().join(' ').contains("cob", Qt::CaseInsensitive))
                << dialog.nameFilters().join(' ').toStdString();
        });
    open.form().ExportModelMnu->trigger();
    EXPECT_NE(test::readFile(folder + "site_exported_(0).DAE").find("<COLLADA"), std::string::npos);

    // The user picks "OBJ file": the name follows, and an OBJ file is written.
    test::expectSaveDialogActions(mx::models::kExportTitle,
                                  [&](QWidget& widget)
                                  {
                                      auto& dialog = dynamic_cast<QFileDialog&>(widget);
                                      pickType(dialog, "OBJ file (*.obj)");
                                      EXPECT_EQ(fileName(dialog), "site_exported.obj");
                                  });
    open.form().ExportModelMnu->trigger();
    EXPECT_FALSE(objVertices(folder + "site_exported.obj").empty());
    EXPECT_FALSE(test::fileExists(folder + "site_exported.dae"));
}

// Picture files as far as the export can tell: their first bytes.
const std::string kJpegTile = "\xFF\xD8\xFF\xE0 tile";
const std::string kPngFar = "\x89PNG\r\n\x1A\n far";

// The chosen name's folder holds the extension in its own name: the model is written into that
// folder under the chosen name with the panel count, never one folder up over another file; and
// an existing file of the written name is replaced only when the user agrees.
TEST_F(ModelExport, ColladaNameIsCutOnlyAtItsEndAndNeverOverwritesUnasked)
{
    addexport::Session open(model);
    const std::string exp = files.makeFolder("exp");
    const std::string other = writeText(exp + "site_(0).DAE", "another export");
    files.makeFolder("exp/site.dae_versions");
    test::expectSaveFile(mx::models::kExportTitle, exp + "site.dae_versions/v2.dae");
    open.form().ExportModelMnuClick(nullptr);
    EXPECT_EQ(test::readFile(other), "another export");
    const std::string written = exp + "site.dae_versions/v2_(0).DAE";
    ASSERT_TRUE(test::fileExists(written));

    writeText(written, "kept");
    test::expectSaveFile(mx::models::kExportTitle, exp + "site.dae_versions/v2.dae");
    test::expectMessageBox("v2_(0).DAE already exists", test::kIdNo);
    open.form().ExportModelMnuClick(nullptr);
    EXPECT_EQ(test::readFile(written), "kept");

    test::expectSaveFile(mx::models::kExportTitle, exp + "site.dae_versions/v2.dae");
    test::expectMessageBox("v2_(0).DAE already exists", test::kIdYes);
    open.form().ExportModelMnuClick(nullptr);
    EXPECT_NE(test::readFile(written).find("<COLLADA"), std::string::npos);
}

TEST(ModelExportTextures, LayerTexturesAreCopiedButNeverOverwritten)
{
    test::TempHome files;
    addexport::Session open(addexport::copySampleHouse(files.path() + "house/"));
    const std::string texture = test::readFile(files.path() + "house/house.jpg");
    ASSERT_FALSE(texture.empty());

    const std::string fresh = files.makeFolder("fresh");
    open.form().SaveTheModel(fresh + "house.obj");
    EXPECT_EQ(test::readFile(fresh + "house.jpg"), texture);

    // A texture of that name (another spelling) already in the output folder stays as it is.
    const std::string kept = files.makeFolder("kept");
    writeText(kept + "HOUSE.JPG", "the user's own picture");
    open.form().SaveTheModel(kept + "house.obj");
    EXPECT_EQ(test::readFile(kept + "HOUSE.JPG"), "the user's own picture");
    EXPECT_FALSE(test::fileExists(kept + "house.jpg"));
}

TEST(ModelExportTextures, PanelTexturesAreCopiedOnceWithTheirTrace)
{
    test::TempHome files;
    const std::string modelFolder = files.makeFolder("model");
    // Two levels below the model folder, so the first fallback (the panel folder's parent) finds
    // nothing and the second (the model folder) does.
    const std::string panelFolder = files.makeFolder("model/sub/PANELS");
    const std::string target = files.makeFolder("out");
    writeText(panelFolder + "Tile.JPG", kJpegTile);
    writeText(modelFolder + "far.png", kPngFar);
    // The third panel names its texture only inside its Collada file, and the picture lies in the
    // model folder.
    writeText(panelFolder + "P3.dae",
              "<COLLADA>\n<library_images><image id=\"i\">\n"
              "<init_from>far.png</init_from>\n</image></library_images>\n</COLLADA>\n");
    PANEL list[4] = {};
    const char* names[4] = {"1/1", "2/1", "3/1", "4/1"};
    const char* textures[4] = {"Tile.JPG", "tile.jpg", "", ""};
    const char* daeFiles[4] = {"P1.dae", "P2.dae", "P3.dae", "P4.dae"};
    for (int i = 0; i < 4; ++i)
    {
        std::strcpy(list[i].Name, names[i]);
        std::strcpy(list[i].TextureName, textures[i]);
        std::strcpy(list[i].Filename, (panelFolder + daeFiles[i]).c_str());
    }
    const std::string logPath = files.path() + "log.txt";
    std::FILE* log = std::fopen(logPath.c_str(), "w");
    ASSERT_NE(log, nullptr);
    mx::models::copyPanelTextures(list, 4, target, modelFolder, log);
    std::fclose(log);

    EXPECT_EQ(test::readFile(target + "Tile.JPG"), kJpegTile);
    EXPECT_EQ(test::readFile(target + "far.png"), kPngFar);
    const std::string trace = test::readFile(logPath);
    EXPECT_EQ(trace.rfind("\n=== SaveTheModel: Copying Panel Textures ===\nTarget directory: " + target +
                              "\nProcessing 4 panels...\n",
                          0),
              0u);
    EXPECT_NE(trace.find("  Panel 2/1: Texture 'tile.jpg' already processed, skipping\n"), std::string::npos);
    EXPECT_NE(trace.find("    Copy result: SUCCESS\n"), std::string::npos);
    EXPECT_NE(trace.find("    Alt2 copy result: SUCCESS\n"), std::string::npos);
    EXPECT_NE(trace.find("  Panel 4/1: No texture reference found\n"), std::string::npos);
    EXPECT_TRUE(trace.ends_with("=== SaveTheModel: Panel Texture Copy Complete ===\n\n"));
}

// A received model whose materials name a private key elsewhere and a text file of its own: the
// reader takes no texture from outside the model's folder, and a scene texture that lies outside
// all the same (named by a command) is no more copied into the export folder than the text file,
// nor named by the written material file; the user is told which were left out. The scene keeps
// its textures.
TEST(ModelExportTextures, OnlyPicturesOfTheModelsOwnFolderTreeAreCopied)
{
    test::TempHome files;
    const std::string secret = writeText(files.path() + "dotssh/id_rsa", "-----BEGIN PRIVATE KEY-----\n");
    const std::string outsidePicture = writeText(files.path() + "elsewhere/photo.jpg", kJpegTile);
    const std::string folder = files.makeFolder("received");
    const std::string model = test::writeHouseObj(folder);
    fs::copy_file(test::sampleHouseFolder() + "house.prj", folder + "house.prj");
    writeText(folder + "notes.jpg", "not a picture at all");
    writeText(folder + "house.mtl",
              "newmtl roof\nKd 1 0 0\nmap_Kd " + secret + "\n\nnewmtl walls\nKd 1 1 1\nmap_Kd notes.jpg\n");
    addexport::Session open(model);
    ASSERT_NE(fileLoaded, 0);
    char named[256] = "";
    Ov3d_GetTextureName("roof", named);
    EXPECT_STREQ(named, "");
    ASSERT_NE(Ov3d_SetTextureName("roof", secret.c_str()), 0);
    std::vector<std::string> before;
    for (const std::string& layer : addexport::layerNames())
    {
        char texture[256] = "";
        Ov3d_GetTextureName(layer.c_str(), texture);
        before.emplace_back(texture);
    }
    ASSERT_NE(std::find(before.begin(), before.end(), secret), before.end());

    const std::string out = files.makeFolder("export");
    test::expectMessageBox(secret + " (outside the model's folder)\n" + folder + "notes.jpg (not a picture)",
                           test::kIdOk);
    ASSERT_EQ(open.form().SaveTheModel(out + "house.obj"), out + "house.obj");
    EXPECT_FALSE(test::fileExists(out + "id_rsa"));
    EXPECT_FALSE(test::fileExists(out + "notes.jpg"));
    EXPECT_EQ(test::readFile(out + "house.mtl").find("map_Kd"), std::string::npos)
        << test::readFile(out + "house.mtl");
    std::vector<std::string> after;
    for (const std::string& layer : addexport::layerNames())
    {
        char texture[256] = "";
        Ov3d_GetTextureName(layer.c_str(), texture);
        after.emplace_back(texture);
    }
    EXPECT_EQ(after, before);

    // A panel whose texture name climbs out of the model folder, and one that is a picture outside.
    PANEL list[2] = {};
    std::strcpy(list[0].Name, "1/1");
    std::strcpy(list[0].TextureName, "../../dotssh/id_rsa");
    std::strcpy(list[0].Filename, (folder + "PANELS/P1.dae").c_str());
    std::strcpy(list[1].Name, "2/1");
    std::strcpy(list[1].TextureName, "../../elsewhere/photo.jpg");
    std::strcpy(list[1].Filename, (folder + "PANELS/P2.dae").c_str());
    std::vector<std::string> leftOut;
    mx::models::copyPanelTextures(list, 2, out, folder, nullptr, &leftOut);
    EXPECT_EQ(leftOut.size(), 2u);
    EXPECT_FALSE(test::fileExists(out + "id_rsa"));
    EXPECT_FALSE(test::fileExists(out + "photo.jpg"));
}

} // namespace
