// The textured roof model from a picture: upscaling, the helper model, the corner files and the
// whole road from four clicks on the helper to the roof model in project coordinates.
#include "MeasureSession.h"
#include "ScriptedMeasureUi.h"

#include "collada/EpsgTag.h"
#include "measure/MeasureFiles.h"
#include "view/SceneItems.h"
#include "measure/TexturedRoof.h"
#include "platform/Process.h"
#include "platform/IniFile.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"

#include "support/LocalHttpServer.h"
#include "support/QtApp.h"

#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// One plain colour is enough, since the tests look at sizes and names and not at the picture's
// content.
std::string writePicture(const test::TempHome& home, const std::string& name, int w, int h)
{
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(QColor(180, 60, 40));
    const std::string path = home.file(name);
    // With no format given, Qt takes it from the file name's extension. EXPECT is used because
    // ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(picture.save(QString::fromStdString(path), nullptr, 90));
    return path;
}

QSize sizeOf(const std::string& path)
{
    // Asks for the size without loading the pixels; a file that cannot be read gives an invalid
    // size, which matches no expected one.
    return QImageReader(QString::fromStdString(path)).size();
}

// A corner file with the four given corner rows, the area line and the anchor line.
std::string cornerFile(const test::TempHome& home, const std::vector<std::string>& rows,
                       const std::string& area, const std::string& anchor)
{
    // Builds the seven lines the reader asks for: the header, four corners, the area and the
    // anchor.
    std::string text = "Corner,X,Y,Z,U,V,L\n";
    for (const auto& r : rows)
        text += r + "\n";
    // The name is fixed, so a second call in the same folder replaces the first file; use one
    // before making the next.
    return home.writeFile("c.csv", text + area + "\n" + anchor + "\n");
}

// 10 x 10 m: 100 m2.
const std::vector<std::string> kSquare = {"1,0,0,5,0,0,10", "2,10,0,5,1,0,10", "3,10,10,5,1,-1,10",
                                          "4,0,10,5,0,-1,10"};

} // namespace

// The calls pass 500 as the long side below which a picture is enlarged, 2000 as the new long side
// and 95 as the quality.
TEST(TexturedRoof, SmallPicturesAreUpscaledToA2000PixelLongSide)
{
    test::qtApp();
    test::TempHome home;
    struct Case
    {
        int w, h;
        bool copied;
        int outW, outH;
    };
    // 400 x 300 grows by 2000 / 400 = 5. A long side of exactly 500 is no longer small, so that
    // picture is used as it is. For 1 x 499 the factor is about 4.008, and the width rounds to 4.
    const Case cases[] = {{400, 300, true, 2000, 1500}, {500, 20, false, 500, 20}, {1, 499, true, 4, 2000}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const std::string name = "p" + std::to_string(c.w) + ".jpg";
        const std::string in = writePicture(home, name, c.w, c.h);
        const std::string out = EnsureUpscaledJPG_VCL(in, 500, 2000, 95, "_upscaled");
        // The copy's name gets the suffix and the new size; when no copy is made, the given path
        // itself comes back.
        EXPECT_EQ(out, c.copied ? home.file("p" + std::to_string(c.w) + "_upscaled_2000.jpg") : in);
        EXPECT_EQ(sizeOf(out), QSize(c.outW, c.outH));
    }
    // A missing picture also gives its own path back, so the result does not tell a caller that
    // the picture can be read.
    EXPECT_EQ(EnsureUpscaledJPG_VCL(home.file("missing.jpg"), 500, 2000, 95, "_upscaled"),
              home.file("missing.jpg"));
}

// Reads the model as text, so the expected numbers follow its exact formatting with six decimals.
TEST(TexturedRoof, HelperModelShowsThePictureAtOnePixelPerCentimetre)
{
    test::qtApp();
    test::TempHome home;
    // Large enough not to be enlarged, so the texture keeps the name roof.jpg. At 1 cm per pixel,
    // 2000 x 1500 pixels make 20 x 15 m.
    const std::string jpg = writePicture(home, "roof.jpg", 2000, 1500);
    const std::string dae = JPGandCSV2DAE(jpg, "");
    ASSERT_EQ(dae, home.file("roof_Helper.dae"));
    const std::string text = test::readFile(dae);
    EXPECT_NE(
        text.find(">0.000000 0.000000 0.000000 20.000000 0.000000 0.000000 20.000000 15.000000 0.000000 "
                  "0.000000 15.000000 0.000000 0.000000"),
        std::string::npos);
    EXPECT_NE(text.find("0.000000 15.000000 -1.000000"), std::string::npos); // walls 1 m deep
    EXPECT_NE(text.find("<init_from>roof.jpg</init_from>"), std::string::npos);
    // A picture's name is escaped in the XML text.
    const std::string amp = JPGandCSV2DAE(writePicture(home, "roof & <yard>.jpg", 600, 400), "");
    // A bare & or < would make the XML unreadable. This picture is 600 pixels wide, because a
    // smaller one would be replaced by a renamed copy.
    EXPECT_NE(test::readFile(amp).find("<init_from>roof &amp; &lt;yard&gt;.jpg</init_from>"),
              std::string::npos);
    // The EPSG tag stands inside the asset block.
    EXPECT_EQ(GetEPSGFromDAE(dae), 6991);
    // Positions in the text stand for nesting here. A missing tag fails too, because find() then
    // gives the largest value, which is not below the end.
    const size_t asset = text.find("<asset>"), tag = text.find("epsg_data"), end = text.find("</asset>");
    EXPECT_LT(asset, tag);
    EXPECT_LT(tag, end);
}

// The scale is the square root of target area over present area: sqrt(400 / 100) = 2. The minus
// sign of "-400" is dropped.
TEST(TexturedRoof, AdjustScalesTheCornersToTheTargetAreaOnTheAnchor)
{
    test::TempHome home;
    const std::string adjusted = AdjustCSV(cornerFile(home, kSquare, "-400", "1000,2000"));
    ASSERT_EQ(adjusted, home.file("c_adjusted.csv"));
    const std::vector<std::string> lines = mx::platform::readTextLines(adjusted);
    // The adjusted file keeps the layout of the one it came from: header, four corners, area,
    // anchor.
    ASSERT_EQ(lines.size(), 7u);
    // s = 2 about the corners' average (5, 5), moved onto the anchor; Z from the anchor (0).
    EXPECT_EQ(lines[1], "LL,990.000000,1990.000000,0.00,0.000000,0.000000,20.000");
    // The third corner (10, 10) lies 5 from the middle; doubled that is 10, which puts it at 1010,
    // 2010. Its edge length doubles from 10 to 20, while the texture coordinates stay as they
    // were.
    EXPECT_EQ(lines[3], "UR,1010.000000,2010.000000,0.00,1.000000,-1.000000,20.000");
    EXPECT_EQ(lines[5], "TargetArea,400.000,AdjustedArea,400.000");
    EXPECT_EQ(lines[6], "Anchor,1000.000000,2000.000000,0.00");
    double X[4], Y[4], Z[4], U[4], V[4];
    // Reading the result back shows that the writer and the reader agree on the columns. Index 0
    // is the first corner, so X[1] belongs to the second.
    ASSERT_TRUE(ReadXYZUVL(adjusted, X, Y, Z, U, V));
    EXPECT_EQ(X[1], 1010.0);
    EXPECT_EQ(V[2], -1.0);
}

// Each case spoils one thing and leaves the rest good, so the message shows which check refused
// the file.
TEST(TexturedRoof, AdjustRefusesMalformedCornerFiles)
{
    test::TempHome home;
    struct Case
    {
        std::vector<std::string> rows;
        std::string area, anchor, message;
    };
    // The blank row still counts as a line, so the file passes the line count and the fault is
    // reported for corner 2.
    const std::vector<std::string> blank = {kSquare[0], "  ", kSquare[2], kSquare[3]};
    // Five columns. The sixth is V, the last one that is required; the length after it may be
    // absent.
    const std::vector<std::string> shortRow = {kSquare[0], kSquare[1], "3,10,10,5,1", kSquare[3]};
    const std::vector<std::string> word = {kSquare[0], kSquare[1], kSquare[2], "4,zero,10,5,0,-1,10"};
    // Four corners on one diagonal enclose no area, and the scale would divide by it.
    const std::vector<std::string> line = {"1,0,0,5,0,0,1", "2,1,1,5,0,0,1", "3,2,2,5,0,0,1",
                                           "4,3,3,5,0,0,1"};
    const Case cases[] = {
        {blank, "400", "1,2", "Corner 2 data is empty"},
        {shortRow, "400", "1,2", "Corner 3 must have at least 6 columns"},
        {word, "400", "1,2", "Invalid numeric data in corner 4"},
        {kSquare, "0", "1,2", "Target area must be greater than zero"},
        {kSquare, "much", "1,2", "Invalid target area value"},
        {kSquare, "400", "1", "Anchor line must contain at least X,Y coordinates"},
        {kSquare, "400", "1,north", "Invalid anchor coordinates"},
        {line, "400", "1,2", "Degenerate quadrilateral - area is too small"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        std::string error;
        // This form hands the message back to the caller, and an empty path means that nothing was
        // adjusted.
        EXPECT_EQ(mx::measure::adjustCornerFile(cornerFile(home, c.rows, c.area, c.anchor), error), "");
        EXPECT_EQ(error, c.message);
    }
    std::string error;
    EXPECT_EQ(mx::measure::adjustCornerFile(home.file("none.csv"), error), "");
    EXPECT_EQ(error, "Failed to load CSV file: " + home.file("none.csv"));
    // Six lines, one short of the needed seven; the line count is checked before the contents, so
    // the rows need not be real corners.
    home.writeFile("six.csv", "h\n1\n2\n3\n4\n5\n");
    mx::measure::adjustCornerFile(home.file("six.csv"), error);
    EXPECT_EQ(error, "CSV file must contain at least 7 lines (header + 4 corners + area + anchor)");
    double X[4], Y[4], Z[4], U[4], V[4];
    // The reader refuses a blank corner row as well, so a spoiled file cannot reach the model by
    // skipping the adjustment.
    EXPECT_FALSE(ReadXYZUVL(cornerFile(home, blank, "1", "1,2"), X, Y, Z, U, V));
}

// Runs the export three times on one digitized outline: once through to the model, once stopped by
// the country and once by the anchor.
TEST(TexturedRoof, FourClicksOnTheHelperBecomeTheRoofModel)
{
    test::qtApp();
    test::TempHome pictures;
    // Small on purpose: it is enlarged to 2000 x 1500, which gives the 20 x 15 m helper and the
    // texture name that the roof model takes over.
    const std::string jpg = writePicture(pictures, "roof.jpg", 400, 300);
    const std::string helper = JPGandCSV2DAE(jpg, "");
    ASSERT_FALSE(helper.empty());
    // The helper is opened as the session's model, because the export finds the corner file's
    // place and the texture through it.
    measuretest::Session s(helper);
    ASSERT_EQ(GlobalModelFileName, helper);
    std::vector<std::string> opened;
    // The scripted answer refers to this variable, so changing it later changes the country for
    // the next export. It is declared before the script so that it outlives it.
    std::string country = "Israel";
    measuretest::ScriptedMeasureUi ui;
    ui.open = [&opened](const std::string& path) { opened.push_back(path); };
    ui.country = [&country](double, double) { return country; };
    ui.elevation = [](double, double) { return 55.0; };

    // A 16 x 11 m outline on the 20 x 15 m helper, digitized as a polygon.
    const TGIS_Point3D c[4] = {{2, 2, 0, 0}, {18, 2, 0, 0}, {18, 13, 0, 0}, {2, 13, 0, 0}};
    // Four edges, each from one corner to the next; the remainder by 4 leads the last edge from
    // corner 3 back to corner 0 and closes the outline.
    for (int i = 0; i < 4; ++i)
        AddLineToScene("POL_1-" + std::to_string(i), c[i], c[(i + 1) % 4], 0xFF, 4);
    // The edges alone do not make a roof: these two globals tell the export that a polygon was
    // digitized.
    IsPolygon = 1;
    DIGITIZELINEORPOLYGON = 2;
    // The answers are queued in the order the export asks. 176 is the outline's own area, 16 x 11,
    // so the scale is 1 and the adjusted corners are only moved.
    test::expectInput("Target area", "176");
    test::expectInput("Anchor point (X,Y,Z)", "181156,653081");
    const std::string folder = pictures.path() + "Measurements/";
    ASSERT_EQ(ExportMeasureData(folder + "r.POL", true), 4);

    const std::vector<std::string> raw = mx::platform::readTextLines(pictures.file("roof_Helper.csv"));
    ASSERT_EQ(raw.size(), 7u);
    // U is 2 / 20 = 0.1. V is counted down from the picture's top edge: -(15 - 2) / 15 =
    // -0.866667. The last number is the first edge's length, 18 - 2 = 16.
    EXPECT_EQ(raw[1], "1,2.00000,2.00000,0.00,0.100000,-0.866667,16.00000");
    EXPECT_EQ(raw[5], "176");
    EXPECT_EQ(raw[6], "181156,653081,55"); // the height from the terrain look-up
    const std::vector<std::string> adjusted =
        mx::platform::readTextLines(pictures.file("roof_Helper_adjusted.csv"));
    ASSERT_EQ(adjusted.size(), 7u);
    // The outline's middle is (10, 7.5) and lands on the anchor: 181156 + (2 - 10) = 181148 and
    // 653081 + (2 - 7.5) = 653075.5. The height is the anchor's.
    EXPECT_EQ(adjusted[1], "LL,181148.000000,653075.500000,55.00,0.100000,-0.866667,16.000");
    // The model is named after the helper's texture, the upscaled copy of the small picture.
    const std::string model = pictures.file("roof_upscaled_2000.dae");
    EXPECT_EQ(opened, (std::vector<std::string>{model}));
    EXPECT_EQ(GetEPSGFromDAE(model), 6991);
    EXPECT_NE(test::readFile(model).find("181148.000000 653075.500000 55.000000"), std::string::npos);

    // Elsewhere the step stops before it writes anything.
    std::remove(pictures.file("roof_Helper.csv").c_str());
    // The first run left its corner file, which was just removed; otherwise its presence would say
    // nothing about this run.
    country = "Cyprus";
    test::expectInput("Target area", "176");
    test::expectInput("Anchor point (X,Y,Z)", "181156 653081 12");
    test::expectMessageBox("Likely this is not in Israel. Aborting", test::kIdOk);
    // Still 4: the measurement's four edges are exported even when the roof step gives up, so the
    // return value does not show whether a model was made.
    ASSERT_EQ(ExportMeasureData(folder + "r2.POL", true), 4);
    EXPECT_FALSE(test::fileExists(pictures.file("roof_Helper.csv")));

    // Too few coordinates twice: one message, then the step ends.
    test::expectInput("Target area", "176");
    test::expectInput("Anchor point (X,Y,Z)", "181156");
    test::expectMessageBox("At least 2 coordinates needed", test::kIdOk);
    // The second short answer has no message queued after it, since the step ends there without
    // another word.
    test::expectInput("Anchor point (X,Y,Z)", "181156");
    ASSERT_EQ(ExportMeasureData(folder + "r3.POL", true), 4);
    EXPECT_FALSE(test::fileExists(pictures.file("roof_Helper.csv")));
    // Still the one model from the first run; the two stopped runs opened nothing.
    EXPECT_EQ(opened.size(), 1u);
}

// The same road with the program's own web look-ups, against a local server: the country from
// the address service, the web map opened at the anchor, and the anchor's height from the
// terrain service unless the answer gives one.
TEST(TexturedRoof, AnchorHeightComesFromTheTerrainServiceUnlessTyped)
{
    test::qtApp();
    test::TempHome pictures;
    const std::string helper = JPGandCSV2DAE(writePicture(pictures, "roof.jpg", 400, 300), "");
    ASSERT_FALSE(helper.empty());
    measuretest::Session s(helper);
    test::LocalHttpServer server;
    ASSERT_TRUE(server.ok());
    // Registered by the start of the path, so it also answers the longer address that the look-up
    // asks for.
    server.serve("/data/", test::HttpResponse{200, {}, R"({"city": "Haifa", "countryName": "Israel"})"});
    server.serve("/v1/aster30m", test::HttpResponse{200, {}, R"({"results": [{"elevation": 35.7}]})"});
    ASSERT_NE(KORVELINI, nullptr);
    // The three hosts must be set before the first export, so that the look-ups go to the local
    // server and not to the network.
    KORVELINI->WriteString("Services", "Address lookup", server.baseUrl());
    KORVELINI->WriteString("Services", "TerrainElevationHost", server.baseUrl());
    KORVELINI->WriteString("Services", "WebMapHost", server.baseUrl());
    std::vector<std::string> browsed;
    // Collects the addresses instead of starting a browser. The opener is shared by the whole
    // program and refers to a local list, so it has to be taken out again at the end.
    mx::platform::setDocumentOpener(
        [&browsed](const std::string& url)
        {
            browsed.push_back(url);
            return true;
        });
    std::vector<std::string> opened;
    // Only the opening of the model is scripted; the country and the elevation are left to the
    // program's own look-ups.
    measuretest::ScriptedMeasureUi ui;
    ui.open = [&opened](const std::string& path) { opened.push_back(path); };

    const TGIS_Point3D c[4] = {{2, 2, 0, 0}, {18, 2, 0, 0}, {18, 13, 0, 0}, {2, 13, 0, 0}};
    for (int i = 0; i < 4; ++i)
        AddLineToScene("POL_1-" + std::to_string(i), c[i], c[(i + 1) % 4], 0xFF, 4);
    IsPolygon = 1;
    DIGITIZELINEORPOLYGON = 2;
    // The outline stays in the scene between calls, so each call exports the same four edges with
    // another anchor and returns the fresh corner file.
    auto exportWithAnchor = [&](const std::string& anchor, const std::string& name)
    {
        test::expectInput("Target area", "176");
        test::expectInput("Anchor point (X,Y,Z)", anchor);
        EXPECT_EQ(ExportMeasureData(pictures.path() + "Measurements/" + name, true), 4);
        return mx::platform::readTextLines(pictures.file("roof_Helper.csv"));
    };

    std::vector<std::string> raw = exportWithAnchor("181156,653081", "r.POL");
    ASSERT_EQ(raw.size(), 7u);
    EXPECT_EQ(raw[6], "181156,653081,36"); // 35.7 m, written without decimals
    double lat = 0, lon = 0;
    GPSEastNorth2LatLon(181156, 653081, lat, lon);
    // Compared exactly, which holds because both sides come from the same conversion of the same
    // coordinates.
    EXPECT_EQ(OCENTERLat, lat);
    const std::string map =
        server.baseUrl() + "/?q=" + mx::platform::format("%.6f,%.6f", lat, lon) + "&z=17&t=k";
    EXPECT_EQ(browsed, std::vector<std::string>{map});
    const std::string terrain = "/v1/aster30m?locations=" + mx::platform::format("%.6f,%.6f", lat, lon);
    std::vector<std::string> targets;
    // The terrain requests are compared with their query, since the coordinates matter there; for
    // the address look-up the path is enough.
    for (const auto& r : server.requests())
        targets.push_back(r.path() == "/v1/aster30m" ? r.target : r.path());
    // The address, then the map's own look-up and the anchor's.
    EXPECT_EQ(targets, (std::vector<std::string>{"/data/reverse-geocode-client", terrain, terrain}));

    server.clearRequests();
    // Spaces separate the coordinates as well as commas do, and the file is written with commas
    // either way.
    raw = exportWithAnchor("181156 653081 12", "r2.POL");
    ASSERT_EQ(raw.size(), 7u);
    EXPECT_EQ(raw[6], "181156,653081,12"); // the typed height wins
    // The map is opened for this anchor too: a typed height replaces the looked-up one but does
    // not skip the map.
    EXPECT_EQ(browsed.size(), 2u);
    EXPECT_EQ(opened.size(), 2u);
    mx::platform::setDocumentOpener({});
}
