// Signs, the placing modes and the Objects dialog's tables on the real main window over the sample
// house: the palette built from the sign pictures, the built-in flag, the modes that share the
// billboard mode, the mesh-location radio buttons and the depth flag, and the active signs and
// layers tables with the check boxes that show and hide what they list.
#include "BillboardScene.h"
#include "MeasureSession.h"

#include "engine/Engine.h"
#include "engine/scene/Scene.h"
#include "measure/BillboardClicks.h"
#include "measure/MeasureState.h"
#include "measure/forms/UnitObjects.h"
#include "shell/ClickRouter.h"
#include "shell/Startup.h"
#include "platform/TextUtil.h"
#include "support/Fixtures.h"
#include "support/ViewInput.h"
#include "view/Billboards.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using measuretest::addSign;
using measuretest::project;

namespace
{

// The sign pictures the build draws beside the program.
std::vector<std::string> shippedSigns()
{
    // The flag is an out parameter that is not looked at here; the caller checks the number of
    // pictures instead.
    bool exists = false;
    // parent_path() takes off the last path element, so this finds the folder next to the samples
    // only while MX_SAMPLES_DIR has no trailing slash; with one, it would remove just the slash.
    const auto folder = std::filesystem::path(MX_SAMPLES_DIR).parent_path() / "CustomIcons";
    return mx::shell::customIconFiles(folder.string() + "/", exists);
}

// Looks a billboard up by its full id, number included and case as written, so "Tank|1" and
// "tank|3" are told apart here although the signs table counts them as one group.
int visibleFlag(const std::string& id)
{
    for (int i = 0; i < Ov3d_Measure_Billboard_Get_Count(); ++i)
    {
        BILLBOARD_DATA b;
        Get_Billboard_Data(i, b);
        // The picture array belongs to the caller after the call. It is released before the
        // comparison so that the early return leaks nothing; the id and the flag live in the
        // struct itself.
        delete[] b.imagePtr;
        if (id == b.id)
            return b.visibleFlag;
    }
    // Neither 0 nor 1, so a sign that has vanished fails both the shown and the hidden
    // expectations.
    return -1;
}

// The grid row whose first cell reads name; -1 when none does.
int rowOf(QTableWidget& grid, const std::string& name)
{
    // A cell that was never filled has no item, so the pointer is tested before its text is read.
    for (int row = 0; row < grid.rowCount(); ++row)
        if (grid.item(row, 0) && grid.item(row, 0)->text().toStdString() == name)
            return row;
    return -1;
}

// The labels and the signs both set BILLBOARDMODE; the router's tool name is what tells them
// apart.
std::string activeTool()
{
    return mx::shell::clickRouter().activeTool();
}

} // namespace

// Follows one sign from the palette to the roof: the dialog is scripted first, then the button
// runs it, then the chosen sign and the billboard made from it are compared with what was picked.
TEST(Signs, ButtonOpensThePaletteOfTheSignPicturesToPickAndRecolourOne)
{
    measuretest::Session s;
    TFormOv3& form = s.form();
    const std::vector<std::string> shipped = shippedSigns();
    // With an empty folder the later comparison of captions and pictures could pass on nothing, so
    // a minimum is required first.
    ASSERT_GE(shipped.size(), 6u);
    // A picture that does not load is named, and hides none of the signs after it.
    SatamsList = shipped;
    // The broken picture goes in front, where it could do the most harm, and into SatamsList
    // alone; shipped keeps the number of pictures that should load.
    SatamsList.insert(SatamsList.begin(), s.files.writeFile("Broken.bmp", "BM no picture"));
    DezeSatams = 0;

    // Filled while the dialog is up and compared after it has closed.
    std::vector<std::string> captions;
    std::string height, name;
    // The actions, the message answer and the colour answer are queued before the button is
    // clicked, because the dialog runs inside that click.
    test::expectFormActions("Objects to show",
                            [&](QWidget& w)
                            {
                                auto& objects = static_cast<TFormObjects&>(w);
                                // The buttons are a fixed set of places and the unused ones are
                                // hidden. isVisibleTo() asks about visibility relative to the
                                // form, so the answer does not depend on the form itself being on
                                // screen.
                                for (QToolButton* place : objects.IM)
                                    if (place->isVisibleTo(&objects))
                                        captions.push_back(place->toolTip().toStdString());
                                // The text is typed before the picture is picked, and must survive
                                // the pick: the sign later carries "Tree_350" as its text and
                                // "TREE" as its caption.
                                objects.IconText->setText("Tree_350");
                                for (QToolButton* place : objects.IM)
                                    if (place->toolTip() == "TREE")
                                        place->click();
                                // Height in centimetres, taken from the part of the text after the
                                // last underscore: "Tree_350" gives 350.
                                height = objects.ObjectHeight->text().toStdString();
                                name = objects.IconName->text().toStdString();
                                // Recolouring works on the picked sign, so it comes after the pick
                                // and before OK ends the dialog.
                                objects.ChangeColorBtn->click();
                                objects.OkSquareBtn->click();
                            });
    test::expectMessageBox("Broken.bmp", test::kIdOk); // as the palette is filled
    // The colour has red in its low byte, so 0x0000FF here is the same red as qRgb(255, 0, 0) in
    // the pixel check below.
    test::expectColour("", 0x0000FF);                  // red
    form.SimanTactiModeBtn->click();

    // SatamsList holds one entry more than shipped, so equal counts mean that the broken picture
    // got no button. This needs no more shipped pictures than the palette has room for.
    EXPECT_EQ(captions.size(), shipped.size());
    EXPECT_NE(std::find(captions.begin(), captions.end(), "WARNING"), captions.end());
    EXPECT_EQ(height, "350");
    EXPECT_EQ(name, "TREE");
    EXPECT_TRUE(BILLBOARDMODE);
    EXPECT_EQ(activeTool(), mx::measure::kSignsToolName);
    EXPECT_EQ(form.LabelForHelp->text().toStdString(), "\tShift+Click for Billboard");
    EXPECT_FALSE(form.SatamImage->icon().isNull());

    // The choice is asked of the form after OK, so FormObjects has to outlive its dialog.
    const auto sign = FormObjects->chosenSign();
    ASSERT_TRUE(sign.has_value());
    EXPECT_EQ(sign->caption, "TREE");
    EXPECT_EQ(sign->text, "Tree_350");
    // The sign carries metres while the dialog shows centimetres: 350 / 100 = 3.5.
    EXPECT_DOUBLE_EQ(sign->height_m, 3.5);
    EXPECT_EQ(sign->sphereColour, 0x0000FFu);
    // Recoloured: the tree's trunk and leaves are red now, its white ground stays.
    const QImage& picture = *sign->picture;
    EXPECT_EQ(picture.pixel(24, 40), qRgb(255, 0, 0));
    EXPECT_EQ(picture.pixel(1, 1), qRgb(255, 255, 255));

    // A Shift+click on the roof places the chosen sign there: named by its caption, as tall as
    // its text says, its picture below the text, and the mode stays for the next sign.
    Ov3d_RotateCamera(0, 90, 0, 0);
    // Draws the view from above before the click, so that the middle of the window shows the roof.
    Ov3d_RenderOpenGLScene();
    auto* gl = form.ViewPanel->findChild<QOpenGLWidget*>();
    ASSERT_NE(gl, nullptr);
    // The count before the click is also the index of the new billboard, since a new one is added
    // at the end.
    const int before = Ov3d_Measure_Billboard_Get_Count();
    test::mouseClick(gl, {gl->width() / 2, gl->height() / 2}, Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_EQ(Ov3d_Measure_Billboard_Get_Count(), before + 1);
    BILLBOARD_DATA placed;
    Get_Billboard_Data(before, placed);
    delete[] placed.imagePtr;
    // StripID cuts the number off the id, so the comparison does not depend on how many signs were
    // placed before.
    EXPECT_EQ(mx::measure::StripID(placed.id), "TREE");
    EXPECT_DOUBLE_EQ(placed.height, 3.5);
    EXPECT_EQ(placed.typeFlag, 2) << "an icon";
    EXPECT_GT(placed.imageHeight, picture.height()) << "the picture below the text";
    EXPECT_TRUE(BILLBOARDMODE);
    EXPECT_EQ(activeTool(), mx::measure::kSignsToolName);

    // Another mode ends the sign mode: the button, the billboard mode and the sign picture go.
    form.MeasureButton->click();
    // Nobody clicks the sign button again: it must come up because measuring took over.
    EXPECT_FALSE(form.SimanTactiModeBtn->isChecked());
    EXPECT_FALSE(BILLBOARDMODE);
    EXPECT_TRUE(form.SatamImage->icon().isNull());
}

// The fallback for an empty picture list: one built-in sign is offered, and its file is written
// where the user's data lives.
TEST(Signs, WithoutPicturesTheBuiltInFlagIsWrittenToTheDataFolder)
{
    measuretest::Session s;
    SatamsList.clear();
    DezeSatams = 0;
    std::vector<std::string> captions;
    test::expectFormActions("Objects to show",
                            [&](QWidget& w)
                            {
                                auto& objects = static_cast<TFormObjects&>(w);
                                for (QToolButton* place : objects.IM)
                                    if (place->isVisibleTo(&objects))
                                        captions.push_back(place->toolTip().toStdString());
                                objects.OkSquareBtn->click();
                            });
    s.form().SimanTactiModeBtn->click();
    // The caption is the file's name in capitals without its extension, as BlueFlag.bmp shows.
    EXPECT_EQ(captions, std::vector<std::string>{"BLUEFLAG"});
    EXPECT_TRUE(test::fileExists(KORVEL_ + "CustomIcons/BlueFlag.bmp"));
    EXPECT_FALSE(test::fileExists(ROZ_Path + "CustomIcons/BlueFlag.bmp")) << "nothing beside the program";
    // The counter was set to 0 above, so 1 stands for the one built-in flag.
    EXPECT_EQ(DezeSatams, 1);
}

// Walks through the modes in one session, because the point is what the previous mode leaves
// behind: its button, BILLBOARDMODE and the engine's mesh-location flag must agree after every
// change.
TEST(PlacingModes, LabelsSignsObserverAndMeshLocationsEndEachOtherThroughTheRouter)
{
    measuretest::Session s;
    TFormOv3& form = s.form();
    // Reads the engine's flag anew at each call, so the same name can be used after each click.
    const auto meshLocationMode = [] { return Ov3d_ReadFlag(OV3D_FLAG_MESH_LOCATION_MODE); };

    form.DoBillboard->click();
    EXPECT_TRUE(BILLBOARDMODE);
    EXPECT_EQ(meshLocationMode(), 0);
    // Measuring takes over: the label mode ends with its button (it once stayed on under it).
    form.MeasureButton->click();
    EXPECT_FALSE(form.DoBillboard->isChecked());
    EXPECT_FALSE(BILLBOARDMODE);
    EXPECT_EQ(meshLocationMode(), 1);

    form.SelectObservertargetBtn->click();
    EXPECT_FALSE(form.MeasureButton->isChecked());
    // Choosing an observer also runs with mesh-location mode 1, as measuring does;
    // MEASUREOROBSERVER is what differs.
    EXPECT_EQ(MEASUREOROBSERVER, 1);
    EXPECT_EQ(meshLocationMode(), 1);
    EXPECT_EQ(form.LabelForHelp->text().toStdString(), MeasureHelp);
    // A second click on the same button leaves the mode, which brings back flag 0 and the regular
    // help text.
    form.SelectObservertargetBtn->click();
    EXPECT_EQ(meshLocationMode(), 0);
    EXPECT_EQ(form.LabelForHelp->text().toStdString(), RegularHelp);

    const struct
    {
        QRadioButton* radio;
        int mode;
    } radios[] = {{form.Locations_Measure, 1}, {form.Locations_Pause, 2}, {form.Locations_Off, 0}};
    // Off comes last in the table, so the loop ends with the flag back at 0.
    for (const auto& r : radios)
    {
        r.radio->click();
        EXPECT_EQ(meshLocationMode(), r.mode) << r.radio->text().toStdString();
    }
    EXPECT_FALSE(form.Locations_Continue->isVisibleTo(&form));
    // Starts from the paused value 2, so that the label mode has something to reset in both the
    // radio buttons and the flag.
    form.Locations_Pause->click();
    form.DoBillboard->click();
    EXPECT_TRUE(form.Locations_Off->isChecked());
    EXPECT_EQ(meshLocationMode(), 0);

    form.DepthFlagBtn->click();
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_MEASURE_DEPTH_TEST), 1);
    form.DepthFlagBtn->click();
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_MEASURE_DEPTH_TEST), 0);
}

// Groups come from the id up to the bar, without regard to case. The ids below make four groups:
// Tank with three signs, and Car, "Tank, big" and the layer's name with one each.
TEST(ActiveSigns, GroupsAreCountedAndShownOrHiddenByTheirOwnTable)
{
    measuretest::Session s;
    TFormOv3& form = s.form();
    test::expectMessageBox("No active signs", test::kIdOk);
    form.ShowHideallbilboards1->trigger();

    const std::string layer = measuretest::layerNames().front();
    addSign("Tank|1", project(0, 0, 3));
    addSign("Tank|2", project(1, 0, 3));
    addSign("tank|3", project(2, 0, 3));
    addSign("Car|4", project(3, 0, 3));
    addSign("Tank, big|5", project(4, 0, 3));
    addSign(layer + "|6", project(5, 0, 3));                       // a sign group named like a layer
    measuretest::addBillboard("2.0 m", project(0, 1, 3), 0, 2, 3); // a measurement's label
    // Addresses the sign by index, which works because the scene held no billboards before the
    // ones added above. With one of its three signs hidden, Tank must still be listed as visible.
    Ov3d_Measure_Billboard_Set_Visible_One(1, 0, 0);               // Tank|2 hidden already

    form.ShowHideallbilboards1->trigger();
    const std::vector<std::string> lines = mx::platform::readTextLines(KORVEL_T + "Dozizade.csv");
    // The header and four groups. The label "2.0 m" adds no row, and the window title counts 3 + 1
    // + 1 + 1 = 6 signs.
    ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "Name,Quantity,Height(m),Visible,Image");
    EXPECT_EQ(lines[1], "Car,1,2.00,1,,");
    // Searched for rather than indexed, so the place of these rows is left open.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Tank,3,2.00,1,,"), lines.end());
    // A name with a comma must be quoted in the file, or it would split into two columns; the grid
    // shows it whole again.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "\"Tank, big\",1,2.00,1,,"), lines.end());
    ASSERT_NE(FormObjects, nullptr);
    TFormObjects& objects = *FormObjects;
    EXPECT_EQ(objects.windowTitle().toStdString(), "6 Tactical signs");
    EXPECT_EQ(objects.PageControl1->currentWidget(), objects.ActiveSignsTabSheet);

    QTableWidget& grid = *objects.SatamGrid;
    ASSERT_EQ(grid.columnCount(), 5);
    const int tank = rowOf(grid, "Tank"), big = rowOf(grid, "Tank, big"), named = rowOf(grid, layer);
    // The rows are used as indices below, so a missing group has to stop the test here.
    ASSERT_TRUE(tank >= 0 && big >= 0 && named >= 0);
    EXPECT_NE(grid.cellWidget(tank, 4), nullptr) << "the group's picture";
    // Unchecking an item that is already unchecked changes nothing and would tell the form
    // nothing, so the box must start checked.
    ASSERT_EQ(grid.item(tank, 3)->checkState(), Qt::Checked);

    grid.item(tank, 3)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(visibleFlag("Tank|1"), 0);
    EXPECT_EQ(visibleFlag("tank|3"), 0);
    EXPECT_EQ(visibleFlag("Car|4"), 1);
    // "Tank, big" begins with "Tank" but is another group, so matching by the start of the name
    // would wrongly hide it.
    EXPECT_EQ(visibleFlag("Tank, big|5"), 1);
    grid.item(big, 3)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(visibleFlag("Tank, big|5"), 0);
    // The signs table hides signs only: the layer of the same name stays shown.
    grid.item(named, 3)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(visibleFlag(layer + "|6"), 0);
    EXPECT_EQ(Ov3d_GetLayerOutputFlag(layer.c_str()), 1);
}

// Uses a small wall of known size and colour beside the sample house, so that the table's row, the
// material and the vertex range can be given exactly.
TEST(Layers, ManageListsEveryLayerWithoutRepaintingAndItsCheckBoxHidesIt)
{
    measuretest::Session s;
    TFormOv3& form = s.form();
    // A layer without texture coordinates, in its own green.
    double at[3] = {0, 0, 0};
    const std::string wall = test::writeWallObj(s.files.path());
    ASSERT_NE(Ov3d_Mesh_Static_Read_And_Add(8, wall.c_str(), 1.0, 1, at, "W1"), 0);
    float green[3] = {0, 1, 0};
    ASSERT_NE(Ov3d_SetMaterial_F3("W1_wall", 3, green), 0);
    // Taken after the wall was added: the wall is the last name, and the first is a layer of the
    // house that must stay shown.
    const std::vector<std::string> layers = measuretest::layerNames();

    form.Manage1->trigger();
    const std::vector<std::string> lines = mx::platform::readTextLines(KORVEL_T + "Layers.csv");
    ASSERT_EQ(lines.size(), layers.size() + 1);
    EXPECT_EQ(lines[0], "Layer,Vertices3D,Vertices2D,Active,Faces");
    // Four vertices, no texture coordinates, shown, two faces. The two spaces at the end are part
    // of the text.
    EXPECT_EQ(lines.back(), "W1_wall,4,0,1,2  ");
    const auto* layer = mx::engine::instance().scene().find("W1_wall");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->material.diffuse[1], 1.0f);
    EXPECT_EQ(layer->material.diffuse[2], 0.0f) << "filling the table paints no layer";

    TFormObjects& objects = *FormObjects;
    // Tabs count from 0, so this is the second one. The same grid serves signs and layers, and the
    // tab's caption tells which it holds.
    EXPECT_EQ(objects.PageControl1->tabText(1), "Active layers");
    QTableWidget& grid = *objects.SatamGrid;
    const int row = rowOf(grid, "W1_wall");
    ASSERT_GE(row, 0);
    grid.item(row, 3)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(Ov3d_GetLayerOutputFlag("W1_wall"), 0);
    EXPECT_EQ(Ov3d_GetLayerOutputFlag(layers.front().c_str()), 1);

    // "List layers": each layer's vertex range in one running count.
    test::expectMessageBox("W1_wall", test::kIdOk);
    form.Listlayers->trigger();
    int before = 0;
    // Adds up the vertices of the layers before the wall. Writing i + 1 < size() avoids the
    // unsigned wrap that size() - 1 would give for an empty list.
    for (size_t i = 0; i + 1 < layers.size(); ++i)
        before += Ov3d_VertexCount(layers[i].c_str());
    const std::string text = s.dialogs.log().back().text;
    // The range includes both ends, so four vertices run from before to before + 3: after 100
    // earlier vertices the line would read "W1_wall  100  103  [4]".
    EXPECT_NE(text.find(mx::platform::format("W1_wall  %d  %d  [4]", before, before + 3)), std::string::npos)
        << text;
}
