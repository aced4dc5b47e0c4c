// The panel tools on the sample house: panels placed on the south roof are moved, lifted,
// duplicated and deleted through the tools dialog (worked by script), and after each step the
// engine layer, the panel file and the store agree.
#include "HouseSession.h"

#include "panels/forms/Unit_M.h"

#include "collada/PanelFileReader.h"
#include "collada/PanelFiles.h"
#include "core/FixedText.h"
#include "panels/ConstructionGroups.h"
#include "panels/PanelCopies.h"
#include "panels/PanelGeometry.h"
#include "panels/PanelLabels.h"
#include "panels/PanelMoves.h"
#include "panels/PanelNames.h"
#include "panels/PanelRecords.h"
#include "panels/PanelOverlays.h"
#include "panels/PanelsState.h"
#include "platform/Paths.h"

#include <QPushButton>

#include <cmath>
#include <memory>

namespace
{

using housetest::HouseSession;
using mx::core::fieldText;

// Files hold six decimals; the engine and the store hold doubles.
constexpr double kFile_m = 1e-6;

std::string fileOf(const PANEL& p)
{
    return mx::collada::panelFilePath(PANELSFOLDER, fieldText(p.Name));
}

// The store record, the engine layer (vertices + OC) and the panel file of panels[i] agree; for a
// panel that was moved the latitude and longitude are those of its centre (a placed panel carries
// the roof's).
void expectInStep(int i, bool movedPanel = false)
{
    const PANEL& p = panels[i];
    SCOPED_TRACE("panel " + fieldText(p.Name));
    if (movedPanel)
    {
        double lat = 0, lon = 0;
        GPSEastNorth2LatLon(p.CenterPoint.X, p.CenterPoint.Y, lat, lon);
        EXPECT_DOUBLE_EQ(p.CenterLat, lat);
        EXPECT_DOUBLE_EQ(p.CenterLon, lon);
    }
    const std::string layer = GetLayerOfPanel(p);
    ASSERT_FALSE(layer.empty());
    const int count = Ov3d_VertexCount(layer.c_str());
    ASSERT_GE(count, 4);
    const PANEL file = ReadPanelDAE(fileOf(p));
    for (int k = 0; k < 4; ++k)
    {
        double best = 1e9;
        for (int v = 0; v < count; ++v)
        {
            double xyz[3];
            Ov3d_GetVertex(v, layer.c_str(), xyz);
            best = std::min(best, std::hypot(xyz[0] + OC(0) - p.Corners[k].X, xyz[1] + OC(1) - p.Corners[k].Y,
                                             xyz[2] + OC(2) - p.Corners[k].Z));
        }
        EXPECT_LT(best, 1e-6) << "corner " << k;
        EXPECT_NEAR(file.Corners[k].X, p.Corners[k].X, kFile_m);
        EXPECT_NEAR(file.Corners[k].Y, p.Corners[k].Y, kFile_m);
        EXPECT_NEAR(file.Corners[k].Z, p.Corners[k].Z, kFile_m);
    }
    EXPECT_NEAR(file.CenterLat, p.CenterLat, 1e-6); // eight significant digits in the file
}

void expectAllInStep()
{
    for (int i = 0; i < NumPanelsCreated; ++i)
        expectInStep(i);
}

TGIS_Point3D inside(const PANEL& p, double towardsCorner, int corner)
{
    const TGIS_Point3D &c = p.CenterPoint, &k = p.Corners[corner];
    return {c.X + towardsCorner * (k.X - c.X), c.Y + towardsCorner * (k.Y - c.Y),
            c.Z + towardsCorner * (k.Z - c.Z), 0};
}

// Works the tools dialog: the pick handed in, then act on its controls; returns its result.
int runTools(const mx::panels::PanelToolsInput& input, const std::function<void(TForm_M&)>& act)
{
    ensureForm_M().input = input;
    test::expectFormActions("Form_M", [act](QWidget& w) { act(static_cast<TForm_M&>(w)); });
    return showForm_M();
}

// Presses "Lift panel" and answers its question with lift.
std::function<void(TForm_M&)> liftBy(const std::string& lift)
{
    return [lift](TForm_M& f)
    {
        test::expectInput("How much to lift (m)?", lift);
        f.LiftPanelBtn->click();
    };
}

mx::panels::PanelToolsInput pickOn(int index, const TGIS_Point3D& first, const TGIS_Point3D& second)
{
    mx::panels::PanelToolsInput in;
    in.pick.layerName = GetLayerOfPanel(panels[index]);
    in.pick.first = first;
    in.pick.second = second;
    return in;
}

// The user's own overlays: a billboard, a sphere marker and a measurement line.
void addUsersOverlays()
{
    const unsigned char pixels[16] = {};
    float red[3] = {1, 0, 0};
    double a[3] = {0, 0, 5}, b[3] = {1, 0, 5}, r[3] = {0, 0, 0};
    ASSERT_GT(Ov3d_Measure_Billboard_Add_Item("my note", pixels, 2, 2, 1, 2, 0, 1, 1, 0, red, 1, 1, a, b, r),
              0);
    ASSERT_GT(Ov3d_Sphere_Marker_Add("S1", 0.5, a, red, red, 0, 0, 0, 1), 0);
    ASSERT_GT(Ov3d_MeasureList_Add_Item("my line", 1, 0, 0, 2, red, a, b, a, b), 0);
}

void expectUsersOverlays()
{
    char id[80] = "";
    ASSERT_GE(Ov3d_Measure_Billboard_Get_Count(), 1);
    EXPECT_TRUE(Ov3d_Measure_Billboard_Get_ID(0, id) && std::string(id) == "my note");
    char name[256] = "";
    ASSERT_GE(Ov3d_Sphere_Marker_Get_Count(), 1);
    EXPECT_TRUE(Ov3d_Sphere_Marker_Get_Name(0, name) && std::string(name) == "S1");
    EXPECT_EQ(Ov3d_MeasureList_Get_Count(), 1);
}

int labelCount()
{
    int labels = 0;
    for (int i = 0; i < Ov3d_Measure_Billboard_Get_Count(); ++i)
    {
        char id[80] = "";
        Ov3d_Measure_Billboard_Get_ID(i, id);
        labels += std::string(id).rfind(mx::panels::kLabelIdPrefix, 0) == 0;
    }
    return labels;
}

class PanelToolsOnHouse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        house = std::make_unique<HouseSession>();
        files = housetest::placeOnSouthRoof();
        ASSERT_EQ(files.size(), 13u);
        ASSERT_EQ(NumPanelsCreated, 13);
    }
    void TearDown() override
    {
        Ov3d_Measure_Billboard_Delete_All();
        Ov3d_Sphere_Marker_Delete_All();
        Ov3d_MeasureList_Clear();
        house.reset();
    }
    // The panel of the lowest row farthest east.
    int eastEndOfLowestRow() const
    {
        int best = 0;
        for (int i = 1; i < NumPanelsCreated; ++i)
            if (panels[i].CenterPoint.Y < panels[best].CenterPoint.Y - 0.5 ||
                (std::abs(panels[i].CenterPoint.Y - panels[best].CenterPoint.Y) < 0.5 &&
                 panels[i].CenterPoint.X > panels[best].CenterPoint.X))
                best = i;
        return best;
    }
    std::unique_ptr<HouseSession> house;
    std::vector<std::string> files;
};

TEST_F(PanelToolsOnHouse, MoveLiftDuplicateAndDeleteKeepLayersFilesAndStoreInStep)
{
    expectAllInStep();
    addUsersOverlays();
    AddNamesToPanels(1);
    ASSERT_EQ(labelCount(), 13);

    // Move: from inside the east panel of the lowest row to the bare roof 0.4 m east of it.
    const int k = eastEndOfLowestRow();
    const TGIS_Point3D first = inside(panels[k], 0.8, 2);
    const TGIS_Point3D second = {panels[k].Corners[2].X + 0.4, panels[k].Corners[2].Y, panels[k].Corners[2].Z,
                                 0};
    ASSERT_LT(GetPanelIndexFromCoordinates(second.X, second.Y, second.Z), 0);
    mx::panels::PanelToolsInput in = pickOn(k, first, second);
    in.pick.moveVector = SnapTile(first, second);
    const PANEL before = panels[k];
    const std::string name = fieldText(before.Name);
    EXPECT_EQ(runTools(in, [](TForm_M& f) { f.MovepanelBtn->click(); }), TForm_M::kResultCancel);
    const int moved = GetPanelIndexFromName(name);
    ASSERT_GE(moved, 0);
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_NEAR(panels[moved].Corners[c].X - before.Corners[c].X, in.pick.moveVector.X, 1e-9);
        EXPECT_NEAR(panels[moved].Corners[c].Z - before.Corners[c].Z, in.pick.moveVector.Z, 1e-9);
    }
    EXPECT_NEAR(in.pick.moveVector.X, 0.4, 1e-9);
    EXPECT_NEAR(in.pick.moveVector.Z, 0, 1e-9); // along the eaves the roof keeps its height
    expectAllInStep();
    expectInStep(moved, true);
    expectUsersOverlays();
    EXPECT_EQ(labelCount(), 13); // the labels were shown again, once each

    // Lift by 0.25 m along the panel's upward normal.
    const PANEL beforeLift = panels[moved];
    const TGIS_Point3D n = mx::panels::upwardCornerNormal(beforeLift);
    EXPECT_EQ(runTools(pickOn(moved, first, second), liftBy("0.25")), TForm_M::kResultCancel);
    EXPECT_NEAR(panels[moved].CenterPoint.Z - beforeLift.CenterPoint.Z, 0.25 * n.Z, 1e-9);
    EXPECT_NEAR(panels[moved].CenterPoint.Y - beforeLift.CenterPoint.Y, 0.25 * n.Y, 1e-9);
    EXPECT_GT(n.Z, 0.8);
    expectAllInStep();
    expectInStep(moved, true);
    expectUsersOverlays();

    // Duplicate along the row towards a point 2.5 panel widths east of the east end: two copies.
    const int source = eastEndOfLowestRow();
    const TGIS_Point3D from = panels[source].CenterPoint;
    const TGIS_Point3D towards = {from.X + 2.5 * 1.154, from.Y, from.Z, 0};
    int result = runTools(pickOn(source, from, towards),
                          [](TForm_M& f)
                          {
                              EXPECT_FALSE(f.DuplicateBtn->isHidden());
                              f.DuplicateBtn->click();
                          });
    EXPECT_EQ(result, TForm_M::kResultCancel);
    ASSERT_EQ(NumPanelsCreated, 15);
    for (int i = 13; i < 15; ++i)
    {
        const std::string copy = fieldText(panels[i].Name);
        EXPECT_EQ(copy.substr(0, copy.find('/')), std::to_string(i + 1));
        EXPECT_EQ(fieldText(panels[i].Filename), fileOf(panels[i])); // named after the copy's own name
        EXPECT_TRUE(mx::platform::isExistingFile(fileOf(panels[i])));
        EXPECT_NEAR(panels[i].CenterPoint.X - from.X, (i - 12) * 1.134, 1e-6);
        EXPECT_NEAR(panels[i].CenterPoint.Z, from.Z, 1e-6);
        expectInStep(i, true);
    }
    expectAllInStep();

    // A look at the roof: labels over every panel, the copies east of the lowest row.
    AddNamesToPanels(1);
    Ov3d_ZoomReset();
    Ov3d_RotateCamera(0, 40, 0, 0);
    Ov3d_SetCameraDistance(40);
    Ov3d_RenderOpenGLScene();
    const std::string picture = house->home.file("house_tools.png");
    EXPECT_NE(Ov3d_Save_Thumbnail_Image(picture.c_str(), 900, 600), 0);
    paneltest::keepPicture(picture);

    // Delete one panel: its layer goes, its file becomes ".DA-", the store shrinks.
    const PANEL gone = panels[14];
    const std::string goneLayer = GetLayerOfPanel(gone);
    EXPECT_EQ(runTools(pickOn(14, gone.CenterPoint, gone.CenterPoint),
                       [](TForm_M& f) { f.DeletePanelBtn->click(); }),
              TForm_M::kResultCancel);
    EXPECT_EQ(NumPanelsCreated, 14);
    EXPECT_EQ(GetPanelIndexFromName(fieldText(gone.Name)), -1);
    EXPECT_EQ(Ov3d_VertexCount(goneLayer.c_str()), 0);
    EXPECT_FALSE(mx::platform::isExistingFile(fileOf(gone)));
    EXPECT_TRUE(mx::platform::isExistingFile(mx::platform::changeExtension(fileOf(gone), ".DA-")));
    expectAllInStep();
    expectUsersOverlays();
}

} // namespace

namespace
{

// The first mesh point below a project point along -dir, beyond 3 cm.
TGIS_Point3D roofBelow(const TGIS_Point3D& p, const TGIS_Point3D& dir)
{
    double from[3] = {p.X - OC(0), p.Y - OC(1), p.Z - OC(2)};
    double to[3] = {from[0] - 22 * dir.X, from[1] - 22 * dir.Y, from[2] - 22 * dir.Z};
    double hit[3];
    EXPECT_NE(Ov3d_Get_Line_Mesh_Intersection_Point(from, to, 0.03, hit, 0), 0);
    return {hit[0] + OC(0), hit[1] + OC(1), hit[2] + OC(2), 0};
}

TEST_F(PanelToolsOnHouse, HeightFromTheRoofNeverTakesTheNoHeightMarker)
{
    const int k = eastEndOfLowestRow();
    const std::string name = fieldText(panels[k].Name);
    const TGIS_Point3D first = inside(panels[k], 0.8, 3); // near the lower right corner
    const TGIS_Point3D bare = {panels[k].Corners[3].X + 0.5, panels[k].Corners[3].Y, panels[k].Corners[3].Z,
                               0};
    ASSERT_LT(GetPanelIndexFromCoordinates(bare.X, bare.Y, 0), 0);

    // Without a target panel the corner keeps its height above the roof at the new place: 0.3 m
    // up a 35 degree roof is 0.21 m higher.
    mx::panels::PanelToolsInput in = pickOn(k, first, bare);
    in.pick.moveVector = {0, 0.3, -9999, 0};
    PANEL before = panels[k];
    EXPECT_EQ(runTools(in, [](TForm_M& f) { f.MovepanelBtn->click(); }), TForm_M::kResultCancel);
    int now = GetPanelIndexFromName(name);
    EXPECT_NEAR(panels[now].CenterPoint.Y - before.CenterPoint.Y, 0.3, 1e-9);
    EXPECT_NEAR(panels[now].CenterPoint.Z - before.CenterPoint.Z, 0.3 * std::tan(35 * M_PI / 180), 1e-3);
    expectInStep(now, true);

    // Where no roof lies below the new place the move is refused and nothing changes.
    before = panels[now];
    const std::string fileBefore = test::readFile(fileOf(before));
    in = pickOn(now, inside(before, 0.8, 3), bare);
    in.pick.moveVector = {60, 0, -9999, 0};
    EXPECT_EQ(runTools(in,
                       [](TForm_M& f)
                       {
                           test::expectMessageBox("No roof surface was found at the new place", test::kIdOk);
                           f.MovepanelBtn->click();
                       }),
              TForm_M::kResultOk);
    now = GetPanelIndexFromName(name);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(panels[now].Corners[c].X, before.Corners[c].X);
    EXPECT_EQ(test::readFile(fileOf(before)), fileBefore);
    expectInStep(now, true);

    // With a target panel the roof point under the nearest corner lands on the second point.
    const int target = (now + 1) % NumPanelsCreated;
    const TGIS_Point3D onTarget = panels[target].CenterPoint;
    const TGIS_Point3D firstOnK = inside(panels[now], 0.9, 0);
    TGIS_Point3D corner = panels[now].Corners[0];
    TGIS_Point3D n = mx::panels::roofPlaneNormal(panels[now]);
    ForceUpward(n.X, n.Y, n.Z);
    const TGIS_Point3D roof = roofBelow(corner, n);
    // Roof points given the other way round: the plane's normal points into the roof, and the ray
    // down must still be cast below the corner.
    if (mx::panels::roofPlaneNormal(panels[now]).Z > 0)
        std::swap(panels[now].PP[1], panels[now].PP[2]);
    ASSERT_LT(mx::panels::roofPlaneNormal(panels[now]).Z, 0);
    in = pickOn(now, firstOnK, onTarget);
    in.pick.moveVector = {0, 0, -9999, 0};
    EXPECT_EQ(runTools(in, [](TForm_M& f) { f.MovepanelBtn->click(); }), TForm_M::kResultCancel);
    now = GetPanelIndexFromName(name);
    EXPECT_NEAR(panels[now].Corners[0].X - onTarget.X, corner.X - roof.X, 1e-9);
    EXPECT_NEAR(panels[now].Corners[0].Y - onTarget.Y, corner.Y - roof.Y, 1e-9);
    EXPECT_NEAR(panels[now].Corners[0].Z - onTarget.Z, corner.Z - roof.Z, 1e-9);
    expectInStep(now, true);
}

TEST_F(PanelToolsOnHouse, PanelInNoGroupIsItsOwnGroup)
{
    // As when more than 26 groups exist: no panel has a group letter.
    for (int i = 0; i < NumPanelsCreated; ++i)
        panels[i].GroupingName = 0;
    const std::string layer = GetLayerOfPanel(panels[3]);
    const std::string name = fieldText(panels[3].Name);
    const PANEL other = panels[4];
    PanelOrGroup = 2;
    mx::panels::PanelPick pick;
    pick.layerName = layer;
    const mx::panels::MoveOutcome moved = MovePanels(0.1, 0, 0, -1, pick);
    ASSERT_EQ(moved.moved.size(), 1u);
    EXPECT_EQ(moved.moved[0], 3);
    EXPECT_EQ(panels[4].CenterPoint.X, other.CenterPoint.X);
    expectAllInStep();

    for (int i = 0; i < NumPanelsCreated; ++i)
        panels[i].GroupingName = 0;
    EXPECT_TRUE(DeletePanels(2, layer));
    EXPECT_EQ(NumPanelsCreated, 12);
    EXPECT_EQ(GetPanelIndexFromName(name), -1);
    expectAllInStep();

    // A lettered group goes whole, whatever its layers' prefixes.
    PerformAdjacencyGrouping(groups);
    const char letter = panels[0].GroupingName;
    int members = 0;
    for (int i = 0; i < NumPanelsCreated; ++i)
        members += panels[i].GroupingName == letter;
    ASSERT_GT(members, 1);
    EXPECT_TRUE(DeletePanels(2, GetLayerOfPanel(panels[0])));
    EXPECT_EQ(NumPanelsCreated, 12 - members);
    for (int i = 0; i < NumPanelsCreated; ++i)
        EXPECT_NE(panels[i].GroupingName, letter);
    expectAllInStep();
}

TEST_F(PanelToolsOnHouse, PanelModeInfoShadingColourAndAMoveOffEveryPanel)
{
    const int k = eastEndOfLowestRow();
    const std::string name = fieldText(panels[k].Name);
    const TGIS_Point3D centre = panels[k].CenterPoint;
    const TGIS_Point3D offRoof = {centre.X + 40, centre.Y, centre.Z, 0};

    // "Show info" twice keeps the dialog open; a missing shading model is said and ends it.
    const int result = runTools(pickOn(k, centre, centre),
                                [&name](TForm_M& f)
                                {
                                    EXPECT_EQ(f.windowTitle().toStdString(), "Panel " + name);
                                    EXPECT_FALSE(f.MovepanelBtn->isHidden());
                                    EXPECT_FALSE(f.DeletePanelGroupBtn->isHidden());
                                    EXPECT_TRUE(f.ID->isHidden());
                                    const TColor before = f.TransparencyColor;
                                    test::expectColour("", 0xFF00FF);
                                    test::expectMessageBox("Fuchsia not allowed", test::kIdOk);
                                    f.TransparencyPanel->click();
                                    EXPECT_EQ(f.TransparencyColor, before);
                                    f.setResult(0);
                                    for (int i = 0; i < 2; ++i)
                                    {
                                        test::expectMessageBox("In ShowInfo", test::kIdOk);
                                        f.ShowInfoBtn->click();
                                        EXPECT_EQ(f.result(), 0); // not closed
                                    }
                                    test::expectMessageBox("No shadeing DAE file found", test::kIdOk);
                                    f.ShowPanelShadingBtn->click();
                                });
    EXPECT_EQ(result, TForm_M::kResultCancel);

    // A panel with neighbours on both sides and the second point on a panel: no free position.
    int middle = -1;
    for (int i = 0; i < NumPanelsCreated; ++i)
        if (std::abs(panels[i].CenterPoint.Y - centre.Y) < 0.5 && panels[i].CenterPoint.X < centre.X - 0.5 &&
            (middle < 0 || panels[i].CenterPoint.X > panels[middle].CenterPoint.X))
            middle = i;
    ASSERT_GE(middle, 0);
    EXPECT_EQ(runTools(pickOn(middle, panels[middle].CenterPoint, centre),
                       [](TForm_M& f)
                       {
                           EXPECT_TRUE(f.DuplicateBtn->isHidden());
                           f.CancelBtn->click();
                       }),
              TForm_M::kResultCancel);

    // "Move panel" with the first point on no panel: nothing moves and the dialog gives OK.
    const PANEL before = panels[k];
    mx::panels::PanelToolsInput in = pickOn(k, offRoof, centre);
    in.pick.moveVector = {1, 0, 0, 0};
    EXPECT_EQ(runTools(in, [](TForm_M& f) { f.MovepanelBtn->click(); }), TForm_M::kResultOk);
    EXPECT_EQ(panels[k].CenterPoint.X, before.CenterPoint.X);
    expectInStep(k, false);
}

// The layer names of the scene, freshly read.
std::vector<std::string> sceneLayers()
{
    std::vector<std::string> names;
    void* handle = nullptr;
    char name[256];
    for (int i = 0; i < Ov3d_LayerCount(); ++i)
    {
        handle = Ov3d_GetNextLayer(handle, name);
        names.push_back(name);
    }
    return names;
}

TEST_F(PanelToolsOnHouse, RoofPolygonShownHiddenLiftedAndDeletedAlone)
{
    // A digitized roof plane over the annex (local frame), as its own layer.
    const std::string obj =
        house->home.writeFile("site/roofplane.obj", "o roof_polygon_geometry\n"
                                                    "v -11 -3 3.1\nv -7 -3 3.1\nv -7 1 3.1\n"
                                                    "v -11 1 3.1\nf 1 2 3 4\n");
    double at[3] = {0, 0, 0};
    ASSERT_NE(Ov3d_Mesh_Static_Read_And_Add(OV3D_READ_OBJ, obj.c_str(), 1.0, 1, at, "R1"), 0);
    std::string roof;
    for (const std::string& layer : sceneLayers())
        if (layer.find("_roof_polygon_geometry") != std::string::npos)
            roof = layer;
    ASSERT_FALSE(roof.empty());
    GetLayerOfPanel(panels[0]); // the layer table as the commands read it

    ShowHideroofplanes(0);
    for (const std::string& layer : sceneLayers())
        EXPECT_EQ(Ov3d_GetLayerOutputFlag(layer.c_str()), layer == roof ? 0 : 1) << layer;
    ShowHideroofplanes(1);
    EXPECT_EQ(Ov3d_GetLayerOutputFlag(roof.c_str()), 1);

    // Lifting the roof polygon moves its mesh straight up (a level plane) and nothing else; the
    // dialog stays with OK.
    const std::vector<PANEL> before(panels, panels + NumPanelsCreated);
    double v0[3];
    ASSERT_NE(Ov3d_GetVertex(0, roof.c_str(), v0), 0);
    mx::panels::PanelToolsInput in;
    in.pick.layerName = roof;
    EXPECT_EQ(runTools(in,
                       [](TForm_M& f)
                       {
                           EXPECT_TRUE(f.windowTitle().startsWith("Roof polygon "));
                           EXPECT_TRUE(f.MovepanelBtn->isHidden());
                           test::expectInput("How much to lift (m)?", "0.3");
                           f.LiftPanelBtn->click();
                       }),
              TForm_M::kResultOk);
    double v1[3];
    ASSERT_NE(Ov3d_GetVertex(0, roof.c_str(), v1), 0);
    EXPECT_NEAR(v1[2] - v0[2], 0.3, 1e-9);
    EXPECT_NEAR(v1[0], v0[0], 1e-9);

    // "Delete panel" on it removes its layer only.
    EXPECT_EQ(runTools(in, [](TForm_M& f) { f.DeletePanelBtn->click(); }), TForm_M::kResultCancel);
    EXPECT_EQ(Ov3d_VertexCount(roof.c_str()), 0);
    ASSERT_EQ(NumPanelsCreated, static_cast<int>(before.size()));
    for (int i = 0; i < NumPanelsCreated; ++i)
    {
        EXPECT_EQ(fieldText(panels[i].Name), fieldText(before[static_cast<size_t>(i)].Name));
        expectInStep(i);
    }
}

} // namespace
