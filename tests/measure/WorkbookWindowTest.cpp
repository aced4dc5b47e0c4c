// The measurements workbook on the main window: the Measurements menu's listings arrive in it,
// and its "Export" writes the shown table (edits included) or, for a shapefile, the listing's
// own file.
#include "MeasureSession.h"

#include "core/Geometry.h"
#include "gis/VectorLayer.h"
#include "measure/forms/UnitXLS.h"
#include "platform/TextUtil.h"
#include "view/SphereMarkers.h"

#include <QAction>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// A segment of polygon pol in local coordinates, in the engine's measure list.
void addSegment(const char* id, double x1, double y1, double x2, double y2, double z)
{
    float red[3] = {1, 0, 0};
    // Both ends share z, so the segments are level and their 3D length equals the plan length.
    double v1[3] = {x1, y1, z}, v2[3] = {x2, y2, z}, none[3] = {0, 0, 0};
    Ov3d_MeasureList_Add_Item(id, 1, 0, 0, 2.0f, red, v1, v2, none, none);
}

void addBillboard(const char* id, int typeFlag, int alpha)
{
    const unsigned char pixel[4] = {255, 255, 255, 255};
    float black[3] = {0, 0, 0};
    double position[3] = {1, 2, 3}, pivot[3] = {1, 2, 3}, rotation[3] = {0, 0, 0};
    // A fatal assertion in a helper leaves just the helper, not the calling test, and needs a void
    // return type.
    ASSERT_GT(Ov3d_Measure_Billboard_Add_Item(id, pixel, 1, 1, alpha, 0, 0, 1, 0, typeFlag, black, 1.0f, 2.0,
                                              position, pivot, rotation),
              0);
}

std::string cell(int row, int column)
{
    // A cell that was never filled has no item, so it reads as an empty string instead of
    // crashing; header() does the same.
    const QTableWidgetItem* item = FormXLS->WorkBookGrid1->item(row, column);
    return item ? item->text().toStdString() : std::string();
}

std::string header(int column)
{
    const QTableWidgetItem* item = FormXLS->WorkBookGrid1->horizontalHeaderItem(column);
    return item ? item->text().toStdString() : std::string();
}

std::string fileText(const std::string& path)
{
    // A file that cannot be opened gives an empty string, so a search in it simply fails.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void exportTo(const std::string& path)
{
    // The answer is queued before the button is pressed. The path's extension decides what gets
    // written.
    test::expectSaveFile("", path);
    FormXLS->Exportbtn->click();
}

} // namespace

TEST(WorkbookWindow, MeasurementListingIsShownAndItsShapefileIgnoresGridEdits)
{
    measuretest::Session s;
    // The three segments form a closed 3-4-5 triangle, which makes the last length easy to check.
    addSegment("POL_1-1", 0, 0, 4, 0, 1);
    addSegment("POL_1-2", 4, 0, 4, 3, 1);
    addSegment("POL_1-3", 4, 3, 0, 0, 1);

    s.form().Displaymeasurings1->trigger();
    const std::string file = KORVEL_T + "Measurement.csv";
    // Fatal, because cell() and header() dereference FormXLS.
    ASSERT_NE(FormXLS, nullptr);
    EXPECT_TRUE(FormXLS->isVisible());
    EXPECT_FALSE(FormXLS->isModal());
    EXPECT_EQ(FormXLS->windowTitle().toStdString(), "Measurements");
    EXPECT_EQ(GlobalCSV, file);
    // One row per segment; the headings are not counted as a row.
    ASSERT_EQ(FormXLS->WorkBookGrid1->rowCount(), 3);
    EXPECT_EQ(header(15), "Color");
    EXPECT_EQ(cell(0, 0), "POL_1-1");
    EXPECT_EQ(cell(0, 5), mx::platform::format("%.2lf", OC(0))); // trimmed, project coordinates
    // Pure red, (1, 0, 0), is listed as one number: 255 for red, with green and blue adding
    // nothing.
    EXPECT_EQ(cell(2, 15), "255");
    // The last segment runs from (4, 3) to (0, 0): the root of 16 + 9 is 5.
    EXPECT_NEAR(Dist3D, 5.0, 1e-9); // the last row's values
    EXPECT_NEAR(AzimuthToTarget, azimD(4, 3, 0, 0), 1e-9);

    std::filesystem::create_directories("/tmp/workbook");
    FormXLS->grab().save("/tmp/workbook/measurements.png");

    // Changing the item's text raises the grid's change signal, just as typing does.
    FormXLS->WorkBookGrid1->item(0, 5)->setText("1.00"); // as the user edits a cell
    EXPECT_TRUE(edited);

    const std::string folder = s.files.path();
    exportTo(folder + "edited.SHP");
    mx::gis::VectorLayer layer;
    std::string error;
    ASSERT_TRUE(mx::gis::readVectorLayer(folder + "edited.SHP", layer, nullptr, error)) << error;
    // The three segments share the polygon number 1, so they arrive as a single shape.
    ASSERT_EQ(layer.shapes.size(), 1u);
    // Still OC(0) and not the typed 1.00, as the shapefile comes from the listing's file. Rounding
    // to two decimals is off by at most 0.005, hence the tolerance.
    EXPECT_NEAR(layer.shapes[0].parts[0][0].x, OC(0), 0.006); // the listing's two decimals
    EXPECT_FALSE(edited);

    exportTo(folder + "edited.csv");
    // The CSV does come from the grid: the fifth number after the name is the 1.00 typed above.
    // The earlier shapefile export cleared the edited flag but kept the edit.
    EXPECT_NE(fileText(folder + "edited.csv").find("POL_1-1,4.00,4.00,0.00,0.00,1.00,"), std::string::npos);
    // An extension the export does not handle leaves no file behind.
    exportTo(folder + "edited.txt");
    EXPECT_FALSE(std::filesystem::exists(folder + "edited.txt"));
    exportTo(folder + "typed.xlsx");
    EXPECT_TRUE(std::filesystem::exists(folder + "typed.xlsx"));

    // The details table: the same without the colour, on a grid cleared first; hidden in the menu.
    EXPECT_FALSE(s.form().Getmeasurings1->isVisible());
    s.form().Getmeasurings1->trigger();
    EXPECT_EQ(GlobalCSV, KORVEL_T + "MeasurementAndBillboards.csv");
    // One fewer than the first listing, whose Color column had index 15 and so made 16.
    EXPECT_EQ(FormXLS->WorkBookGrid1->columnCount(), 15);
}

TEST(WorkbookWindow, IconAndSphereListingsCountWhatTheSceneHolds)
{
    measuretest::Session s;
    addBillboard("Crane|1", 2, 1);
    addBillboard("Crane|2", 2, 1);
    addBillboard("5.00m", 1, 2); // a measurement label
    s.form().ListIconsMnu->trigger();
    // The title counts all three billboards, while the table below has two rows because the
    // measurement label is left out.
    EXPECT_EQ(FormXLS->windowTitle().toStdString(), "3 Billboards");
    EXPECT_EQ(GlobalCSV, KORVEL_T + "Billboards.csv");
    ASSERT_EQ(FormXLS->WorkBookGrid1->rowCount(), 2);
    EXPECT_EQ(cell(1, 2), "Crane|2");
    EXPECT_EQ(cell(1, 7), "Sign");

    // Given in project coordinates, so adding OC places this sphere at local (1, 2, 3).
    AddSphere(OC(0) + 1, OC(1) + 2, OC(2) + 3, 0.5f, 255);
    AddSphere(OC(0), OC(1), OC(2), 0.5f, 255);
    s.form().ListSpheresandCranes1->trigger();
    EXPECT_EQ(FormXLS->windowTitle().toStdString(), "2 Spheres and cranes");
    EXPECT_EQ(GlobalCSV, KORVEL_T + "Spheresandcranes.csv");
    ASSERT_EQ(FormXLS->WorkBookGrid1->rowCount(), 2);
    EXPECT_EQ(header(3), "Z");
    EXPECT_EQ(cell(0, 1),
              mx::platform::format("%.2lf", OriginalobjectCenter[0] + 1)); // the centring shift alone
    FormXLS->grab().save("/tmp/workbook/spheres.png");
}

TEST(WorkbookWindow, ImportReadsEachFormatTheExportWrites)
{
    measuretest::Session s;
    // The first row holds the headings. Values are compared as text, so "12.50" has to keep its
    // trailing zero in each format.
    const mx::measure::WorkbookRows rows = {{"Name", "X"}, {"S0", "12.50"}, {"S1", "-3"}};
    std::string error;
    for (const char* name : {"t.csv", "t.xml", "t.xlsx"})
    {
        // Names the format in a failure message, since the three rounds share the same assertions.
        SCOPED_TRACE(name);
        const std::string path = s.files.path() + name;
        ASSERT_EQ(mx::measure::exportWorkbook(rows, path, "", error), mx::measure::WorkbookFile::Done);
        // Other content goes in before each import; otherwise rows left from the previous format
        // could pass for imported ones. The call also makes sure FormXLS exists.
        mx::measure::setGridRows(*ensureFormXLS().WorkBookGrid1, {{"Other"}});
        test::expectOpenFile("", path);
        FormXLS->ImportBtnClick(nullptr);
        EXPECT_EQ(XLSCurrentFileName, path);
        EXPECT_EQ(mx::measure::gridRows(*FormXLS->WorkBookGrid1), rows);
    }
    // A damaged spreadsheet is told and leaves the grid as it was.
    const std::string damaged = s.files.writeFile("damaged.xlsx", "no archive");
    test::expectOpenFile("", damaged);
    test::expectMessageBox("", test::kIdOk);
    FormXLS->ImportBtnClick(nullptr);
    // These are still the rows of the last successful import, t.xlsx.
    EXPECT_EQ(mx::measure::gridRows(*FormXLS->WorkBookGrid1), rows);

    // With no sender the export goes to the imported file without a dialog.
    XLSCurrentFileName = s.files.path() + "t.xlsx";
    FormXLS->WorkBookGrid1->item(0, 1)->setText("7");
    FormXLS->ExportbtnClick(nullptr);
    mx::measure::WorkbookRows back;
    // Read back from disk, which shows that the edit reached the file and not just the grid.
    ASSERT_TRUE(mx::measure::readWorkbookXlsx(XLSCurrentFileName, back, error)) << error;
    // Grid row 0 is row 1 in the file, because the headings come first.
    EXPECT_EQ(back[1][1], "7");
}
