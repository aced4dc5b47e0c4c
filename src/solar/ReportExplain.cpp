/*
 * Builds the explanatory parts of the HTML report by appending fragments to the caller's string.
 * The executive summaries run one shared layout over a table of texts per language, and each
 * non-ASCII character becomes a numeric reference, so those texts do not depend on the page's
 * encoding. The environmental and efficiency pages first derive seasonal and CO2 figures and
 * module sentences, then wrap them in feature blocks. Nothing is kept between calls; the order of
 * the calls is the order on the page.
 */
#include "solar/ReportExplain.h"

#include "platform/TextUtil.h"
#include "solar/HtmlText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mx::solar
{

namespace
{

// The texts of one summary language, as printf formats in UTF-8.
struct SummaryTexts
{
    // The tables below fill these members by position, so a new member must go into both at the
    // same place.
    const char *blockClass, *direction, *align, *heading;
    // Each format must take the same values in the same order in every language, because
    // writeSummary passes one fixed argument list; a translation cannot swap two numbers.
    const char *system, *annual, *specific, *shading, *shadedHours, *sunHours, *method;
    const char *singlePoint, *multiPoint, *optimizer, *stringInverter;
};

// Right-to-left text, set through the direction and align members. A literal percent sign is
// written %% because these strings pass through the formatter.
const SummaryTexts kHebrew = {
    "hebrew-summary",
    "rtl",
    "right",
    "סיכום מנהלים",
    "המערכת: %.3f קילוואט, %d פאנלים",
    "ייצור אנרגיה שנתי: <span style='font-weight:bold;color:#2e7d32;font-size:1.2em;'>%.0f kWh</span>",
    "תפוקה סגולית: %.0f kWh לקילוואט",
    "<span style='color:#f57c00;'>הפסד הצללה: %.1f%% (%.0f kWh בסך הכל)</span>",
    "שעות הצללה ממוצעות: %.1f%% (%.1f שעות לפאנל)",
    "שעות שמש ישירה: %.0f שעות לפאנל בשנה",
    "שיטת חישוב: %s | %s",
    "נקודה אחת (מרכז הפאנל)",
    "רב-נקודתי (4 פינות + מרכז)",
    "אופטימייזר",
    "ממיר רגיל (מחרוזת)",
};

const SummaryTexts kGreek = {
    "greek-summary",
    "ltr",
    "left",
    "Εκτελεστική Περίληψη",
    "Το σύστημα: %.3f κιλοβάτ, %d πάνελ",
    "Ετήσια παραγωγή ενέργειας: <span style='font-weight:bold;color:#2e7d32;font-size:1.2em;'>%.0f "
    "kWh</span>",
    "Ειδική απόδοση: %.0f kWh ανά κιλοβάτ",
    "<span style='color:#f57c00;'>Απώλεια σκίασης: %.1f%% (%.0f kWh συνολικά)</span>",
    "Μέσες ώρες σκίασης: %.1f%% (%.1f ώρες ανά πάνελ)",
    "Ώρες άμεσου ηλιακού φωτός: %.0f ώρες ανά πάνελ ετησίως",
    "Μέθοδος υπολογισμού: %s | %s",
    "Μονοσημειακή (κέντρο)",
    "Πολυσημειακή (4 γωνίες + κέντρο)",
    "Βελτιστοποιητής ισχύος",
    "Κανονικός μετατροπέας (string)",
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// Formats first and converts afterwards, so text put in through %s is converted too. The format is
// not a literal here, so the compiler cannot check it: the argument types must match the table by
// hand, a double for %.0f and an int for %d.
template <typename... Args> std::string line(const char* fmt, Args... args)
{
    return numericReferences(platform::format(fmt, args...));
}
#pragma GCC diagnostic pop

void writeSummary(std::string& out, const SummaryTexts& t, const ReportFigures& f, const ReportContext& c)
{
    // Shaded hours as a share of the direct sun hours: 300 of 2000 hours give 15 %. Without sun
    // hours the share is 0 instead of a division by zero.
    const double shadedShare = f.avgDirectSunHours > 0 ? f.avgShadedHours / f.avgDirectSunHours * 100 : 0;
    out += platform::format(
        "<div class='%s' dir='%s' style='text-align:%s;background:linear-gradient(135deg,#f8f9fa,#e3f2fd);"
        "border:2px solid #2196f3;padding:25px;margin:20px 0;border-radius:12px;"
        "font-family:\"Segoe UI\",Tahoma,Arial,sans-serif;'>\n",
        t.blockClass, t.direction, t.align);
    out +=
        "<h2 style='color:#1565c0;text-align:center;border-bottom:2px solid #2196f3;padding-bottom:10px;'>" +
        numericReferences(t.heading) + "</h2>\n";
    out += "<div style='font-size:1.1em;line-height:1.6;color:#333;'>\n";
    out += "<p>" + line(t.system, f.totalPower, f.panelCount) + "</p>\n";
    out += "<p>" + line(t.annual, f.totalAnnual) + "</p>\n";
    out += "<p>" + line(t.specific, f.specificYield) + "</p>\n";
    // The percentage comes before the energy, as the formats expect; both are doubles, so a swap
    // would compile and print wrong figures.
    out += "<p>" + line(t.shading, f.shadingLossPercent, f.totalShadingLoss) + "</p>\n";
    out += "<p>" + line(t.shadedHours, shadedShare, f.avgShadedHours) + "</p>\n";
    out += "<p>" + line(t.sunHours, f.avgDirectSunHours) + "</p>\n";
    // The method line joins two choices, the points sampled and the inverter kind; any optimizer
    // type other than 0 counts as an optimizer.
    out += "<p style='font-size:0.9em;color:#666;border-top:1px solid #ddd;padding-top:8px;'>" +
           line(t.method, c.onlyCenter ? t.singlePoint : t.multiPoint,
                c.optimizerType != 0 ? t.optimizer : t.stringInverter) +
           "</p>\n";
    out += "</div>\n</div>\n";
}

// Title, text and style go in unescaped so that they can carry markup and entities such as &amp;.
// Callers must escape outside text first, and a style must hold no single quote, which would end
// the attribute.
void featureBlock(std::string& out, const std::string& title, const std::string& text, const char* style = "")
{
    out += std::string("<div class='feature-block' style='") + style + "'>\n<h3 class='feature-title'>" +
           title + "</h3>\n<p class='feature-text'>" + text + "</p>\n</div>\n";
}

} // namespace

// Spaces around the name and its case do not matter, so " israel " gives "he". Any other country
// gives an empty string, meaning no summary language.
std::string summaryLanguage(const std::string& country)
{
    const std::string c = platform::trim(country);
    if (platform::equalsNoCase(c, "Israel"))
        return "he";
    if (platform::equalsNoCase(c, "Greece") || platform::equalsNoCase(c, "Cyprus"))
        return "el";
    return {};
}

// Walks the bytes, copies ASCII and decodes each longer UTF-8 sequence into one decimal reference:
// the bytes D7 A1 become &#1505;. Markup characters are ASCII and pass through, so this keeps the
// tags in the formats but does not escape anything.
std::string numericReferences(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size() * 2);
    for (size_t i = 0; i < utf8.size();)
    {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80)
        {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        // The lead byte tells how many continuation bytes follow. A byte from 0x80 to 0xBF cannot
        // start a character; it gets 0 here and is written as the replacement character 65533.
        const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        // The mask keeps the payload bits of the lead byte, and each continuation byte adds six
        // more: D7 leaves 0x17, and A1 makes it 0x5E1, which is 1505.
        std::uint32_t code = extra == 3 ? b & 0x07u : extra == 2 ? b & 0x0Fu : b & 0x1Fu;
        size_t j = i + 1;
        // The bound on j stops a sequence cut off at the end of the text from reading past it.
        for (int k = 0; k < extra && j < utf8.size(); ++k, ++j)
            code = (code << 6) | (static_cast<unsigned char>(utf8[j]) & 0x3Fu);
        out += "&#" + std::to_string(extra == 0 ? 0xFFFDu : code) + ";";
        i = j;
    }
    return out;
}

// Averages two spring and three summer columns over the usable rows, then decides whether the
// difference is worth a page of its own.
SeasonalFigures seasonalFigures(const std::vector<SummaryRow>& rows)
{
    double spring = 0, summer = 0;
    int n = 0;
    for (const SummaryRow& row : rows)
    {
        // Short rows are left out of both the sums and n, so they do not pull the averages down.
        if (row.fields.size() < 25)
            continue;
        spring += row.number(11) + row.number(12);
        summer += row.number(14) + row.number(15) + row.number(16);
        ++n;
    }
    SeasonalFigures s;
    if (n > 0)
    {
        // Each row adds two spring values and three summer values, so the divisors make both
        // figures an average per panel and month. One row with 40 and 50 in spring gives 45.
        s.springAvg = spring / (2.0 * n);
        s.summerAvg = summer / (3.0 * n);
    }
    // The lead must be more than 2 kWh: 45 against 42 shows the page, 44 against 42 does not.
    s.show = s.springAvg > s.summerAvg && s.springAvg - s.summerAvg > 2.0;
    return s;
}

// Everything follows from the yearly energy: 10000 kWh give 4000 kg of CO2, 190 trees and 10000
// miles.
EnvironmentalFigures environmentalFigures(double totalAnnual_kWh)
{
    EnvironmentalFigures e;
    e.co2Saved_kg = 0.4 * totalAnnual_kWh;
    // The cast drops the fraction, so 4000 / 21 = 190.48 counts as 190 whole trees.
    e.treesEquivalent = static_cast<int>(e.co2Saved_kg / 21);
    e.carMiles = e.co2Saved_kg / 0.4;
    return e;
}

void WriteHebrewExecutiveSummary(std::string& out, const ReportFigures& f, const ReportContext& c)
{
    writeSummary(out, kHebrew, f, c);
}

void WriteGreekExecutiveSummary(std::string& out, const ReportFigures& f, const ReportContext& c)
{
    writeSummary(out, kGreek, f, c);
}

// Joins one phrase per module with a known rate, separated by semicolons, and falls back to a
// general sentence when there is none.
std::string degradationText(const std::vector<ModuleFacts>& modules)
{
    std::string rates;
    for (const ModuleFacts& m : modules)
    {
        // A negative rate marks a module without a figure; 0 is a valid rate and is printed.
        if (m.degradation_percentPerYear < 0)
            continue;
        // A straight line over 25 years, not compounded: 0.4 % a year leaves 90 %. Rates above 4 %
        // would go below zero and are held at 0.
        const double left = std::max(0.0, 100.0 - 25.0 * m.degradation_percentPerYear);
        rates += std::string(rates.empty() ? "" : "; ") +
                 platform::format("%s %.2f %% a year, about %.0f %% of the output when new after 25 years",
                                  escapeHtml(m.type).c_str(), m.degradation_percentPerYear, left);
    }
    if (rates.empty())
        return "Panels lose a small share of their efficiency every year; the module's datasheet states how "
               "much.";
    return "Panels lose efficiency at the rate their datasheet states: " + rates + ".";
}

// Lists the coefficient of each module with complete data, separated by commas; with none, the
// text gives a typical range instead.
std::string temperatureLossText(const std::vector<ModuleFacts>& modules)
{
    std::string coefficients;
    for (const ModuleFacts& m : modules)
    {
        if (!m.complete)
            continue;
        // The sentence already says "lose", so the sign is dropped: -0.35 prints as 0.35 %. The
        // type name is escaped because it ends up inside HTML.
        coefficients +=
            std::string(coefficients.empty() ? "" : ", ") +
            platform::format("%.2f %% (%s)", std::abs(m.tempCoeff_percentPerC), escapeHtml(m.type).c_str());
    }
    if (coefficients.empty())
        return "Panels lose 0.4 to 0.5 % of their output for every degree above 25 &deg;C, and roofs reach "
               "60 "
               "to 70 &deg;C on summer afternoons.";
    return "These panels lose " + coefficients +
           " of their output for every degree above 25 &deg;C, and roofs reach 60 to 70 &deg;C on summer "
           "afternoons.";
}

// Appends up to three pages in a fixed order. Each opens a page div and a content div and must
// close both, or the following pages would nest inside it.
void WriteEnvironmentalAndEfficiencySection(std::string& out, double totalAnnual,
                                            const std::vector<SummaryRow>& rows,
                                            const std::vector<ModuleFacts>& modules)
{
    const SeasonalFigures s = seasonalFigures(rows);
    // The seasonal page appears only when the rows bear out its claim; the other two are always
    // written.
    if (s.show)
    {
        out +=
            "<div class='explanation-page' style='background:linear-gradient(135deg,#e8f4fd,#f0f8ff,#e0f2fe);"
            "padding:40px 0;'>\n<div class='explanation-content'>\n"
            "<h2 style='color:#1e40af;font-size:2.2em;text-align:center;'>Did You Notice Something "
            "Surprising?</h2>\n";
        featureBlock(
            out, "Why Spring Beats Summer",
            platform::format("Your panels produce more in spring (%.1f kWh avg) than in summer (%.1f kWh "
                             "avg). Like engines, solar panels run better when they are cool.",
                             s.springAvg, s.summerAvg));
        featureBlock(out, "The Science Behind It", temperatureLossText(modules));
        featureBlock(out, " This is Normal &amp; Optimal",
                     "The best output comes on cool sunny days in spring and early autumn.",
                     "border-left:5px solid #10b981;");
        out += "</div>\n</div>\n";
    }
    const EnvironmentalFigures e = environmentalFigures(totalAnnual);
    out +=
        "<div class='explanation-page' style='background:linear-gradient(135deg,#e8f5e8,#f0fff0,#e0ffe0);'>\n"
        "<div class='explanation-content'>\n"
        "<h2 class='explanation-title' style='color:#2d5016;'>Environmental Impact</h2>\n";
    // Shared by the three impact blocks so that they look alike.
    const char* envStyle = "background:rgba(45,80,22,0.1);";
    featureBlock(out, "Annual CO2 Reduction",
                 platform::format("<span style='font-size:1.4em;'>%.0f kg CO2</span> prevented every year",
                                  e.co2Saved_kg),
                 envStyle);
    featureBlock(
        out, "Trees Equivalent",
        platform::format("<span style='font-size:1.4em;'>%d mature trees</span> absorbing CO2 for a year",
                         e.treesEquivalent),
        envStyle);
    featureBlock(
        out, "Transportation Impact",
        platform::format("<span style='font-size:1.4em;'>%.0f miles</span> of driving avoided", e.carMiles),
        envStyle);
    out += "</div>\n</div>\n";
    out +=
        "<div class='explanation-page' style='background:linear-gradient(135deg,#fff8e1,#fffbf0,#fff4e6);'>\n"
        "<div class='explanation-content' style='color:#8b4513;'>\n"
        "<h2 class='explanation-title' style='color:#8b4513;font-size:3.5em;'>Efficiency Insights</h2>\n";
    featureBlock(out, "Panel Degradation Over Time", degradationText(modules));
    featureBlock(out, "Maintenance Recommendations",
                 "Clean the panels twice a year, best in spring and autumn; it can gain 5 to 10 %. Watch for "
                 "debris, bird droppings and dust.");
    featureBlock(out, "Performance Monitoring",
                 "Check the production every month, use the inverter's monitoring and deal with growing "
                 "vegetation.");
    out += "</div>\n</div>\n";
}

// Fixed text without any figures from the run, so the numbers quoted in it do not follow the
// settings or the results.
void WriteScienceSection(std::string& out)
{
    // The particle layer is closed before the content div opens, which makes the two siblings
    // inside the page.
    out +=
        "<div class='explanation-page'>\n<div class='floating-particles'>\n"
        "<div class='particle' style='left:10%;top:20%;width:10px;height:10px;animation-delay:0s;'></div>\n"
        "<div class='particle' style='left:80%;top:10%;width:15px;height:15px;animation-delay:1s;'></div>\n"
        "<div class='particle' style='left:60%;top:70%;width:8px;height:8px;animation-delay:2s;'></div>\n"
        "<div class='particle' style='left:30%;top:80%;width:12px;height:12px;animation-delay:3s;'></div>\n"
        "</div>\n<div class='explanation-content'>\n"
        "<h2 class='explanation-title'>THE SCIENCE BEHIND YOUR SOLAR ANALYSIS</h2>\n"
        "<p class='explanation-subtitle'><strong>Every Hour. Every Shadow. Every Ray of Light.</strong></p>\n"
        "<p style='text-align:center;font-size:1.2em;'>This analysis simulates the real sun over your roof, "
        "hour "
        "by hour, through a whole year.</p>\n";
    featureBlock(out, "Precision Sun Tracking",
                 "Over 4300 calculations per panel a year follow the sun along its path across the sky.");
    featureBlock(out, "Advanced Shading Intelligence",
                 "Every surrounding object is mapped and its shadows are calculated through the year.");
    out +=
        "<div class='feature-block'>\n<h3 class='feature-title math-precision'>Mathematical Precision</h3>\n"
        "<p class='feature-text' style='font-size:1.15em;'>Tilt, orientation, declination, hour angle, "
        "azimuth "
        "and the atmosphere all enter the calculation.</p>\n</div>\n";
    featureBlock(
        out, "Autonomous Drone Technology",
        "A 2 to 3 minute autonomous drone flight gives a 3D model in minutes and the analysis in under 3 "
        "minutes.");
    featureBlock(
        out, "Real-World Accuracy",
        "Irradiance, temperature coefficients and the seasons are simulated as they occur at the site.");
    featureBlock(out, "Panel-by-Panel Analysis",
                 "Each panel is analysed on its own, with its own shade and sun.");
    out +=
        "<p class='footer-text'><em>Solar analysis built on measured climate data and the 3D model of your "
        "site.</em></p>\n</div>\n</div>\n";
}

} // namespace mx::solar

std::string DeterminePanelType(const PANEL& panel)
{
    // Height is tested first and overrides the tilt: a panel at Z 0.5 tilted 30 degrees is a
    // ground mount.
    if (panel.CenterPoint.Z < 1.0)
        return "GroundMount";
    // A tilt of exactly 15 degrees still counts as a white roof. The roof is inferred from the
    // tilt alone; the panel's RoofType is not consulted.
    return panel.DTilt > 15.0 ? "TiledRoof" : "WhiteRoof";
}
