// Vector files opened shape by shape: uids from 1 over the drivers' own ids, the envelope index,
// attribute look-ups, and refused files.
#include "gis/FeatureLayer.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <random>

namespace
{

using mx::gis::Envelope;
using mx::gis::FieldType;
using mx::gis::FieldValue;

// Squares of side 10 along x, each named by its number.
mx::gis::VectorLayer squares(int count)
{
    // Square i spans x from 512000 + 20i to 10 beyond that, so neighbours are 10 apart and a query
    // box can end in a gap. The names count from n1, so a shape's name carries the uid the tests
    // expect for it.
    mx::gis::VectorLayer layer;
    layer.type = mx::gis::ShapeType::Polygon;
    layer.fields = {{"Name", FieldType::String, 20, 0}, {"When", FieldType::Date, 10, 0}};
    for (int i = 0; i < count; ++i)
    {
        const double x = 512000 + 20.0 * i;
        layer.shapes.push_back(
            {{{{x, 5812000, 1, 0}, {x + 10, 5812000, 1, 0}, {x + 10, 5812010, 1, 0}, {x, 5812010, 1, 0}}},
             {FieldValue::of("n" + std::to_string(i + 1)), FieldValue::of("2024/02/29")}});
    }
    return layer;
}

} // namespace

TEST(EnvelopeIndex, FindsWhatAScanFinds)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(0, 1000), size(0, 60);
    std::vector<Envelope> boxes;
    for (int i = 0; i < 3000; ++i)
    {
        const double x = place(random), y = place(random);
        // Every 500th box is a default-constructed Envelope, so the index also has to agree with
        // the scan on boxes that were never given a place.
        boxes.push_back(i % 500 == 0 ? Envelope{} : Envelope{x, y, x + size(random), y + size(random)});
    }
    boxes.push_back({500, 500, 500, 500}); // a point
    const mx::gis::EnvelopeIndex index(boxes);
    for (int q = 0; q < 200; ++q)
    {
        const double x = place(random) - 50, y = place(random) - 50, s = size(random) / 2;
        // The first query ends exactly at (500, 500), where the point box lies, so the two touch
        // only in a corner. Whatever meets() says of such a touch, the index must say too.
        const Envelope query = q == 0 ? Envelope{490, 490, 500, 500} : Envelope{x, y, x + s, y + s};
        std::vector<int> scanned;
        // The plain scan is the reference. It collects positions in ascending order, and the
        // vectors are compared element by element, so meeting() must return ascending positions
        // without duplicates.
        for (int i = 0; i < static_cast<int>(boxes.size()); ++i)
            if (boxes[static_cast<std::size_t>(i)].meets(query))
                scanned.push_back(i);
        ASSERT_EQ(index.meeting(query), scanned) << q;
    }
    // An index built over no boxes must still answer a query, with an empty result.
    EXPECT_TRUE(mx::gis::EnvelopeIndex(std::vector<Envelope>{}).meeting({0, 0, 1, 1}).empty());
}

TEST(FeatureLayer, UidsCountFromOneOverTheDriversIds)
{
    test::TempHome home;
    // The same five squares go through two file formats, so the numbering 1 to 5 has to hold
    // whatever ids the driver behind each format gives its shapes.
    for (const char* name : {"squares.shp", "squares.dxf"})
    {
        SCOPED_TRACE(name);
        std::string error;
        ASSERT_TRUE(
            mx::gis::writeVectorLayer(home.file(name), squares(5), mx::gis::CoordinateSystem{}, error))
            << error;
        const auto layer = mx::gis::FeatureLayer::open(home.file(name), error);
        ASSERT_TRUE(layer) << error;
        EXPECT_EQ(layer->lastUid(), 5);
        const auto first = layer->shapeByUid(1);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->uid, 1);
        EXPECT_DOUBLE_EQ(first->extent.XMin, 512000); // the first shape, not the second
        EXPECT_EQ(first->type, mx::gis::GisShapeType::Polygon);
        // 0 and 6 are the nearest uids outside 1 to 5, and both must give no shape.
        EXPECT_FALSE(layer->shapeByUid(0));
        EXPECT_FALSE(layer->shapeByUid(6));
        // Boxes meeting a box from x 512025 to 512045: squares 2 and 3, by uid.
        EXPECT_EQ(layer->uidsMeeting({512025, 5812005, 512045, 5812006}), (std::vector<int>{2, 3}));
        // The last square starts at 512000 + 20 * 4 = 512080 and is 10 wide.
        EXPECT_DOUBLE_EQ(layer->extent().XMax, 512090);
    }
    std::string error;
    const auto shp = mx::gis::FeatureLayer::open(home.file("squares.shp"), error);
    // The field was written as "Name", so finding it as "name" shows that field names match
    // without regard to case.
    EXPECT_EQ(shp->firstUidWhere("name", "n4"), 4);
    // A quote in the value must be compared as text. Read as part of a condition, '1'='1' would
    // hold for every shape and give uid 1. The expected 0 means no match, which is unambiguous
    // because uids start at 1.
    EXPECT_EQ(shp->firstUidWhere("Name", "n4' OR '1'='1"), 0);
    EXPECT_EQ(shp->fields()[1].type, mx::gis::GisFieldType::Date);
    // values follows the order of the layer's fields, so index 1 is "When". The leap day is packed
    // into one number for the comparison: 2024 * 10000 + 2 * 100 + 29 = 20240229.
    const auto date = mx::gis::dateOf(shp->shapeByUid(2)->values[1]);
    ASSERT_TRUE(date);
    EXPECT_EQ(date->year * 10000 + date->month * 100 + date->day, 20240229);
    EXPECT_NEAR(shp->shapeByUid(2)->area, 100.0, 1e-9);
}

TEST(FeatureLayer, RefusesWhatIsNoLocalVectorFile)
{
    test::TempHome home;
    // The cases fail for different reasons: a wrong header, GDAL's virtual format under a .shp
    // name that points at a web source, a plain text file, a path where nothing was written, and
    // GDAL's prefix for reading over HTTP.
    const std::string cases[] = {
        home.writeFile("broken.shp", "no shapefile header"),
        home.writeFile("virtual.shp",
                       "<OGRVRTDataSource><OGRVRTLayer name=\"x\"><SrcDataSource>"
                       "https://example.invalid/x.csv</SrcDataSource></OGRVRTLayer></OGRVRTDataSource>"),
        home.writeFile("notes.txt", "text"),
        home.file("missing.shp"),
        "/vsicurl/https://example.invalid/a.shp",
    };
    for (const std::string& path : cases)
    {
        SCOPED_TRACE(path);
        // A new string for each case, so the path found in it below can only come from this call
        // to open().
        std::string error;
        EXPECT_FALSE(mx::gis::FeatureLayer::open(path, error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
}
