// The Measurements menu on the real main window over the sample house: which items it shows, the
// save -> clear -> import round trip of every file kind, icon files as the program writes them,
// and damaged or replacing icon imports.
#include "BillboardScene.h"
#include "MeasureSession.h"

#include "measure/IconFiles.h"
#include "measure/MeasureRecords.h"
#include "measure/MeasureSaveLoad.h"
#include "view/SceneItems.h"
#include "view/Billboards.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using measuretest::addBillboard;
using measuretest::kLabelHeight;
using measuretest::kLabelWidth;
using measuretest::project;

namespace
{

struct Placed
{
    double position[3], pivot[3]; // project coordinates
    int width, height, alpha, type;
    std::vector<unsigned char> image;
};

// The scene's billboards by id, in project coordinates.
std::map<std::string, Placed> billboards()
{
    std::map<std::string, Placed> all;
    for (int i = 0; i < Ov3d_Measure_Billboard_Get_Count(); ++i)
    {
        BILLBOARD_DATA b;
        Get_Billboard_Data(i, b);
        Placed p{};
        for (int a = 0; a < 3; ++a)
        {
            p.position[a] = b.position[a] + OC(a);
            p.pivot[a] = b.pivot[a] + OC(a);
        }
        p.width = b.imageWidth;
        p.height = b.imageHeight;
        p.alpha = b.alphaFlag;
        p.type = b.typeFlag;
        p.image.assign(b.imagePtr, b.imagePtr + b.imageSize);
        delete[] b.imagePtr;
        all[b.id] = p;
    }
    return all;
}

struct Line
{
    double v1[3], v2[3]; // project coordinates
};

std::map<std::string, Line> measureLines()
{
    std::map<std::string, Line> all;
    for (int i = 0; i < Ov3d_MeasureList_Get_Count(); ++i)
    {
        MEASURE_DATA d;
        Get_MeasureList_Item(i, &d);
        Line l{};
        for (int a = 0; a < 3; ++a)
        {
            l.v1[a] = d.vertex1[a] + OC(a);
            l.v2[a] = d.vertex2[a] + OC(a);
        }
        all[d.id] = l;
    }
    return all;
}

void openMenu(TFormOv3& form)
{
    Q_EMIT form.MeasuringsMenu->aboutToShow();
}

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

double doubleAt(const std::string& bytes, size_t at)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= std::uint64_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return std::bit_cast<double>(v);
}

std::int32_t int32At(const std::string& bytes, size_t at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return static_cast<std::int32_t>(v);
}

// The scene of the round trip: two measurements (one a user's text holding "POL_"), a digitized
// polygon of two segments, a sign, a text label and a measurement's label.
void fillScene()
{
    AddLineToScene("Ridge", project(-6, 0, 5.80083), project(6, 0, 5.80083), 0xFF, 4);
    AddLineToScene("roof POL_7-12", project(-6, -4, 3), project(6, -4, 3.000001), 0xFF00, 2);
    AddLineToScene("POL_5-0", project(0, 0, 3), project(4, 0, 3), 0xFF0000, 4);
    AddLineToScene("POL_5-1", project(4, 0, 3), project(4, 4, 3), 0xFF0000, 4);
    addBillboard("TREE|120", project(2.123456789, -3.5, 3.25), 1.5, 1, 2);
    addBillboard("Gate", project(-5, 5, 0.5), 0.0, 0, 0);
    addBillboard("3.2 m", project(0, 1, 4), 0.0, 2, 1);
}

} // namespace

TEST(SaveLoadCommands, EveryKindRoundTripsThroughSaveClearAndImport)
{
    measuretest::Session s;
    TFormOv3& form = s.form();
    const std::string folder = s.modelFolder() + "Measurements/";
    fillScene();
    const auto lines = measureLines();
    const auto icons = billboards();

    openMenu(form);
    EXPECT_TRUE(form.Save2->menuAction()->isVisible());
    EXPECT_TRUE(form.Saveicons1->isVisible() && form.Savemeasurings->isVisible() &&
                form.SavePolygonMnu->isVisible());
    EXPECT_TRUE(form.ShowHideallbilboards1->isVisible() && form.Clearmeasurings1->isVisible());

    // "All": icons, measurements, then shapes, each through its own dialog.
    test::expectSaveFile("Define the iBillboard container file (output)", folder + "scene.BLB");
    test::expectSaveFile("Open the measurements file (output)", folder + "scene.MES");
    test::expectSaveFile("Open the polygon file (output)", folder + "scene.POL");
    form.SaveAll->trigger();
    // The user's "roof POL_7-12" is a measurement, not a shape segment.
    EXPECT_EQ(std::filesystem::file_size(folder + "scene.MES"), 2 * 224u);
    EXPECT_EQ(std::filesystem::file_size(folder + "scene.POL"), 2 * 224u);
    // The measurement's label belongs to its measurement: two icons are saved.
    EXPECT_EQ(std::filesystem::file_size(folder + "scene.BLB"),
              2 * 224u + mx::measure::iconImageBytes(kLabelWidth, kLabelHeight, 1) +
                  mx::measure::iconImageBytes(kLabelWidth, kLabelHeight, 0));

    form.Clearmeasurings1->trigger();
    ASSERT_EQ(Ov3d_MeasureList_Get_Count() + Ov3d_Measure_Billboard_Get_Count(), 0);
    openMenu(form);
    EXPECT_FALSE(form.Save2->menuAction()->isVisible());
    EXPECT_TRUE(form.Importmeasurings1->isVisible() && form.ImportPolygonMnu->isVisible());

    // Measurements and icons in one dialog (a text file among them is passed over), the shapes
    // through "Import Polygons".
    const std::string note = s.files.writeFile("note.txt", "not a measurement");
    test::expectOpenFiles("Measurement/Billboard files (input)",
                          {folder + "scene.MES", note, folder + "scene.BLB"});
    form.Importmeasurings1->trigger();
    test::expectOpenFiles("Polygon(s) files", {folder + "scene.POL"});
    form.ImportPolygonMnu->trigger();
    EXPECT_EQ(LastPathFileName, folder + "scene.POL");
    EXPECT_TRUE(form.ShowMeasurementsAndBillboards->isChecked());

    const auto linesBack = measureLines();
    ASSERT_EQ(linesBack.size(), lines.size());
    for (const auto& [id, line] : lines)
    {
        SCOPED_TRACE(id);
        ASSERT_EQ(linesBack.count(id), 1u);
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_NEAR(linesBack.at(id).v1[a], line.v1[a], 1e-9); // the same shift out and back
            EXPECT_NEAR(linesBack.at(id).v2[a], line.v2[a], 1e-9);
        }
    }
    const auto iconsBack = billboards();
    ASSERT_EQ(iconsBack.size(), 2u);
    EXPECT_EQ(iconsBack.count("3.2 m"), 0u);
    for (const char* id : {"TREE|120", "Gate"})
    {
        SCOPED_TRACE(id);
        ASSERT_EQ(iconsBack.count(id), 1u);
        const Placed &before = icons.at(id), &after = iconsBack.at(id);
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_NEAR(after.position[a], before.position[a], 1e-9);
            EXPECT_NEAR(after.pivot[a], before.pivot[a], 1e-9);
        }
        EXPECT_EQ(after.image, before.image);
        EXPECT_EQ(after.type, before.type);
        EXPECT_EQ(after.alpha, before.alpha);
    }
}

// The icon file holds each position in project coordinates and its pivot (the anchor) as the
// engine holds it, the layout other readers of these files follow. Reading takes the pivot so;
// a file of an earlier build (pivot in project coordinates) and one saved under another model
// shift still put every pivot at its icon, and the user is told once.
TEST(SaveLoadCommands, IconFileHoldsProjectPositionsAndEnginePivotsAndReadsEarlierLayouts)
{
    measuretest::Session s;
    const std::string file = s.modelFolder() + "Measurements/icons.BLB";
    addBillboard("TREE|120", project(2.5, -3.5, 3.25), 1.5, 1, 2);
    double local[3];
    measuretest::toLocal(project(2.5, -3.5, 3.25), local);
    test::expectSaveFile("Define the iBillboard container file (output)", file);
    s.form().Saveicons1->trigger();

    const std::string bytes = bytesOf(file);
    ASSERT_EQ(bytes.size(), 224u + 6 * 4 * 4);
    EXPECT_EQ(std::string(bytes.data()), "TREE|120");
    EXPECT_EQ(int32At(bytes, 80), 96); // the picture's bytes
    EXPECT_EQ(int32At(bytes, 84), 6);  // width
    EXPECT_EQ(int32At(bytes, 88), 4);  // height
    EXPECT_EQ(int32At(bytes, 92), 1);  // alpha
    EXPECT_EQ(int32At(bytes, 112), 2); // a sign
    EXPECT_EQ(doubleAt(bytes, 144), measuretest::kEast + 2.5);
    EXPECT_EQ(doubleAt(bytes, 152), measuretest::kNorth - 3.5);
    EXPECT_EQ(doubleAt(bytes, 160), 3.25);
    // The anchor in engine coordinates, 1.5 m above the position.
    EXPECT_EQ(doubleAt(bytes, 168), local[0]);
    EXPECT_EQ(doubleAt(bytes, 176), local[1]);
    EXPECT_EQ(doubleAt(bytes, 184), local[2] + 1.5);
    for (int i = 216; i < 224; ++i)
        EXPECT_EQ(bytes[static_cast<size_t>(i)], '\0') << "no memory address in the file";

    // Read back under the same shift: exactly as it was, without a word.
    test::expectMessageBox("Replace them?", test::kIdYes);
    s.form().DoImportMeasurements(file);
    Placed p = billboards().at("TREE|120");
    EXPECT_NEAR(p.pivot[0], measuretest::kEast + 2.5, 1e-9);
    EXPECT_NEAR(p.pivot[2] - p.position[2], 1.5, 1e-9);

    // A file of an earlier build, its pivot in project coordinates: the frame that puts the pivot
    // at its icon is taken.
    std::string earlier = bytes;
    const double projectPivot[3] = {measuretest::kEast + 2.5, measuretest::kNorth - 3.5, 4.75};
    std::memcpy(earlier.data() + 168, projectPivot, sizeof projectPivot);
    const std::string old = s.files.writeFile("earlier.blb", earlier);
    test::expectMessageBox("Replace them?", test::kIdYes);
    test::expectMessageBox("1 pivots were taken as project coordinates, 0 were put at their icon's place",
                           test::kIdOk);
    s.form().DoImportMeasurements(old);
    p = billboards().at("TREE|120");
    EXPECT_NEAR(p.pivot[0], measuretest::kEast + 2.5, 1e-9);
    EXPECT_NEAR(p.pivot[1], measuretest::kNorth - 3.5, 1e-9);
    EXPECT_NEAR(p.pivot[2] - p.position[2], 1.5, 1e-9);

    // The same site opened with another shift: the sign stands where it stood; its pivot, stored
    // for the other shift, lies in neither frame near it and is put at the sign's place.
    Offset[0] += 25.0;
    Offset[1] -= 40.0;
    test::expectMessageBox("Replace them?", test::kIdYes);
    test::expectMessageBox("0 pivots were taken as project coordinates, 1 were put at their icon's place",
                           test::kIdOk);
    s.form().DoImportMeasurements(file);
    p = billboards().at("TREE|120");
    EXPECT_NEAR(p.position[0], measuretest::kEast + 2.5, 1e-9);
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(p.pivot[a], p.position[a], 1e-9);
}

// A pipe, a link to /dev/zero and a huge sparse file under a measurement or icon file's name are
// refused at once with a message naming the cause; nothing is read from them or added.
TEST(SaveLoadCommands, PipesDevicesAndHugeFilesAreRefusedAtOnce)
{
    measuretest::Session s;
    struct Case
    {
        std::string file;
        const char* says;
    };
    const Case cases[] = {
        {s.files.makeFifo("pipe.MES"), "no plain file"},
        {s.files.makeLinkToDevZero("zero.MES"), "no plain file"},
        {s.files.makeSparseFile("huge.MES", 2ULL << 30), "no measurement file"},
        {s.files.makeFifo("pipe.BLB"), "no plain file"},
        {s.files.makeLinkToDevZero("zero.BLB"), "no plain file"},
        {s.files.makeSparseFile("huge.BLB", 2ULL << 30), "no icon file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        test::expectMessageBox(c.says, test::kIdOk);
        s.form().DoImportMeasurements(c.file);
        EXPECT_EQ(Ov3d_MeasureList_Get_Count() + Ov3d_Measure_Billboard_Get_Count(), 0);
    }
}

TEST(SaveLoadCommands, ImportThatReplacesIconsAsksAndDamagedFilesBringOnlyWholeIcons)
{
    measuretest::Session s;
    const std::string folder = s.modelFolder() + "Measurements/";
    addBillboard("TREE|1", project(1, 1, 3), 1, 1, 2);
    addBillboard("LADDER|2", project(2, 1, 3), 1, 1, 2);
    test::expectSaveFile("iBillboard", folder + "two.BLB");
    s.form().Saveicons1->trigger();
    const std::string whole = bytesOf(folder + "two.BLB");
    const std::string cut = s.files.writeFile("cut.blb", whole.substr(0, whole.size() - 5));
    Ov3d_Measure_Billboard_Delete_All();
    addBillboard("Gate", project(0, 0, 1), 0, 0, 0);

    // No keeps the scene's icons.
    test::expectMessageBox("Replace them?", test::kIdNo);
    s.form().DoImportMeasurements(folder + "two.BLB");
    EXPECT_EQ(billboards().count("Gate"), 1u);
    EXPECT_EQ(Ov3d_Measure_Billboard_Get_Count(), 1);

    // A file cut inside its last picture is named with the damage; only the whole icon arrives.
    test::expectMessageBox("inside the picture of icon 2", test::kIdOk);
    test::expectMessageBox("Replace them?", test::kIdYes);
    s.form().DoImportMeasurements(cut);
    const auto back = billboards();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back.count("TREE|1"), 1u);
    EXPECT_EQ(test::readFile(cut).size(), whole.size() - 5) << "the damaged file stays as it was";
}

TEST(SaveLoadCommands, SaveAllSavesWhatTheSceneHoldsWhenItRuns)
{
    measuretest::Session s;
    TFormOv3& form = s.form();
    const std::string folder = s.modelFolder() + "Measurements/";
    AddLineToScene("POL_9-0", project(0, 0, 3), project(4, 0, 3), 0xFF, 4);
    openMenu(form);
    EXPECT_TRUE(form.SavePolygonMnu->isVisible());
    EXPECT_FALSE(form.Savemeasurings->isVisible() || form.Saveicons1->isVisible());

    // Added after the menu was opened: "All" saves it as well.
    addBillboard("TREE|7", project(1, 1, 3), 1, 1, 2);
    test::expectSaveFile("iBillboard", folder + "late.BLB");
    test::expectCancel(mx::platform::DialogKind::SaveFile, "Open the polygon file (output)");
    form.SaveAll->trigger();
    EXPECT_TRUE(test::fileExists(folder + "late.BLB"));
}

TEST(SaveLoadCommands, CancelledImportIsToldApartFromAFileNamedZero)
{
    measuretest::Session s;
    test::expectCancel(mx::platform::DialogKind::OpenFile, "Measurement/Billboard files (input)");
    EXPECT_EQ(s.form().DoImportMeasurements(""), std::nullopt);
    EXPECT_EQ(s.form().DoImportMeasurements("0"), std::optional<std::string>("0"));
}
