// The rules behind the oblique photo window that need no window: its fit to a photo, browsing,
// the drawing order of the viewer's layers, the report file and the save and export checks.
#include "phototools/ObliqueTools.h"

#include "gis/forms/ViewerLayer.h"
#include "gis/forms/ViewerWnd.h"
#include "phototools/forms/UnitOBLI.h"

#include "support/MemoryLimit.h"
#include "support/QtApp.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using mx::phototools::WindowSize;

TEST(ObliqueTools, WindowFitsThePhotosAspectWithinTheBox)
{
    struct Case
    {
        WindowSize box;
        float factor;
        WindowSize fitted;
    };
    const Case cases[] = {
        {{600, 300}, 4000.0f / 3000.0f, {400, 300}},
        {{300, 600}, 4000.0f / 3000.0f, {300, 225}},
        {{800, 600}, 4000.0f / 3000.0f, {800, 600}},
        {{800, 600}, 0.0f, {800, 600}}, // a photo without height changes nothing
    };
    for (const Case& c : cases)
    {
        const WindowSize got = mx::phototools::fitToPhoto(c.box, c.factor);
        EXPECT_EQ(got.width, c.fitted.width) << c.box.width << "x" << c.box.height;
        EXPECT_EQ(got.height, c.fitted.height) << c.box.width << "x" << c.box.height;
    }
}

TEST(ObliqueTools, BrowsingWrapsAtBothEnds)
{
    EXPECT_EQ(mx::phototools::browseStep(0, 3, 10, 75), 2); // left half: back
    EXPECT_EQ(mx::phototools::browseStep(0, 3, 60, 75), 1); // right half: forward
    EXPECT_EQ(mx::phototools::browseStep(2, 3, 60, 75), 0);
    EXPECT_EQ(mx::phototools::browseStep(37, 3, 37, 75), 0); // an old position stays in range
}

TEST(ObliqueTools, PhotoDrawnUnderItsMarkersInTheirOrder)
{
    using mx::phototools::LayerKind;
    EXPECT_EQ(mx::phototools::zOrderKey("PPLOT", LayerKind::Pixel, 3), -4444);
    EXPECT_EQ(mx::phototools::zOrderKey("roofs", LayerKind::ClearPolygons, 1), 201);
    EXPECT_EQ(mx::phototools::zOrderKey("fields", LayerKind::FilledPolygons, 1), 301);

    // A viewer with a line layer under a point layer under the photo: the photo goes to the
    // bottom, the markers keep their order above it.
    test::qtApp();
    TGIS_ViewerWnd viewer;
    mx::gis::ViewerLayer& lines = viewer.addVectorLayer("lines");
    lines.addShape(mx::gis::lineShape({{0, 0}, {1, 1}}, 0x0000FF));
    mx::gis::ViewerLayer& points = viewer.addVectorLayer("points");
    points.addShape(mx::gis::pointShape({0, 0}, 0x00FFFF));
    test::TempHome home;
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(Qt::gray);
    ASSERT_TRUE(photo.save(QString::fromStdString(home.file("p.jpg"))));
    std::string error;
    ASSERT_TRUE(viewer.open(home.file("p.jpg"), error)) << error;
    mx::gis::ViewerLayer& markers = viewer.addVectorLayer("markers");
    markers.addShape(mx::gis::pointShape({0, 0}, 0x00FFFF));
    mx::gis::ViewerLayer& later = viewer.addVectorLayer("later");
    later.addShape(mx::gis::lineShape({{0, 0}, {1, 1}}, 0x0000FF));
    viewer.setZOrder(*viewer.layer(0), 0); // the photo on top
    SetZorder(viewer);
    ASSERT_EQ(viewer.layerCount(), 3);
    EXPECT_EQ(viewer.layer(0)->kind(), mx::gis::ViewerLayer::Kind::Pixel);
    EXPECT_EQ(viewer.layer(1)->name(), "markers");
    EXPECT_EQ(viewer.layer(2)->name(), "later");
}

TEST(ObliqueTools, ReportLinesAndTheirFile)
{
    EXPECT_EQ(mx::phototools::reportNumbers(123.44, 456.66, 45.3f, 1234.4, -567.6),
              "123.4,456.7,45.3,1234,-568,");
    EXPECT_EQ(mx::phototools::csvField("roof"), "roof");
    EXPECT_EQ(mx::phototools::csvField("a,b"), "\"a,b\"");
    EXPECT_EQ(mx::phototools::csvField("say \"hi\""), "\"say \"\"hi\"\"\"");

    test::TempHome home;
    const std::string file = home.file("PANELS/Report.csv");
    home.makeFolder("PANELS/");
    std::string error;
    ASSERT_TRUE(mx::phototools::appendReport(file, "1.0,2.0,3.0,4,-5,", "roof", "/p/a b.jpg", error))
        << error;
    ASSERT_TRUE(mx::phototools::appendReport(file, "1.0,2.0,3.0,4,-5,", "", "/p/c,d.jpg", error)) << error;
    EXPECT_EQ(test::readFile(file), "East,North,Elev,N,M,Remark,Image\r\n"
                                    "1.0,2.0,3.0,4,-5,roof,/p/a b.jpg\r\n"
                                    "1.0,2.0,3.0,4,-5,,\"/p/c,d.jpg\"\r\n");
}

// The report file of a received model was read whole before a line was added: a sparse file of
// 3 GB took 3 GB. It is read within a bound, in a process that could not take more; past it nothing
// is added, the user is told why, and the file stays as it was.
TEST(ObliqueTools, ReportFilePastItsBoundIsLeftAsItIs)
{
    test::TempHome home;
    home.makeFolder("PANELS/");
    const std::string file = home.makeSparseFile("PANELS/Report.csv", 3ULL << 30, "East,North\r\n");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test::limitAddressSpaceGrowth(std::size_t(512) << 20);
            std::string error;
            const bool added =
                mx::phototools::appendReport(file, "1.0,2.0,3.0,4,-5,", "roof", "/p/a.jpg", error);
            std::fprintf(stderr, "%s\n", error.c_str());
            std::_Exit(!added &&
                               error == "The report file " + file +
                                            " cannot be read (it is too large: 3221225472 bytes, at most "
                                            "67108864 bytes are read); nothing was added to it." &&
                               std::filesystem::file_size(file) == (3ULL << 30)
                           ? 0
                           : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ObliqueTools, OnlyJpgAndBmpPicturesAndExportsIntoTheFolder)
{
    const std::pair<const char*, const char*> cases[] = {{"/a/view.jpg", "JPG"},
                                                         {"/a/view.Bmp", "BMP"},
                                                         {"/a/view.png", ""},
                                                         {"/a/view", ""},
                                                         {"/a.b/view", ""}};
    for (const auto& [path, type] : cases)
    {
        std::string error;
        EXPECT_EQ(mx::phototools::pictureTypeOf(path, error), type) << path;
        if (*type == '\0')
        {
            EXPECT_NE(error.find("is an illegal file extension\nOnly JPG and BMP are accepted"),
                      std::string::npos);
        }
    }
    std::string error;
    mx::phototools::pictureTypeOf("/a/view.png", error);
    EXPECT_EQ(error.rfind("PNGis an illegal", 0), 0u);
    EXPECT_EQ(mx::phototools::exportTarget("/out", "/set/img/a.jpg"), "/out/a.jpg");
    EXPECT_EQ(mx::phototools::exportTarget("/out/", "/set/img/a.jpg"), "/out/a.jpg");
    EXPECT_TRUE(InGIS({0, 0, 10, 10}, {12, 5}));
    EXPECT_FALSE(InGIS({0, 0, 10, 10}, {12.5, 5}));
    EXPECT_TRUE(OverlapGIS({0, 0, 10, 10}, {10, 0, 20, 10}));
    EXPECT_FALSE(OverlapGIS({0, 0, 10, 10}, {10.1, 0, 20, 10}));
}
