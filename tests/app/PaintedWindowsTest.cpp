// What the screen shows while the program reports its work, in pictures of the X screen: the
// model stays in view behind the box that tells a save's result, and a panorama's progress box is
// drawn at every step.
#include "support/EngineReadings.h"
#include "support/HouseWindow.h"
#include "support/ScreenPictures.h"
#include "support/Wait.h"

#include "platform/FileLookup.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"
#include "shell/ShellEvents.h"
#include "view/ViewState.h"

#include <QApplication>
#include <QDialog>
#include <QOpenGLWidget>
#include <QToolButton>

#include <filesystem>
#include <functional>

namespace
{

namespace fs = std::filesystem;
using test::HouseWindow;

constexpr const char* kSuccess = "SUCCESS: Embedded data";

// The 3D area of the view on the screen, below the status strip.
QRect sceneOnScreen(TFormOv3& form)
{
    const int strip = mx::engine::instance().viewState().statusStrip.visibleHeight_px();
    return test::screenRect(*houseroad::engineWindow(form)).adjusted(0, strip, 0, 0);
}

// The 3D area as the screen shows it once the view's latest frame is on the screen; null when it
// does not get there within a generous limit.
QImage settledScene(TFormOv3& form, const QRect& scene)
{
    QOpenGLWidget* view = houseroad::engineWindow(form);
    QImage shown;
    const bool settled = test::waitUntil(
        [&]
        {
            const QImage frame = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
            shown = test::screenPicture(scene);
            return test::clearlyDifferingPixels(
                       shown, frame.copy(QRect(QPoint(0, view->height() - scene.height()), scene.size()))) ==
                   0;
        },
        test::kHangLimit_ms);
    return settled ? shown : QImage();
}

// What the screen showed while the box with the save's result was up.
struct WhileShown
{
    bool boxDrawn = false;
    long sceneChanged = -1; // pixels of the 3D area beside the box unlike before the command
    long sceneSize = 0;
};

// Runs command, which queues its dialogs, with the result box ("SUCCESS: ...") where
// expectSuccess puts it, and triggers its menu item. The box is answered once the screen shows it
// drawn; the 3D area beside it is then compared with the picture before the command.
using SaveCommand = std::function<void(const std::function<void()>& expectSuccess)>;

WhileShown screenWhileSuccessShown(TFormOv3& form, const SaveCommand& command)
{
    const QRect scene = sceneOnScreen(form);
    const QImage before = settledScene(form, scene);
    EXPECT_FALSE(before.isNull()) << "the view's frame never reached the screen";
    WhileShown seen;
    seen.sceneSize = long(scene.width()) * scene.height();
    command(
        [&]
        {
            test::expectMessageBoxShown(
                kSuccess, test::kIdOk,
                [&](QWidget& box)
                {
                    seen.boxDrawn = test::waitUntil([&] { return test::screenShowsAsDrawn(box); });
                    const QRect boxInScene = test::screenRect(box).translated(-scene.topLeft());
                    const QImage during = test::screenPicture(scene);
                    seen.sceneChanged = test::clearlyDifferingPixels(during, before, boxInScene);
                    if (std::getenv("MX_KEEP_PICTURES"))
                    {
                        static int n = 0;
                        before.save(QString("/tmp/mx-scene-before-%1.png").arg(n));
                        during.save(QString("/tmp/mx-scene-during-%1.png").arg(n++));
                    }
                });
        });
    return seen;
}

std::vector<std::string> panelsSavedBesideTheModel()
{
    return mx::platform::findFiles(mx::platform::folderOf(GlobalModelFileName), "Panels_*.DAE", false);
}

} // namespace

// While the box that tells a save's result was up, the view showed the panels alone (Save panels
// only and the exit's save left the model out of the file and drew it so), and an export drew the
// scene as it wrote it. The view keeps its picture of the scene until the scene is whole again.
TEST_F(HouseWindow, TheModelStaysInViewWhileASavesResultIsShown)
{
    test::layPanelsOnSouthRoof(form());
    form().FullViewBtn->click();
    // Well below the house and ground the fault takes away, above a few pixels of edges.
    const auto expectSceneKept = [](const WhileShown& seen)
    {
        EXPECT_TRUE(seen.boxDrawn) << "the box was not drawn on the screen";
        EXPECT_GE(seen.sceneChanged, 0);
        EXPECT_LT(seen.sceneChanged, seen.sceneSize / 200) << "of " << seen.sceneSize << " pixels";
    };

    {
        SCOPED_TRACE("Export the model");
        const std::string exported = mx::platform::folderOf(GlobalModelFileName) + "exported.dae";
        expectSceneKept(screenWhileSuccessShown(form(),
                                                [&](const auto& expectSuccess)
                                                {
                                                    test::expectSaveFile("Define the output file", exported);
                                                    expectSuccess();
                                                    form().ExportModelMnu->trigger();
                                                }));
    }
    {
        SCOPED_TRACE("Save panels only");
        expectSceneKept(screenWhileSuccessShown(form(),
                                                [&](const auto& expectSuccess)
                                                {
                                                    expectSuccess();
                                                    form().Save3->trigger();
                                                }));
        ASSERT_EQ(panelsSavedBesideTheModel().size(), 1u);
        EXPECT_TRUE(test::statusStripShows("Panels saved to " + panelsSavedBesideTheModel()[0]));
    }
    {
        SCOPED_TRACE("Exit, saving the panels");
        form().Deleteallpanels2->trigger();
        test::layPanelsOnSouthRoof(form()); // panels laid anew, not saved yet
        form().FullViewBtn->click();
        expectSceneKept(
            screenWhileSuccessShown(form(),
                                    [&](const auto& expectSuccess)
                                    {
                                        test::expectMessageBox("Do you really want to exit?", test::kIdYes);
                                        test::expectMessageBox("Save the panels first?", test::kIdYes);
                                        expectSuccess();
                                        form().close();
                                    }));
        EXPECT_EQ(session.exitCode(), 0);
    }
    EXPECT_EQ(dialogs.pending(), 0u);
}

// The panorama's progress box came only after the strip's width had been measured and the first
// view rendered, and then stood on the screen undrawn until the event loop turned: the window's
// thread renders the views and leaves the window no turn meanwhile. The box now stands drawn from
// the start, and each report shows before the next view is rendered.
TEST_F(HouseWindow, ThePanoramaProgressBoxIsDrawnAtEveryStep)
{
    std::vector<std::string> opened;
    mx::platform::setDocumentOpener(
        [&](const std::string& target)
        {
            opened.push_back(target);
            return true;
        });
    form().showNormal(); // a small window keeps the views at three times its size quick
    form().resize(640, 480);
    test::expectInput("Set observer",
                      mx::platform::format("%.2f %.2f 1.7 0", houseroad::kEast, houseroad::kNorth - 10));
    form().Setobserver1->trigger();
    ASSERT_NE(activeCameraID, 0);

    int reports = 0, undrawn = 0;
    mx::shell::shellEvents().jobProgress.join("test",
                                              [&](const std::string& title, int)
                                              {
                                                  ++reports;
                                                  QWidget* box = nullptr;
                                                  for (QWidget* w : QApplication::topLevelWidgets())
                                                      if (qobject_cast<QDialog*>(w) && w->isVisible() &&
                                                          w->windowTitle().toStdString() == title)
                                                          box = w;
                                                  if (!box || !test::screenShowsAsDrawn(*box))
                                                      ++undrawn;
                                              });
    form().Createpanorama1->trigger();
    mx::shell::shellEvents().jobProgress.leave("test");
    mx::platform::setDocumentOpener({});

    ASSERT_EQ(opened.size(), 1u) << "no panorama";
    EXPECT_GT(reports, 0);
    EXPECT_EQ(undrawn, 0) << "of " << reports << " reports";
    EXPECT_TRUE(test::statusStripShows("Panorama: " + opened[0]));
}
