// The main window as connectAllCommands leaves it, which is what users get.
#include "shell/forms/Unit1.h"
#include "measure/SignPalette.h"
#include "shell/Startup.h"
#include "support/MainFormSession.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

// Leaves out separators, so positions in the returned list count only real entries and a moved
// separator does not fail the test. Mnemonic marks such as the & in "&File" stay in the text.
QStringList captions(const QList<QAction*>& actions)
{
    QStringList texts;
    for (const QAction* action : actions)
        if (!action->isSeparator())
            texts << action->text();
    return texts;
}

} // namespace

TEST(MainWindow, MenusAndToolsStandInTheirOrder)
{
    test::MainFormSession session;
    TFormOv3& form = session.form();
    EXPECT_EQ(captions(form.MainMenu1->actions()),
              (QStringList{"&File", "&Preferences", "&Viewport", "&Layers", "&Measurements"}));

    const QStringList file = captions(form.Files1->actions());
    // An assertion rather than an expectation, so a shorter menu stops the test before its parts
    // are compared.
    ASSERT_GE(file.size(), 5);
    EXPECT_EQ(file.mid(0, 5), (QStringList{"Open", "Add model(s)", "Export the model",
                                           "Save/Restore panels only", "Solar panels "}));
    // Counted from the end, so entries can be added in the middle of the menu without touching
    // this test: with 12 captions it compares those at 10 and 11.
    EXPECT_EQ(file.mid(file.size() - 2), (QStringList{"About", "Exit"}));
    EXPECT_FALSE(form.Addmodels->isVisible()); // until a model has been read

    const QList<QAction*> tools = form.ToolBar1->actions();
    ASSERT_GE(tools.size(), 3);
    // A widget placed on a tool bar is wrapped in an action, so widgetForAction is needed to get
    // back to the button itself.
    EXPECT_EQ(form.ToolBar1->widgetForAction(tools[0]), static_cast<QWidget*>(form.FullViewBtn));
    EXPECT_EQ(form.ToolBar1->widgetForAction(tools.last()), static_cast<QWidget*>(form.ReadModelBtn));
}

TEST(MainWindow, ShippedSignPicturesStandBesideTheProgramAndAllLoad)
{
    // Where the program looks for them at start, so the sign palette is never empty on a fresh
    // machine.
    bool exists = false;
    const std::string folder =
        std::filesystem::path(MX_PROGRAM_PATH).parent_path().string() + "/CustomIcons/";
    const std::vector<std::string> signs = mx::shell::customIconFiles(folder, exists);
    // Tells a missing folder apart from one that exists but holds too few pictures, which the next
    // check catches.
    ASSERT_TRUE(exists);
    EXPECT_GE(signs.size(), 6u);
    const mx::measure::PaletteContent palette = mx::measure::loadPalette(signs);
    // Equal counts show that no picture was dropped while loading.
    EXPECT_EQ(palette.signs.size(), signs.size());
    EXPECT_EQ(mx::measure::paletteMessage(palette), "");
}
