/*
 * Shows a real viewer window of fixed size, opens JPEG files written for the test, and checks what
 * the window draws against what its coordinate conversions say. A test sets rotation, zoom and
 * centre or sends mouse and wheel events to the viewport, then maps known map points to the screen
 * and reads the rendered image there. A photo covers map x from 0 to its width and y from 0 down
 * to minus its height, so photo row 250 is map y -250. Opening a photo drops the layers of the one
 * before, so markers are added after the open.
 */
#include "gis/PhotoPyramid.h"
#include "gis/forms/ViewerWnd.h"

#include "PhotoFiles.h"
#include "support/QtApp.h"
#include "support/TempHome.h"
#include "support/ViewInput.h"
#include "support/Wait.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using mx::gis::MapExtent;
using mx::gis::ViewerLayer;
using mx::gis::ViewerMode;

// Viewport size in screen pixels. The mouse positions and fit ratios below are worked out from it,
// so changing it means recomputing them, such as the 3.2 in the zoom rectangle test.
constexpr int kWidth_px = 640, kHeight_px = 480;

// Gives each test a fresh window and folder, so layers, mode and signal handlers set in one test
// can't reach the next.
class PhotoViewer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is constructed, so this comes
        // ahead of the viewer.
        test::qtApp();
        viewer = std::make_unique<TGIS_ViewerWnd>();
        viewer->resize(kWidth_px, kHeight_px);
        viewer->show();
        test::processEvents();
        // The tests use viewport coordinates, so a frame or scroll bar that took some of the
        // window's space would shift their numbers. Events are processed first to let the resize
        // reach the viewport.
        ASSERT_EQ(viewer->viewport()->size(), QSize(kWidth_px, kHeight_px));
    }

    // Opens a quadrant photo of w x h pixels written as name.
    void openQuadrants(int w, int h, const std::string& name = "quadrants.jpg")
    {
        // The picture is red at the top left, green at the top right, blue at the bottom left and
        // yellow at the bottom right, with a white block inside the green quarter.
        const std::string path = test::writeJpeg(home.file(name), test::quadrantPicture(w, h));
        std::string error;
        // A failed ASSERT here returns from this helper only; the calling test runs on with
        // whatever the viewer shows.
        ASSERT_TRUE(viewer->open(path, error)) << error;
    }

    // The rendered colour at the screen point where a map point is drawn.
    static QColor colourAt(const QImage& picture, QPointF screen)
    {
        // The cast drops the fraction, which for a point on the image gives the pixel that holds
        // it: x = 333.7 reads column 333. Callers make sure that the point is on screen first.
        return picture.pixelColor(static_cast<int>(screen.x()), static_cast<int>(screen.y()));
    }

    // Members are destroyed in reverse order, so the viewer goes before the folder whose photos it
    // has opened.
    test::TempHome home;
    std::unique_ptr<TGIS_ViewerWnd> viewer;
};

// One complete view of the photo. With zoom 0 the centre is ignored, because fitting chooses its
// own.
struct ViewSetting
{
    const char* name;
    double zoom; // 0: fitted
    double rotation_deg;
    QPointF center;
};

// The fractional centres put map points between screen pixels, where a conversion that rounds
// would show. At six times, the view spans only about 107 x 80 map units, so of the points probed
// below just the circle is in sight.
const ViewSetting kSettings[] = {
    {"fitted", 0, 0, {}},
    {"zoomed, centred off the pixel grid", 1.3, 0, {200.3, -150.7}},
    {"zoomed in six times near the circle", 6, 0, {110.3, -190.6}},
    {"turned -90 and fitted", 0, -90, {}},
    {"turned 30, pixel for pixel", 1.0, 30, {200.25, -150.75}},
};

void apply(TGIS_ViewerWnd& viewer, const ViewSetting& s)
{
    // Rotation comes first: the fit depends on the turned outline, and turning about the photo's
    // middle can move the centre, which is set last. Each setting replaces the whole view, so
    // nothing carries over from the one before.
    viewer.setRotation(s.rotation_deg, viewer.fullExtent().center());
    if (s.zoom == 0)
    {
        viewer.zoomToFullExtent();
        return;
    }
    viewer.setZoom(s.zoom);
    viewer.setCenter(s.center);
}

TEST_F(PhotoViewer, DrawsMapPointsWhereTheConversionsSayUnderZoomPanAndTurn)
{
    openQuadrants(400, 300);
    ViewerLayer& markers = viewer->addVectorLayer("markers");
    // A yellow circle (0x00BBGGRR) and a blue line 5 px wide.
    const QPointF spot(100.5, -200.5);
    // Shapes are numbered from 1 in the order they are added. The circle lies in the blue quarter
    // and the line crosses the seam of red and green, so neither colour can come from the photo
    // beneath.
    ASSERT_EQ(markers.addShape(mx::gis::pointShape(spot, 0x00FFFF, 15)), 1);
    ASSERT_EQ(markers.addShape(mx::gis::lineShape({{20, -20}, {380, -20}}, 0xFF0000, 5)), 2);
    for (const ViewSetting& s : kSettings)
    {
        SCOPED_TRACE(s.name);
        apply(*viewer, s);
        // QGraphicsView draws with the same transform the conversions use, to the sub-pixel.
        const QPointF probe(333.25, -17.75);
        const QPointF drawn = viewer->viewportTransform().map(probe);
        EXPECT_NEAR(drawn.x(), viewer->mapToScreen(probe).x(), 1e-6);
        EXPECT_NEAR(drawn.y(), viewer->mapToScreen(probe).y(), 1e-6);
        // The round trip has to invert rotation, zoom and centre together; a mistake in just one
        // direction shows here even at settings where the drawing looks right.
        const QPointF back = viewer->screenToMap(viewer->mapToScreen(probe));
        EXPECT_NEAR(back.x(), probe.x(), 1e-9);
        EXPECT_NEAR(back.y(), probe.y(), 1e-9);

        const QImage picture = viewer->renderToImage(test::kHangLimit_ms);
        const auto expectColour = [&](QPointF map, QColor colour)
        {
            const QPointF screen = viewer->mapToScreen(map);
            if (!QRectF(0, 0, kWidth_px, kHeight_px).contains(screen))
                return; // off screen at this zoom
            EXPECT_TRUE(test::near(colourAt(picture, screen), colour)) << map.x() << "," << map.y();
        };
        // expectColour passes silently over points that are off screen, so this makes sure that at
        // least the circle is really compared in each setting.
        ASSERT_TRUE(QRectF(0, 0, kWidth_px, kHeight_px).contains(viewer->mapToScreen(spot)));
        expectColour(spot, QColor(255, 255, 0));
        expectColour({200, -20}, QColor(0, 0, 255));
        // The photo lies in its pixel frame, y down to minus its height: the white block's centre
        // (photo pixel 310, 47) and the four quadrants.
        expectColour({310, -47}, Qt::white);
        // The quarters meet at (200, -150). A picture mirrored or turned the wrong way would swap
        // at least two of these colours.
        expectColour({50, -50}, QColor(255, 0, 0));
        expectColour({350, -100}, QColor(0, 255, 0));
        expectColour({150, -250}, QColor(0, 0, 255));
        expectColour({350, -250}, QColor(255, 255, 0));
    }
}

TEST_F(PhotoViewer, FitShowsTheWholePhoto)
{
    openQuadrants(400, 300);
    for (const double turn : {0.0, -90.0, 30.0})
    {
        SCOPED_TRACE(turn);
        // The turn precedes the fit because it changes the room the photo needs. Unturned, 400 x
        // 300 fits at up to 1.6 times; at -90 the 400 side stands upright and allows 1.2; at 30
        // the outline is about 496 x 460 and allows about 1.04.
        viewer->setRotation(turn, {200, -150});
        viewer->zoomToFullExtent();
        const QImage picture = viewer->renderToImage(test::kHangLimit_ms);
        // Each corner of the photo, 2 px inside, is on screen in its quadrant's colour.
        const QPointF corners[] = {{2, -2}, {398, -2}, {2, -298}, {398, -298}};
        for (const QPointF corner : corners)
        {
            const QPointF screen = viewer->mapToScreen(corner);
            ASSERT_TRUE(QRectF(0, 0, kWidth_px, kHeight_px).contains(screen))
                << screen.x() << "," << screen.y();
            // quadrantColour counts rows downwards, so map y is negated: the corner (398, -298) is
            // photo pixel (398, 298), which is yellow.
            EXPECT_TRUE(test::near(colourAt(picture, screen),
                                   test::quadrantColour(400, 300, int(corner.x()), int(-corner.y()))));
        }
        // The visible extent is given in map axes even when the view is turned, so it must still
        // enclose the photo's 0 to 400 and -300 to 0.
        const MapExtent visible = viewer->visibleExtent();
        EXPECT_LE(visible.XMin, 0);
        EXPECT_GE(visible.XMax, 400);
        EXPECT_LE(visible.YMin, -300);
        EXPECT_GE(visible.YMax, 0);
    }
}

TEST_F(PhotoViewer, WheelZoomKeepsTheMapPointUnderTheCursor)
{
    openQuadrants(400, 300);
    viewer->setRotation(-90, {200, -150});
    // Far from the viewport's middle at (320, 240), so a zoom about the middle would move the map
    // point away from the cursor. The turn makes both axes take part.
    const QPoint cursor(173, 111);
    const QPointF under = viewer->screenToMap(cursor);
    const double zoom = viewer->zoom();

    test::wheel(viewer->viewport(), cursor, 1);
    // The step is the float 1.1f widened to double, about 1.100000024. The comparison allows only
    // a few units in the last place, so a factor of plain 1.1 would fail.
    EXPECT_DOUBLE_EQ(viewer->zoom(), zoom * double(1.1f));
    EXPECT_NEAR(viewer->screenToMap(cursor).x(), under.x(), 1e-9);
    EXPECT_NEAR(viewer->screenToMap(cursor).y(), under.y(), 1e-9);
    EXPECT_EQ(viewer->scaleAsText(), mx::gis::scaleText(viewer->zoom()));

    test::wheel(viewer->viewport(), cursor, -1);
    EXPECT_NEAR(viewer->zoom(), zoom, zoom * 1e-12);

    // A handler that takes the wheel keeps the viewer from zooming.
    QObject::connect(viewer.get(), &TGIS_ViewerWnd::mouseWheel,
                     [](QWheelEvent*, bool& handled) { handled = true; });
    // The zoom is back at its starting value here, so a step that was not held back would show as
    // 1.1 times. The handler runs inside the event and sets the flag before the viewer reads it.
    test::wheel(viewer->viewport(), cursor, 1);
    EXPECT_NEAR(viewer->zoom(), zoom, zoom * 1e-12);
}

TEST_F(PhotoViewer, PressHandlerMayChooseDragForThatVeryPress)
{
    openQuadrants(400, 300);
    viewer->setZoom(2);
    // What the photo windows do: a plain left press in Select mode drags; every release selects.
    std::vector<QPointF> pressedAt;
    QObject::connect(viewer.get(), &TGIS_ViewerWnd::mouseDown,
                     [&](QMouseEvent* event)
                     {
                         // The point is converted before the mode changes, while the map still
                         // lies as it did when the button went down.
                         pressedAt.push_back(viewer->screenToMap(event->position()));
                         if (event->button() == Qt::LeftButton && viewer->mode() == ViewerMode::Select)
                             viewer->setMode(ViewerMode::Drag);
                     });
    QObject::connect(viewer.get(), &TGIS_ViewerWnd::mouseUp,
                     [&](QMouseEvent*) { viewer->setMode(ViewerMode::Select); });

    const QPointF grabbed = viewer->screenToMap(QPointF(200, 200));
    // At zoom 2 this drag of 60 px right and 30 px down moves the map by 30 and 15 units. The
    // grabbed point ends under the release position only if the mode set by the handler already
    // holds for this press.
    test::mouseDrag(viewer->viewport(), {200, 200}, {260, 230});
    ASSERT_EQ(pressedAt.size(), 1u);
    EXPECT_NEAR(pressedAt[0].x(), grabbed.x(), 1e-9); // sent before the drag moved the map
    EXPECT_NEAR(viewer->screenToMap(QPointF(260, 230)).x(), grabbed.x(), 1e-9);
    EXPECT_NEAR(viewer->screenToMap(QPointF(260, 230)).y(), grabbed.y(), 1e-9);
    EXPECT_EQ(viewer->mode(), ViewerMode::Select);

    // A right press only reports its point; the map stays, and the popup menu opens.
    QMenu menu;
    menu.addAction("Distance");
    viewer->setPopupMenu(&menu);
    const QPointF centre = viewer->center();
    test::mouseDrag(viewer->viewport(), {100, 100}, {150, 150}, Qt::RightButton);
    EXPECT_EQ(pressedAt.size(), 2u);
    EXPECT_EQ(viewer->center(), centre);
    // The menu request is its own event, sent separately from the drag. It carries the global
    // position too, since popup menus are placed in screen coordinates.
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(150, 150),
                              viewer->viewport()->mapToGlobal(QPoint(150, 150)));
    QCoreApplication::sendEvent(viewer->viewport(), &request);
    // sendEvent returns only when the event has been handled, so the menu has to open without
    // blocking; one run with exec() would hold the test here until it was closed.
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
}

TEST_F(PhotoViewer, ZoomModesZoomWhereTheMouseDrags)
{
    openQuadrants(400, 300);
    const double zoom = viewer->zoom();
    viewer->setMode(ViewerMode::Zoom);
    // The middle of the rectangle dragged next, taken before the zoom changes what lies there.
    const QPointF rectCentre = viewer->screenToMap(QPointF(200, 175));
    test::mouseDrag(viewer->viewport(), {100, 100}, {300, 250});
    // 200 x 150 px fills 640 x 480: the narrower fit is 3.2 times.
    EXPECT_NEAR(viewer->zoom(), zoom * 3.2, zoom * 1e-9);
    EXPECT_NEAR(viewer->center().x(), rectCentre.x(), 1e-9);
    EXPECT_NEAR(viewer->center().y(), rectCentre.y(), 1e-9);

    viewer->setMode(ViewerMode::ZoomEx);
    // Read afresh, because the rectangle has already multiplied the zoom by 3.2.
    const double before = viewer->zoom();
    const QPointF anchor = viewer->screenToMap(QPointF(320, 300));
    test::mouseDrag(viewer->viewport(), {320, 300}, {320, 200}); // 100 px up doubles
    EXPECT_NEAR(viewer->zoom(), before * 2, before * 1e-9);
    EXPECT_NEAR(viewer->screenToMap(QPointF(320, 300)).x(), anchor.x(), 1e-9);
}

TEST_F(PhotoViewer, LayersStackByZOrderAndGoByName)
{
    openQuadrants(400, 300);
    // Both references are used after later layers are added and reordered, so a layer must keep
    // its address until it is deleted or another photo opens.
    ViewerLayer& lower = viewer->addVectorLayer("");
    ViewerLayer& upper = viewer->addVectorLayer("");
    EXPECT_EQ(lower.name(), "Layer");
    EXPECT_EQ(upper.name(), "Layer_2");
    const QPointF spot(200, -150);
    lower.addShape(mx::gis::pointShape(spot, 0x0000FF, 30)); // red
    upper.addShape(mx::gis::pointShape(spot, 0xFF00FF, 30)); // magenta
    // layer() counts from the bottom and zOrder() from the top: of three layers, index 0 has
    // z-order 2.
    EXPECT_EQ(viewer->zOrder(*viewer->layer(0)), 2);         // the photo, at the bottom
    EXPECT_EQ(viewer->zOrder(upper), 0);
    EXPECT_TRUE(test::near(colourAt(viewer->renderToImage(test::kHangLimit_ms), viewer->mapToScreen(spot)),
                           QColor(255, 0, 255)));

    viewer->setZOrder(upper, 9999); // past the bottom: to the bottom, under the photo
    EXPECT_EQ(viewer->layer(0), &upper);
    EXPECT_EQ(viewer->zOrder(lower), 0);
    EXPECT_TRUE(test::near(colourAt(viewer->renderToImage(test::kHangLimit_ms), viewer->mapToScreen(spot)),
                           QColor(255, 0, 0)));

    // Names match without regard to case but as a whole: this removes "Layer", and the second call
    // finds nothing although "Layer_2" is still there. After it, lower refers to a deleted layer.
    EXPECT_TRUE(viewer->deleteLayer("LAYER"));
    EXPECT_FALSE(viewer->deleteLayer("Layer"));
    EXPECT_EQ(viewer->layerCount(), 2);
    // Opening a photo replaces every layer.
    openQuadrants(300, 200, "other.jpg");
    ASSERT_EQ(viewer->layerCount(), 1);
    EXPECT_EQ(viewer->layer(0)->kind(), ViewerLayer::Kind::Pixel);
    EXPECT_EQ(viewer->layer(0)->name(), "other");
    const MapExtent photo = viewer->layer(0)->extent();
    EXPECT_EQ(photo.XMin, 0);
    EXPECT_EQ(photo.XMax, 300);
    EXPECT_EQ(photo.YMin, -200);
    EXPECT_EQ(photo.YMax, 0);
}

// A photo whose fine detail only its own pixels hold: one-pixel black and white stripes.
QImage stripedPicture(int w, int h, const QRect& striped)
{
    QImage image(w, h, QImage::Format_RGB32);
    // Grey 128 is the mean of black and white, so the stripes vanish into their surroundings when
    // blended.
    image.fill(qRgb(128, 128, 128));
    // QRect's right() and bottom() are the last column and row inside it, hence <=. Even columns
    // become black and odd ones white.
    for (int y = striped.top(); y <= striped.bottom(); ++y)
        for (int x = striped.left(); x <= striped.right(); ++x)
            image.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return image;
}

TEST_F(PhotoViewer, ZoomingInDecodesTheDetail)
{
    const QRect striped(3000, 2500, 200, 200);
    const std::string path =
        test::writeJpeg(home.file("striped.jpg"), stripedPicture(4096, 3072, striped), 98);
    std::string error;
    ASSERT_TRUE(viewer->open(path, error)) << error;
    const QPointF middle(3100.5, -2600.5); // photo pixel (3100, 2600), a black one

    // Fitted, the stripes blend to grey.
    QImage picture = viewer->renderToImage(test::kHangLimit_ms);
    // Fitting 4096 pixels into 640 puts about 6.4 photo columns on each screen pixel. Grey at a
    // point whose own pixel is black shows that they were averaged.
    EXPECT_TRUE(test::near(colourAt(picture, viewer->mapToScreen(middle)), QColor(128, 128, 128), 40));

    // Pixel for pixel, each stripe shows.
    viewer->setZoom(1);
    viewer->setCenter(middle);
    picture = viewer->renderToImage(test::kHangLimit_ms);
    // Twenty neighbouring columns, black first. Blended grey is about 127 from either colour, well
    // outside the tolerance of 60.
    for (int x = 3090; x < 3110; ++x)
    {
        const QColor c = colourAt(picture, viewer->mapToScreen({x + 0.5, -2600.5}));
        EXPECT_TRUE(test::near(c, x % 2 ? Qt::white : Qt::black, 60)) << x << ": " << c.name().toStdString();
    }
}

TEST_F(PhotoViewer, TilesOfAnEarlierPhotoAreNeverShown)
{
    // Two photos of one size, so that their tiles share keys: grey, then red.
    const std::string first =
        test::writeJpeg(home.file("first.jpg"), stripedPicture(4096, 3072, {0, 0, 1, 1}));
    QImage red(4096, 3072, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    const std::string second = test::writeJpeg(home.file("second.jpg"), red);
    // The two places are 2000 and 1500 pixels apart, so a 640 x 480 view at one shows nothing of
    // the other: one tests finished tiles, the other tiles still in work.
    const QPointF decoded(1000, -1000), onTheirWay(3000, -2500);
    std::string error;
    ASSERT_TRUE(viewer->open(first, error)) << error;
    viewer->setZoom(1);
    viewer->setCenter(decoded);
    viewer->renderToImage(test::kHangLimit_ms); // the first photo's detail there is cached
    viewer->setCenter(onTheirWay);              // and here it is being decoded while the second photo opens
    ASSERT_TRUE(viewer->open(second, error)) << error;
    // Zoom and centre are set again after the open, so that the same places are looked at at the
    // same scale as in the first photo.
    viewer->setZoom(1);
    for (const QPointF centre : {decoded, onTheirWay})
    {
        viewer->setCenter(centre);
        const QImage picture = viewer->renderToImage(test::kHangLimit_ms);
        for (const QPoint p : {QPoint(10, 10), QPoint(320, 240), QPoint(630, 470)})
            EXPECT_TRUE(test::near(picture.pixelColor(p), QColor(255, 0, 0))) << p.x() << "," << p.y();
    }
}

TEST_F(PhotoViewer, FailedOpenKeepsTheShownPhoto)
{
    openQuadrants(400, 300);
    // The second layer tells whether a failed open clears the layers before it finds that the file
    // is bad.
    ViewerLayer& markers = viewer->addVectorLayer("markers");
    markers.addShape(mx::gis::pointShape({10, -10}, 0x00FFFF, 8));
    std::string error;
    // The file begins with JPEG's start marker but holds no picture, so looking at the first bytes
    // is not enough to refuse it. The space ends the hex escape, which would otherwise take in the
    // b.
    EXPECT_FALSE(viewer->open(home.writeFile("broken.jpg", "\xFF\xD8 broken"), error));
    EXPECT_NE(error.find("broken.jpg"), std::string::npos) << error;
    EXPECT_EQ(viewer->layerCount(), 2);
    EXPECT_TRUE(
        test::near(colourAt(viewer->renderToImage(test::kHangLimit_ms), viewer->mapToScreen({50, -50})),
                   QColor(255, 0, 0)));
}

} // namespace
