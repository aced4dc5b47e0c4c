// The models catalogue, the purge of old information files, the unanalysed-models search and the
// rows of the models window.
#include "models/ModelsCatalogue.h"
#include "models/ModelsWindowRows.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// A current record for model; extra fields replace the tail (Image, Comment, Lat, Lon).
std::string informationText(const std::string& model, const std::string& accessed, const std::string& tail,
                            const std::string& header = mx::models::kModelInformationHeader)
{
    // The field order is project, model, creation, last access, then Xmin, Xmax, Ymin, Ymax, Zmin,
    // Zmax, vertices and faces. The expected catalogue lines below are computed from these
    // numbers. The tail must bring its own leading comma, since none is added here.
    return header + "\r\nHouse," + model + ",2024-01-02 03:04:05," + accessed +
           ",100.0,200.0,1000.0,1010.0,0.0,9.0,10,14" + tail + "\r\n";
}

// Each test gets a fresh home, so the files one test leaves behind cannot change the counts in
// another.
class Catalogue : public ::testing::Test
{
protected:
    // A model folder under the master with its OBJ and information file; returns the OBJ path.
    std::string addModel(const std::string& folder, const std::string& name, const std::string& accessed,
                         const std::string& tail = ",pic.jpg,nice,52.5,13.25")
    {
        // The folder argument must be empty or end in a slash, because it is joined to the name as
        // it stands. The full path returned here also goes into the record, so the record names
        // the model right beside it, which the catalogue requires.
        const std::string obj = m_home.writeFile("master/" + folder + name + ".obj", "v 0 0 0\n");
        m_home.writeFile("master/" + folder + name + "_INF.CSV", informationText(obj, accessed, tail));
        return obj;
    }

    // Must stay declared before m_master, whose initialiser already calls makeFolder on it;
    // members are initialised in declaration order.
    test::TempHome m_home;
    std::string m_master = m_home.makeFolder("master");
};

} // namespace

TEST_F(Catalogue, CataloguesCurrentRecordsWhereverTheyLie)
{
    const std::string a = addModel("", "Top", "2024-05-01 10:00:00");
    // This tail has an empty Image, a Comment, and no Lat or Lon at all.
    const std::string b = addModel("x/y/", "Deep", "2024-06-01 10:00:00", ",,short");
    // Moved away: kept on disk, not catalogued.
    const std::string moved = addModel("gone/", "Moved", "2024-07-01 10:00:00");
    // The information file stays behind, so the search still finds three files while the build
    // catalogues two. A missing model is not reported as refused either.
    fs::remove(moved);

    const auto files = mx::models::findModelInformationFiles(m_master, nullptr);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], m_master + "Top_INF.CSV"); // the master folder itself first

    const auto build = mx::models::buildCatalogue(files);
    EXPECT_EQ(build.catalogued, 2);
    EXPECT_TRUE(build.oldLayout.empty());
    EXPECT_TRUE(build.refused.empty());
    ASSERT_EQ(build.lines.size(), 3u);
    EXPECT_EQ(build.lines[0], mx::models::kCatalogueHeader);
    // The last two columns are the middle of the X and Y ranges: (100 + 200) / 2 = 150 and (1000 +
    // 1010) / 2 = 1005. The 14 is the face count, and Image is not carried over.
    EXPECT_EQ(build.lines[1],
              "House,2024-01-02 03:04:05,2024-05-01 10:00:00,14,nice," + a + ",52.500000,13.250000,150,1005");
    // A current record that lacks its optional trailing fields is catalogued, Lat and Lon 0.
    EXPECT_EQ(build.lines[2],
              "House,2024-01-02 03:04:05,2024-06-01 10:00:00,14,short," + b + ",0.000000,0.000000,150,1005");
    EXPECT_TRUE(fs::exists(m_master + "gone/Moved_INF.CSV"));
}

TEST_F(Catalogue, CommasInFieldsAreQuotedBothWays)
{
    const std::string obj =
        addModel("", "Comma", "2024-05-01 10:00:00", ",pic.jpg,\"roof, north\",52.5,13.25");
    const auto build = mx::models::buildCatalogue(mx::models::findModelInformationFiles(m_master, nullptr));
    ASSERT_EQ(build.lines.size(), 2u);
    const auto fields = mx::models::csvFieldsOf(build.lines[1]);
    // A catalogue line has ten columns. Were the comment written without its quotes, its comma
    // would make eleven and push the model path from index 5 to 6.
    ASSERT_EQ(fields.size(), 10u);
    EXPECT_EQ(fields[4], "roof, north");
    EXPECT_EQ(fields[5], obj);
    EXPECT_EQ(fields[6], "52.500000");
}

// An old-layout record may come from anywhere: its purge removes the record alone, never the
// picture it names nor the folder-icon files beside it, which may be the user's own.
TEST_F(Catalogue, OldLayoutPurgeRemovesOnlyTheRecord)
{
    const std::string oldFolder = m_home.makeFolder("master/old");
    // This header ends at Comment, without Lat and Lon, which marks the record as old layout.
    const std::string shortHeader =
        "Project,Model,Creation,Last accessed,Xmin,Xmax,Ymin,Ymax,Zmin,Zmax,Vertices,"
        "Faces,Image,Comment";
    const std::string named = m_home.writeFile("master/old/notes.txt", "the user's notes");
    // The picture is given as a Windows path in capitals. Its last part matches notes.txt beside
    // the record if case is ignored, so a purge that looked for the picture by name would take the
    // user's notes.
    m_home.writeFile("master/old/Old_INF.CSV", informationText(m_master + "Other.obj", "2024",
                                                               ",C:\\Users\\x\\NOTES.TXT,c", shortHeader));
    const std::string icon = m_home.writeFile("master/old/Icon.ico", "icon");
    const std::string desktop = m_home.writeFile("master/old/desktop.ini", "ini");
    m_home.writeFile("master/Other.obj", "v 0 0 0\n");
    // The harder case: the picture is named by its real full path and shares the record's stem,
    // yet it must survive too.
    const std::string ownPicture = m_home.writeFile("master/old2/Old2_INF.JPG", "jpeg");
    m_home.writeFile("master/old2/Old2_INF.CSV",
                     informationText(m_master + "Other.obj", "2024", "," + ownPicture + ",c", shortHeader));

    const auto build = mx::models::buildCatalogue(mx::models::findModelInformationFiles(m_master, nullptr));
    EXPECT_EQ(build.catalogued, 0);
    EXPECT_TRUE(fs::exists(oldFolder + "Old_INF.CSV")); // the build only reads
    // The purge works from the result of the build, so a build has to come first. It returns the
    // number of records removed, here one from each of the two old folders.
    EXPECT_EQ(mx::models::purgeOldLayouts(build), 2);
    EXPECT_FALSE(fs::exists(oldFolder + "Old_INF.CSV"));
    EXPECT_FALSE(fs::exists(m_master + "old2/Old2_INF.CSV"));
    for (const std::string& kept : {named, icon, desktop, ownPicture, m_master + "Other.obj"})
        EXPECT_TRUE(fs::exists(kept)) << kept;

    // A current header whose record is too short is left alone.
    m_home.writeFile("master/bad/Bad_INF.CSV",
                     std::string(mx::models::kModelInformationHeader) + "\nA,B,C\n");
    // A new build is needed to see the bad record. The old-layout ones are gone by now, so the one
    // passed over is the three-field record.
    const auto again = mx::models::buildCatalogue(mx::models::findModelInformationFiles(m_master, nullptr));
    EXPECT_EQ(again.passedOver, 1);
    EXPECT_TRUE(fs::exists(m_master + "bad/Bad_INF.CSV"));
}

// A received record names only the model beside it: a file elsewhere (or no model file) is never
// catalogued, so "Delete the model" can never be pointed at that file's folder.
TEST_F(Catalogue, RecordNamingAFileOutsideItsOwnFolderIsNotCatalogued)
{
    const std::string thesis = m_home.writeFile("Documents/thesis.txt", "years of work");
    const std::string notes = m_home.writeFile("master/b/notes.txt", "not a model");
    // The file really exists, so the refusal comes from where it lies and not from a missing
    // model.
    m_home.writeFile("master/c/Up.obj", "v 0 0 0\n");
    fs::create_directories(m_master + "d");
    // The link itself lies in the right folder and has a model's extension; only following it to
    // its target shows that it leads outside.
    fs::create_symlink(thesis, m_master + "d/Linked.obj");
    // Keep the rows in folder name order: the loop below compares refused[i] with cases[i], so a
    // row out of order would be checked against another folder's message.
    const struct
    {
        const char* folder;
        std::string model;
        const char* why;
    } cases[] = {
        {"a/", thesis, "outside its own folder"},
        {"b/", notes, "no model file"},
        {"c/sub/", m_master + "c/sub/../Up.obj", "outside its own folder"},
        {"d/", m_master + "d/Linked.obj", "outside its own folder"}, // a link out of the folder
    };
    fs::create_directories(m_master + "c/sub");
    for (const auto& c : cases)
        m_home.writeFile(std::string("master/") + c.folder + "X_INF.CSV",
                         informationText(c.model, "2024", ",pic.jpg,c,52.5,13.25"));
    const auto build = mx::models::buildCatalogue(mx::models::findModelInformationFiles(m_master, nullptr));
    EXPECT_EQ(build.catalogued, 0);
    // An assertion, not an expectation, because the loop indexes refused up to the number of
    // cases.
    ASSERT_EQ(build.refused.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].folder);
        EXPECT_EQ(build.refused[i].rfind(m_master + cases[i].folder + "X_INF.CSV: ", 0), 0u)
            << build.refused[i];
        EXPECT_NE(build.refused[i].find(cases[i].why), std::string::npos) << build.refused[i];
    }
    const std::string text = mx::models::refusedRecordsText(build);
    EXPECT_EQ(text.rfind("4 model-information files were not catalogued", 0), 0u) << text;
    EXPECT_NE(text.find(thesis), std::string::npos);
}

TEST_F(Catalogue, WalkStopsWhenTheProgressSaysSo)
{
    for (const char* f : {"a/A.obj", "b/B.obj", "c/C.obj"})
        m_home.writeFile(std::string("master/") + f, "v 0 0 0\n");
    std::vector<int> told;
    const auto all = mx::models::foldersBelow(m_master,
                                              [&](int percent)
                                              {
                                                  told.push_back(percent);
                                                  return true;
                                              });
    EXPECT_EQ(all.size(), 4u);
    // The percentage is the number of subfolders already done out of three, cut to a whole number:
    // 0/3 gives 0, 1/3 gives 33, 2/3 gives 66. No closing 100 is reported.
    EXPECT_EQ(told, (std::vector<int>{0, 0, 33, 66})); // the master, then each of its three folders
    int calls = 0;
    // The first call returns true and the master is kept; the second returns false, which ends the
    // walk before another folder is added. What was found so far is still returned.
    EXPECT_EQ(mx::models::foldersBelow(m_master, [&](int) { return ++calls < 2; }).size(), 1u);
}

TEST_F(Catalogue, UnanalysedModelsSkipTilesAndMaterialsWithoutObj)
{
    // Each folder is one case: a has no information file, b has one in lower case, tiles is
    // skipped for its folder, c has a material without an OBJ, and d has its extensions in
    // capitals. The content is a mere "x", so the result rests on names alone.
    for (const char* f :
         {"a/House.mtl", "a/House.obj", "a/House.prj", "b/Done.mtl", "b/Done.obj", "b/Done_inf.csv",
          "tiles/T.mtl", "tiles/T.obj", "c/Lonely.mtl", "d/Shed.MTL", "d/Shed.OBJ"})
        m_home.writeFile(std::string("master/") + f, "x");
    int analysed = 0;
    const auto lines = mx::models::findUnanalysedModels(m_master, analysed);
    EXPECT_EQ(analysed, 1);
    // The heading, then House and Shed. Shed counts although its extensions are in capitals.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Unanalyzed model");
    const auto house = mx::models::csvFieldsOf(lines[1]);
    ASSERT_EQ(house.size(), 3u);
    EXPECT_EQ(house[0], m_master + "a/House.obj");
    // The time depends on when the test runs, so its length is checked instead of its value.
    EXPECT_EQ(house[1].size(), 19u); // yyyy-MM-dd hh:mm:ss
    EXPECT_EQ(house[2], "Has PRJ");
    EXPECT_EQ(mx::models::csvFieldsOf(lines[2])[2], "No PRJ");
    EXPECT_EQ(mx::models::unanalysedListName("/w/", 5), "/w/Unanalyzed_5.csv");
}

TEST_F(Catalogue, RowsOfTheModelsWindow)
{
    const std::vector<std::string> catalogueRow = {"P",   "c",   "a", "14", "", "/m/House.obj",
                                                   "0.4", "0.5", "1", "2"};
    // The second argument is the column count, and it decides the layout: with 10 the model path
    // is read from index 5, with 3 from index 0.
    auto row = mx::models::modelRowFrom(catalogueRow, 10);
    EXPECT_EQ(row.model, "/m/House.obj");
    EXPECT_FALSE(mx::models::hasCoordinates(row)); // 0.9 is not above 1.0: "Add PRJ"
    // Now 52.5 + 0.5 = 53, well above the limit of 1.0.
    row.lat = 52.5;
    EXPECT_TRUE(mx::models::hasCoordinates(row));
    row = mx::models::modelRowFrom({"/m/Shed.obj", "2024", "No PRJ"}, 3);
    EXPECT_EQ(row.model, "/m/Shed.obj");
    EXPECT_FALSE(row.catalogue);

    EXPECT_EQ(mx::models::webMapBase(""), "https://maps.google.com");
    // The trailing slash is dropped because the address built from this base adds its own before
    // the query; keeping it would give two.
    EXPECT_EQ(mx::models::webMapBase("http://127.0.0.1:8080/"), "http://127.0.0.1:8080");
    EXPECT_EQ(mx::models::modelWebMapAddress("https://maps.example/", 52.5, -1.25),
              "https://maps.example/?q=52.500000,-1.250000&z=15&t=k");
    EXPECT_NEAR(mx::models::zoomAfterWheel(2.0, -120), 2.2, 1e-6);
    // A wheel delta of zero counts as the opposite direction to a negative one, so it takes 2.2
    // back to 2.0 instead of leaving the zoom alone.
    EXPECT_NEAR(mx::models::zoomAfterWheel(2.2, 0), 2.0, 1e-6);
}

TEST_F(Catalogue, DeleteRefusesFoldersThatHoldMoreThanTheModel)
{
    const std::string alone = addModel("alone/", "Alone", "2024");
    // A subfolder with the model's panels does not count as another model, so the folder may still
    // be deleted.
    m_home.writeFile("master/alone/PANELS/Panel-1.dae", "<dae/>");
    const std::string top = addModel("", "Top", "2024");
    const std::string shared = addModel("shared/", "One", "2024");
    // The second model lies one level down. Deleting the folder of One would take it along, so the
    // guard has to look below the folder as well.
    addModel("shared/sub/", "Two", "2024");

    std::string folder, why;
    EXPECT_TRUE(mx::models::modelFolderToDelete(alone, m_master, m_home.path(), folder, why)) << why;
    EXPECT_EQ(folder, m_master + "alone/");

    EXPECT_FALSE(mx::models::modelFolderToDelete(top, m_master, m_home.path(), folder, why));
    EXPECT_NE(why.find("is the master folder"), std::string::npos) << why;
    EXPECT_FALSE(mx::models::modelFolderToDelete(shared, m_master, m_home.path(), folder, why));
    EXPECT_NE(why.find("Two.obj"), std::string::npos);
    // With the file system root as both the model's folder and the master, and no home folder
    // given, the answer must still be no.
    EXPECT_FALSE(mx::models::modelFolderToDelete("/Root.obj", "/", "", folder, why));
}

// The guard says why it refuses, and never deletes a folder outside the master folder or one that
// is not the model's own.
TEST_F(Catalogue, DeleteRefusesFoldersOutsideTheMasterOrNotTheModelsOwn)
{
    const std::string outside = m_home.writeFile("Documents/thesis.txt", "years of work");
    // The information file beside the text makes the folder look like a model's own, so the
    // location is left as the reason to refuse.
    m_home.writeFile("Documents/thesis_INF.CSV", "x");
    // A real OBJ, but with no information file beside it; the next pair is the reverse, an
    // information file beside something that is no model.
    const std::string noInformation = m_home.writeFile("master/bare/Bare.obj", "v 0 0 0\n");
    const std::string notAModel = m_home.writeFile("master/text/notes.txt", "notes");
    m_home.writeFile("master/text/notes_INF.CSV", "x");
    const std::string inHome = m_home.writeFile("Loose.obj", "v 0 0 0\n");
    // For a path ending in a slash, the first parent_path only removes that slash, so it takes the
    // second to get above the home folder.
    const std::string aboveHome = fs::path(m_home.path()).parent_path().parent_path().string();
    const struct
    {
        // An empty master is a case of its own: nothing lies inside it, so every deletion is
        // refused as outside.
        std::string model, master;
        const char* why;
    } cases[] = {
        {outside, m_master, "lies outside the master folder"},
        {outside, "", "lies outside the master folder"},
        {noInformation, m_master, "not the model's own"},
        {notAModel, m_master, "not the model's own"},
        {inHome, aboveHome, "holds the home folder"}, // a home folder below the master folder
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.model + " under " + c.master);
        // Declared inside the loop so that a reason left over from the previous case cannot
        // satisfy this one.
        std::string folder, why;
        EXPECT_FALSE(mx::models::modelFolderToDelete(c.model, c.master, m_home.path(), folder, why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}
