// Confirming a finished rubber band: the new measure line, its label, rescaling the model, and
// the measuring commands' switches.
#include "MeasureSession.h"
#include "ScriptedMeasureUi.h"

#include "measure/BillboardClicks.h"

#include "measure/MeasureCommands.h"
#include "measure/MeasureRecords.h"
#include "measure/Rubberband.h"
#include "view/SceneItems.h"
#include "models/ModelOpen.h"
#include "view/Billboards.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using measuretest::measureIds;
using measuretest::project;

namespace
{

// The points lie 12.5 m apart in easting, 5.5 m in northing and about 1.6 m in height. That makes
// the 3D length 13.75 m and the horizontal one 13.66 m, so the label text checked below shows
// which of the two was used.
const TGIS_Point3D kP1 = project(-3, -2, 3 + 2 * measuretest::kTan35);
const TGIS_Point3D kP2 = project(9.5, -7.5, 6);

// The dialog's answers given, counted, and the look-at views asked for.
struct DialogAnswers
{
    // Both hooks capture this, so an instance must stay where it was built: a copy would still
    // count into the original and answer from it.
    DialogAnswers()
    {
        ui.confirm = [this](const TGIS_Point3D&, const TGIS_Point3D&)
        {
            ++shown;
            return answer;
        };
        ui.look = [this] { ++lookAts; };
    }
    measuretest::ScriptedMeasureUi ui;
    // Handed out by value at each question and kept until a test replaces it, so one assignment
    // can serve several bands in a row.
    mx::measure::MeasureDialogResult answer;
    int shown = 0, lookAts = 0;
};

// The engine's billboards as placed: id, position [local m] and whether each labels a measurement.
struct Label
{
    std::string id;
    double position[3];
    bool measuring;
};
std::vector<Label> labels()
{
    std::vector<Label> found;
    for (int i = 0; i < Ov3d_Measure_Billboard_Get_Count(); ++i)
    {
        BILLBOARD_DATA b;
        Get_Billboard_Data(i, b);
        // The image array belongs to the caller once the record has been read, so it is freed on
        // each pass; delete[] accepts null for a billboard without a picture.
        delete[] b.imagePtr;
        // Bit 0 of typeFlag marks a measurement's label. Positions stay local here, so a test adds
        // OC() before comparing them with project coordinates.
        found.push_back({mx::measure::StripID(b.id),
                         {b.position[0], b.position[1], b.position[2]},
                         (b.typeFlag & 1) != 0});
    }
    return found;
}

} // namespace

TEST(MeasureCommands, ConfirmingKeepsEarlierMeasurementsAndAddsTheNewLine)
{
    measuretest::Session s;
    DialogAnswers dialog;
    // A plain line, a shape segment and a sphere are in the scene before measuring starts, so the
    // checks after confirming can show that none of them was dropped.
    AddLineToScene("Wall", project(-6, -4, 0), project(-6, -4, 3), 0xFF00, 2);
    AddLineToScene("POL_5-0", project(0, 0, 3), project(4, 0, 3), 0xFF, 4);
    double centre[3] = {0, 0, 0};
    float red[3] = {1, 0, 0};
    Ov3d_Sphere_Marker_Add("S1", 1.0, centre, red, red, 0, 0, 0, 1);
    mx::measure::startMeasuring(true);
    measuretest::setBand(kP1, kP2);

    // Result 1 confirms. Red sits in the low byte of the colour, so 0x0000FF reads back as a first
    // component of 1.0; width choice 2 becomes a line width of 8; the last value asks for a label.
    dialog.answer = {1, "Ridge", 0x0000FF, 2, true};
    mx::measure::displayRubberbandData(3); // the band is finished
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_EQ(measureIds(), (std::vector<std::string>{"Wall", "POL_5-0", "Ridge"}));
    EXPECT_EQ(Ov3d_Sphere_Marker_Get_Count(), 1);
    MEASURE_DATA ridge;
    // New items go to the end of the list, so the confirmed line has index 2, after the two added
    // above.
    ASSERT_GE(Get_MeasureList_Item(2, &ridge), 0);
    EXPECT_EQ(ridge.lineWidth, 8.0f); // "Wide"
    EXPECT_EQ(ridge.rgb_Line_Array[0], 1.0f);
    EXPECT_NEAR(ridge.distance, std::hypot(12.5, 5.5, 6 - (3 + 2 * measuretest::kTan35)), 1e-6);
    const std::vector<Label> placed = labels();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].id, "13.75");
    EXPECT_TRUE(placed[0].measuring);
    EXPECT_NEAR(placed[0].position[0] + OC(0), measuretest::kEast + 3.25, 1e-6); // the band's middle
    // startMeasuring(true) had switched this mode on and changed the help caption; a confirmed
    // band must undo both, or the next clicks would still count as measuring.
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_MESH_LOCATION_MODE), 0);
    EXPECT_EQ(LabelForHelpCaption, RegularHelp);

    // Cancel adds nothing and takes nothing away; an empty name gets a random one.
    measuretest::setBand(kP1, kP2);
    // Switched on by hand, because the confirmed band before has already turned it off; only then
    // does the 0 after cancelling prove anything.
    Ov3d_WriteFlag(OV3D_FLAG_MESH_LOCATION_MODE, 1);
    dialog.answer = {2, "", 0, 1, false};
    mx::measure::displayRubberbandData(3);
    EXPECT_EQ(Ov3d_MeasureList_Get_Count(), 3);
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_MESH_LOCATION_MODE), 0);
    Ov3d_WriteFlag(OV3D_FLAG_MESH_LOCATION_MODE, 1);
    measuretest::setBand(kP1, kP2);
    dialog.answer = {1, "", 0xFF0000, 1, false};
    mx::measure::displayRubberbandData(3);
    ASSERT_EQ(Ov3d_MeasureList_Get_Count(), 4);
    // rfind with position 0 can match at the very start only, which makes this a prefix test; the
    // random rest of the name is left open.
    EXPECT_EQ(measureIds()[3].rfind("Random_", 0), 0u);
    // The list has grown to four lines, but the last answer asked for no label, so the one from
    // "Ridge" is still the only billboard.
    EXPECT_EQ(labels().size(), 1u);

    // Before measuring was switched on, a finished band only aims the look-at view.
    MEASUREOROBSERVER = 1;
    mx::measure::displayRubberbandData(3);
    EXPECT_EQ(dialog.lookAts, 1);
    // The three earlier bands each opened the dialog once, the cancelled one included; the look-at
    // band must not open it.
    EXPECT_EQ(dialog.shown, 3);
    // A ready record goes into the list as it is.
    MEASURE_DATA ready = ridge;
    std::snprintf(ready.id, sizeof ready.id, "Ready");
    MEASUREOROBSERVER = 0;
    DoSaveMeasuring(&ready);
    EXPECT_EQ(measureIds().back(), "Ready");
}

TEST(MeasureCommands, ScalingByAKnownLengthAndItsRefusals)
{
    measuretest::Session s;
    DialogAnswers dialog;
    // Needed because this test never calls startMeasuring: with the value 1 a finished band would
    // aim the look-at view and the dialog would not be asked.
    MEASUREOROBSERVER = 0;
    // Result 4 chooses scaling instead of a new line, and stays in force for all six bands of this
    // test.
    dialog.answer.modalResult = 4;
    double before[6], after[6];
    Ov3d_GetObjectMinMax(before);

    // A zero-length band and answers that are no length above 0 change nothing.
    measuretest::setBand(project(2, -10, 0), project(2, -10, 0));
    test::expectInput("Scaling", "2");
    test::expectMessageBox("measured horizontal length is 0", test::kIdOk);
    mx::measure::displayRubberbandData(3);
    // Set once for the three refusals, the cancelled input and the final scaling, so a refused
    // answer must leave the band as it was.
    measuretest::setBand(project(-2, -10, 0), project(2, -10, 0)); // 4.0 m on the ground
    for (const char* answer : {"0", "-3", "abc"})
    {
        test::expectInput("Scaling", answer);
        test::expectMessageBox("number above 0", test::kIdOk);
        mx::measure::displayRubberbandData(3);
    }
    EXPECT_EQ(SCALE, 1.0);
    test::expectInput("Scaling", "", false); // cancelled
    mx::measure::displayRubberbandData(3);
    EXPECT_EQ(SCALE, 1.0);

    test::expectInput("Scaling", "2");
    mx::measure::displayRubberbandData(3);
    // The factor is the known length divided by the measured one: 2 / 4.0 = 0.5. The model's
    // extent in x has to shrink by the same factor.
    EXPECT_EQ(SCALE, 0.5);
    Ov3d_GetObjectMinMax(after);
    EXPECT_NEAR(after[1] - after[0], (before[1] - before[0]) / 2, 1e-9);
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_MESH_LOCATION_MODE), 0);
    // One zero-length band, three refused answers, one cancelled input and one accepted length: 1
    // + 3 + 1 + 1 = 6.
    EXPECT_EQ(dialog.shown, 6);
}

TEST(MeasureCommands, MeasureSelectShowAndClear)
{
    measuretest::Session s;
    mx::measure::startMeasuring(true);
    EXPECT_EQ(MEASUREOROBSERVER, 0);
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_MESH_LOCATION_MODE), 1);
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_MEASURE_287), 0);
    for (int flag : {OV3D_FLAG_SHOW_MEASURE_LINES, OV3D_FLAG_SHOW_BILLBOARDS, OV3D_FLAG_SHOW_SPHERES})
        EXPECT_EQ(Ov3d_ReadFlag(flag), 1) << flag;
    EXPECT_EQ(LabelForHelpCaption, MeasureHelp);
    mx::measure::startMeasuring(false);
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_MESH_LOCATION_MODE), 0);
    EXPECT_EQ(LabelForHelpCaption, RegularHelp);

    mx::measure::selectMeasuring(true);
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_SELECTION_MODE), 1);
    EXPECT_EQ(LabelForHelpCaption, "\tRightClick to select a measurement/billboard");
    mx::measure::selectMeasuring(false);
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_SELECTION_MODE), 0);

    mx::measure::showMeasurementsAndBillboards(false);
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_SHOW_BILLBOARDS), 0);

    AddLineToScene("Wall", project(-6, -4, 0), project(-6, -4, 3), 0xFF00, 2);
    // A count set by hand without placing points; clearing must reset the waypoints as well as
    // empty the list.
    NWPW = 7;
    mx::measure::clearMeasurements();
    EXPECT_EQ(Ov3d_MeasureList_Get_Count(), 0);
    EXPECT_EQ(NWPW, 0);
}

TEST(SceneItems, LineFromProjectPointsReadsBackLocal)
{
    measuretest::Session s;
    const TGIS_Point3D a = project(0, 0, 3), b = project(3, 4, 3);
    AddLineToScene(std::string(100, 'L'), a, b, 0xFF, 3);
    MEASURE_DATA d;
    ASSERT_GE(Get_MeasureList_Item(0, &d), 0);
    EXPECT_EQ(std::string(d.id), std::string(79, 'L')); // a long name is cut to the field
    EXPECT_EQ(d.rgb_Line_Array[0], 1.0f);
    EXPECT_EQ(d.rgb_Line_Array[2], 0.0f);
    EXPECT_EQ(d.obstruction_Flag, 1);
    EXPECT_EQ(d.obstruction[0], d.vertex1[0]);
    // The record holds local coordinates, the project value minus the origin OC().
    EXPECT_NEAR(d.vertex1[0], a.X - OC(0), 1e-9);
    // The ends differ by 3 and 4 at equal height, so the length is 5.
    EXPECT_NEAR(d.distance, 5.0, 1e-9);

    // The derived lengths measure from the observer when it is set.
    MEASURE_DATA o{};
    // The observer itself stays at 0, 0, 0 from the initializer. Measured from there to (3, 4, 0)
    // the distance is 5; from vertex1 at (5, 5, 5) it would be about 5.48, so the check shows
    // which start was taken.
    o.observer_Flag = 1;
    o.vertex1[0] = o.vertex1[1] = o.vertex1[2] = 5;
    o.vertex2[0] = 3;
    o.vertex2[1] = 4;
    mx::measure::addMeasureItem(o);
    // Reads the stored record back over o, so the lengths below are those derived on adding, not
    // leftovers of the input.
    ASSERT_GE(Get_MeasureList_Item(1, &o), 0);
    EXPECT_DOUBLE_EQ(o.distance, 5.0);
    EXPECT_EQ(o.obstruction_Distance, 0.0);
    // A null target and an index past the end both give a negative result, which is why the reads
    // above assert a value of at least 0.
    EXPECT_EQ(Get_MeasureList_Item(0, nullptr), -1);
    EXPECT_LT(Get_MeasureList_Item(99, &o), 0);
    EXPECT_EQ(Calculate_Length(nullptr, o.vertex2), 0.0);
}
