// The HTML user manual: the pictures asked for once and remembered, a cancelled dialog that
// leaves everything as it was, placeholders for missing or oversized pictures, and the tabs
// working in a headless browser.
#include "solar/UserManual.h"

#include "platform/IniFile.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"

#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{

// Binary mode keeps the bytes as they are; a file that cannot be opened gives an empty string.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each test gets its own home folder, settings file and seven pictures. The global KORVELINI
// points at the fixture's ini, so TearDown clears it before that member is destroyed.
class UserManual : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KORVELINI = &ini;
        // The order fixes the indexes used below: 0 is the 3D model, 4 the icons and 6 the
        // reference plane. Each file holds the three bytes that open a JPEG, followed by its own
        // name.
        for (const char* name :
             {"model.jpg", "graph.jpg", "panels.jpg", "tools.jpg", "icons.jpg", "menu.jpg", "plane.jpg"})
            pictures.push_back(
                home.writeFile(std::string("shots/") + name, std::string("\xFF\xD8\xFF") + name));
    }
    void TearDown() override { KORVELINI = nullptr; }

    // Declared before ini, whose initialiser asks home for a path.
    test::TempHome home;
    mx::platform::IniFile ini{home.file("Korvel.ini")};
    std::vector<std::string> pictures;
};

TEST_F(UserManual, FirstUseAsksSevenPicturesAndCancelLeavesEverythingAsItWas)
{
    {
        test::DialogScriptGuard dialogs;
        test::expectOpenFile("Open the 3D Model image file", pictures[0]);
        test::expectOpenFile("Open the Graph image file", pictures[1]);
        test::expectOpenFile("Open the Panels image file", pictures[2]);
        // Cancelled at the fourth dialog, with three pictures already chosen: those choices must
        // not be stored either.
        test::expectCancel(mx::platform::DialogKind::OpenFile, "Open the Panels tools image file");
        EXPECT_EQ(CreatePanelyze_Manual(), "");
    }
    EXPECT_FALSE(ini.SectionExists("UserSelections"));
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(home.file("shots/Panelyze_Manual.html"), ec));

    // In the order of pictures, since the loop pairs both by index; the second word tells the two
    // Panels dialogs apart.
    const char* titles[] = {"3D Model",      "Graph",     "Panels image",   "Panels tools",
                            "Toolbar Icons", "Main Menu", "Reference Plane"};
    std::string path;
    {
        test::DialogScriptGuard dialogs;
        for (size_t i = 0; i < 7; ++i)
            test::expectOpenFile(titles[i], pictures[i]);
        path = CreatePanelyze_Manual();
    }
    // The manual is written to the folder that holds the pictures.
    ASSERT_EQ(path, home.file("shots/Panelyze_Manual.html"));
    std::string a, b, c, d, e, f, g;
    EXPECT_TRUE(LoadSelections(a, b, c, d, e, f, g));
    EXPECT_EQ(g, pictures[6]);

    // Second use: no dialog; a deleted picture becomes its placeholder.
    std::filesystem::remove(pictures[4]);
    {
        // No dialog is scripted here, as the stored selections have to be enough.
        test::DialogScriptGuard dialogs;
        EXPECT_EQ(CreatePanelyze_Manual(), path);
    }
    const std::string page = readAll(path);
    EXPECT_NE(page.find("(Image will be embedded when Icons JPG is available)"), std::string::npos);
    EXPECT_NE(page.find("alt=\"Solar Installation 3D Model\""), std::string::npos);
    EXPECT_NE(page.find("alt=\"Solar Panels on Roof\""), std::string::npos);
    EXPECT_NE(page.find("100% Autonomous Drone Flight"), std::string::npos);
    // A doubled sign is how printf-style text writes a single one, and it must not reach the
    // reader.
    EXPECT_EQ(page.find("100%%"), std::string::npos);
}

TEST_F(UserManual, OversizedPictureGivesItsPlaceholderAndTheTabsWork)
{
    // Stored beforehand so that the manual is made without dialogs.
    SaveSelections(pictures[0], pictures[1], pictures[2], pictures[3], pictures[4], pictures[5], pictures[6]);
    // Replaces the first picture with 6,000,000 bytes under the same path, so the stored selection
    // still finds a file.
    std::ofstream(pictures[0], std::ios::binary) << std::string(6000000, 'x');
    ini.WriteString("Manual", "Company name", "Roof & Sun <Ltd>");
    std::string path;
    {
        test::DialogScriptGuard dialogs;
        path = CreatePanelyze_Manual();
    }
    const std::string page = readAll(path);
    EXPECT_NE(page.find("[3D Model Image Placeholder]"), std::string::npos);
    EXPECT_NE(page.find("by Roof &amp; Sun &lt;Ltd&gt;"), std::string::npos);
    // With the big picture embedded the page would run to millions of characters.
    EXPECT_LT(page.size(), 200000u);

    // Comes after the checks on the text, so those run on machines without the browser too.
    if (std::system("command -v chromium >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "chromium is not installed";
    std::string hooked = page;
    // The script goes in before the last closing body tag. It lists the ids of the visible tabs,
    // clicks the fifth button, lists them again and puts both lists into a pre element, which
    // --dump-dom prints with the page.
    hooked.insert(hooked.rfind("</body>"), R"(<script>
document.addEventListener('DOMContentLoaded', function () {
  var shown = function () { return Array.prototype.filter.call(document.getElementsByClassName('tab-content'),
    function (t) { return getComputedStyle(t).display !== 'none'; }).map(function (t) { return t.id; }).join(','); };
  var out = 'start:' + shown();
  document.querySelectorAll('.tab-button')[4].click();
  out += ' after:' + shown();
  var pre = document.createElement('pre'); pre.id = 'hook'; pre.textContent = out; document.body.appendChild(pre);
});
</script>
)");
    const std::string hook = home.writeFile("shots/hook.html", hooked);
    const std::string dom = home.file("dom.txt");
    // timeout ends a hanging browser after 120 seconds with a nonzero status, which fails the
    // assertion.
    ASSERT_EQ(std::system(("timeout 120 chromium --headless --no-sandbox --disable-gpu --dump-dom 'file://" +
                           hook + "' > '" + dom + "' 2>/dev/null")
                              .c_str()),
              0);
    // Visible ids are joined by commas, so a second tab open at the start would break the match.
    EXPECT_NE(readAll(dom).find("start:overview after:panel-placement"), std::string::npos);
}

} // namespace
