// Where dialogs open: wholly on the screen that holds the main window.
#include "platform/WindowPlacement.h"

#include <gtest/gtest.h>

TEST(WindowPlacement, WindowsAreCentredAndKeptWhollyOnTheScreen)
{
    const QRect screen(0, 0, 1280, 800), second(1280, 0, 1920, 1080);
    const QPoint overMain(900, 400); // the middle of a main window in the right part of the screen
    struct Case
    {
        const char* what;
        QRect window;
        QRect screen;
        QSize minimum;
        const QPoint* centre;
        QRect placed;
    };
    const Case cases[] = {
        {"centred where it fits", {0, 0, 400, 200}, screen, {}, &overMain, {700, 300, 400, 200}},
        // The measure dialog centred over a main window near the edge used to hang off it.
        {"moved in from the right edge", {0, 0, 910, 315}, screen, {}, &overMain, {370, 243, 910, 315}},
        {"a designed place on the screen stays",
         {100, 150, 599, 206},
         screen,
         {},
         nullptr,
         {100, 150, 599, 206}},
        {"moved in from the left and the top", {-50, -20, 300, 200}, screen, {}, nullptr, {0, 0, 300, 200}},
        {"shrunk to the screen", {0, 0, 1500, 900}, screen, {}, &overMain, {0, 0, 1280, 800}},
        {"a fixed size that cannot shrink shows its top left",
         {200, 100, 1400, 900},
         screen,
         {1400, 900},
         nullptr,
         {0, 0, 1400, 900}},
        {"onto the main window's second screen",
         {100, 150, 599, 206},
         second,
         {},
         nullptr,
         {1280, 150, 599, 206}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(mx::platform::placedOnScreen(c.window, c.screen, c.minimum, c.centre), c.placed);
    }
}
