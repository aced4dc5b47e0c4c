// The construction data export on the sample house: group chain files beside the model, labels,
// and for flat-roof groups the mounting drawings and their SVG pages, each handed to the opener.
#include "HouseSession.h"

#include "panels/ConstructionExport.h"

#include "core/FixedText.h"
#include "panels/DrawingCsv.h"
#include "panels/PanelOverlays.h"
#include "platform/FileLookup.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"

#include <QImage>

#include <cstdlib>
#include <memory>

namespace
{

using housetest::HouseSession;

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

// The first data row of a drawing CSV.
std::vector<std::string> firstRow(const std::string& csv)
{
    std::vector<std::string> fields;
    for (const std::string& line : mx::platform::readTextLines(csv))
        if (mx::panels::drawingLineKind(mx::panels::trimDrawingLine(line)) == mx::panels::DrawingLine::Data)
        {
            CSVU_SplitCSV(mx::panels::trimDrawingLine(line), fields);
            break;
        }
    return fields;
}

class ConstructionExportOnHouse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        house = std::make_unique<HouseSession>();
        mx::platform::setDocumentOpener(
            [this](const std::string& document)
            {
                opened.push_back(document);
                return true;
            });
    }
    void TearDown() override
    {
        mx::platform::setDocumentOpener({});
        Ov3d_Measure_Billboard_Delete_All();
        house.reset();
    }
    mx::panels::ConstructionExportResult run()
    {
        // A customer's name with control characters, as typed or read from "Customer.TXT", made
        // every page unreadable XML: they are left out.
        return mx::panels::exportConstructionData("Acme\x01 Solar\x1B\n", [](const std::string& svg)
                                                  { mx::platform::openDocument(svg); });
    }
    std::unique_ptr<HouseSession> house;
    std::vector<std::string> opened;
};

TEST_F(ConstructionExportOnHouse, FlatRoofGroupsGetDrawingsAndPages)
{
    // The annex's flat roof (x -12..-6, y -4..2 at 3 m): the dialog proposes tilted double rows.
    const double plan[3][2] = {{-11.7, -3.9}, {-6.3, -3.9}, {-11.7, 1.9}};
    TGIS_Point3D roof[3];
    housetest::roofClicks(plan, roof);
    ASSERT_NEAR(roof[0].Z, 3.0, 1e-6);
    const std::vector<std::string> files = housetest::placePanels(roof, 2, 1, 0.2);
    ASSERT_FALSE(files.empty());
    ASSERT_NE(panels[0].RoofType, 0);

    const mx::panels::ConstructionExportResult result = run();
    EXPECT_TRUE(result.messages.empty()) << result.messages.front();
    ASSERT_FALSE(result.groupFiles.empty());
    for (const std::string& chain : result.groupFiles)
    {
        EXPECT_EQ(mx::platform::folderOf(chain), mx::platform::folderOf(house->model));
        EXPECT_EQ(mx::platform::fileNameOf(chain).rfind("house_Group", 0), 0u);
    }
    ASSERT_EQ(result.drawings.size(), result.groupFiles.size());
    EXPECT_EQ(opened.size(), result.drawings.size());
    EXPECT_EQ(labelCount(), NumPanelsCreated);
    const std::string reports = mx::platform::folderOf(house->model) + "Reports/";
    for (size_t g = 0; g < result.drawings.size(); ++g)
    {
        const mx::panels::GroupDrawing& d = result.drawings[g];
        SCOPED_TRACE(d.constructionName);
        EXPECT_EQ(d.drawingCsv, reports + d.constructionName + ".csv");
        EXPECT_EQ(d.svg, reports + d.constructionName + ".svg");
        EXPECT_EQ(opened[g], d.svg);
        EXPECT_FALSE(d.heightFromLift);
        EXPECT_TRUE(test::fileExists(reports + d.constructionName + ".log"));
        EXPECT_EQ(std::system(("xmllint --noout '" + d.svg + "'").c_str()), 0);
        EXPECT_NE(test::readFile(d.svg).find("Acme Solar"), std::string::npos);
        // The panel's lower edge stands as high above the annex roof as its corner does.
        std::string message;
        const auto chain = mx::panels::readGroupChainFile(result.groupFiles[g], message);
        ASSERT_TRUE(chain);
        const PANEL& first = panels[chain->firstRowPanel];
        const std::vector<std::string> row = firstRow(d.drawingCsv);
        ASSERT_GE(row.size(), 2u);
        EXPECT_NEAR(CSVU_D(row[1]), (first.Corners[3].Z - 3.0) * 100.0, 0.006);
        const double upSlope = first.Landscape ? first.Width : first.Length;
        // The title: the construction name and the first row's length along the row in centimetres.
        const double alongRow = first.Landscape ? first.Length : first.Width;
        char depth[64];
        std::snprintf(depth, sizeof depth, "     Depth: %.1f", alongRow * chain->panelsInRow1 / 10);
        EXPECT_NE(test::readFile(d.svg).find(d.constructionName + depth), std::string::npos) << depth;
        EXPECT_NEAR(CSVU_D(row[2]), upSlope * 0.1 * std::cos(first.DTilt * M_PI / 180), 0.006);
    }

    // One page as a picture.
    const std::string png = house->home.file("construction.png");
    ASSERT_EQ(std::system(("rsvg-convert -w 1188 -o '" + png + "' '" + result.drawings[0].svg + "'").c_str()),
              0);
    EXPECT_EQ(QImage(QString::fromStdString(png)).width(), 1188);
    paneltest::keepPicture(png);
}

TEST_F(ConstructionExportOnHouse, TiledRoofGetsChainFilesAndLabelsOnly)
{
    ASSERT_EQ(housetest::placeOnSouthRoof().size(), 13u);
    ASSERT_EQ(panels[0].RoofType, 0);
    const mx::panels::ConstructionExportResult result = run();
    EXPECT_FALSE(result.groupFiles.empty());
    EXPECT_TRUE(result.drawings.empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(labelCount(), 13);
    EXPECT_TRUE(
        mx::platform::findFiles(mx::platform::folderOf(house->model) + "Reports/", "*.svg", false).empty());
}

TEST_F(ConstructionExportOnHouse, NoRoofBelowDrawsTheLiftAndSaysSo)
{
    ASSERT_EQ(housetest::placeOnSouthRoof().size(), 13u);
    // The records stand 100 m east of the house (their layers stay): no mesh below them.
    for (int i = 0; i < NumPanelsCreated; ++i)
    {
        panels[i].RoofType = 1;
        for (TGIS_Point3D& c : panels[i].Corners)
            c.X += 100;
        panels[i].CenterPoint.X += 100;
    }
    const mx::panels::ConstructionExportResult result = run();
    ASSERT_FALSE(result.drawings.empty());
    const mx::panels::GroupDrawing& d = result.drawings[0];
    EXPECT_TRUE(d.heightFromLift);
    EXPECT_NEAR(CSVU_D(firstRow(d.drawingCsv)[1]), 20.0, 1e-9); // the 0.2 m lift, in centimetres
    EXPECT_NE(test::readFile(d.svg).find("No roof found below the panel"), std::string::npos);
}

} // namespace
