// Footprint files of oblique photo sets written by the test through the GIS drivers: the camera
// record of a polygon, the image look-up, the analysis of a set and the candidate search.
#include "photos/FootprintSets.h"

#include "photos/ObliqueScene.h"
#include "photos/PhotosState.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/ModelState.h"

#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace
{

using test::footprintPhotoAt;
using test::kShiftEast_m;
using test::kShiftNorth_m;

// Writes a footprint file folder + "slantorslantor.shp" of photos and an image file for each of
// them whose name is in images (all when empty); returns the footprint file's path.
std::string writeSet(const test::TempHome& home, const std::string& folder,
                     const std::vector<test::FootprintPhoto>& photos, bool writeImages = true,
                     double offset = 0.0, const std::string& name = "slantorslantor.shp")
{
    home.makeFolder(folder);
    // Either all photos of the set get a picture file or none does. A test that wants only some of
    // them passes false and writes those itself.
    if (writeImages)
        for (const auto& p : photos)
            home.writeFile(folder + p.projText, "picture");
    const std::string path = home.file(folder + name);
    std::string error;
    EXPECT_TRUE(mx::gis::writeVectorLayer(path, test::footprintLayer(photos, offset),
                                          mx::gis::CoordinateSystem{}, error))
        << error;
    return path;
}

std::unique_ptr<mx::gis::FeatureLayer> openLayer(const std::string& path)
{
    std::string error;
    auto layer = mx::gis::FeatureLayer::open(path, error);
    // A failure is recorded, but the null pointer is still returned; a caller that must not go on
    // with it has to assert on the result.
    EXPECT_TRUE(layer) << error;
    return layer;
}

} // namespace

TEST(FootprintRecord, AttributesBecomeTheCameraModel)
{
    test::TempHome home;
    // Positions with six decimals, so that digits lost on the way through the attribute table
    // would show.
    test::FootprintPhoto photo =
        footprintPhotoAt(kShiftEast_m + 0.123456, kShiftNorth_m + 0.654321, "img_1.jpg");
    // The camera centre is stored with an offset of 1000, and the same 1000 is passed to
    // obliqueFromShape below, which takes it off again. The two values have to agree for Qxorg to
    // match.
    const std::string path = writeSet(home, "set/", {photo}, true, 1000.0);
    const auto layer = openLayer(path);
    ASSERT_TRUE(layer);
    mx::photos::FootprintSchema schema;
    std::string error;
    // The schema holds what is needed to find the attributes of this layer. It has to be filled
    // before a shape is turned into a record, and it fits only the layer it was made from.
    ASSERT_TRUE(mx::photos::footprintSchemaOf(*layer, schema, error)) << error;
    // Shapes are numbered from 1 inside a file, while the numbers given across all files of a
    // model begin at 0.
    const auto shape = layer->shapeByUid(1);
    ASSERT_TRUE(shape);
    const OBLIQUE o = mx::photos::obliqueFromShape(*shape, schema, "/x/img_1.jpg", 1000.0);
    const OBLIQUE& expected = photo.camera;
    EXPECT_NEAR(o.Qxorg, expected.Qxorg, 1e-6); // the camera centre less the producer's offset
    EXPECT_NEAR(o.Qzorg, expected.Qzorg, 1e-3);
    EXPECT_NEAR(o.q31, expected.q31, 1e-12);
    EXPECT_NEAR(o.fpc, expected.fpc, 1e-4);
    EXPECT_EQ(o.Incl, expected.Incl); // computed from the target: no "Inclination" field
    EXPECT_EQ(o.Width, 640);
    // Year, month and day checked in one number: 2023 * 10000 + 5 * 100 + 12 = 20230512.
    EXPECT_EQ(o.Year * 10000 + o.Month * 100 + o.Day, 20230512);
    EXPECT_EQ(o.RadialK1, 0.0);
    // A record read on its own has no place among the model's photos yet. -9 stands for that until
    // a search gives it a number.
    EXPECT_EQ(o.PseudoGlobalUid, -9);
    EXPECT_EQ(o.Proj, "/x/img_1.jpg");
    // Footprint corners keep every digit of their UTM coordinates.
    EXPECT_DOUBLE_EQ(o.FPX[0], expected.Qxtarg - 60.0);
    EXPECT_DOUBLE_EQ(o.OY1, expected.Qytarg + 60.0);
    // Half the picture's width: 640 / 2.
    EXPECT_EQ(o.QPicX0, 320.0f);

    // "Inclination" counts only while the target's X is 0.
    test::FootprintPhoto level = photo;
    level.camera.Qxtarg = 0;
    level.inclination = 30;
    const std::string withField = home.file("incl.shp");
    // Both photos go into one file that has the field, so the choice must be made for each
    // polygon: the first keeps its computed angle, the second takes the 30 from the field.
    ASSERT_TRUE(mx::gis::writeVectorLayer(withField, test::footprintLayer({photo, level}, 0.0, true),
                                          mx::gis::CoordinateSystem{}, error));
    const auto second = openLayer(withField);
    // Filled again for this layer, since the added field gives it other attributes than the first
    // file.
    ASSERT_TRUE(mx::photos::footprintSchemaOf(*second, schema, error));
    EXPECT_EQ(mx::photos::obliqueFromShape(*second->shapeByUid(1), schema, "", 0).Incl, expected.Incl);
    EXPECT_EQ(mx::photos::obliqueFromShape(*second->shapeByUid(2), schema, "", 0).Incl, 30);
    const auto without = openLayer(writeSet(home, "level/", {level}));
    ASSERT_TRUE(mx::photos::footprintSchemaOf(*without, schema, error));
    // With neither a target nor the field there is nothing to take the angle from, and 45 degrees
    // is used.
    EXPECT_EQ(mx::photos::obliqueFromShape(*without->shapeByUid(1), schema, "", 0).Incl, 45);
}

TEST(FootprintRecord, FileMissingAnAttributeIsRefusedNamingIt)
{
    test::TempHome home;
    mx::gis::VectorLayer layer =
        test::footprintLayer({footprintPhotoAt(kShiftEast_m, kShiftNorth_m, "a.jpg")});
    for (const char* gone : {"fpc", "q23"})
    {
        // The position is looked up again for each name, because the first removal may have moved
        // the fields behind it. Field and value are taken out together, else later values would
        // stand under the wrong names.
        const int at = layer.fieldIndex(gone);
        layer.fields.erase(layer.fields.begin() + at);
        layer.shapes[0].values.erase(layer.shapes[0].values.begin() + at);
    }
    std::string error;
    ASSERT_TRUE(mx::gis::writeVectorLayer(home.file("bad.shp"), layer, mx::gis::CoordinateSystem{}, error));
    const auto opened = openLayer(home.file("bad.shp"));
    mx::photos::FootprintSchema schema;
    EXPECT_FALSE(mx::photos::footprintSchemaOf(*opened, schema, error));
    // The message has to name both missing attributes, not only the first one met, and the file
    // they are missing from.
    EXPECT_NE(error.find("\"fpc\""), std::string::npos) << error;
    EXPECT_NE(error.find("\"q23\""), std::string::npos) << error;
    EXPECT_NE(error.find("bad.shp"), std::string::npos) << error;
}

// A photo name that climbed with ".." or was absolute used to be replaced by the footprint folder
// plus its file name, so a set whose photo folder stands beside its footprint folder lost its
// photos. The name is now taken as written when it leads to a file inside the model's tree (links
// followed), else the footprint folder's file of that name; nothing outside the tree is ever taken.
TEST(ImageLocator, NameIsTakenAsWrittenInsideTheModelTreeOnly)
{
    test::TempHome home;
    const std::string set = home.makeFolder("model/set/");
    home.writeFile("model/set/IMG/A.JPG", "x");
    home.writeFile("model/set/b.jpg", "x");
    const std::string beside = home.writeFile("model/photos/C.jpg", "x");
    home.writeFile("secret.jpg", "x");
    home.writeFile("outside/d.jpg", "x");
    home.writeFile("outside/e.jpg", "x");
    // Both links have names inside the model's tree but targets outside it, so a check of the path
    // text alone would let them through.
    std::filesystem::create_directory_symlink(home.file("outside"), set + "linked");
    std::filesystem::create_symlink(home.file("outside/e.jpg"), set + "e.jpg");
    struct Case
    {
        std::string text;
        const char* found; // relative to the model folder; nullptr: not found
    };
    // Each name is looked up from the folder model/set/. "img\\a.jpg" shows two rules at once: a
    // backslash parts folders, and case does not count, yet the path found has the spelling on
    // disk, IMG/A.JPG.
    const Case cases[] = {
        {"img\\a.jpg", "set/IMG/A.JPG"},
        {"./img/A.jpg", "set/IMG/A.JPG"},
        {"B.JPG", "set/b.jpg"},
        {"D:\\set\\b.jpg", "set/b.jpg"}, // from another computer: the footprint folder's file
        {"/elsewhere/b.jpg", "set/b.jpg"},
        {"..\\photos\\c.jpg", "photos/C.jpg"}, // beside the footprint folder, inside the tree
        {beside, "photos/C.jpg"},              // absolute, inside the tree
        {"..\\..\\secret.jpg", nullptr},       // outside the tree
        {home.file("secret.jpg"), nullptr},
        {"linked/d.jpg", nullptr}, // a linked folder that leads out of the tree
        {"e.jpg", nullptr},        // a linked file that does
        {"missing.jpg", nullptr},
    };
    mx::photos::ImageLocator images;
    // The tree is set before the first look-up; it is the limit that all the cases below are
    // measured against.
    images.setTree(home.file("model/"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const mx::photos::LocatedImage image = images.locate(set, c.text);
        EXPECT_EQ(image.exists, c.found != nullptr);
        if (c.found)
            EXPECT_EQ(image.path, home.file("model/") + c.found);
        else
            EXPECT_EQ(image.path.rfind(set, 0), 0u) << image.path; // never outside the set's folder
    }
    // Without a model tree, the footprint folder's own tree is the limit.
    mx::photos::ImageLocator own;
    // The same name was found above, where the tree was the whole model folder. Here it climbs out
    // of the set's folder and is refused.
    EXPECT_FALSE(own.locate(set, "..\\photos\\c.jpg").exists);
    EXPECT_TRUE(own.locate(set, "img/a.jpg").exists);
}

TEST(FootprintSets, AnalysisNumbersEveryPolygonOnceAndReportsBadFiles)
{
    test::TempHome home;
    const std::string a = writeSet(home, "m/a/",
                                   {footprintPhotoAt(kShiftEast_m, kShiftNorth_m, "a1.jpg"),
                                    footprintPhotoAt(kShiftEast_m + 5, kShiftNorth_m, "a2.jpg"),
                                    footprintPhotoAt(kShiftEast_m + 9, kShiftNorth_m, "a3.jpg")});
    const std::string b = writeSet(home, "m/b/",
                                   {footprintPhotoAt(kShiftEast_m, kShiftNorth_m, "b1.jpg"),
                                    footprintPhotoAt(kShiftEast_m, kShiftNorth_m, "b2.jpg")},
                                   false); // its images are missing
    const std::string c = writeSet(home, "m/c/",
                                   {footprintPhotoAt(kShiftEast_m, kShiftNorth_m, "c1.jpg"),
                                    footprintPhotoAt(kShiftEast_m, kShiftNorth_m, "c2.jpg")});
    const std::string damaged = home.writeFile("m/d/slantorslantor.shp", "not a shapefile at all");
    mx::photos::GisWorkArea area;
    mx::photos::ImageLocator images;
    // The first file is listed again at the end and the damaged one stands in the middle, so the
    // numbering has to cope with both.
    const mx::photos::FootprintAnalysis result =
        mx::photos::analyzeFootprintFiles({a, b, damaged, c, a}, area, images);

    ASSERT_EQ(result.files.size(), 4u);
    struct Range
    {
        int n1, n2, images;
    };
    // Numbers run on from file to file: three photos take 0 to 2, the next two 3 and 4. The
    // damaged file takes none, so the third set goes on at 5, and the repeated file gets new
    // numbers from 7. The last column counts polygons and is N2 - N1 + 1.
    const Range ranges[] = {{0, 2, 3}, {3, 4, 2}, {5, 6, 2}, {7, 9, 3}};
    for (std::size_t k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(result.files[k].N1, ranges[k].n1);
        EXPECT_EQ(result.files[k].N2, ranges[k].n2);
        EXPECT_EQ(result.files[k].Nimages, ranges[k].images);
    }
    // Photos are counted only when their picture exists. The second set adds 0 here, although its
    // two polygons have numbers.
    EXPECT_EQ(result.photos, 3 + 0 + 2 + 3);
    EXPECT_EQ(result.files[0].FirstDate, "2023/05/12");
    // A footprint reaches 60 m to each side of its point, so the western edge of the set belongs
    // to its first photo.
    EXPECT_NEAR(result.files[0].ext.XMin, kShiftEast_m - 60, 1e-6);
    EXPECT_EQ(area.count(), 3); // the file listed twice is opened once
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_NE(result.problems[0].find(damaged), std::string::npos) << result.problems[0];
}

TEST(FootprintSets, OnlyTenFilesAreTakenAndTheRestNamed)
{
    test::TempHome home;
    // Eleven good files, one more than are taken. The first ten are kept in the order given, so
    // the last one has to be named in the problem.
    std::vector<std::string> paths;
    for (int k = 0; k < 11; ++k)
        paths.push_back(writeSet(home, "m/" + std::to_string(k) + "/",
                                 {footprintPhotoAt(kShiftEast_m, kShiftNorth_m, "p.jpg")}));
    mx::photos::GisWorkArea area;
    mx::photos::ImageLocator images;
    const auto result = mx::photos::analyzeFootprintFiles(paths, area, images);
    EXPECT_EQ(result.files.size(), 10u);
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_NE(result.problems[0].find(paths[10]), std::string::npos);
}

TEST(FootprintSets, CandidatesWithinTenMetresEachImageOnceInFileOrder)
{
    test::TempHome home;
    const double x = kShiftEast_m, y = kShiftNorth_m;
    auto near = footprintPhotoAt(x, y, "near.jpg");
    auto far = footprintPhotoAt(x + 80.5, y, "far.jpg"); // its box starts 20.5 m east of the point
    auto edge = footprintPhotoAt(x + 70, y, "edge.jpg"); // its box starts exactly 10 m east
    // The far photo is written first and so gets number 0. The results must then begin with number
    // 1, which tells a photo's number from its place in the results.
    const std::string first = writeSet(home, "m/a/", {far, near, edge});
    // A second footprint file of the same folder names a photo of its own and near.jpg again.
    const std::string second =
        writeSet(home, "m/a/", {footprintPhotoAt(x, y, "own.jpg"), footprintPhotoAt(x, y, "NEAR.jpg")}, false,
                 0.0, "second.shp");
    // Written by hand because the second set was made without pictures. With them, a NEAR.jpg
    // would have been put beside near.jpg on file systems that tell case apart, and the two names
    // would no longer mean one picture.
    home.writeFile("m/a/own.jpg", "picture");
    mx::photos::GisWorkArea area;
    mx::photos::ImageLocator images;
    const auto result = mx::photos::analyzeFootprintFiles({first, second}, area, images);
    ASSERT_EQ(result.files.size(), 2u);
    std::vector<OBLIQUE> out(300);
    const int n =
        mx::photos::collectCandidates(x, y, result.files.data(), 2, area, 0.0, out.data(), 300, nullptr);
    // Five polygons give three candidates: far.jpg is more than 10 m away, and NEAR.jpg is the
    // picture already taken from the first file. edge.jpg counts, as exactly 10 m is still within
    // the limit.
    ASSERT_EQ(n, 3);
    EXPECT_EQ(mx::platform::fileNameOf(out[0].Proj), "near.jpg");
    EXPECT_EQ(out[0].PseudoGlobalUid, 1);
    EXPECT_EQ(mx::platform::fileNameOf(out[1].Proj), "edge.jpg");
    EXPECT_EQ(out[1].PseudoGlobalUid, 2);
    EXPECT_EQ(mx::platform::fileNameOf(out[2].Proj), "own.jpg");
    // own.jpg is the first polygon of the second file and follows numbers 0 to 2 of the first,
    // hence 3. PseudoIndex is the place in the results instead, here the third, hence 2.
    EXPECT_EQ(out[2].PseudoGlobalUid, 3);
    EXPECT_EQ(out[2].PseudoIndex, 2);
}

namespace
{
// Every field of a camera record, exactly.
std::string everyField(const OBLIQUE& o)
{
    std::string text = o.Proj;
    // The fields are listed by hand, so a field added to OBLIQUE is compared only once it is added
    // here. Of the arrays FPX, FPY and FPZ two elements each are taken.
    const double values[] = {o.q11,
                             o.q12,
                             o.q13,
                             o.q21,
                             o.q22,
                             o.q23,
                             o.q31,
                             o.q32,
                             o.q33,
                             o.Qxtarg,
                             o.Qytarg,
                             o.Qxorg,
                             o.Qyorg,
                             o.Qztarg,
                             o.Qzorg,
                             o.PrincipalXOffset,
                             o.PrincipalYOffset,
                             o.RadialK1,
                             o.RadialK2,
                             o.RadialK3,
                             double(o.RotationDeg),
                             double(o.PseudoIndex),
                             double(o.PseudoGlobalUid),
                             o.fpc,
                             o.QW_mm,
                             o.QPicX0,
                             o.QPicY0,
                             o.QScale,
                             o.QPicX00,
                             o.QPicY00,
                             o.FPX[0],
                             o.FPX[3],
                             o.FPY[1],
                             o.FPY[2],
                             o.FPZ[0],
                             o.FPZ[3],
                             double(o.Azimuth),
                             double(o.Ravia),
                             double(o.Incl),
                             double(o.Width),
                             double(o.Height),
                             double(o.MMount),
                             double(o.Month),
                             double(o.Year),
                             double(o.Day),
                             o.Xmin,
                             o.Xmax,
                             o.Ymin,
                             o.Ymax,
                             o.OX0,
                             o.OX1,
                             o.OY0,
                             o.OY1,
                             double(o.IsHidden),
                             double(o.PrincipalXOffsetASREAD)};
    // Seventeen significant digits are enough to tell any two doubles apart, so equal texts mean
    // equal values and not merely close ones.
    for (double v : values)
        text += " " + mx::platform::format("%.17g", v);
    return text;
}
} // namespace

TEST(FootprintSets, SearchTakesTheRecordsKeptWhenTheSetWasRead)
{
    test::TempHome home;
    const double x = kShiftEast_m, y = kShiftNorth_m;
    // The two photos stand at different points, so a record taken from the wrong polygon would
    // show in the comparison.
    const std::string path =
        writeSet(home, "m/a/", {footprintPhotoAt(x + 3, y - 2, "a.jpg"), footprintPhotoAt(x, y, "b.jpg")});
    mx::photos::GisWorkArea area;
    mx::photos::ImageLocator images;
    const auto result = mx::photos::analyzeFootprintFiles({path}, area, images);
    ASSERT_EQ(result.files.size(), 1u);
    // What the file holds for the second photo, read from it as a record of its own.
    const mx::gis::FeatureLayer* layer = area.byPath(path);
    ASSERT_NE(layer, nullptr);
    mx::photos::FootprintSchema schema;
    std::string error;
    ASSERT_TRUE(mx::photos::footprintSchemaOf(*layer, schema, error)) << error;
    // The offset of 7.5 must be the one passed to the search below, as it goes into the camera
    // centre.
    OBLIQUE expected =
        mx::photos::obliqueFromShape(*layer->shapeByUid(2), schema, home.file("m/a/b.jpg"), 7.5);
    // A record read on its own does not know its number or its place in the results. For the
    // second photo of the only file, both are 1.
    expected.PseudoGlobalUid = 1;
    expected.PseudoIndex = 1;

    // The attribute table overwritten behind the open layer: a search that read it again per
    // click would find no photo.
    const std::string table = mx::platform::changeExtension(path, ".dbf");
    const std::string bytes = test::readFile(table);
    // Bytes 8 and 9 of a dBASE table hold the length of its header, low byte first, and the
    // records begin right after it. The casts matter where char is signed: a byte above 127 would
    // turn negative and spoil the sum.
    const std::size_t records = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9])
                                                                           << 8;
    // Exactly as many blanks as there are bytes after the header, so the file keeps its size and
    // its header, and only the attribute values are lost.
    const std::string blank(bytes.size() - records, ' ');
    // "r+b" writes into the existing file. Opening it with "wb" would cut it to nothing first and
    // lose the header as well.
    std::FILE* f = std::fopen(table.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, static_cast<long>(records), SEEK_SET);
    std::fwrite(blank.data(), 1, blank.size(), f);
    // Closing writes out what is still buffered, so the table on disk is blank before the search
    // begins.
    std::fclose(f);

    std::vector<OBLIQUE> out(300);
    ASSERT_EQ(
        mx::photos::collectCandidates(x, y, result.files.data(), 1, area, 7.5, out.data(), 300, nullptr), 2);
    // Compared with the record read before the table was blanked: all the listed fields must come
    // from memory, not just the picture's name.
    EXPECT_EQ(everyField(out[1]), everyField(expected));
}

TEST(FootprintSets, AtMostThreeHundredCandidatesInPolygonOrder)
{
    test::TempHome home;
    std::vector<test::FootprintPhoto> photos;
    // All 350 footprints lie around the same point, so each one qualifies and only the limit can
    // keep some out.
    for (int i = 0; i < 350; ++i)
        photos.push_back(footprintPhotoAt(kShiftEast_m, kShiftNorth_m, "p" + std::to_string(i) + ".jpg"));
    const std::string path = writeSet(home, "m/a/", photos);
    mx::photos::GisWorkArea area;
    mx::photos::ImageLocator images;
    const auto result = mx::photos::analyzeFootprintFiles({path}, area, images);
    std::vector<OBLIQUE> out(300);
    EXPECT_EQ(mx::photos::collectCandidates(kShiftEast_m, kShiftNorth_m, result.files.data(), 1, area, 0.0,
                                            out.data(), 300, nullptr),
              300);
    // The photos left out are the last ones of the file: place 299 holds p299.jpg, so the first
    // 300 polygons were taken in order.
    EXPECT_EQ(mx::platform::fileNameOf(out[299].Proj), "p299.jpg");
}

TEST(FootprintSets, LookupsByUidAndImagePathThroughTheOpenModelsSet)
{
    test::TempHome home;
    // This test goes through the functions that use the program's own state instead of a local
    // GisWorkArea, so it begins with that state emptied.
    mx::photos::resetPhotosState();
    const std::string a = writeSet(home, "m/a/",
                                   {footprintPhotoAt(kShiftEast_m, kShiftNorth_m, "a1.jpg"),
                                    footprintPhotoAt(kShiftEast_m, kShiftNorth_m, "a2.jpg")});
    const std::string b = writeSet(home, "m/b/", {footprintPhotoAt(kShiftEast_m, kShiftNorth_m, "b1.jpg")});
    // The list names one footprint file per line. The empty line and the file that does not exist
    // must not count, which leaves two files with 2 + 1 photos.
    SLANTORSLANTORTXT =
        home.writeFile("m/SlantorSlantor.txt", a + "\n\n" + home.file("m/none.shp") + "\n" + b + "\n");
    EXPECT_EQ(AnalyzeExtentOfslantorSlantor(), 3);
    EXPECT_EQ(DezeSlantorExtents, 2);
    EXPECT_EQ(DezeOblique, 3);

    // The first file holds numbers 0 and 1, so number 2 is the first photo of the second file, and
    // 3 is past the end.
    EXPECT_EQ(mx::platform::fileNameOf(O8Get(2).Proj), "b1.jpg");
    EXPECT_EQ(O8Get(2).PseudoGlobalUid, 2);
    EXPECT_TRUE(O8Get(3).Proj.empty()); // no file holds uid 3
    // Found by the picture's path, with the case of the file name ignored. The search by file name
    // alone follows below.
    EXPECT_EQ(OGetFromShpS(home.file("m/a/A2.JPG")).PseudoGlobalUid, 1);
    EXPECT_EQ(mx::platform::fileNameOf(OGetFromShpS_SQL("b1.jpg").Proj), "b1.jpg");
    EXPECT_TRUE(OGetFromShpS_SQL("b1.jpg' OR '1'='1").Proj.empty()); // compared, never parsed
    ASSERT_TRUE(GetObliqueShape(1));
    // The number across all files counts from 0 and the shape's uid within its file from 1, so
    // number 1 is shape 2 of the first file.
    EXPECT_EQ(GetObliqueShape(1)->uid, 2);
    // The three photos stand at this very point, so a search there has to bring together the
    // results of both files.
    EXPECT_EQ(GetO8s({kShiftEast_m, kShiftNorth_m}), 3);
    mx::photos::resetPhotosState();
    // Set by this test or by the analysis it called, and emptied by hand so that no later test
    // begins with this model's list or count.
    SLANTORSLANTORTXT.clear();
    DezeOblique = 0;
}
