/*
 * Checks the preference commands from the inside out. The helpers behind them are called directly,
 * with tables of inputs and small files in a temporary home: sepia toning, the render mode cycle,
 * texture copies, the state of the Files menu and the texture limits. The later tests start a main
 * form session, trigger its menu actions and read the outcome from the controls, the shell's
 * globals, the engine's flags and the stored settings. Much of that state is global, so steps
 * within a test build on one another and their order matters.
 */
#include "engine/ov3dx.h"
#include "imaging/Dib.h"
#include "platform/IniFile.h"
#include "shell/Preferences.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/forms/ControlsAwaitingCommands.h"
#include "shell/forms/MainWindowControls.h"
#include "shell/forms/Unit1.h"
#include "support/MainFormSession.h"
#include "support/MemoryLimit.h"
#include "support/ProgressiveJpeg.h"
#include "support/TempHome.h"
#include "support/UserSteps.h"
#include "support/Wait.h"
#include "support/XServerInput.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// Fills the pixel by field name, so the arguments stay in red, green, blue order whatever order
// TRGB keeps its bytes in.
TRGB rgb(uint8_t r, uint8_t g, uint8_t b)
{
    TRGB p;
    p.Red = r;
    p.Green = g;
    p.Blue = b;
    return p;
}

// A JPEG of one colour, made with Qt so the fixture does not depend on the code under test.
std::string writeJpeg(const std::string& path, QColor colour, int width = 16, int height = 8)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    // ASSERT_ macros need a function that returns void, so a failed save is only recorded here and
    // the path is returned all the same. Quality 100 keeps the loss small enough for the colour
    // checks.
    EXPECT_TRUE(image.save(QString::fromStdString(path), "JPG", 100));
    return path;
}

// Directory iteration has no fixed order, so the names are sorted before they are compared with a
// whole list. Comparing the full list also catches stray files a command leaves behind. Sorting is
// by character code, which puts "roof.jpg" before "roof_GRAY.JPG".
std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(Sepia, PixelTable)
{
    struct Case
    {
        TRGB in, out;
    };
    // The results fit the usual sepia weights. Red of the first case is 0.393 * 200 + 0.769 * 150
    // + 0.189 * 100 = 212.85, cut to 212. For white the blue weights add up to 0.937, so 0.937 *
    // 255 = 238.9 becomes 238, while red and green pass 255 and are held there.
    const Case cases[] = {
        {rgb(200, 150, 100), rgb(212, 189, 147)}, // fractions dropped: 212.85, 189.5, 147.6
        {rgb(255, 255, 255), rgb(255, 255, 238)}, // red and green limited to 255
        {rgb(0, 0, 0), rgb(0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        // The channels are bytes, which to_string() takes as integers, so a failing case is named
        // by its numbers, such as 200,150,100.
        SCOPED_TRACE(std::to_string(c.in.Red) + "," + std::to_string(c.in.Green) + "," +
                     std::to_string(c.in.Blue));
        const TRGB out = mx::shell::sepiaPixel(c.in);
        EXPECT_EQ(out.Red, c.out.Red);
        EXPECT_EQ(out.Green, c.out.Green);
        EXPECT_EQ(out.Blue, c.out.Blue);
    }
}

TEST(Sepia, TonesEveryPixelOfA24BitImageAndLeavesOtherDepths)
{
    TDibImage colour;
    ASSERT_TRUE(colour.NewDIB(3, 2, 24, BI_RGB, 0, 0, false, nullptr));
    // Rows are reached one by one through GetScanline(), because DIB rows are padded to a multiple
    // of four bytes: three 24-bit pixels take 9 bytes but the row takes 12. Running on from one
    // row into the next would write into the padding.
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 3; ++x)
            reinterpret_cast<TRGB*>(colour.GetScanline(row))[x] = rgb(200, 150, 100);
    // The return value equals the image height, here 2 rows.
    EXPECT_EQ(SepiaDib(&colour), 2);
    // Every pixel is read back, so a loop that stops short of the last column or row would show up
    // as an untoned 200, 150, 100.
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 3; ++x)
        {
            const TRGB p = reinterpret_cast<TRGB*>(colour.GetScanline(row))[x];
            EXPECT_EQ(p.Red, 212);
            EXPECT_EQ(p.Green, 189);
            EXPECT_EQ(p.Blue, 147);
        }

    TDibImage grey;
    ASSERT_TRUE(grey.NewDIB(4, 3, 8, BI_RGB, 256, 0, false, nullptr));
    std::memset(grey.GetScanline(0), 77, 4);
    // The height comes back for an 8-bit image too, although its pixels stay as they were, so the
    // return value does not tell whether anything was toned.
    EXPECT_EQ(SepiaDib(&grey), 3);
    EXPECT_EQ(grey.GetScanline(0)[0], 77);
}

TEST(RenderMode, TogglesGiveThreeZeroEightFromStart)
{
    int counter = 0;
    std::vector<int> values;
    // The counter is raised before the call, so the first press passes 1. Counts 1, 2 and 3 give
    // 3, 0 and 8, and count 4 starts the cycle again with 3.
    for (int press = 0; press < 6; ++press)
        values.push_back(mx::shell::renderModeFlagValue(++counter));
    EXPECT_EQ(values, (std::vector<int>{3, 0, 8, 3, 0, 8}));
}

TEST(TextureCopy, GrayIsBuiltOnceAndRebuiltAfterDeletion)
{
    test::TempHome home;
    const std::string source = writeJpeg(home.file("roof.jpg"), QColor(200, 150, 100));
    const std::string copy = home.file("roof_GRAY.JPG");
    std::string error;

    ASSERT_TRUE(mx::shell::makeTextureCopy(source, copy, mx::shell::TextureFilter::Gray, error)) << error;
    QImage built(QString::fromStdString(copy));
    ASSERT_FALSE(built.isNull());
    EXPECT_TRUE(built.isGrayscale());
    EXPECT_EQ(built.width(), 16);

    // An existing copy is used as it is.
    std::FILE* f = std::fopen(copy.c_str(), "wb");
    // The marker is not a picture, so a rebuild would replace it. That it survives shows that the
    // presence of the copy decides, not its content; deleting the file is what brings a new one.
    std::fputs("marker", f);
    std::fclose(f);
    ASSERT_TRUE(mx::shell::makeTextureCopy(source, copy, mx::shell::TextureFilter::Gray, error));
    EXPECT_EQ(test::readFile(copy), "marker");

    fs::remove(copy);
    ASSERT_TRUE(mx::shell::makeTextureCopy(source, copy, mx::shell::TextureFilter::Gray, error));
    EXPECT_FALSE(QImage(QString::fromStdString(copy)).isNull());
    // Only the source and the finished copy remain, so building leaves no temporary file in the
    // folder.
    EXPECT_EQ(folderEntries(home.path()), (std::vector<std::string>{"roof.jpg", "roof_GRAY.JPG"}));
}

TEST(TextureCopy, SepiaCopyHoldsTonedColours)
{
    test::TempHome home;
    const std::string source = writeJpeg(home.file("t.jpg"), QColor(200, 150, 100));
    const std::string copy = home.file("t_SEPIA.JPG");
    std::string error;
    ASSERT_TRUE(mx::shell::makeTextureCopy(source, copy, mx::shell::TextureFilter::Sepia, error)) << error;
    // The source is one flat colour, so one pixel stands for the whole picture; (5, 4) lies well
    // inside its 16 x 8 pixels.
    const QColor pixel = QImage(QString::fromStdString(copy)).pixelColor(5, 4);
    // Two JPEG round trips of a flat colour move a channel by a few steps at most.
    EXPECT_NEAR(pixel.red(), 212, 4);
    EXPECT_NEAR(pixel.green(), 189, 4);
    EXPECT_NEAR(pixel.blue(), 147, 4);
}

TEST(TextureCopy, UndecodableSourceWritesNothing)
{
    test::TempHome home;
    const std::string source = home.writeFile("broken.jpg", "not a picture");
    std::string error;
    EXPECT_FALSE(mx::shell::makeTextureCopy(source, home.file("broken_GRAY.JPG"),
                                            mx::shell::TextureFilter::Gray, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(mx::shell::makeTextureCopy(home.file("missing.jpg"), home.file("missing_SEPIA.JPG"),
                                            mx::shell::TextureFilter::Sepia, error));
    EXPECT_FALSE(mx::shell::makeTextureCopy(source, "", mx::shell::TextureFilter::Gray, error));
    // None of the three refusals leaves a partly written or empty copy behind, and the source
    // keeps its content.
    EXPECT_EQ(folderEntries(home.path()), (std::vector<std::string>{"broken.jpg"}));
    EXPECT_EQ(test::readFile(source), "not a picture");
}

TEST(FilesMenu, StateFollowsPhotosLayersBillboardsAndModelFiles)
{
    test::TempHome home;
    const std::string model = home.writeFile("m/house.obj", "v 0 0 0\n");
    const std::string other = home.writeFile("n/shed.obj", "v 0 0 0\n");
    // Only shed.obj has a deletion file beside it, so that file is what separates the two model
    // cases in the table.
    home.writeFile("n/shed_Todelete.txt", "1 0 0 0 1\n");

    // Sets the four inputs by name and leaves any other member at its default, which keeps each
    // table row to the values that matter for it.
    auto inputs = [](int obliques, std::vector<std::string> shown, int billboards, std::string modelFile)
    {
        mx::shell::FilesMenuInputs in;
        in.obliqueCount = obliques;
        in.shownLayers = std::move(shown);
        in.billboardCount = billboards;
        in.modelFileName = std::move(modelFile);
        return in;
    };
    struct Case
    {
        const char* name;
        mx::shell::FilesMenuInputs in;
        bool withObliques, roofPlanes, labels, exportGcp, clean;
        std::string todelete;
    };
    // Each row isolates one rule. One billboard is enough to check the labels item, but exporting
    // needs two. A layer named "house_roof" does not count as a roof plane, while
    // "R3_roof_polygon_geometry" does. An existing model gives the name of its deletion file even
    // when that file is absent, and only its presence shows the clean command; a model file that
    // is gone gives no name at all.
    const Case cases[] = {
        {"nothing loaded", inputs(0, {}, 0, ""), false, false, false, false, false, ""},
        {"one billboard", inputs(0, {}, 1, ""), false, false, true, false, false, ""},
        {"two billboards", inputs(0, {}, 2, ""), false, false, true, true, false, ""},
        {"obliques", inputs(12, {}, 0, ""), true, false, false, false, false, ""},
        {"roof plane shown", inputs(0, {"house_walls", "R3_roof_polygon_geometry"}, 0, ""), false, true,
         false, false, false, ""},
        {"other layers only", inputs(0, {"house_roof"}, 0, ""), false, false, false, false, false, ""},
        {"model without deletion file", inputs(0, {}, 0, model), false, false, false, false, false,
         home.file("m/house_Todelete.txt")},
        {"model with deletion file", inputs(0, {}, 0, other), false, false, false, false, true,
         home.file("n/shed_Todelete.txt")},
        {"model file gone", inputs(0, {}, 0, home.file("gone/x.obj")), false, false, false, false, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const mx::shell::FilesMenuState s = mx::shell::filesMenuState(c.in);
        EXPECT_EQ(s.withObliquesVisible, c.withObliques);
        EXPECT_EQ(s.showRoofPlanesChecked, c.roofPlanes);
        EXPECT_EQ(s.showLabelsChecked, c.labels);
        EXPECT_EQ(s.exportGcpVisible, c.exportGcp);
        EXPECT_EQ(s.cleanModelVisible, c.clean);
        EXPECT_EQ(s.todeleteVerticesFile, c.todelete);
    }
}

TEST(TextureLimit, CaptionsGiveTheirLimits)
{
    EXPECT_EQ(mx::shell::textureLimitFromCaption("16384"), 16384);
    EXPECT_EQ(mx::shell::textureLimitFromCaption("8192"), 8192);
    EXPECT_EQ(mx::shell::textureLimitFromCaption("4096"), 4096);
    // A caption outside the three known limits gives 0, even though it reads as a number; plain
    // number parsing would give 2048.
    EXPECT_EQ(mx::shell::textureLimitFromCaption("2048"), 0);
}

// ---- The commands on the main window ------------------------------------------------------------

namespace
{

using test::shownOnToolBar;

// Visibility of the 36 controls the solar-planning configuration hides.
// Whether each of them waits for its command (and so stays hidden whatever the configuration).
std::vector<bool> solarHiddenControlsAwaiting(TFormOv3& f)
{
    // The order of this list must match solarHiddenControlsShown() entry for entry: 15 controls on
    // the tool bars, then 21 menu actions. The two results are compared by position, so a control
    // added or moved in one list has to be added or moved in the other.
    std::vector<bool> awaiting;
    for (QObject* c : std::initializer_list<QObject*>{f.FOVSpinButton,
                                                      f.SatamImage,
                                                      f.ObsElevSpinButton,
                                                      f.ObserverElevationlabel,
                                                      f.OELabel,
                                                      f.CenterToGridBtn,
                                                      f.ShowMeasurementsAndBillboards,
                                                      f.BackfaceCullingBtn,
                                                      f.DepthFlagBtn,
                                                      f.InvertObserverTarget,
                                                      f.LookAtBtn,
                                                      f.SelectMeasuringBtn,
                                                      f.SimanTactiModeBtn,
                                                      f.DoBillboard,
                                                      f.SelectObservertargetBtn,
                                                      f.Importshapefile1,
                                                      f.AddFacacephotos1,
                                                      f.ImportTacticalGridMnu,
                                                      f.Createpanorama1,
                                                      f.Cleanthemodel1,
                                                      f.Cropthemodel1,
                                                      f.ExportONC1,
                                                      f.Rectifymodel1,
                                                      f.Createplane1,
                                                      f.SaveLocalizedModel,
                                                      f.Findmodelshift1,
                                                      f.GotoLatLon1,
                                                      f.Shiftthemodel1,
                                                      f.ShiftRotatethemodel1,
                                                      f.Zipthemodel1->menuAction(),
                                                      f.Explore3Dmodels1,
                                                      f.Findunanalyzedmodels1,
                                                      f.AddPRJ1,
                                                      f.ShowPRJ1,
                                                      f.Cleantemporaryfiles1,
                                                      f.Realshapefile1})
        awaiting.push_back(mx::shell::awaitsItsCommand(c));
    return awaiting;
}

std::vector<bool> solarHiddenControlsShown(TFormOv3& f)
{
    // Tool bar widgets and menu actions report their visibility in different ways, hence the two
    // loops. Zipthemodel1 is a submenu, so it is asked through its menuAction(), which is the
    // entry seen in the parent menu.
    std::vector<bool> shown;
    for (QWidget* w : std::initializer_list<QWidget*>{
             f.FOVSpinButton, f.SatamImage, f.ObsElevSpinButton, f.ObserverElevationlabel, f.OELabel,
             f.CenterToGridBtn, f.ShowMeasurementsAndBillboards, f.BackfaceCullingBtn, f.DepthFlagBtn,
             f.InvertObserverTarget, f.LookAtBtn, f.SelectMeasuringBtn, f.SimanTactiModeBtn, f.DoBillboard,
             f.SelectObservertargetBtn})
    {
        EXPECT_NE(w, nullptr);
        // A null control is reported by the check above and then counts as hidden, so the loop
        // goes on without touching it and the later entries keep their positions.
        shown.push_back(w && shownOnToolBar(w));
    }
    for (QAction* a : std::initializer_list<QAction*>{
             f.Importshapefile1,   f.AddFacacephotos1,      f.ImportTacticalGridMnu,
             f.Createpanorama1,    f.Cleanthemodel1,        f.Cropthemodel1,
             f.ExportONC1,         f.Rectifymodel1,         f.Createplane1,
             f.SaveLocalizedModel, f.Findmodelshift1,       f.GotoLatLon1,
             f.Shiftthemodel1,     f.ShiftRotatethemodel1,  f.Zipthemodel1->menuAction(),
             f.Explore3Dmodels1,   f.Findunanalyzedmodels1, f.AddPRJ1,
             f.ShowPRJ1,           f.Cleantemporaryfiles1,  f.Realshapefile1})
    {
        EXPECT_NE(a, nullptr);
        shown.push_back(a && a->isVisible());
    }
    return shown;
}

} // namespace

TEST(PreferenceCommands, MenuHoldsTheItemsInOrder)
{
    test::MainFormSession session;
    TFormOv3& f = session.form();
    QStringList captions;
    // Taking the text of every action checks order and completeness together: an extra item would
    // lengthen the list, and a separator would appear in it as an empty caption.
    for (QAction* a : f.Preferences1->actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{"Render mode", "Show Obliques 360 deg.", "High accuracy", "Use texture",
                                     "Show Logo", "Toggle render mode", "Cofigure for Solar Planning",
                                     "Imperial units", "Reduce texture size"}));
    EXPECT_TRUE(f.Normal1->isChecked());
    EXPECT_TRUE(f.Usetexture1->isChecked());
    EXPECT_TRUE(f.ShowLogo1->isChecked());
    EXPECT_TRUE(f.M16384->isChecked());
    EXPECT_EQ(f.Togglerendermode1->shortcut(), QKeySequence("Ctrl+R"));
    EXPECT_EQ(f.CofigireforSolarPlanning1->statusTip(), "Hide all irrelevant icons");
}

TEST(PreferenceCommands, CtrlRSetsFlag79ThreeZeroEightThree)
{
    test::MainFormSession session;
    std::vector<int> values;
    for (int press = 0; press < 4; ++press)
    {
        session.form().Togglerendermode1->trigger();
        // Read back from the engine, so this covers the whole way from the menu action to the
        // flag, not just the shell's own count.
        values.push_back(Ov3d_ReadFlag(OV3D_FLAG_RENDER_MODE));
    }
    EXPECT_EQ(values, (std::vector<int>{3, 0, 8, 3}));
}

// Those that wait for their command stay hidden in both configurations.
TEST(PreferenceCommands, SolarConfigurationHidesAndRestoresAll36Controls)
{
    test::MainFormSession session;
    TFormOv3& f = session.form();
    // This has to come before the visibility is first read, since the comparison below expects
    // every control that does not wait for its command to be showing.
    mx::shell::setControlVisible(f.SimanTactiModeBtn, true); // shown when custom icons exist
    const std::vector<bool> awaiting = solarHiddenControlsAwaiting(f);
    std::vector<bool> expected;
    for (bool waits : awaiting)
        expected.push_back(!waits);
    const std::vector<bool> before = solarHiddenControlsShown(f);
    // The starting state is asserted because the rest depends on it: if the controls were hidden
    // already, the check after the first trigger would pass without the command having done
    // anything.
    ASSERT_EQ(before, expected);

    f.CofigireforSolarPlanning1->trigger();
    EXPECT_TRUE(ConfiguredForSolar);
    // The length 36 also guards the control lists, as vectors of different lengths are never
    // equal.
    EXPECT_EQ(solarHiddenControlsShown(f), std::vector<bool>(36, false));
    EXPECT_EQ(KORVELINI->ReadString("Modelux3D", "ConfiguredForSolar", ""), "YES");

    f.CofigireforSolarPlanning1->trigger();
    EXPECT_FALSE(ConfiguredForSolar);
    // Compared with the state before the switch rather than with all true, because the controls
    // that wait for their command must not appear when the configuration is turned off.
    EXPECT_EQ(solarHiddenControlsShown(f), before);
    EXPECT_EQ(KORVELINI->ReadString("Modelux3D", "ConfiguredForSolar", ""), "NO");
}

TEST(PreferenceCommands, UnitsAndTextureLimitAreStored)
{
    test::MainFormSession session;
    TFormOv3& f = session.form();
    f.Imperialunits1->trigger();
    EXPECT_TRUE(IMPERIAL);
    // The empty default makes a missing key fail the check. The same action toggles both ways, so
    // the second trigger must store the metric name instead of removing the key.
    EXPECT_EQ(KORVELINI->ReadString("Oskel", "Units", ""), "NonMetric3D");
    f.Imperialunits1->trigger();
    EXPECT_FALSE(IMPERIAL);
    EXPECT_EQ(KORVELINI->ReadString("Oskel", "Units", ""), "Metric");

    f.M4096->trigger();
    EXPECT_EQ(REDUCEJPGSIZE, 4096);
    EXPECT_EQ(KORVELINI->ReadInteger("Modelux3D", "Texture", 0), 4096);
    f.M8192->trigger();
    // The limits exclude one another: choosing 8192 takes the check mark off 4096 as well as
    // replacing the stored number.
    EXPECT_FALSE(f.M4096->isChecked());
    EXPECT_EQ(KORVELINI->ReadInteger("Modelux3D", "Texture", 0), 8192);
}

TEST(PreferenceCommands, HighAccuracySwitchesFlag300AndHelpLabelColour)
{
    test::MainFormSession session;
    TFormOv3& f = session.form();
    // Kept so that switching off can be checked to restore the label's exact style, not merely to
    // drop the highlight colour.
    const QString original = f.LabelForHelp->styleSheet();
    f.Highaccuracy1->trigger();
    // The flag runs opposite to the menu item: high accuracy on sets it to 0, and off sets it back
    // to 1.
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_NORMAL_ACCURACY), 0);
    EXPECT_TRUE(f.LabelForHelp->styleSheet().contains("166, 202, 240"));
    f.Highaccuracy1->trigger();
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_NORMAL_ACCURACY), 1);
    EXPECT_EQ(f.LabelForHelp->styleSheet(), original);
}

TEST(PreferenceCommands, GrayChoiceBuildsTheCopyOnce)
{
    test::MainFormSession session;
    // The commands take the texture and its grey copy from these two globals, so the test sets
    // them itself instead of opening a model.
    JPG = writeJpeg(session.home() + "tex.jpg", QColor(90, 120, 30));
    GRAY = session.home() + "tex_GRAY.JPG";
    session.form().Gray1->trigger();
    ASSERT_TRUE(fs::exists(GRAY));
    const auto built = fs::last_write_time(GRAY);
    // Going back to Normal makes the next Gray a fresh choice. The copy's unchanged write time
    // then shows that it was reused, while deleting it makes the following choice build it again.
    session.form().Normal1->trigger();
    session.form().Gray1->trigger();
    EXPECT_EQ(fs::last_write_time(GRAY), built);
    fs::remove(GRAY);
    session.form().Gray1->trigger();
    EXPECT_TRUE(fs::exists(GRAY));
    // These globals outlive the test, so they are emptied to keep its paths from reaching the
    // tests that run afterwards.
    JPG.clear();
    GRAY.clear();
}

// A texture of a few hundred bytes declaring a progressive 31622 x 31622 picture would have libjpeg
// hold 6 GB of coefficients for its grey copy. The choice refuses it before decoding, in a process
// that could not take that, and the trace says what the texture is and how to mend it; no copy is
// written and the engine is given the copy's name all the same.
TEST(PreferenceCommands, GrayOfATextureTooCostlyToDecodeIsRefusedWithItsReason)
{
    test::MainFormSession session;
    const std::string texture = session.home() + "tex.jpg";
    {
        std::FILE* f = std::fopen(texture.c_str(), "wb");
        // The picture has just under 1000 million pixels. At 6 bytes of coefficients each that is
        // about 6000 million bytes, which is the 5722 MB of the expected message when a megabyte
        // is 1048576 bytes.
        const std::string bytes = test::progressiveJpegDeclaring(31622, 31622);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    // In this style the child process starts the test program afresh and runs this test from its
    // beginning, instead of going on from a fork of a process that may have several threads. The
    // session and the texture above are therefore made again in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child only, so neither the memory limit nor the changed globals
    // reach the other tests. The limit allows 1 GB of growth, far below what decoding would need.
    // The trace is flushed first because its last lines may still be buffered when the file is
    // read. _Exit() then ends the child without running destructors, with 0 only if the reason was
    // logged and no copy exists.
    EXPECT_EXIT(
        {
            test::limitAddressSpaceGrowth(std::size_t(1) << 30);
            JPG = texture;
            GRAY = session.home() + "tex_GRAY.JPG";
            session.form().Gray1->trigger();
            if (fp_prt)
                std::fflush(fp_prt);
            const std::string said =
                "The texture " + texture +
                " is a progressive JPEG of 31622 x 31622 pixels, whose decoding would take "
                "5722 MB. Save it again as a baseline JPEG (for instance from a photo "
                "editor) to have its grey and sepia copies.";
            const bool told = test::readFile(LogFile).find(said) != std::string::npos;
            std::_Exit(told && !fs::exists(GRAY) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PreferenceCommands, FileMenuShowsExportGcpWithTwoBillboardsEvenForSolar)
{
    test::MainFormSession session;
    TFormOv3& f = session.form();
    f.CofigireforSolarPlanning1->trigger();
    ASSERT_FALSE(f.ExportONC1->isVisible());
    // The handler is called directly, as opening the menu would do. It works out the items' state
    // at that moment, so it has to be called again once the billboards are added.
    f.Files1Click(f.Files1);
    EXPECT_FALSE(f.ExportONC1->isVisible()); // no billboards
    EXPECT_TRUE(f.SolarpanelMnu->menuAction()->isVisible());
    EXPECT_TRUE(f.SaveRestorepanelsonly1->menuAction()->isVisible());
    EXPECT_FALSE(f.Cleanthemodel1->isVisible());

    const unsigned char image[4 * 4 * 4] = {};
    float red[3] = {1, 0, 0};
    double position[3] = {0, 0, 0}, pivot[3] = {0, 0, 0}, rotation[3] = {0, 0, 0};
    for (const char* id : {"GCP1", "GCP2"})
        ASSERT_GT(Ov3d_Measure_Billboard_Add_Item(id, image, 4, 4, 1, 0, 0, 1, 0, 0, red, 1.0f, 1.0, position,
                                                  pivot, rotation),
                  0);
    f.Files1Click(f.Files1);
    // The second billboard brings the item back although the solar configuration, still on, had
    // hidden it.
    EXPECT_TRUE(f.ExportONC1->isVisible());
    EXPECT_TRUE(f.ShowpanelsNamesMnu->isChecked());
    // The billboards are held by the engine, so they are removed here to keep them from being
    // counted after this test.
    Ov3d_Measure_Billboard_Delete_All();
}

// A read-only settings file: the message box saying so was open inside the folder lock, so a
// second instance started meanwhile waited at its start until the box was closed. The box now
// opens once the lock is left; it is answered with a key from the X server while another
// instance's lock is tried.
TEST(PreferenceCommands, SettingsMessageBoxIsOpenWithTheFolderLockLeft)
{
    test::MainFormSession session;
    TFormOv3& f = session.form();
    const std::string folder = KORVEL_;
    // Written while the file still allows it, so that the file exists and holds a known value for
    // the last check.
    KORVELINI->WriteString("Oskel", "Units", "Metric");
    fs::permissions(KORVELINI->fileName(), fs::perms::owner_read);
    bool lockFree = false;
    // Set up before the command is given, so that it is ready for the box the command opens. The
    // second function closes the box directly if it is still open, so the test does not hang on
    // it.
    test::UserSteps user(
        {{"the settings message", [] { return test::shownMessageBox("read-only") != nullptr; },
          [&]
          {
              // An flock() lock belongs to the open file description, so opening the folder anew
              // competes with a lock held by this same process just as another instance would.
              // LOCK_NB makes a held lock fail at once instead of waiting, and closing the
              // descriptor gives the lock up again before the key is sent.
              const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
              lockFree = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
              ::close(fd);
              test::typeKeys(test::shownMessageBox("read-only")->winId(), {"Return"});
          }}},
        []
        {
            if (QMessageBox* box = test::shownMessageBox("read-only"))
                box->done(QMessageBox::Ok);
        });
    f.Imperialunits1->trigger();
    EXPECT_TRUE(test::waitUntil([&] { return user.finished(); }));
    EXPECT_TRUE(lockFree) << "the message was open while the settings folder was locked";
    // The command tried to store the imperial units, but the read-only file keeps the value
    // written at the start.
    EXPECT_EQ(KORVELINI->ReadString("Oskel", "Units", ""), "Metric");
}
