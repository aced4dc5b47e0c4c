// The HTML analysis report and its documentation page from summary CSV lines: the helpers, the
// figures shown, the grades, escaping of outside text, the summary language and the picture.
#include "platform/IniFile.h"
#include "shell/ModelState.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "solar/HtmlReport.h"
#include "solar/HtmlText.h"
#include "solar/ReportExplain.h"
#include "solar/ReportRun.h"
#include "solar/ReportTable.h"
#include "solar/TechnicalDocumentation.h"

#include "solar/ReportFixtures.h"
#include "support/LocalHttpServer.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace
{

using solartest::SummaryLine;

// Binary mode keeps the bytes as written, line ends included. A file that cannot be opened gives
// an empty string.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // The search goes on one character after each hit, so overlapping matches count too.
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

// Without a country the address reads "Unknown location", and with one the country ends it. Tests
// that need another customer, model or module list change the returned copy.
mx::solar::ReportContext context(const std::string& country = "")
{
    mx::solar::ReportContext c;
    c.modelFile = "/site/House.obj";
    c.latitude = 32.5;
    c.longitude = 34.9;
    // Shown as [0.90] after the project name.
    c.realFactor = 0.9f;
    c.generated = "2026-01-02 03:04";
    c.address = country.empty() ? "Unknown location" : "Town, Region, " + country;
    c.country = country;
    // The literal is split after the degree sign because a hex escape takes every hex digit that
    // follows: in one piece, the 3 and 0 of the minutes would join the escape.
    c.latitudeText = CleanHTMLText("32\xC2\xB0"
                                   "30'00.00\"N");
    c.longitudeText = CleanHTMLText("34\xC2\xB0"
                                    "54'00.00\"E");
    return c;
}

TEST(HtmlText, Base64OfEveryRemainder)
{
    // The inputs of zero to six letters meet each remainder of a division by three, so no padding,
    // "=" and "==" all occur. The last one gives the "/" character and carries a zero byte.
    const struct
    {
        const char *in, *out;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"},
                 {"\xFF\xFE\x00", "//4A"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.in);
        // strlen would stop at the zero byte and pass two bytes instead of three, so the length of
        // that case is given by hand, picked out by its expected output.
        const std::string in(c.in, std::string_view(c.out) == "//4A" ? 3 : std::strlen(c.in));
        EXPECT_EQ(
            Base64Encode(reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size())),
            c.out);
    }
}

// Covers both sides of the cleaning: markup characters become references, and a few multi-byte
// characters are turned into plain ones or dropped. C2 B0 and C2 BF both come out as &deg;. An
// ampersand in the input is escaped even where it begins something like a reference, so cleaning a
// text twice would change it again.
TEST(HtmlText, CleanTextEscapesAndKeepsTheDegreeMapping)
{
    const struct
    {
        const char *in, *out;
    } cases[] = {
        {"32\xC2\xB0"
         "04'06.85\"N",
         "32&deg;04&#39;06.85&quot;N"},
        {"12\xC2\xBF"
         "30",
         "12&deg;30"},
        {"Tel Aviv & Jaffa", "Tel Aviv &amp; Jaffa"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"a\xE2\x80\x93"
         "b\xE2\x80\x94"
         "c\xE2\x80\xA6",
         "a-b-c..."},
        {"\xEF\xBB\xBFHaifa\xE2\x80\x8B", "Haifa"},
        {"&deg;", "&amp;deg;"}, // text that looks like a reference stays text
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(CleanHTMLText(c.in), c.out);
    }
}

// The limit is 5,000,000 bytes, itself still accepted. A missing, an empty and an oversized file
// all give an empty string, so the caller tells them apart only by the log.
TEST(HtmlText, PictureWithinTheLimitOrNothing)
{
    test::TempHome home;
    std::FILE* log = std::tmpfile();
    // Writes a file of the given length and returns its path. The stream is a temporary, closed at
    // the end of its statement, so the content is on disk before the picture is read.
    const auto sized = [&](const char* name, size_t bytes)
    {
        const std::string path = home.file(name);
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
        return path;
    };
    EXPECT_EQ(mx::solar::pictureToBase64(home.file("missing.jpg"), log), "");
    EXPECT_EQ(mx::solar::pictureToBase64(sized("empty.jpg", 0), log), "");
    // Base64 turns each three bytes, or a part of three, into four characters: 5,000,000 / 3
    // rounds up to 1,666,667 groups, and four times that is 6,666,668.
    EXPECT_EQ(mx::solar::pictureToBase64(sized("limit.jpg", 5000000), log).size(), 6666668u);
    EXPECT_EQ(mx::solar::pictureToBase64(sized("over.jpg", 5000001), log), "");
    // The log was just written through the same handle; C requires a repositioning between writing
    // and reading, and the reading has to begin at the start anyway.
    std::rewind(log);
    std::string text(4096, '\0');
    // Cuts the buffer to the bytes really read, so the searches below do not run over the zero
    // filling.
    text.resize(std::fread(text.data(), 1, text.size(), log));
    std::fclose(log);
    EXPECT_NE(text.find("Image file not found: " + home.file("missing.jpg")), std::string::npos);
    EXPECT_NE(text.find("ERROR: Image too large for email embedding (5000001 bytes)"), std::string::npos);
}

// Fields are parted by commas alone. Were blanks separators as well, "Mono 400 W Black" would push
// the annual energy out of field 21 and the roof out of field 26.
TEST(SummaryRows, ModuleAndRoofTypesWithBlanksKeepTheColumns)
{
    SummaryLine l;
    l.moduleType = "Mono 400 W Black";
    l.annual = 812.5;
    l.roof = "White Roof";
    const mx::solar::SummaryRow row{mx::solar::splitSummaryLine(solartest::summaryLine(l))};
    ASSERT_EQ(row.fields.size(), 27u);
    EXPECT_EQ(row.field(7), "Mono 400 W Black");
    EXPECT_DOUBLE_EQ(row.number(21), 812.5);
    EXPECT_EQ(row.field(26), "White Roof");
}

// Three panels of 100, 150 and 200 kWh and a line cut short.
std::vector<std::string> threePanels()
{
    // The three differ where the report tests look: energies of 100, 150 and 200 for the grades, a
    // module type with markup and quotes for the escaping, and one white roof for the bifacial
    // gain. The halves in tilt and azimuth show how the table rounds.
    SummaryLine a, b, c;
    a.id = "1/1";
    a.annual = 100;
    b.id = "12/3";
    b.annual = 150;
    b.moduleType = "Mono<b>&'400'";
    c.id = "2/1";
    c.annual = 200;
    c.roof = "White Roof";
    c.tilt = 22.5;
    c.azimuth = 179.5;
    std::vector<std::string> lines = solartest::summaryLines({a, b, c});
    // Four fields instead of 27. The line counts as a panel in the page's total, but adds no
    // energy and gets no table row.
    lines.push_back("9/9,1,2,3");
    return lines;
}

// Checks the whole page against figures that can be worked out by hand from threePanels. The
// values depend on the fixture's defaults, 400 W a panel and months of 10 to 120 kWh, so changing
// those changes the numbers expected here.
TEST(HtmlReport, FiguresGradesAndLegendFromTheSummary)
{
    const std::vector<std::string> lines = threePanels();
    mx::solar::ReportContext c = context();
    mx::solar::ModuleFacts bifacial;
    // The default module type of the fixture, so the first and third panels are matched to this
    // module. Only the third stands on a white roof and gets a gain.
    bifacial.type = "M400";
    bifacial.bifacialFactor_percent = 80;
    c.modules = {bifacial};
    const std::string page = mx::solar::htmlReportText("/site/run.csv", lines, c, "", "");
    // rfind from position 0 can match only at the very start, so this tests the prefix without
    // searching the page.
    EXPECT_EQ(page.rfind("\xEF\xBB\xBF<!DOCTYPE html>\n", 0), 0u);
    EXPECT_NE(page.find("<p>Total Panels: 4</p>"), std::string::npos); // the short line counts here
    // Three full rows of 400 W give 1.2 kWp. With 100 + 150 + 200 = 450 kWh the specific yield is
    // 450 / 1.2 = 375.
    EXPECT_NE(page.find("<p>Total System Power: 1.200 kWp</p>"), std::string::npos);
    EXPECT_NE(page.find("Total Annual Energy: <strong>450</strong>"), std::string::npos);
    EXPECT_NE(page.find("Specific Yield: <strong>375</strong>"), std::string::npos);
    EXPECT_NE(page.find("<p><strong>Project Name: House [0.90]</strong></p>\n<p class='location-info'>"),
              std::string::npos);
    // Legend bands at 0.4 and 0.75 of the range 100..200.
    EXPECT_NE(page.find("High Energy (175+ kWh/year)"), std::string::npos);
    EXPECT_NE(page.find("Medium Energy (140-175 kWh/year)"), std::string::npos);
    EXPECT_NE(page.find("Lower Energy (100-140 kWh/year)"), std::string::npos);
    // Rows graded by thirds: 116.67 and 183.33.
    EXPECT_NE(page.find("<tr class='energy-low'><td class='number' data-value='1'>1/1</td>"),
              std::string::npos);
    // The two bounds are the mean of 150 less and plus a third of the range of 100, so 100 kWh
    // grades low and 150 kWh medium. The legend's bands have other bounds, and a row's class need
    // not agree with them.
    EXPECT_NE(page.find("<tr class='energy-medium'><td class='number' data-value='12'>12/3</td>"),
              std::string::npos);
    // 22.5 becomes 23 and 179.5 becomes 180: halves go up. Formatting with "%.0f" would commonly
    // give 22 for the first, as it rounds halves to the even number.
    EXPECT_NE(page.find("<td class='number' data-value='23'>23/180</td>"), std::string::npos);
    EXPECT_NE(page.find("<td>Flat</td><td>+2%</td><td>3.9</td>"), std::string::npos); // 200 - 200 / 1.02
    EXPECT_EQ(count(page, "<tr class="), 3u);
    // Each month is the sum over the three full rows, all with the default months: January is 3 x
    // 10 = 30, December 3 x 120 = 360. The rows' annual values play no part here.
    EXPECT_NE(
        page.find("var monthlyData = [30.0, 60.0, 90.0, 120.0, 150.0, 180.0, 210.0, 240.0, 270.0, 300.0, "
                  "330.0, 360.0];"),
        std::string::npos);
    EXPECT_NE(page.find("180 kg CO2"), std::string::npos); // 0.4 x 450
    // 180 kg divided by 21 kg a tree is 8.57, cut to 8 and not rounded to 9.
    EXPECT_NE(page.find("8 mature trees"), std::string::npos);
    EXPECT_NE(page.find("450 miles"), std::string::npos);
    // Both last arguments were empty, the picture and the documentation, and the page states each
    // lack instead of leaving a broken image or link.
    EXPECT_NE(page.find("Project visualization image not available"), std::string::npos);
    EXPECT_NE(page.find("? Technical documentation could not be generated"), std::string::npos);
}

// The real factor stood on a line of its own ("Real factor: 0.86 (general energy loss 14%)"). The
// project line carries it: the customer's name, else the model's, else the summary's, then the
// factor in brackets.
TEST(HtmlReport, ProjectLineCarriesTheRealFactor)
{
    // The rows run down the order in which a name is chosen. The last one has neither customer nor
    // model, so the name comes from run.csv.
    const struct
    {
        const char *customer, *model;
        int energyLoss_percent;
        const char* line;
    } cases[] = {
        {"", "/site/House.obj", 10, "<p><strong>Project Name: House [0.90]</strong></p>"},
        {"", "/site/House.obj", 14, "<p><strong>Project Name: House [0.86]</strong></p>"},
        {"Dana Levi", "/site/House.obj", 14, "<p><strong>Project Name: Dana Levi [0.86]</strong></p>"},
        {"", "", 0, "<p><strong>Project Name: run [1.00]</strong></p>"},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.line);
        mx::solar::ReportContext c = context();
        c.customer = k.customer;
        c.modelFile = k.model;
        // The factor is what remains after the loss: 14 % leaves 0.86 and 0 % leaves 1.00, shown
        // with two decimals in either case.
        c.realFactor = mx::solar::realFactorOf(k.energyLoss_percent);
        const std::string page = mx::solar::htmlReportText("/site/run.csv", threePanels(), c, "", "");
        EXPECT_NE(page.find(k.line), std::string::npos);
        // Keeps the factor from being stated a second time in words.
        EXPECT_EQ(page.find("Real factor"), std::string::npos);
    }
}

// The summary's "Shading Loss" was the share of shaded hours, and its kWh that share of the annual
// energy, a few times what the panels' losses add up to. The loss is now the energy the shade
// took (the CSV's ShadingLoss_kWh) and its share of the energy without shade; the hours are hours.
TEST(HtmlReport, ShadingLossIsEnergyAndShadedHoursAreHours)
{
    const std::vector<std::string> lines = threePanels(); // losses 1.0, 1.5, 2.0 kWh; 100 of 4000 hours
    // Takes the figures straight from the parsed rows, so the sums are checked apart from their
    // formatting; the page built below must show the same values.
    const mx::solar::ReportFigures f = mx::solar::reportFigures(mx::solar::summaryRows(lines));
    EXPECT_DOUBLE_EQ(f.totalShadingLoss, 4.5);
    // The share is taken of the energy without shade, which is what was made plus what was lost:
    // 450 + 4.5 = 454.5, so the loss is 0.99 % and not the 1.00 % of a division by 450.
    EXPECT_NEAR(f.shadingLossPercent, 4.5 / 454.5 * 100, 1e-9);
    EXPECT_DOUBLE_EQ(f.shadedPercent, 2.5);
    const std::string page = mx::solar::htmlReportText("/site/run.csv", lines, context("Greece"), "", "");
    EXPECT_NE(page.find("<p> Shading Loss: 0.99% (4.5 kWh total)</p>"), std::string::npos);
    // The full rows hold 300 shaded hours. The average divides by four, as the short line counts
    // as a panel, and gives 75.0, while the share is 300 of 12,000 direct-sun hours, 2.5 %.
    EXPECT_NE(page.find("<p>Average Shaded Hours: 2.5% of the direct-sun hours (75.0 hours per panel)</p>"),
              std::string::npos);
    // The context names Greece, so the page has a Greek block. It shows the same 0.99 % with one
    // decimal, as 1.0 %.
    EXPECT_NE(page.find("&#963;&#954;&#943;&#945;&#963;&#951;&#962;: 1.0%"),
              std::string::npos); // Greek loss line
    EXPECT_NE(page.find("data-label='Shading Loss (%)'"), std::string::npos);
    // The table shows the row's own percentage from the CSV, 7.0 by default, and does not
    // recompute it from the loss in kWh.
    EXPECT_NE(page.find("<td class='number'>7.0</td><td class='number'>100</td>"), std::string::npos);
}

// A bifacial gain was shown for every white-roof row, a module with a bifacial factor of 0 too.
TEST(HtmlReport, BifacialGainOnlyForABifacialModuleOnAWhiteRoof)
{
    SummaryLine l;
    l.roof = "White Roof";
    // With a gain of 2 % included, the part owed to it is 510 - 510 / 1.02 = 10.0 kWh.
    l.annual = 510;
    const std::vector<std::string> lines = solartest::summaryLines({l});
    const struct
    {
        double factor; // -1: the module is not known
        const char* cells;
    } cases[] = {{80, "<td>Flat</td><td>+2%</td><td>10.0</td>"},
                 {0, "<td>Flat</td><td>-</td><td>-</td>"},
                 {-1, "<td>Flat</td><td>-</td><td>-</td>"}};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.factor);
        mx::solar::ReportContext c = context();
        mx::solar::ModuleFacts m;
        // The row names M400, so a list holding only "Other" leaves its module unknown. The gain
        // must then be left out, just as for a known module with factor 0.
        m.type = k.factor < 0 ? "Other" : "M400";
        m.bifacialFactor_percent = k.factor;
        c.modules = {m};
        const std::string page = mx::solar::htmlReportText("/site/run.csv", lines, c, "", "");
        EXPECT_NE(page.find(k.cells), std::string::npos);
    }
}

// Text from outside reaches the page through the module type, the customer and the address. The
// test looks for the raw form, which must be absent, and for the escaped form, which must be
// present in the text and in the title attribute.
TEST(HtmlReport, OutsideTextIsEscapedInTextAndAttributes)
{
    std::vector<std::string> lines = threePanels();
    mx::solar::ReportContext c = context();
    c.customer = "O'Brien <Ltd> & \"Sons\"";
    c.address = "<img src=x onerror=alert(1)>";
    const std::string page = mx::solar::htmlReportText("/site/run.csv", lines, c, "", "");
    // The raw module type would put this sequence into the page.
    EXPECT_EQ(page.find("<b>&"), std::string::npos);
    EXPECT_EQ(page.find("<img src=x"), std::string::npos);
    // The cell shows the first ten characters and three dots, the title the full type. The cut
    // counts characters of the raw text, before escaping; cutting afterwards could split a
    // reference such as &amp; in the middle.
    EXPECT_NE(page.find("<td title='Mono&lt;b&gt;&amp;&#39;400&#39;'>Mono&lt;b&gt;&amp;&#39;4...</td>"),
              std::string::npos);
    EXPECT_NE(page.find("Project Name: O&#39;Brien &lt;Ltd&gt; &amp; &quot;Sons&quot;"), std::string::npos);
    // Control characters in the customer's name or the address never reach the page.
    c.customer = "Dana\x01 Levi\x1B";
    c.address = "Haifa\x0C";
    // A second page from the changed context; the first one stays in page and is used again at the
    // end.
    const std::string controls = mx::solar::htmlReportText("/site/run.csv", lines, c, "", "");
    EXPECT_NE(controls.find("Project Name: Dana Levi [0.90]</strong>"), std::string::npos);
    // Newline is the only control character allowed in the whole page, so a tab or a carriage
    // return fails here as well. Bytes above 0x7F pass.
    for (const char ch : controls)
        ASSERT_TRUE(static_cast<unsigned char>(ch) >= 0x20 || ch == '\n') << int(ch);
    EXPECT_NE(page.find("&lt;img src=x onerror=alert(1)&gt; 32&deg;30&#39;00.00&quot;N"), std::string::npos);
}

TEST(HtmlReport, SummaryLanguageFollowsTheCountryInAnyCase)
{
    // A null block means that the country has no summary of its own, which holds for France and
    // for an empty country. Greece and Cyprus share the Greek one.
    const struct
    {
        const char *country, *block;
    } cases[] = {{"iSRAEL", "hebrew-summary"},
                 {"GREECE", "greek-summary"},
                 {"cyprus", "greek-summary"},
                 {"France", nullptr},
                 {"", nullptr}};
    const std::vector<std::string> lines = threePanels();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.country);
        const std::string page =
            mx::solar::htmlReportText("/site/run.csv", lines, context(c.country), "", "");
        // This ending is common to the language blocks, so the check also catches a block of the
        // wrong language where none is due.
        EXPECT_EQ(page.find("-summary' dir=") != std::string::npos, c.block != nullptr);
        if (!c.block)
            continue;
        const size_t start = page.find(std::string("<div class='") + c.block);
        ASSERT_NE(start, std::string::npos);
        // Cuts out the block up to its double closing tag, so the figures below must stand inside
        // the block and not merely somewhere on the page.
        const std::string block = page.substr(start, page.find("</div>\n</div>", start) - start);
        // Letters outside ASCII have to be written as numeric references, which keeps the block
        // readable whatever encoding a mail program or browser assumes.
        for (const char ch : block)
            ASSERT_LT(static_cast<unsigned char>(ch), 0x80u) << "the block is plain ASCII";
        EXPECT_NE(block.find("1.200"), std::string::npos);
        EXPECT_NE(block.find("450 kWh"), std::string::npos);
    }
}

// The report finds its picture by the CSV's base name. The file here ends in .JPG in capitals,
// which matters on file systems that tell letter cases apart.
TEST(HtmlReport, PictureBesideTheCsvEmbeddedInAnyLetterCase)
{
    test::TempHome home;
    const std::string csv = home.writeFile("site/Reports/run.csv", solartest::summaryText({SummaryLine{}}));
    home.writeFile("site/Reports/run.JPG", "\xFF\xD8\xFF\xE0picture");
    std::string error;
    const std::string path = mx::solar::writeHtmlReport(csv, context("Israel"), nullptr, error);
    ASSERT_EQ(path, home.file("site/Reports/run.html")) << error;
    std::ifstream in(path);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The bytes written above in Base64, so the picture travels inside the page and needs no file
    // beside it.
    EXPECT_NE(page.find("src='data:image/jpeg;base64,/9j/4HBpY3R1cmU='"), std::string::npos);
    EXPECT_NE(page.find("href='run_TechnicalDocumentation.html'"), std::string::npos);
    // The documentation page, written before the report, links back to it all the same.
    const std::string doc = readAll(home.file("site/Reports/run_TechnicalDocumentation.html"));
    EXPECT_NE(doc.find("href='run.html'"), std::string::npos);
    EXPECT_EQ(doc.find("Summary report not found"), std::string::npos);

    // A missing CSV gives an empty path and a message in error, with no exception.
    EXPECT_EQ(mx::solar::writeHtmlReport(home.file("site/none.csv"), context(), nullptr, error), "");
    EXPECT_EQ(error, "Failed to create HTML");
}

TEST(TechnicalDocumentation, StatesTheParametersTheAnalysisUsed)
{
    test::TempHome home;
    // Twenty equal rows make round totals: 16,000 kWh / 10 kWp = 1600 kWh/kWp, and 1600 of the
    // 8760 hours of a year is a capacity factor of 18.3 %.
    std::vector<SummaryLine> rows(20);
    for (SummaryLine& r : rows)
    {
        r.power_W = 500; // 20 x 0.5 kW = 10 kW
        r.annual = 800;  // 16,000 kWh
        r.directSunHours = 3200;
    }
    const std::string csv = home.writeFile("run.csv", solartest::summaryText(rows));
    // With ReportIfPresent the link to the report depends on this file being there, so it has to
    // be written before the page is made. Its content does not matter.
    home.writeFile("run.html", "report");
    mx::solar::ReportContext c = context("Cyprus");
    mx::solar::ModuleFacts m;
    // The rows keep the default type M400. The page's module table takes its type and count from
    // this entry and not from the rows.
    m.type = "Mono 500 Black";
    m.panels = 20;
    m.power_W = 500;
    m.efficiency_percent = 21.5;
    // 2000 mm x 1100 mm is the 2.200 m2 expected in the table.
    m.length_mm = 2000;
    m.width_mm = 1100;
    m.tempCoeff_percentPerC = -0.34;
    m.complete = true;
    c.modules = {m};
    c.climateSource = "PVGIS"; // downloaded by this run
    std::string error;
    const std::string path = mx::solar::writeTechnicalDocumentation(
        csv, c, mx::solar::DocumentationLink::ReportIfPresent, nullptr, error);
    ASSERT_EQ(path, home.file("run_TechnicalDocumentation.html")) << error;
    std::ifstream in(path);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const char* expected[] = {
        "<strong>Total System Power:</strong> 10.00 kWp",
        "<strong>Average Panel Power:</strong> 500 W",
        "System specific yield: 1600 kWh/kWp. Capacity factor: 18.3%.",
        "Performance within expected ranges for Cyprus.",
        "sun altitude of 5&deg; or less",
        "incidence angle of 80&deg; or more",
        "on average 3200 direct-sun hours",
        "x Shading_factor x 0.90",
        "- Real factor = 0.90",
        "2018 to 2023 (6 years)",
        "&amp;startyear=2018&amp;endyear=2023",
        "<td>Mono 500 Black</td><td>20</td><td>500 W</td><td>21.5 %</td><td>2000 x 1100 mm</td><td>2.200 "
        "m2</td>"
        "<td>-0.34 %/&deg;C</td>",
        "Mono 500 Black -0.34 %/&deg;C",
        "Location: Town, Region, Cyprus (32&deg;30&#39;00.00&quot;N, 34&deg;54&#39;00.00&quot;E)",
        "href='run.html'",
    };
    for (const char* e : expected)
        EXPECT_NE(page.find(e), std::string::npos) << e;
    // Nothing in this test's data has this type, so finding it would mean that the page brings a
    // module of its own.
    EXPECT_EQ(page.find("DMXXXG12RT"), std::string::npos);
}

// "Measured weather data from the PVGIS database" stood there whatever the analysis read: the
// page names the service the run downloaded from, or the file it found beside the model.
TEST(TechnicalDocumentation, NamesTheClimateDataTheRunRead)
{
    struct Case
    {
        const char* source;
        const char* file;
        const char* stated;
        const char* notStated;
    };
    // The file is the same in every case, so the source alone decides the wording. Only an empty
    // source makes the page name the file. Each case also rules out a phrase that belongs to
    // another.
    const Case cases[] = {
        {"PVGIS", "/site/PVGIST_H.csv", "Measured weather data from the PVGIS database",
         "found beside the model"},
        {"NASA POWER", "/site/PVGIST_H.csv", "the NASA POWER hourly series of the same years",
         "PVGIS database"},
        {"", "/site/PVGIST_H.csv", "from the file PVGIST_H.csv found beside the model", "PVGIS database"},
    };
    const std::vector<mx::solar::SummaryRow> rows =
        mx::solar::summaryRows(solartest::summaryLines({SummaryLine{}}));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        // Not called context, since a variable of that name would hide the helper inside its own
        // initialiser.
        mx::solar::ReportContext reportContext = context();
        reportContext.climateSource = c.source;
        reportContext.climateFile = c.file;
        const std::string page = mx::solar::technicalDocumentationText(
            "/site/Reports/run.csv", rows, reportContext, mx::solar::DocumentationLink::ReportWrittenNext);
        EXPECT_NE(page.find(c.stated), std::string::npos);
        EXPECT_EQ(page.find(c.notStated), std::string::npos);
    }
}

// The efficiency page said "about 0.4 %" a year whatever the modules, and the seasonal note
// "0.4 to 0.5 %" a degree: each states the modules' own figures when they are known.
TEST(ReportExplain, DegradationAndTemperatureLossOfTheModulesUsed)
{
    mx::solar::ModuleFacts m;
    m.type = "GEN-MONO-400";
    m.degradation_percentPerYear = 0.55;
    m.tempCoeff_percentPerC = -0.29;
    m.complete = true;
    // The loss runs in a straight line: 25 x 0.55 = 13.75, leaving 86.25, shown as 86. Compounding
    // year by year would give 87.
    EXPECT_EQ(
        mx::solar::degradationText({m}),
        "Panels lose efficiency at the rate their datasheet states: GEN-MONO-400 0.55 % a year, about 86 % "
        "of the output when new after 25 years.");
    EXPECT_NE(
        mx::solar::temperatureLossText({m}).find("These panels lose 0.29 % (GEN-MONO-400) of their output"),
        std::string::npos);
    // Read back from a summary alone, the modules' figures are not known: no figure is made up.
    const mx::solar::ModuleFacts unknown;
    // Looks for any percent sign, so a made-up rate fails here whatever its value.
    EXPECT_EQ(mx::solar::degradationText({unknown}).find('%'), std::string::npos);
    // The temperature note, unlike the degradation text, falls back to the general range.
    EXPECT_NE(mx::solar::temperatureLossText({unknown}).find("0.4 to 0.5 %"), std::string::npos);
}

TEST(ReportExplain, SeasonalNoteAndEnvironmentalFigures)
{
    SummaryLine l;
    // Index 0 is January. Spring is March and April, (150 + 160) / 2 = 155, and summer June to
    // August, (140 + 130 + 135) / 3 = 135. May is 0 and would pull down either average if it were
    // counted.
    const double monthly[12] = {0, 0, 150, 160, 0, 140, 130, 135, 0, 0, 0, 0};
    std::copy(std::begin(monthly), std::end(monthly), l.monthly);
    // The same row twice: the averages are per panel, so they stay at 155 and 135 and do not
    // double.
    auto s = mx::solar::seasonalFigures(mx::solar::summaryRows(solartest::summaryLines({l, l})));
    EXPECT_DOUBLE_EQ(s.springAvg, 155.0);
    EXPECT_DOUBLE_EQ(s.summerAvg, 135.0);
    EXPECT_TRUE(s.show);
    l.monthly[2] = 137; // spring 137 + 137 over summer 135: exactly 2 kWh ahead
    l.monthly[3] = 137;
    l.monthly[5] = l.monthly[6] = l.monthly[7] = 135;
    s = mx::solar::seasonalFigures(mx::solar::summaryRows(solartest::summaryLines({l})));
    // The lead has to be more than 2 kWh for the note to appear; exactly 2 is not enough.
    EXPECT_FALSE(s.show);
    const mx::solar::EnvironmentalFigures e = mx::solar::environmentalFigures(5000);
    EXPECT_DOUBLE_EQ(e.co2Saved_kg, 2000);
    // 2000 / 21 is 95.2, cut to 95.
    EXPECT_EQ(e.treesEquivalent, 95);
    EXPECT_DOUBLE_EQ(e.carMiles, 5000);
}

// 1000 and 1020 differ by about 2 % of their mean. With a spread so small, grading by range would
// call the lower panel poor for no real difference, so even the lowest grades "Excellent".
TEST(ReportTable, UniformEnergiesAreAllExcellent)
{
    SummaryLine a, b;
    a.annual = 1000;
    b.annual = 1020;
    const mx::solar::TableGrading g(mx::solar::summaryRows(solartest::summaryLines({a, b})));
    EXPECT_STREQ(g.grade(1000).text, "Excellent");
    // Letters before the number are passed over and the part after the slash is ignored; without
    // any digit the number is 0.
    EXPECT_EQ(mx::solar::panelNumber("P12/3"), 12);
    EXPECT_EQ(mx::solar::panelNumber("abc"), 0);
}

} // namespace

namespace
{

// Runs the quick report through the shared globals for settings and site position, and not through
// a context handed in. A failed address lookup must cost only the address, never the report.
TEST(HtmlReport, AddressServiceDownStillGivesTheReportWithTheCoordinates)
{
    test::TempHome home;
    mx::platform::IniFile ini(home.file("Korvel.ini"));
    std::string refused;
    {
        // The server lives just long enough to give an address of its own. After this block
        // nothing answers there, so the lookup fails at once and without the network.
        test::LocalHttpServer gone;
        refused = gone.baseUrl();
    }
    ini.WriteString("Services", "Address lookup", refused);
    KORVELINI = &ini;
    OCENTERLat = 32.0;
    OCENTERLon = 35.5;
    const std::string csv = home.writeFile("run.csv", solartest::summaryText({SummaryLine{}}));
    const std::string path = CreateQuickHTML(csv);
    // The pointer leads to a local object, so it is cleared before the first ASSERT: a failing one
    // returns from the test and would leave it dangling for the tests that follow.
    KORVELINI = nullptr;
    mx::shell::resetModelState();
    ASSERT_EQ(path, home.file("run.html"));
    const std::string page = readAll(path);
    // The position is shown both ways, in degrees and in decimals: 35.5 is 35 degrees 30 minutes.
    EXPECT_NE(
        page.find(">Unknown location 32&deg;00&#39;00.00&quot;N 35&deg;30&#39;00.00&quot;E</a> (32.000000, "
                  "35.500000)"),
        std::string::npos);
    // An unknown address has no country, and so no summary in another language.
    EXPECT_EQ(page.find("-summary' dir="), std::string::npos);
}

} // namespace
