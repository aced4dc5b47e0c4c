// Model folders received from strangers, through the assembled program: every file the open, the
// models catalogue and the packing read beside a model is read within a bound, whatever size it
// claims (a sparse file, a link into /proc), every name a file gives is taken only inside the
// model's folder, and heavy textures are decoded while the window turns. Each memory case runs in
// a child process that cannot take much more than the bound, so a fault ends the child, not the
// machine.
#include "AddExportSession.h"
#include "CameraHull.h"

#include "engine/Engine.h"
#include "engine/render/TextureDecoder.h"
#include "gis/VectorLayer.h"
#include "models/CropClean.h"
#include "models/Geocoding.h"
#include "models/ModelExport.h"
#include "models/ModelOpen.h"
#include "models/SimilarityFit.h"
#include "models/ModelsCatalogue.h"
#include "models/ModelsState.h"
#include "models/forms/UnitModels.h"
#include "photos/FootprintSets.h"
#include "platform/Paths.h"
#include "view/SphereMarkers.h"
#include "platform/Zip.h"
#include "support/MemoryLimit.h"
#include "support/ProgressiveJpeg.h"
#include "support/QtApp.h"
#include "support/Wait.h"

#include <QOpenGLWidget>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace
{

const char* kOpenTitle = "Open the  model(s). ";
constexpr std::size_t kChildGrowth = std::size_t(512) << 20;

// The main window without a model, opened on files by File > "Open".
struct OpenSession
{
    // Opens model; then queues the dialogs the open asks for.
    void open(const std::string& model, const std::function<void()>& then = {})
    {
        test::expectOpenFiles(kOpenTitle, {model});
        if (then)
            then();
        form().OpenFrommenu->trigger();
    }
    TFormOv3& form() { return session.form(); }
    ~OpenSession()
    {
        Ov3d_Clear();
        mx::shell::closeComprehensiveLog();
        mx::shell::resetModelState();
    }

    test::DialogScriptGuard dialogs; // made first, so it outlives the window
    test::MainFormSession session;
};

std::string traceText()
{
    if (fp_prt)
        std::fflush(fp_prt);
    return test::readFile(LogFile);
}

// Ends a child process: 0 when it met no test failure, every dialog expected came and ok holds,
// else 1 with why on stderr.
[[noreturn]] void endChild(const test::DialogScriptGuard& dialogs, bool ok, const std::string& why)
{
    const bool passed = ok && dialogs.pending() == 0 && !::testing::Test::HasFailure();
    if (!passed)
        std::fprintf(stderr, "%s\n", why.c_str());
    std::fflush(stderr);
    std::_Exit(passed ? 0 : 1);
}

} // namespace

// "mtllib ../../../../../../../../proc/self/pagemap" in a received ".obj.zip" made the open read
// that endless file into memory until the system killed the program. The model opens with its
// geometry, and the library is named in the notes, unread.
TEST(ReceivedFiles, MaterialLibraryClimbingOutOfAnUnpackedModelIsNotRead)
{
    test::TempHome files;
    const std::string folder = files.makeFolder("zip");
    const std::string climb = "../../../../../../../../../../proc/self/pagemap";
    std::string error;
    ASSERT_TRUE(mx::platform::packZip(
        folder + "house.OBJ.ZIP",
        {{.name = "a/house.obj", .sourcePath = "", .content = test::houseObjText(climb)},
         {.name = "a/house.prj", .sourcePath = test::sampleHouseFolder() + "house.prj", .content = ""}},
        error))
        << error;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            OpenSession s;
            test::limitAddressSpaceGrowth(kChildGrowth);
            s.open(folder + "house.OBJ.ZIP");
            const std::string trace = traceText();
            endChild(s.dialogs,
                     fileLoaded != 0 && Ov3d_LayerCount() == 2 &&
                         trace.find("Model read note: material library " + climb +
                                    " leads outside the folder") != std::string::npos,
                     trace);
        },
        ::testing::ExitedWithCode(0), "");
}

// A ".prj" that is a link into /proc ended the program ("basic_filebuf::underflow error reading
// the file"). It is refused with its reason and the model opens without a coordinate system.
TEST(ReceivedFiles, PrjThatCannotBeReadIsRefusedAndTheOpenGoesOn)
{
    test::TempHome files;
    const std::string house = test::copySampleHouse(files.path() + "house/");
    const std::string prj = files.path() + "house/house.prj";
    fs::remove(prj);
    fs::create_symlink("/proc/self/pagemap", prj);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            OpenSession s;
            test::limitAddressSpaceGrowth(kChildGrowth);
            s.open(house, [&] { test::expectMessageBox("cannot be read from " + prj + ": ", test::kIdOk); });
            endChild(s.dialogs, fileLoaded != 0 && GlobalCS.isEmpty() && EPSG == 0 && Ov3d_LayerCount() > 0,
                     "not opened");
        },
        ::testing::ExitedWithCode(0), "");
}

// A received COB model was read whole by its structure check before the importer saw it: a sparse
// file of 2 GB behind a COB header took 2 GB. A COB file larger than any COB model is refused
// unread with its reason, in a process that could not take it whole, and the program goes on.
TEST(ReceivedFiles, CobFileLargerThanAnyModelIsRefusedUnread)
{
    test::TempHome files;
    const std::string folder = files.makeFolder("house");
    const std::string cob = folder + "house.cob";
    addexport::writeText(cob, test::readFile(std::string(MX_TEST_DATA_DIR) + "/engine/fuzz/cob/box.cob"));
    fs::resize_file(cob, std::uintmax_t(2) << 30); // the rest a hole: no disk taken
    fs::copy_file(test::sampleHouseFolder() + "house.prj", folder + "house.prj");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            OpenSession s;
            test::limitAddressSpaceGrowth(kChildGrowth);
            s.open(cob,
                   [&]
                   {
                       test::expectMessageBox("Can not read the model\n" + cob +
                                                  "\nthe COB file is too large: 2147483648 bytes, at most "
                                                  "536870912 bytes are read",
                                              test::kIdOk);
                   });
            endChild(s.dialogs, fileLoaded == 0 && fs::file_size(cob) == (std::uintmax_t(2) << 30), "opened");
        },
        ::testing::ExitedWithCode(0), "");
}

// A received model read whole went as far as the file did: a ".qmf" claiming 20 GB was given all of
// that memory at once, an OBJ of 2 GB without a line end was held whole while its first line was
// looked for, and a UTF-16 Collada file of 2 GB was read whole to be decoded. Each is refused at its bound
// through File > "Open", in a process that could not take it, with the reason, and the program goes on.
TEST(ReceivedFiles, ModelFilesPastTheirBoundAreRefusedUnread)
{
    struct Case
    {
        const char* name;
        unsigned long long size;
        const char* start;
        const char* says;
    };
    const Case cases[] = {
        {"house.qmf", 20ULL << 30, "MXQMF\r\n\x1a",
         "is too large: 21474836480 bytes, at most 17179869184 bytes are read"},
        {"house.obj", 2ULL << 30, "v 0 0 0", "a line is longer than 64 MB, which no model's line is"},
        {"house.dae", 2ULL << 30, "\xFF\xFE",
         "the file is too large: 2147483648 bytes, at most 268435456 bytes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::TempHome files;
        const std::string model = files.makeSparseFile(std::string("house/") + c.name, c.size, c.start);
        fs::copy_file(test::sampleHouseFolder() + "house.prj", files.path() + "house/house.prj");
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(
            {
                OpenSession s;
                test::limitAddressSpaceGrowth(kChildGrowth);
                s.open(model, [&] { test::expectMessageBox(c.says, test::kIdOk); });
                endChild(s.dialogs, fileLoaded == 0 && fs::file_size(model) == c.size, "opened");
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// The files that commands read beside a received model, control points, regions to delete, the
// drone photo list, a panel file and the list of oblique footprint files, were read whole, as far as they
// went: a sparse file of 3 GB under such a name took 3 GB, one leading to /proc read on without end. Each
// stops at its bound, in a process that could not take more, and the command is told why.
TEST(ReceivedFiles, CompanionFilesOfCommandsStopAtTheirBound)
{
    test::TempHome files;
    const std::string endless = files.file("site/Site.ONC");
    files.makeFolder("site");
    fs::create_symlink("/proc/self/pagemap", endless);
    const std::string model = files.writeFile("site/Site.obj", "v 0 0 0\n");
    const std::string regions = files.makeSparseFile("site/Site_Todelete.txt", 3ULL << 30, "1 0 0 0 1\n");
    const std::string photos =
        files.makeSparseFile("site/SLANTORS/Site.OPK", 3ULL << 30, "IMG_1.JPG 0 0 100\n");
    const std::string footprints = files.makeSparseFile("site/SlantorSlantor.txt", 3ULL << 30, "");
    const std::string panel = files.file("site/Panels/Panel-1_1.dae");
    files.makeFolder("site/Panels");
    fs::create_symlink("/proc/self/pagemap", panel);
    const double oc[3] = {0, 0, 0};
    const mx::models::ControlPair known[] = {
        {{0, 0, 0}, {1000, 2000, 0}}, {{10, 0, 0}, {1010, 2000, 0}}, {{0, 10, 5}, {1000, 2010, 5}}};
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test::limitAddressSpaceGrowth(kChildGrowth);
            std::vector<mx::models::ControlPair> pairs;
            int lines = 0;
            std::string error;
            EXPECT_FALSE(mx::models::readRectifyPairs(endless, pairs, lines, error));
            EXPECT_EQ(error,
                      "Cannot open ONC file: " + endless +
                          " (it is too large: more than 16777216 bytes, at most 16777216 bytes are read)");
            std::vector<mx::models::CLEAN> cleaning;
            int skipped = 0;
            EXPECT_FALSE(mx::models::readCleaningRegions(regions, oc, cleaning, skipped, error));
            EXPECT_EQ(error, "Can not read\n" + regions +
                                 "\nIt is too large: 3221225472 bytes, at most 67108864 bytes are read");
            const auto fit = mx::models::fitSimilarity3D(known, error);
            EXPECT_TRUE(fit.has_value());
            if (fit)
            {
                EXPECT_EQ(mx::models::writeMovedPhotoList(model, files.file("site/Site_rectified.OBJ"), *fit,
                                                          error),
                          -1);
            }
            EXPECT_EQ(error, "The photo list " + photos +
                                 " is too large: 3221225472 bytes, at most 67108864 bytes are read");
            EXPECT_EQ(mx::models::panelTextureFromDae(panel), "");
            const bool peakReset = test::resetPeakMemory();
            const long before = test::statusKilobytes("VmRSS:");
            EXPECT_TRUE(mx::photos::readFootprintList(footprints).empty());
            const long grown = test::statusKilobytes("VmHWM:") - before;
            if (peakReset && !test::underSanitizer())
            {
                EXPECT_LT(grown, 160L << 10) << "peak grew by " << grown << " kB reading the footprint list";
            }
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A 2 GB sparse "offset.txt" was read to its first line end, 3.5 GB, before the window showed.
// Its first line is refused at its bound and the user is told; the model opens without an offset.
TEST(ReceivedFiles, HugeOffsetFileIsRefusedAtItsBound)
{
    test::TempHome files;
    const std::string house = test::copySampleHouse(files.path() + "house/");
    fs::remove(files.path() + "house/offset.txt");
    files.makeSparseFile("house/offset.txt", 2ULL << 30, "700000 3550000 0");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            OpenSession s;
            test::limitAddressSpaceGrowth(kChildGrowth);
            s.open(house,
                   [] { test::expectMessageBox("offset line is longer than 4096 characters", test::kIdOk); });
            endChild(s.dialogs, fileLoaded != 0 && Offset[0] == 0.0 && Offset[1] == 0.0,
                     "not opened as it should");
        },
        ::testing::ExitedWithCode(0), "");
}

// A camera hull whose ".prj" is a 2 GB sparse file took 2.2 GB at the open. The hull is refused
// with the file and its cause, and the open goes on.
TEST(ReceivedFiles, HullWithAHugePrjIsRefusedAndTheOpenGoesOn)
{
    test::TempHome files;
    const std::string house = test::copySampleHouse(files.path() + "hull/");
    test::writeCameraHull(files.path() + "hull/");
    const std::string prj = files.makeSparseFile("hull/cams_convexhull.prj", 2ULL << 30, "GEOGCS[");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            OpenSession s;
            test::limitAddressSpaceGrowth(kChildGrowth);
            s.open(house);
            const auto& notes = mx::models::openNotes().lines;
            endChild(s.dialogs,
                     fileLoaded != 0 && !ConvexHullCenterPoint && notes.size() == 1 &&
                         notes[0].find(prj + " of its set is too large") != std::string::npos,
                     notes.empty() ? "no note" : notes[0]);
        },
        ::testing::ExitedWithCode(0), "");
}

// A 2 GB sparse model-information file took 4.3 GB, and one of 60 MB of line ends 2.3 GB, in
// "Explore 3D models": each was read whole for its first two lines. Neither is read past them,
// neither is catalogued, and the house is.
TEST(ReceivedFiles, ModelInformationFilesAreReadOnlyToTheirRecord)
{
    test::TempHome files;
    const std::string master = files.makeFolder("master");
    const std::string house = test::copySampleHouse(master + "house/");
    addexport::writeText(mx::platform::changeExtension(house, "_INF.CSV"),
                         std::string(mx::models::kModelInformationHeader) + "\nHouse," + house +
                             ",2024-01-01 00:00:00,2024-02-01 00:00:00,699990.0,700010.0,3549990.0,"
                             "3550010.0,0.0,9.0,66,34,,comment,32.1,34.8\n");
    files.makeSparseFile("master/sparse/x_INF.CSV", 2ULL << 30);
    addexport::writeText(master + "ends/y_INF.CSV", std::string(60u << 20, '\n'));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            addexport::Session s(house);
            test::limitAddressSpaceGrowth(kChildGrowth);
            test::expectFolder("Select the master drive/folder", master);
            s.form().Explore3Dmodels1->trigger();
            endChild(s.dialogs,
                     FormModels && FormModels->WorkBookGrid1->rowCount() == 1 &&
                         FormModels->WorkBookGrid1->item(0, 5)->text().toStdString() == house,
                     "not catalogued as it should");
        },
        ::testing::ExitedWithCode(0), "");
}

// "Zip the model" with small JPG took 2.6 GB on a texture of a few hundred bytes declaring a
// progressive 20000 x 20000 picture: libjpeg held all its coefficients while it scaled it down.
// The texture is packed as it is, and the packing takes no such memory.
TEST(ReceivedFiles, SmallJpgPackingCountsProgressiveCoefficientsBeforeDecoding)
{
    test::TempHome files;
    const std::string folder = files.path() + "house/";
    const std::string house = test::copySampleHouse(folder);
    const std::string texture = test::progressiveJpegDeclaring(20000, 20000);
    addexport::writeText(folder + "house.jpg", texture);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            addexport::Session s(house);
            test::limitAddressSpaceGrowth(std::size_t(3) << 30);
            EXPECT_TRUE(test::waitUntil([] { return Ov3d_ReadFlag(OV3D_FLAG_TEXTURES_LOADING) == 0; }));
            if (!test::resetPeakMemory())
                endChild(s.dialogs, true, "");
            const long before = test::statusKilobytes("VmRSS:");
            test::expectMessageBox("house_small.OBJ.ZIP\nCreated", test::kIdOk);
            s.form().ReduceJPJ1->trigger();
            const long grown = test::statusKilobytes("VmHWM:") - before;
            const std::string out = files.makeFolder("out");
            std::string error;
            const bool unpacked = mx::platform::unpackZip(folder + "house_small.OBJ.ZIP", out, error);
            const bool small = test::underSanitizer() || grown < (256 << 10);
            endChild(s.dialogs, unpacked && test::readFile(out + "house.jpg") == texture && small,
                     "peak grew by " + std::to_string(grown) + " kB; " + error);
        },
        ::testing::ExitedWithCode(0), "");
}

// The textures of a model were decoded on the window's thread as its first frame was drawn, so an
// open with heavy textures froze the window until the last was read. With the decoder held, the
// open ends, its first frame is on the screen (the house in its material colours) and the window
// turns; once the decoder goes on, the view shows the texture by itself.
TEST(ReceivedFiles, OpenEndsAndTheWindowTurnsWhileTexturesAreDecoded)
{
    test::TempHome files;
    const std::string house = test::copySampleHouse(files.path() + "house/");
    OpenSession s;
    auto* view = s.form().ViewPanel->findChild<QOpenGLWidget*>();
    ASSERT_NE(view, nullptr);
    mx::engine::TextureDecoder& decoder = mx::engine::instance().textureDecoder();
    decoder.hold(true);
    s.open(house);
    EXPECT_NE(fileLoaded, 0);
    EXPECT_TRUE(s.form().windowTitle().contains("s read in"));
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_TEXTURES_LOADING), 1);
    bool turned = false;
    QTimer::singleShot(0, [&turned] { turned = true; });
    EXPECT_TRUE(test::waitUntil([&turned] { return turned; }));
    // The lawn around the house is green only in its texture.
    const auto greenPixels = [view]
    {
        const QImage picture = view->grabFramebuffer();
        int green = 0;
        for (int y = 0; y < picture.height(); y += 2)
            for (int x = 0; x < picture.width(); x += 2)
            {
                const QColor c = picture.pixelColor(x, y);
                green += c.green() > c.red() + 20 && c.green() > c.blue() + 20;
            }
        return green;
    };
    EXPECT_EQ(greenPixels(), 0);
    decoder.hold(false);
    EXPECT_TRUE(test::waitUntil([] { return Ov3d_ReadFlag(OV3D_FLAG_TEXTURES_LOADING) == 0; }));
    EXPECT_GT(greenPixels(), 100);
}
