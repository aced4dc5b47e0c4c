// The photo sets read with a model: the oblique footprints and the drone photo list with its
// conversion.
#include "photos/PhotoCompanions.h"

#include "photos/PhotosState.h"
#include "photos/Exif.h"
#include "photos/ExifReader.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/forms/Unit1.h"
#include "support/Fixtures.h"
#include "support/MainFormSession.h"
#include "support/QtApp.h"
#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"

#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using mx::photos::readPhotoCompanions;

namespace
{

// A temporary HOME with the model state forgotten before and after, and the trace file of the
// run in it.
class CompanionFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::qtApp();
        mx::photos::forgetPhotoLists();
        Offset[0] = Offset[1] = Offset[2] = 0;
        m_oldTrace = fp_prt;
        m_traceFile = m_home.file("trace.txt");
        fp_prt = std::fopen(m_traceFile.c_str(), "w");
        m_work = m_home.makeFolder("Korvel_/TMP");
    }
    void TearDown() override
    {
        std::fclose(fp_prt);
        fp_prt = m_oldTrace;
        mx::photos::forgetPhotoLists();
        Offset[0] = Offset[1] = Offset[2] = 0;
    }
    std::string trace() const { return test::readFile(m_traceFile); }

    test::TempHome m_home;
    std::string m_work;
    std::string m_traceFile;
    std::FILE* m_oldTrace = nullptr;
};

// A small JPEG, tagged with an EXIF orientation by exiftool when orientation > 0.
void makePhoto(const std::string& path, int orientation)
{
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::gray);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "JPG")) << path;
    if (orientation > 0)
    {
        const auto run = mx::platform::runProgram(
            "exiftool", {"-Orientation#=" + std::to_string(orientation), "-overwrite_original", path}, 60000);
        ASSERT_TRUE(run.finished && run.exitCode == 0) << run.error;
    }
}

// The orientation as the program asks it, on the conversion's worker.
int exifOrientation(const std::string& photo)
{
    return mx::photos::photoOrientation(mx::photos::exifReaderPath(""), photo);
}

// ---- Names ------------------------------------------------------------------------------------

TEST_F(CompanionFixture, FootprintsThreeFoldersBelowTheRootAnyCase)
{
    EXPECT_TRUE(mx::photos::findFootprintFiles("/").empty());

    // HOME is two folders below the root: a footprint file there is ignored.
    m_home.writeFile("slantorslantor.shp", "");
    const std::string deep = m_home.writeFile("Set 1/SlantorSlantor.SHP", "");
    const std::string deeper = m_home.writeFile("Set 2/a/slantorslantor.shp", "");
    EXPECT_EQ(mx::photos::findFootprintFiles(m_home.path()), (std::vector<std::string>{deep, deeper}));

    // A model with footprints is an oblique model: its list is written and no drone list is read.
    // These footprint files are empty: the analysis names them and the model has no oblique photo.
    m_home.writeFile("SLANTORS/OPK.TXT", "h\nh\nIMG 1 2 3 10 0 0\n");
    test::DialogScriptGuard dialogs;
    test::expectMessageBox("SlantorSlantor.SHP", test::kIdOk);
    const auto result = readPhotoCompanions(m_home.file("house.obj"), m_work, exifOrientation);
    EXPECT_EQ(test::readFile(SLANTORSLANTORTXT), deep + "\n" + deeper + "\n");
    EXPECT_FALSE(INDOOR);
    EXPECT_EQ(DezeOblique, 0);
    EXPECT_EQ(DezeOPK, 0);
    EXPECT_FALSE(result.converted);
}

// ---- Drone photo list -------------------------------------------------------------------------

// "OPK.TXT" of a flight with photos in another letter case, the first and a middle photo
// missing, a short line and a photo looking straight down.
class DroneListFixture : public CompanionFixture
{
protected:
    void SetUp() override
    {
        CompanionFixture::SetUp();
        m_model = m_home.makeFolder("Flight") + "Roof.obj";
        m_photos = m_home.makeFolder("Flight/slantors");
        makePhoto(m_photos + "img_0002.JPG", 6);
        makePhoto(m_photos + "IMG_0004.jpg", 0);
        m_opkTxt = m_home.writeFile("Flight/slantors/opk.txt", kOpkText);
    }

    static constexpr const char* kOpkText = "# Omega Phi Kappa list\r\n"
                                            "imageName X Y Z Omega Phi Kappa\r\n"
                                            "IMG_0001 500000.0 6000000.0 120.0 0 30 0\r\n"
                                            "IMG_0002 500010.0 6000000.0 120.0 20 0 5\r\n"
                                            "IMG_0003 500020.0 6000000.0 120.0 0 30 0\r\n"
                                            "IMG_0005 500030.0 6000000.0\r\n"
                                            "IMG_0004\t500040.0\t6000000.0\t120.0\t0\t30\t0\r\n"
                                            "IMG_0006 500050.0 6000000.0 120.0 0 0 0\r\n"
                                            "\r\n";
    std::string m_model, m_photos, m_opkTxt;
};

// The first listed photo has no ".jpg" and the second is turned (orientation 6): the first line is
// left out, and every readable line from the second on is written with rotation 90, a later
// photo without its ".jpg" too.
TEST_F(DroneListFixture, LinesBeforeTheFirstPhotoAreLeftOutTheRestTakeItsRotation)
{
    std::vector<std::string> opened;
    mx::platform::setDocumentOpener(
        [&](const std::string& what)
        {
            opened.push_back(what);
            return true;
        });
    const std::string oldT = KORVEL_T;
    KORVEL_T = m_work;
    test::DialogScriptGuard noDialogs;
    const auto result = readPhotoCompanions(m_model);
    KORVEL_T = oldT;
    mx::platform::setDocumentOpener(nullptr);

    EXPECT_TRUE(result.converted);
    EXPECT_TRUE(INDOOR);
    EXPECT_EQ(ShowObliques, ", Alt+LClick for INDOOR");
    EXPECT_EQ(OPKfile, m_photos + "Roof.OPK");
    EXPECT_EQ(DIR_OPK, m_photos);
    // IMG_0001 lies before the first photo found; IMG_0003 has no photo but keeps its line; the
    // short line and the photo looking straight down are left out.
    ASSERT_EQ(DezeOPK, 3);
    const std::vector<std::string> lines(TSOPK.begin(), TSOPK.end());
    const char* expectedNames[] = {"IMG_0002", "IMG_0003", "IMG_0004"};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(lines[i]);
        char image[180] = {};
        double x1, y1, z1, x2, y2, z2;
        float azimuth, pitch, fpc, dx, dy, dz, dist;
        int rotation = -1;
        // The ".OPK" lines as the photo search reads them.
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "%179s%lf%lf%lf%lf%lf%lf%f%f%f%f%f%f%f%d", image, &x1, &y1,
                              &z1, &x2, &y2, &z2, &azimuth, &pitch, &fpc, &dx, &dy, &dz, &dist, &rotation),
                  15);
        EXPECT_STREQ(image, expectedNames[i]);
        EXPECT_EQ(rotation, 90); // orientation 6 of the first photo found
        EXPECT_FLOAT_EQ(fpc, 1.0f);
        EXPECT_NEAR(z2 - z1, 1.0, 1e-9); // the axis point one unit of height away
        EXPECT_NEAR(dz, 1.0, 0.005);     // printed with two decimals
        EXPECT_NEAR(dist, std::hypot(x2 - x1, y2 - y1), 0.005);
    }
    // omega 20: the axis point lies north of the camera; phi 30: west of it.
    EXPECT_NE(lines[0].find(" 0 69 1.00   0.00 0.36 1.00 0.36 90"), std::string::npos) << lines[0];
    EXPECT_NE(
        lines[1].find(
            "500020.000000 6000000.000000 120.000000 500019.422650 6000000.000000 121.000000 270 60 1.00"),
        std::string::npos)
        << lines[1];

    const std::string csv = test::readFile(m_photos + "Roof.CSV");
    EXPECT_EQ(csv.substr(0, csv.find('\n')), mx::photos::kDroneCsvHeader);
    EXPECT_NE(
        csv.find("\nIMG_0003 ,500020.000000, 6000000.000000, 120.000000, 500019.422650, 6000000.000000, "
                 "121.000000, 270, 60, 1.00 ,  -0.58 ,0.00 ,1.00 ,0.58,90\nIMG_0004 ,"),
        std::string::npos)
        << csv;
    EXPECT_EQ(csv.find("IMG_0001"), std::string::npos);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4);
    EXPECT_EQ(test::readFile(OPKfile), test::readFile(m_work + "t.txt"));
    EXPECT_EQ(opened, std::vector<std::string>{m_work + "t.txt"});

    ASSERT_EQ(result.problems.size(), 2u);
    EXPECT_NE(result.problems[0].find("OPK.TXT line 6 left out"), std::string::npos);
    EXPECT_NE(trace().find("OPK.TXT line 6 left out: it holds 3 of the 7 fields"), std::string::npos);
    EXPECT_NE(
        result.problems[1].find("1 lines before the first photo found in " + m_photos + " were left out"),
        std::string::npos)
        << result.problems[1];
    EXPECT_EQ(test::readFile(m_opkTxt), kOpkText);
}

// The search for the first photo and the EXIF reader's run take seconds on a long list: they
// ran on the window's thread before the conversion's job began, the window frozen meanwhile.
TEST_F(DroneListFixture, OrientationIsAskedInTheJobOffTheWindowsThread)
{
    const std::thread::id window = std::this_thread::get_id();
    std::vector<std::thread::id> askedOn;
    readPhotoCompanions(m_model, m_work,
                        [&](const std::string& photo)
                        {
                            askedOn.push_back(std::this_thread::get_id());
                            return exifOrientation(photo);
                        });
    ASSERT_EQ(askedOn.size(), 1u);
    EXPECT_NE(askedOn[0], window);
    EXPECT_EQ(DezeOPK, 3);
}

// No photo of the list is there: every line lies before the first photo found.
TEST_F(CompanionFixture, DroneListWithoutAnyPhotoKeepsNoLine)
{
    const std::string model = m_home.makeFolder("m") + "a.obj";
    m_home.writeFile("m/SLANTORS/OPK.TXT", "h\nh\nIMG_1 500000.0 6000000.0 120.0 20 0 0\n");
    int asked = 0;
    const auto result = readPhotoCompanions(model, m_work,
                                            [&](const std::string&)
                                            {
                                                ++asked;
                                                return 6;
                                            });
    EXPECT_TRUE(result.converted);
    EXPECT_EQ(DezeOPK, 0);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(test::readFile(m_home.file("m/SLANTORS/a.CSV")),
              std::string(mx::photos::kDroneCsvHeader) + "\n");
    ASSERT_FALSE(result.notes.empty());
    EXPECT_NE(result.notes.back().find("1 lines before the first photo found"), std::string::npos);
}

TEST_F(DroneListFixture, LaterOpensReadTheOpkFileUnchanged)
{
    readPhotoCompanions(m_model, m_work, exifOrientation);
    const std::string opk = test::readFile(OPKfile);
    fs::remove(m_photos + "img_0002.JPG"); // the orientation is not looked for again

    mx::photos::forgetPhotoLists();
    const auto again = readPhotoCompanions(m_model, m_work, [](const std::string&) { return 3; });
    EXPECT_FALSE(again.converted);
    EXPECT_EQ(DezeOPK, 3);
    EXPECT_EQ(test::readFile(OPKfile), opk);
    EXPECT_TRUE(TSOPK.begin()->ends_with(" 90")) << *TSOPK.begin();

    // Deleting the ".OPK" converts "OPK.TXT" again; now IMG_0004 tells the orientation.
    fs::remove(OPKfile);
    int asked = 0;
    const auto converted = readPhotoCompanions(m_model, m_work,
                                               [&](const std::string& photo)
                                               {
                                                   ++asked;
                                                   EXPECT_EQ(photo, m_photos + "IMG_0004.jpg");
                                                   return exifOrientation(photo);
                                               });
    EXPECT_TRUE(converted.converted);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(DezeOPK, 1); // the lines before IMG_0004 are left out now
    EXPECT_TRUE(TSOPK.begin()->ends_with(" 0")) << *TSOPK.begin(); // no orientation tag: not turned
}

// A drone list delivered again after the conversion (newer than the ".OPK") is converted again.
TEST_F(DroneListFixture, NewerOpkTxtIsConvertedAgain)
{
    readPhotoCompanions(m_model, m_work, exifOrientation);
    ASSERT_EQ(DezeOPK, 3);
    const std::string opk = OPKfile;
    m_home.writeFile("Flight/slantors/opk.txt", "h\nh\nIMG_0004 1 2 3 0 30 0\n");
    fs::last_write_time(opk, fs::last_write_time(m_opkTxt) - std::chrono::seconds(10));

    mx::photos::forgetPhotoLists();
    const auto again = readPhotoCompanions(m_model, m_work, exifOrientation);
    EXPECT_TRUE(again.converted);
    EXPECT_EQ(DezeOPK, 1);
    EXPECT_EQ(test::readFile(opk).rfind("IMG_0004 ", 0), 0u);

    // Not changed since: read as it is.
    mx::photos::forgetPhotoLists();
    EXPECT_FALSE(readPhotoCompanions(m_model, m_work, exifOrientation).converted);
    EXPECT_EQ(DezeOPK, 1);
}

TEST_F(DroneListFixture, SecondModelForgetsTheFirstModelsPhotos)
{
    readPhotoCompanions(m_model, m_work, exifOrientation);
    ASSERT_EQ(DezeOPK, 3);

    const std::string other = m_home.makeFolder("Other") + "Shed.obj";
    const auto result = readPhotoCompanions(other, m_work, exifOrientation);
    EXPECT_TRUE(INDOOR);
    EXPECT_EQ(DezeOPK, 0);
    EXPECT_TRUE(TSOPK.empty());
    EXPECT_EQ(OPKfile, "");
    EXPECT_EQ(DIR_OPK, "");
    EXPECT_TRUE(result.problems.empty());
}

TEST_F(CompanionFixture, EmptyOrHeaderOnlyDroneList)
{
    const std::string model = m_home.makeFolder("m") + "a.obj";
    m_home.writeFile("m/SLANTORS/OPK.TXT", "");
    auto result = readPhotoCompanions(model, m_work, exifOrientation);
    EXPECT_FALSE(result.converted);
    EXPECT_EQ(DIR_OPK, m_home.file("m/SLANTORS/"));
    EXPECT_EQ(DezeOPK, 0);
    EXPECT_FALSE(fs::exists(OPKfile));

    m_home.writeFile("m/SLANTORS/OPK.TXT", "header\nheader\n");
    result = readPhotoCompanions(model, m_work, exifOrientation);
    EXPECT_TRUE(result.converted);
    EXPECT_EQ(DezeOPK, 0);
    EXPECT_EQ(test::readFile(m_home.file("m/SLANTORS/a.CSV")),
              std::string(mx::photos::kDroneCsvHeader) + "\n");
}

// A long list used to be shown whole (38 MB in the text viewer), and an image name that a
// spreadsheet takes for a formula was written bare into the ".CSV".
TEST_F(CompanionFixture, LongDroneListIsShownInPartAndNamesStayTextInTheCsv)
{
    const std::string model = m_home.makeFolder("m") + "a.obj";
    std::string text = "header\nheader\nIMG_0000 499999.0 6000000.0 120.0 20 0 0\n"
                       "=HYPERLINK(\"http://x\") 500000.0 6000000.0 120.0 20 0 0\n";
    for (int i = 1; i < 1500; ++i)
        text += mx::platform::format("IMG_%04d %d.0 6000000.0 120.0 20 0 0\n", i, 500000 + i);
    m_home.writeFile("m/SLANTORS/OPK.TXT", text);
    makePhoto(m_home.file("m/SLANTORS/IMG_0000.jpg"), 0);
    const auto result = readPhotoCompanions(model, m_work, exifOrientation);
    ASSERT_TRUE(result.converted);
    EXPECT_EQ(DezeOPK, 1501);
    const std::string csv = test::readFile(m_home.file("m/SLANTORS/a.CSV"));
    EXPECT_NE(csv.find("\n\"'=HYPERLINK(\"\"http://x\"\")\" ,500000.000000,"), std::string::npos)
        << csv.substr(0, 300);
    const std::string shown = test::readFile(m_work + "t.txt");
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1001);
    EXPECT_NE(shown.find("\n... 501 more lines; the whole list is " + OPKfile + "\n"), std::string::npos);
    const std::string opk = test::readFile(OPKfile);
    EXPECT_EQ(std::count(opk.begin(), opk.end(), '\n'), 1501);
}

TEST(DronePhotoFile, NameWithOrWithoutExtensionAnyCaseNeverOutsideTheFolder)
{
    test::TempHome home;
    const std::string folder = home.makeFolder("p");
    const std::string photo = home.writeFile("p/Dji_0007.JPG", "x");
    home.writeFile("secret.jpg", "x");
    EXPECT_EQ(mx::photos::dronePhotoFile(folder, "DJI_0007"), photo);
    EXPECT_EQ(mx::photos::dronePhotoFile(folder, "dji_0007.jpg"), photo);
    EXPECT_EQ(mx::photos::dronePhotoFile(folder, "DJI_0007.tif"), photo);
    EXPECT_EQ(mx::photos::dronePhotoFile(folder, "DJI_0008"), "");
    EXPECT_EQ(mx::photos::dronePhotoFile(folder, "../secret"), "");

    // The folder listed once answers the same for a whole list of names.
    home.writeFile("p/twin.jpg", "x");
    home.writeFile("p/TWIN.jpg", "x");
    const mx::platform::FolderIndex photos(folder);
    const std::pair<const char*, std::string> rows[] = {
        {"DJI_0007", photo}, {"dji_0007.jpg", photo}, {"DJI_0007.tif", photo},
        {"DJI_0008", ""},    {"../secret", ""},       {"twin", folder + "twin.jpg"},
        {"Twin", ""}, // two spellings differ from it only in case: none is taken
    };
    for (const auto& [image, expected] : rows)
        EXPECT_EQ(mx::photos::dronePhotoFile(photos, image), expected) << image;
}

} // namespace

// ---- Through the model open --------------------------------------------------------------------

// The model open of the program tells the photo library, which reads the drone list beside the
// model and hands its count back for the caption; the next model forgets it.
TEST(PhotoCompanionsOfTheOpen, DroneListBesideTheModelIsCountedAndForgottenByTheNext)
{
    test::DialogScriptGuard dialogs;
    std::vector<std::string> shown; // the converted list is shown to the user
    mx::platform::setDocumentOpener(
        [&shown](const std::string& file)
        {
            shown.push_back(file);
            return true;
        });
    std::string house, other;
    test::MainFormOptions options;
    options.beforeStart = [&](const std::string& home)
    {
        house = test::copySampleHouse(home + "site/");
        other = test::copySampleHouse(home + "other/");
        std::filesystem::create_directories(home + "site/SLANTORS");
        std::ofstream(home + "site/SLANTORS/OPK.TXT") << "h\nh\n"
                                                         "IMG_1 700000 3550000 40 0 30 0\n"
                                                         "IMG_2 700010 3550000 40 0 30 0\n";
        makePhoto(home + "site/SLANTORS/IMG_1.jpg", 0);
        GlobalARGVforDebug = house;
    };
    options.startupOpen = [](TFormOv3& form) { form.ReadModelBtnClick(nullptr); };
    test::MainFormSession session(options);
    EXPECT_EQ(DezeOPK, 2);
    EXPECT_TRUE(INDOOR);
    EXPECT_NE(session.form().windowTitle().toStdString().find("  2 INDOOR IMAGES"), std::string::npos)
        << session.form().windowTitle().toStdString();

    GlobalARGVforDebug = other;
    session.form().ReadModelBtnClick(nullptr);
    EXPECT_EQ(DezeOPK, 0);
    EXPECT_TRUE(TSOPK.empty());
    EXPECT_EQ(session.form().windowTitle().toStdString().find("INDOOR IMAGES"), std::string::npos);
    EXPECT_EQ(shown.size(), 1u);
    mx::platform::setDocumentOpener({});
}

// The open's conversion of a drone list asks the EXIF reader on the job's worker, the window
// turning meanwhile. This reader waits until the window's thread has seen it start (a timer of
// the window's thread says go); it ran on the window's thread once, which then stood still.
TEST(PhotoCompanionsOfTheOpen, DroneListOrientationIsAskedWhileTheWindowTurns)
{
    test::DialogScriptGuard dialogs;
    mx::platform::setDocumentOpener([](const std::string&) { return true; });
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::string tools;
    test::MainFormOptions options;
    options.beforeStart = [&](const std::string& home)
    {
        const std::string house = test::copySampleHouse(home + "site/");
        std::filesystem::create_directories(home + "site/SLANTORS");
        std::ofstream(home + "site/SLANTORS/OPK.TXT") << "h\nh\nIMG_1 700000 3550000 40 0 30 0\n";
        makePhoto(home + "site/SLANTORS/IMG_1.jpg", 0);
        tools = home + "tools/";
        std::filesystem::create_directories(tools);
        // The loop's limit is a safety net only: the verdict is whether go came.
        std::ofstream(tools + "exiftool") << "#!/bin/sh\n: > '" << tools << "started'\n"
                                          << "i=0\nwhile [ ! -e '" << tools << "go' ] && [ $i -lt 600 ]; do "
                                          << "sleep 0.05; i=$((i+1)); done\n"
                                          << "[ -e '" << tools << "go' ] && : > '" << tools << "seen'\n"
                                          << "echo 'Orientation                     : 6'\n";
        std::filesystem::permissions(tools + "exiftool", std::filesystem::perms::owner_all);
        ::setenv("PATH", (tools + ":" + path).c_str(), 1);
        GlobalARGVforDebug = house;
    };
    options.startupOpen = [](TFormOv3& form) { form.ReadModelBtnClick(nullptr); };
    test::qtApp();
    QTimer turns; // fires only while the window's thread turns its event loop
    QObject::connect(&turns, &QTimer::timeout,
                     [&]
                     {
                         if (!tools.empty() && std::filesystem::exists(tools + "started"))
                             std::ofstream(tools + "go").flush();
                     });
    turns.start(10);
    test::MainFormSession session(options);
    turns.stop();
    ::setenv("PATH", path.c_str(), 1);
    mx::platform::setDocumentOpener({});
    EXPECT_TRUE(std::filesystem::exists(tools + "seen")) << "the reader ran while the window stood still";
    ASSERT_EQ(DezeOPK, 1);
    EXPECT_TRUE(TSOPK.begin()->ends_with(" 90")) << *TSOPK.begin();
}
