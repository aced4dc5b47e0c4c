// The derived-model commands through the assembled program: the real main window after
// connectAllCommands, opened on the sample house by the real open command, dialogs scripted.
#include "AddExportSession.h"

#include "engine/ov3dx.h"
#include "models/ModelExport.h"
#include "models/ModelsCatalogue.h"
#include "models/ModelsState.h"
#include "models/forms/UnitModels.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"
#include "platform/Zip.h"
#include "shell/ControlPointGrabber.h"
#include "shell/Geodesy.h"
#include "shell/LongJob.h"
#include "shell/ShellEvents.h"
#include "view/ViewState.h"

#include "gis/forms/ViewerWnd.h"
#include "support/QtApp.h"
#include "support/Wait.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{

// A copy of the sample house in its own folder under HOME, opened by the program.
class DerivedCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = m_files.makeFolder("master/house");
        m_model = test::copySampleHouse(m_folder);
        m_session = std::make_unique<addexport::Session>(m_model);
        ASSERT_EQ(GlobalModelFileName, m_model);
    }
    void TearDown() override
    {
        m_session.reset();
        mx::platform::setDocumentOpener(nullptr);
    }
    TFormOv3& form() { return m_session->form(); }
    // The master folder above the house's folder.
    std::string master() const { return fs::path(m_folder).parent_path().parent_path().string() + "/"; }
    // The model's information file (or file, when given): obj last accessed at accessed, at latLon.
    static void writeInformation(const std::string& obj, const std::string& accessed, const char* latLon,
                                 const std::string& file = {})
    {
        addexport::writeText(
            file.empty() ? mx::platform::changeExtension(obj, "_INF.CSV") : file,
            std::string(mx::models::kModelInformationHeader) + "\nHouse," + obj + ",2024-01-01 00:00:00," +
                accessed + ",699990.0,700010.0,3549990.0,3550010.0,0.0,9.0,66,34,,comment," + latLon + "\n");
    }

    test::TempHome m_files; // the models, apart from the program's own HOME
    std::string m_folder, m_model;
    std::unique_ptr<addexport::Session> m_session;
};

std::size_t faceLines(const std::string& text)
{
    std::size_t n = 0;
    for (std::size_t at = text.find("\nf "); at != std::string::npos; at = text.find("\nf ", at + 1))
        ++n;
    return n;
}

// Records the documents and addresses the program asks the desktop to open.
struct OpenedDocuments
{
    OpenedDocuments()
    {
        mx::platform::setDocumentOpener(
            [this](const std::string& what)
            {
                opened.push_back(what);
                return true;
            });
    }
    ~OpenedDocuments() { mx::platform::setDocumentOpener(nullptr); }
    std::vector<std::string> opened;
};

} // namespace

TEST_F(DerivedCommands, ShiftedAndTurnedCopiesBesideTheModel)
{
    test::expectInput("DX DY DZ", "1.5 -2 0.25");
    test::expectMessageBox("house_Shifted_150_-200_25.OBJ\nCreated", test::kIdOk);
    form().Shiftthemodel1->trigger();
    EXPECT_TRUE(fs::exists(m_folder + "house_Shifted_150_-200_25.OBJ"));
    EXPECT_TRUE(fs::exists(m_folder + "house_Shifted_150_-200_25.prj"));
    EXPECT_EQ(ShiftXYZ[2], 0.25);

    test::expectInput("sfift and rotation", "0 0 0 90");
    test::expectMessageBox("Model has been relocated", test::kIdOk);
    form().ShiftRotatethemodel1->trigger();
    const std::string input = test::readFile(m_model);
    // Both copies: every line but the normals, the faces without their normal indices.
    for (const char* copy : {"house_Shifted_150_-200_25.OBJ", "house_Shifted_0_0_0_90.OBJ"})
    {
        SCOPED_TRACE(copy);
        const std::string text = test::readFile(m_folder + copy);
        EXPECT_EQ(text.find("\nvn "), std::string::npos);
        EXPECT_NE(text.find("\nf 1/1 2/2 3/3\n"), std::string::npos); // "f 1/1/1 2/2/1 3/3/1" in the house
        EXPECT_EQ(faceLines(text), faceLines(input));
    }
    // The turned copy writes its vertices with six decimals: the first corner (-6, -4, 3) of the
    // house turned clockwise about the mean vertex (17/33, -83/33).
    EXPECT_NE(
        test::readFile(m_folder + "house_Shifted_0_0_0_90.OBJ").find("\nv -0.969697 4.000000 3.000000\n"),
        std::string::npos);
    EXPECT_EQ(GlobalModelFileName, m_model); // the copies are not opened
}

// "Find model shift" and "Shift the model" make one chain: the shift found is the one proposed.
TEST_F(DerivedCommands, ShiftTheModelProposesTheShiftFindModelShiftFound)
{
    form().Findmodelshift1->setVisible(true); // the solar configuration hides both items
    form().Shiftthemodel1->setVisible(true);
    FromModel_X = 699990.0;
    FromModel_Y = 3549995.0;
    FromModel_Z = GetZFromXY(700000.0, 3550000.0); // the typed place's height: no vertical shift
    test::expectInput("latitude", "700000 3550000");
    test::expectMessageBox("10.00 5.00 0.00", test::kIdOk);
    form().Findmodelshift1->trigger();

    test::expectInput("DX DY DZ", "10 5 0");
    test::expectMessageBox("house_Shifted_1000_500_0.OBJ\nCreated", test::kIdOk);
    form().Shiftthemodel1->trigger();
    const auto& asked = mx::platform::scriptedDialogLog();
    const auto prompt = std::find_if(asked.rbegin(), asked.rend(),
                                     [](const mx::platform::DialogCall& c)
                                     { return c.kind == mx::platform::DialogKind::InputQuery; });
    ASSERT_NE(prompt, asked.rend());
    EXPECT_EQ(prompt->value, "10.00 5.00 0.00");
    EXPECT_TRUE(fs::exists(m_folder + "house_Shifted_1000_500_0.OBJ"));
}

// The archive holds what the open reads to place the model (its offset and coordinate system), so
// the unpacked model opens at its place, with the same site for the sun and the reports.
TEST_F(DerivedCommands, PackedModelOpensAgainAtItsPlaceWithItsTexture)
{
    const double site[2] = {OCENTERLat, OCENTERLon};
    ASSERT_NE(site[0], 0.0);
    ASSERT_DOUBLE_EQ(Offset[0], 700000.0);
    test::expectMessageBox("house.OBJ.ZIP\nCreated", test::kIdOk);
    form().Asis1->trigger();
    const std::string archive = m_folder + "house.OBJ.ZIP";
    ASSERT_TRUE(fs::exists(archive));

    GlobalARGVforDebug = archive;
    form().ReadModelBtnClick(nullptr);
    EXPECT_NE(GlobalModelFileName, m_model);
    EXPECT_EQ(fs::path(GlobalModelFileName).filename(), "house.obj");
    EXPECT_DOUBLE_EQ(Offset[0], 700000.0);
    EXPECT_DOUBLE_EQ(Offset[1], 3550000.0);
    EXPECT_EQ(EPSG, 32636);
    EXPECT_NEAR(OCENTERLat, site[0], 1e-9);
    EXPECT_NEAR(OCENTERLon, site[1], 1e-9);
    EXPECT_GT(Ov3d_LayerCount(), 0);
    const auto textures = mx::models::shownLayerTextures();
    ASSERT_FALSE(textures.empty());
    EXPECT_EQ(fs::path(textures.front()).filename(), "house.jpg");
    EXPECT_TRUE(fs::exists(textures.front()));
}

// A received oblique list naming the root folder: the sets outside the model's folder are not
// walked, only named in the message, and the model is packed with its own sets.
TEST_F(DerivedCommands, ObliqueSetsOutsideTheModelFolderAreRefusedNotWalked)
{
    m_files.writeFile("master/house/obl/north/IMG_1.JPG", "j");
    m_files.writeFile("master/house/obl/north/footprints.shp", "s");
    m_files.writeFile("master/house/SlantorSlantor.txt", "/\n" + m_folder + "obl/north/footprints.shp\n");
    test::expectMessageBox("Oblique sets left out, their folder lies outside the model's folder:\n/",
                           test::kIdOk);
    form().Withobliques1->trigger();
    const std::string out = m_files.makeFolder("out");
    std::string error;
    ASSERT_TRUE(mx::platform::unpackZip(m_folder + "house.OBJ.ZIP", out, error)) << error;
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file())
            names.push_back(entry.path().lexically_relative(out).generic_string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"house.jpg", "house.mtl", "house.obj", "house.prj",
                                        "obl/north/IMG_1.JPG", "obl/north/footprints.shp", "offset.txt"}));
}

TEST_F(DerivedCommands, RectifyOpensTheConvertedCopyInPlace)
{
    // Pairs in project coordinates (the file's plus the offset file's 700000, 3550000): the world
    // is the model moved by (1000, 2000, 50).
    std::string onc;
    for (const auto& p : {std::array<double, 3>{-6, -4, 3}, {6, -4, 3}, {6, 0, 5.8}, {-6, 4, 3}})
        onc += mx::platform::format("%.2f %.2f %.2f %.2f %.2f %.2f\n", p[0] + 700000, p[1] + 3550000, p[2],
                                    p[0] + 701000, p[1] + 3552000, p[2] + 50);
    addexport::writeText(GlobalONCFileName, onc);
    const double before[3] = {OC(0), OC(1), OC(2)};

    test::expectInput("Template size", "0");
    test::expectOpenFile("Please select the transformation file", GlobalONCFileName);
    test::expectMessageBox("Average Scale: 1.00", test::kIdYes);
    test::expectMessageBox("Transformation completed!", test::kIdOk);
    form().Rectify1->trigger();
    EXPECT_EQ(GlobalModelFileName, m_folder + "house_converted.OBJ");
    EXPECT_NEAR(OC(0) - before[0], 1000, 1e-6);
    EXPECT_NEAR(OC(1) - before[1], 2000, 1e-6);
    EXPECT_NEAR(OC(2) - before[2], 50, 1e-6);

    // Two pairs on one model point are refused, and nothing is written or opened.
    addexport::writeText(GlobalONCFileName, "1 1 1 5 5 5\n1 1 1 6 6 6\n0 4 0 0 4 0\n\n");
    test::expectInput("Template size", "0");
    test::expectOpenFile("Please select the transformation file", GlobalONCFileName);
    test::expectMessageBox("Control points 1 and 2 are the same model point", test::kIdOk);
    form().Rectify1->trigger();
    EXPECT_FALSE(fs::exists(m_folder + "house_converted_converted.OBJ"));

    // The floor template needs three digitized points; with fewer the command ends there.
    TDigitizedPoints = {"1 2 3", "4 5 6"};
    test::expectInput("Template size", "100");
    test::expectMessageBox("You need at least 3 digitized points.", test::kIdOk);
    form().Rectify1->trigger();
}

// The copy leaves out the faces beyond 35 m of the pairs without a question, and a copy made
// shows no message and is not opened; a failure is told with the log's path.
TEST_F(DerivedCommands, RectifyByOncLeavesFarFacesOutAndShowsNothingOnSuccess)
{
    // The pairs' centre lies 35 m east of the house's west end, so the west end lies beyond 35 m.
    addexport::writeText(m_folder + "far.ONC", "700000 3550000 0 700000 3550000 0\n"
                                               "700050 3550000 0 700050 3550000 0\n"
                                               "700025 3550010 0 700025 3550010 0\n");
    test::expectOpenFile("Open the OBJ file", m_model);
    test::expectOpenFile("Open the ONC file", m_folder + "far.ONC");
    form().RectifybyONC1->trigger(); // a dialog not scripted here would fail the test
    const std::string copy = test::readFile(m_folder + "house_rectified.OBJ");
    const std::string input = test::readFile(m_model);
    EXPECT_GT(faceLines(copy), 0u);
    EXPECT_LT(faceLines(copy), faceLines(input)); // the far faces were left out
    EXPECT_NE(
        test::readFile(m_folder + "house_rectified.OBJ.rectify.log").find("Faces dropped (outside 35.0m)"),
        std::string::npos);
    EXPECT_TRUE(fs::exists(m_folder + "house_rectified.prj"));
    EXPECT_EQ(GlobalModelFileName, m_model); // the copy is not opened

    addexport::writeText(m_folder + "two.ONC", "700000 3550000 0 700000 3550000 0\n"
                                               "700080 3550000 0 700080 3550000 0\n");
    test::expectOpenFile("Open the OBJ file", m_model);
    test::expectOpenFile("Open the ONC file", m_folder + "two.ONC");
    test::expectMessageBox("ERROR: need >=3 valid pairs, got 2\n\nSee " + m_folder +
                               "house_rectified.OBJ.rectify.log",
                           test::kIdOk);
    form().RectifybyONC1->trigger();
}

TEST_F(DerivedCommands, CropUsesTheDigitizedPolygonOnly)
{
    // The western half of the house, digitized as polygon 7, and a distance measured far away.
    float rgb[3] = {1, 0, 0};
    double zero[3] = {0, 0, 0};
    double a[3] = {-100, -100, 0}, b[3] = {0, -100, 0}, c[3] = {0, 100, 0}, d[3] = {-100, 100, 0};
    double far1[3] = {500, 500, 0}, far2[3] = {600, 600, 0};
    Ov3d_MeasureList_Add_Item("POL_7-0", 1, 0, 0, 4, rgb, a, b, zero, zero);
    Ov3d_MeasureList_Add_Item("Distance_1", 1, 0, 0, 2, rgb, far1, far2, zero, zero);
    Ov3d_MeasureList_Add_Item("POL_7-1", 1, 0, 0, 4, rgb, b, c, zero, zero);
    Ov3d_MeasureList_Add_Item("POL_7-2", 1, 0, 0, 4, rgb, c, d, zero, zero);
    Ov3d_MeasureList_Add_Item("POL_7-3", 1, 0, 0, 4, rgb, d, a, zero, zero);

    test::expectInput("Cropping", "west");
    test::expectMessageBox("house__west_Cropped.obj\nCreated", test::kIdOk);
    form().Cropthemodel1->trigger();
    const std::string cropped = test::readFile(m_folder + "house__west_Cropped.obj");
    EXPECT_GT(faceLines(cropped), 0u);
    EXPECT_LT(faceLines(cropped), faceLines(test::readFile(m_model)));
    // The ".LIN" file holds the four corners and the first again, in project coordinates.
    const std::string lin = test::readFile(m_folder + "house__west_Cropped.LIN");
    EXPECT_EQ(std::count(lin.begin(), lin.end(), '\n'), 5);

    // A name that leaves the model's folder is refused, and nothing is written.
    test::expectInput("Cropping", "../../escape");
    test::expectMessageBox("may not hold a folder", test::kIdOk);
    form().Cropthemodel1->trigger();
    EXPECT_FALSE(fs::exists(m_folder + "../../escape_Cropped.obj"));

    // Without a polygon: asked, and No leaves nothing behind.
    Ov3d_MeasureList_Clear();
    test::expectInput("Cropping", "margin");
    test::expectMessageBox("No polygon in the Scene", test::kIdNo);
    form().Cropthemodel1->trigger();
    EXPECT_FALSE(fs::exists(m_folder + "house__margin_Cropped.obj"));
}

// The cropped copy is named after the polygon file last imported into the scene.
TEST_F(DerivedCommands, CroppedCopyNamedAfterTheImportedPolygonFile)
{
    float rgb[3] = {1, 0, 0};
    double zero[3] = {0, 0, 0};
    double a[3] = {-100, -100, 0}, b[3] = {0, -100, 0}, c[3] = {0, 100, 0};
    Ov3d_MeasureList_Add_Item("POL_3-0", 1, 0, 0, 4, rgb, a, b, zero, zero);
    Ov3d_MeasureList_Add_Item("POL_3-1", 1, 0, 0, 4, rgb, b, c, zero, zero);
    Ov3d_MeasureList_Add_Item("POL_3-2", 1, 0, 0, 4, rgb, c, a, zero, zero);
    const std::string polygonFile = m_folder + "Measurements/westside.POL";
    test::expectSaveFile("Open the polygon file (output)", polygonFile);
    form().SavePolygonMnu->trigger();
    ASSERT_TRUE(fs::exists(polygonFile));
    Ov3d_MeasureList_Clear();
    test::expectOpenFiles("Polygon(s) files", {polygonFile});
    form().ImportPolygonMnu->trigger();

    test::expectInput("Cropping", "roof");
    test::expectMessageBox("house_westside_roof_Cropped.obj\nCreated", test::kIdOk);
    form().Cropthemodel1->trigger();
    EXPECT_TRUE(fs::exists(m_folder + "house_westside_roof_Cropped.obj"));
}

TEST_F(DerivedCommands, CleanLeavesOutTheMarkedRegion)
{
    // A region of 3 m around the ridge's west end, in project coordinates.
    addexport::writeText(TodeleteVerticesFile, "1 699994.0 3550000.0 5.8 3.0\n");
    test::expectInput("Cleaning the model using 1 regions", "ridge");
    test::expectMessageBox("faces cleaned out of 34.", test::kIdOk);
    form().Cleanthemodel1->trigger();
    ASSERT_TRUE(fs::exists(m_folder + "house_ridge_Cleaned.obj"));
    const std::string log = mx::platform::scriptedDialogLog().back().text;
    EXPECT_EQ(log.find("0 faces cleaned"), std::string::npos) << log;

    // A name over two lines is refused with a message, and nothing is written.
    test::expectInput("Cleaning the model using 1 regions", "ridge\nnorth");
    test::expectMessageBox("may not hold line breaks", test::kIdOk);
    form().Cleanthemodel1->trigger();
    EXPECT_FALSE(fs::exists(m_folder + "house_ridge\nnorth_Cleaned.obj"));

    fs::remove(TodeleteVerticesFile);
    test::expectMessageBox("Missing", test::kIdOk);
    form().Cleanthemodel1->trigger();
}

TEST_F(DerivedCommands, ModelsWindowCataloguesOpensShowsAndDeletes)
{
    // The open house and a second model, each with its information file, under one master folder.
    const std::string master = this->master();
    writeInformation(m_model, "2024-02-01 00:00:00", "32.1,34.8");
    fs::create_directories(master + "other");
    const std::string other = test::writeHouseObj(master + "other/", "Shed");
    fs::copy_file(m_folder + "house.prj", master + "other/Shed.prj");
    writeInformation(other, "2024-03-01 00:00:00", "0.4,0.5");

    test::expectFolder("Select the master drive/folder", master);
    form().Explore3Dmodels1->trigger();
    ASSERT_NE(FormModels, nullptr);
    TFormModels& window = *FormModels;
    EXPECT_EQ(window.LabelkamaModels->text(), "2  Models");
    ASSERT_EQ(window.WorkBookGrid1->rowCount(), 2);
    EXPECT_EQ(window.WorkBookGrid1->item(0, 5)->text().toStdString(), other); // newest first

    // The house has its picture: it shows, and the wheel towards the user zooms in by 1.1.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(QString::fromStdString(m_folder + "house_INF.JPG"), "JPG"));
    bool canSelect = true;
    window.WorkBookGrid1SelectCell(nullptr, 0, 2, canSelect);
    EXPECT_EQ(MODEL, m_model);
    EXPECT_EQ(window.GIS->layerCount(), 1);
    const double zoom = window.GIS->zoom();
    bool handled = false;
    window.GISMouseWheel(nullptr, -120, handled);
    EXPECT_NEAR(window.GIS->zoom(), zoom * 1.1, zoom * 1e-6);
    EXPECT_EQ(window.ShowOnMap->text(), "Show in Google map");
    OpenedDocuments documents;
    window.ShowOnMap->click();
    ASSERT_EQ(documents.opened.size(), 1u);
    EXPECT_NE(documents.opened[0].find("/?q=32.100000,34.800000&z=15&t=k"), std::string::npos);

    window.WorkBookGrid1SelectCell(nullptr, 0, 1, canSelect);
    EXPECT_EQ(window.ShowOnMap->text(), "Add PRJ");
    // "Add PRJ" puts the chosen file in place of the model's own ".prj" and opens the model.
    const std::string chosen = master + "chosen.prj";
    addexport::writeText(chosen, test::readFile(m_folder + "house.prj") + "\n");
    test::expectOpenFile("Open the PRJ file", chosen);
    window.ShowOnMap->click();
    EXPECT_EQ(GlobalModelFileName, other);
    EXPECT_EQ(test::readFile(master + "other/Shed.prj"), test::readFile(chosen));
    EXPECT_FALSE(fs::exists(master + "other/Shed.PRJ"));
    window.OpenThe3DModelBtn->click();
    EXPECT_EQ(GlobalModelFileName, other);

    // The second catalogue does not ask for the master folder again; deleting the shed's folder
    // asks with its full name and rebuilds the catalogue.
    test::expectMessageBox("Delete model?\n" + master + "other/", test::kIdYes);
    window.DeleteModelBtn->click();
    EXPECT_FALSE(fs::exists(master + "other"));
    EXPECT_EQ(window.WorkBookGrid1->rowCount(), 1);
    // A derived copy beside the house is another model: its folder is not deleted.
    window.WorkBookGrid1SelectCell(nullptr, 0, 1, canSelect);
    addexport::writeText(m_folder + "house_Cropped.obj", "v 0 0 0\n");
    test::expectMessageBox("holds other models too", test::kIdOk);
    window.DeleteModelBtn->click();
    EXPECT_TRUE(fs::exists(m_model));
}

// A received information file that names the user's own document is not catalogued (the listing
// says why), and "Delete the model" never removes a folder outside the master folder.
TEST_F(DerivedCommands, ReceivedRecordNamingADocumentNeverLeadsToItsDeletion)
{
    writeInformation(m_model, "2024-02-01 00:00:00", "32.1,34.8");
    const std::string documents = m_files.makeFolder("Documents");
    const std::string thesis = addexport::writeText(documents + "thesis.txt", "years of work");
    writeInformation(thesis, "2024-03-01 00:00:00", "32.1,34.8", master() + "received/Parcel_INF.CSV");
    test::expectFolder("Select the master drive/folder", master());
    test::expectMessageBox("names a file outside its own folder: " + thesis, test::kIdOk);
    form().Explore3Dmodels1->trigger();
    ASSERT_NE(FormModels, nullptr);
    TFormModels& window = *FormModels;
    ASSERT_EQ(window.WorkBookGrid1->rowCount(), 1);
    EXPECT_EQ(window.WorkBookGrid1->item(0, 5)->text().toStdString(), m_model);

    // Even a row that named the document would not have its folder deleted.
    MODEL = thesis;
    test::expectMessageBox("lies outside the master folder", test::kIdOk);
    window.DeleteModelBtn->click();
    EXPECT_TRUE(fs::exists(thesis));
}

// Received records of the older layout, saved into the user's model folder, name the user's own
// files as their pictures: the catalogue removes the records alone, without a question.
TEST_F(DerivedCommands, ReceivedOldLayoutRecordsDeleteNoFileTheyName)
{
    writeInformation(m_model, "2024-02-01 00:00:00", "32.1,34.8");
    const std::vector<std::string> usersFiles = {addexport::writeText(m_folder + "notes.txt", "my notes"),
                                                 addexport::writeText(m_folder + "site-photo.jpg", "jpeg"),
                                                 addexport::writeText(m_folder + "desktop.ini", "[icons]")};
    const std::string oldHeader = "Project,Model,Creation,Last accessed,Xmin,Xmax,Ymin,Ymax,Zmin,Zmax,"
                                  "Vertices,Faces,Image,Comment";
    for (const auto& [record, picture] : {std::pair{"Notes_INF.CSV", "C:\\Users\\x\\NOTES.TXT"},
                                          std::pair{"Photo_INF.CSV", "C:\\Users\\x\\Site-Photo.JPG"}})
        addexport::writeText(m_folder + record, oldHeader +
                                                    "\r\nHouse,C:\\Users\\x\\house.obj,2020,2020,0,1,0,1,"
                                                    "0,1,3,1," +
                                                    picture + ",c\r\n");
    test::expectFolder("Select the master drive/folder", master());
    form().Explore3Dmodels1->trigger();
    ASSERT_NE(FormModels, nullptr);
    EXPECT_EQ(FormModels->WorkBookGrid1->rowCount(), 1);
    EXPECT_FALSE(fs::exists(m_folder + "Notes_INF.CSV"));
    EXPECT_FALSE(fs::exists(m_folder + "Photo_INF.CSV"));
    for (const std::string& file : usersFiles)
        EXPECT_TRUE(fs::exists(file)) << file;
}

// A record that names its model by a bare name means the model beside it, wherever the program
// was started.
TEST_F(DerivedCommands, RecordNamingItsModelByABareNameIsCatalogued)
{
    writeInformation("house.obj", "2024-02-01 00:00:00", "32.1,34.8", m_folder + "house_INF.CSV");
    test::expectFolder("Select the master drive/folder", master());
    form().Explore3Dmodels1->trigger();
    ASSERT_NE(FormModels, nullptr);
    ASSERT_EQ(FormModels->WorkBookGrid1->rowCount(), 1);
    EXPECT_EQ(FormModels->WorkBookGrid1->item(0, 5)->text().toStdString(), m_model);
}

// "Delete the model" takes a model of any type the program opens for another model, and its
// question names the files of the folder that are not the model's own.
TEST_F(DerivedCommands, DeleteTheModelKeepsOtherModelTypesAndNamesFilesNotItsOwn)
{
    writeInformation(m_model, "2024-02-01 00:00:00", "32.1,34.8");
    const std::string roof = addexport::writeText(m_folder + "roof.dae", "<COLLADA/>");
    const std::string roofTexture = addexport::writeText(m_folder + "roof-texture.jpg", "jpeg");
    test::expectFolder("Select the master drive/folder", master());
    form().Explore3Dmodels1->trigger();
    ASSERT_NE(FormModels, nullptr);
    TFormModels& window = *FormModels;
    bool canSelect = true;
    window.WorkBookGrid1SelectCell(nullptr, 0, 1, canSelect);
    ASSERT_EQ(MODEL, m_model);
    test::expectMessageBox("holds other models too:\n" + roof, test::kIdOk);
    window.DeleteModelBtn->click();
    EXPECT_TRUE(fs::exists(roof));

    // Without the other model, the question names what is not the house's own (the texture the
    // house's material names, its companions and work folders are its own), and No keeps it all.
    fs::remove(roof);
    fs::create_directories(m_folder + "letters");
    addexport::writeText(m_folder + "house_INF.JPG", "jpeg");
    test::expectMessageBox(
        "Delete model?\n" + m_folder +
            "\nThe folder is deleted with everything in it.\n\n"
            "It also holds files that are not the model's own:\nletters/\nroof-texture.jpg",
        test::kIdNo);
    window.DeleteModelBtn->click();
    const auto& asked = mx::platform::scriptedDialogLog();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().text.substr(asked.back().text.find("own:")), "own:\nletters/\nroof-texture.jpg");
    EXPECT_TRUE(fs::exists(roofTexture));
    EXPECT_TRUE(fs::exists(m_model));
}

// The models window is sized once to the screen, stays so, and names what it shows: its resize
// handler and a layout's spacing once fed each other, growing it at every turn of the event loop.
TEST_F(DerivedCommands, ModelsWindowKeepsItsSizeOnTheScreenWithItsCaption)
{
    writeInformation(m_model, "2024-02-01 00:00:00", "32.1,34.8");
    test::expectFolder("Select the master drive/folder", master());
    form().Explore3Dmodels1->trigger();
    ASSERT_NE(FormModels, nullptr);
    TFormModels& window = *FormModels;
    // Measured once the window is on the screen, however long a busy X server takes to show it.
    ASSERT_TRUE(test::waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    test::processEvents(200);
    const QSize settled = window.size();
    test::processEvents(300);
    EXPECT_EQ(window.size(), settled);
    const QRect screen = window.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window.frameGeometry())) << window.width() << " x " << window.height();
    for (const QPushButton* button : {window.OpenThe3DModelBtn, window.ShowOnMap, window.DeleteModelBtn})
    {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_TRUE(screen.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())));
    }
    EXPECT_EQ(window.windowTitle().toStdString(), "3D models under " + master());
}

// Cancel stops the folder walk: nothing is deleted (an older information file stays), nothing is
// written, and no window opens.
TEST_F(DerivedCommands, CancelledFolderWalksDeleteNothingAndOpenNothing)
{
    addexport::writeText(m_folder + "house_INF.CSV", "Project,Model\nHouse," + m_model + "\n");
    if (FormModels)
        FormModels->hide();
    std::vector<std::string> cancelled;
    mx::shell::shellEvents().jobProgress.join("test",
                                              [&](const std::string& title, int)
                                              {
                                                  cancelled.push_back(title);
                                                  mx::shell::cancelLongJob();
                                              });
    test::expectFolder("Select the master drive/folder", master());
    form().Explore3Dmodels1->trigger();
    test::expectFolder("Select the master drive/folder", master());
    form().Findunanalyzedmodels1->trigger();
    mx::shell::shellEvents().jobProgress.leave("test");

    EXPECT_NE(std::find(cancelled.begin(), cancelled.end(), "Exploring 3D models"), cancelled.end());
    EXPECT_NE(std::find(cancelled.begin(), cancelled.end(), "Finding unanalyzed models"), cancelled.end());
    EXPECT_TRUE(fs::exists(m_folder + "house_INF.CSV"));
    EXPECT_FALSE(fs::exists(KORVEL_T + "models.csv"));
    for (const auto& entry : fs::directory_iterator(KORVEL_T))
        EXPECT_NE(entry.path().filename().string().rfind("Unanalyzed_", 0), 0u) << entry.path();
    EXPECT_TRUE(!FormModels || !FormModels->isVisible());
}

TEST_F(DerivedCommands, UnanalysedModelsListedNewestFirst)
{
    const std::string master = this->master();
    addexport::writeText(master + "new/New.obj", "v 0 0 0\n");
    addexport::writeText(master + "new/New.mtl", "newmtl a\n");
    fs::last_write_time(m_model, fs::last_write_time(master + "new/New.obj") - std::chrono::hours(24));
    test::expectFolder("Select the master drive/folder", master);
    form().Findunanalyzedmodels1->trigger();
    ASSERT_NE(FormModels, nullptr);
    TFormModels& window = *FormModels;
    EXPECT_EQ(window.windowTitle(), "0 models already analyzed, 2 not");
    ASSERT_EQ(window.WorkBookGrid1->rowCount(), 2);
    EXPECT_EQ(window.WorkBookGrid1->item(0, 0)->text().toStdString(), master + "new/New.obj");
    EXPECT_EQ(MODEL, master + "new/New.obj"); // the first row is selected
    EXPECT_EQ(window.WorkBookGrid1->item(1, 2)->text(), "Has PRJ");
    EXPECT_TRUE(fs::exists(KORVEL_T + "Unanalyzed_0.csv"));
    // The walk's progress ("Finding unanalyzed models 75%") went with it.
    EXPECT_EQ(form().StatusPanels[3]->text().toStdString(), "");
    window.grab().save(QStringLiteral("/tmp/mx-unanalysed-window.png"));
}
