/*
 * Builds the manual as one HTML string: manualText calls the Write functions in page order and
 * each appends its part to the same output. Several parts leave elements open for a later part to
 * close, so the order of calls matters: the head stays open for the styles, and the container div
 * runs from the body start to the footer. The user guide is a set of tabs that the embedded script
 * switches by element id. Pictures arrive as Base64 text and go into the page as data URIs, or as
 * a labelled box when their text is empty. The company, product and contact settings pass through
 * escapeHtml, while the fixed texts are already written as HTML.
 */
#include "solar/UserManualText.h"

#include "solar/HtmlText.h"
#include "solar/UserManual.h"

namespace mx::solar
{

namespace
{

// The wording of one picture for both outcomes: alt and caption go with the embedded image, label
// and name with the placeholder. The pointers are not owned; the constants below point at string
// literals, which live as long as the program.
struct TabPicture
{
    const char *alt, *caption, *label, *name;
};

const TabPicture kIcons = {"Toolbar icons", "The main toolbar icons at a glance.", "Toolbar Icons", "Icons"};
const TabPicture kMenu = {"Solar planning software main menu",
                          "The main menu gives access to files, models, panels and reports.", "Main Menu",
                          "Menu"};
const TabPicture kReference = {"Reference Plane", "A reference plane defined for one roof section.",
                               "Reference Plane Definition", "Reference Plane"};
const TabPicture kPanels = {"Solar Panels on Roof", "An example layout aligned to a reference plane.",
                            "Solar Panel Layout Example", "Panels"};
const TabPicture kPanelsTools = {"Panel modification tools interface", "The panel modification tools.",
                                 "Panel Modification Tools Interface", "Panels tools"};
const TabPicture kGraph = {"Monthly Energy Production Graph", "Monthly energy forecasts ready for proposals.",
                           "Monthly Energy Production Graph", "Graph"};

// Appends either the image or its placeholder; base64 is ignored when has is false. The data URI
// is fixed to image/jpeg, so the text must come from a JPEG file. For kPanelsTools without a
// picture the box reads "(Image will be embedded when Panels tools JPG is available)".
void tabPicture(std::string& out, const TabPicture& p, const std::string& base64, bool has)
{
    if (has)
        out += std::string("<div class=\"image-wrapper\"><img src=\"data:image/jpeg;base64,") + base64 +
               "\" alt=\"" + p.alt +
               "\" style=\"max-width:100%;height:auto;border-radius:8px;box-shadow:0 4px 12px "
               "rgba(0,0,0,0.15);margin-top:20px;\"><p style=\"font-style:italic;color:#666;\">" +
               p.caption + "</p></div>\n";
    else
        out += std::string("<div class=\"image-placeholder\" style=\"margin-top:20px;\"><p>") + p.label +
               "</p><p style=\"font-size:0.9em;\">(Image will be embedded when " + p.name +
               " JPG is available)</p></div>\n";
}

// The four texts are inserted as they are, so they must be valid HTML already: an ampersand has to
// be passed as &amp;. The badge sits inside the heading, the benefit closes the paragraph in bold.
void featureCard(std::string& out, const char* title, const char* badge, const char* text,
                 const char* benefit)
{
    out += std::string("<div class=\"feature-card\"><h3 class=\"feature-title\">") + title +
           " <span class=\"benefit-tag\">" + badge + "</span></h3><p class=\"feature-text\">" + text +
           " <strong>" + benefit + "</strong></p></div>\n";
}

// Opens a tab and leaves its div open, so the caller must append the closing tag after the tab's
// content. The id must equal the name its button passes to showTab. The stylesheet hides a
// tab-content without the active class; "overview" with active set gives class="tab-content
// active", the one tab visible before the script runs.
void tabOpen(std::string& out, const char* id, const char* heading, bool active = false)
{
    out += std::string("<div id=\"") + id + "\" class=\"tab-content" + (active ? " active" : "") +
           "\">\n<h3>" + heading + "</h3>\n";
}

} // namespace

// The head element stays open on purpose, so that the styles and script can follow; manualText
// closes it.
void WriteHtmlHeader(std::string& out, const std::string& title)
{
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<title>" + escapeHtml(title) +
           "</title>\n<meta charset=\"UTF-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n";
}

void WriteHtmlStyles(std::string& out)
{
    // The raw string ends at its CSS delimiter, so quotes and parentheses in the styles and script
    // need no escaping. showTab clears the active class from every tab and button, then sets it on
    // the named tab and the clicked button. It therefore depends on the class names tab-content
    // and tab-button and on the ids written by WriteUserGuideContent. Once the page is loaded the
    // script clicks overview-tab, which also highlights that button, as the markup gives no button
    // the active class.
    out += R"CSS(<style>
body{font-family:'Segoe UI',Tahoma,Geneva,Verdana,sans-serif;background:linear-gradient(315deg,#87CEEB,#98FB98,#FFA07A);color:#000;line-height:1.6;margin:0;overflow-x:hidden;}
.container{max-width:1200px;margin:20px auto;background:linear-gradient(315deg,#87CEEB,#98FB98,#FFA07A);padding:40px;border-radius:15px;box-shadow:0 10px 30px rgba(0,0,0,0.2);}
h1{text-align:center;font-size:3em;color:#000;} h2{font-size:2.2em;color:#000;} h3{font-size:1.3em;color:#000;}
.company{text-align:center;font-weight:bold;font-size:1.3em;} .tagline{text-align:center;font-style:italic;font-size:1.5em;}
.intro{background:rgba(255,255,255,0.6);padding:20px;border-radius:10px;}
.features-grid{display:grid;grid-template-columns:repeat(auto-fit,minmax(350px,1fr));gap:25px;}
.feature-card{background:rgba(255,255,255,0.8);border-left:5px solid #98FB98;padding:20px;border-radius:10px;}
.benefit-tag{font-size:0.7em;color:#155724;background:#D4EDDA;padding:2px 8px;border-radius:10px;}
.benefits-table{width:100%;border-collapse:collapse;} .benefits-table th,.benefits-table td{border:1px solid #ccc;padding:10px;}
.benefits-table th{background:#E0E0E0;} .benefits-table tr:hover{background:rgba(255,255,255,0.6);}
.image-section{text-align:center;background:#F8F8F8;border-radius:15px;padding:20px;margin:30px 0;}
.image-placeholder{border:2px dashed #98FB98;color:#777;padding:60px;text-align:center;border-radius:10px;}
.cta-section{text-align:center;background:#E0E0E0;padding:30px;border-radius:15px;margin-top:30px;}
.contact-cards{display:grid;grid-template-columns:repeat(auto-fit,minmax(250px,1fr));gap:20px;}
.contact-card{background:white;padding:15px;border-radius:10px;}
.contact-link{font-weight:bold;color:#007BFF;text-decoration:none;} .contact-link:hover{text-decoration:underline;}
.button{display:inline-block;background:#4CAF50;color:white;padding:12px 24px;border-radius:8px;text-decoration:none;box-shadow:0 4px 8px rgba(0,0,0,0.2);transition:all 0.2s;}
.button:hover{background:#45a049;transform:translateY(-2px);}
.tab-buttons{display:flex;flex-wrap:wrap;border-bottom:3px solid #98FB98;}
.tab-button{flex:1;min-width:150px;padding:12px;border:none;background:rgba(255,255,255,0.6);font-weight:600;cursor:pointer;}
.tab-button:hover,.tab-button.active{background:#d8f8d8;} .tab-button.active{border-bottom:3px solid #4CAF50;}
.tab-content{display:none;padding:30px;background:rgba(255,255,255,0.7);} .tab-content.active{display:block;}
@media (max-width:768px){.container{padding:20px;} .features-grid{grid-template-columns:1fr;} h1{font-size:2.5em;} .tab-button{min-width:120px;font-size:0.9em;} .tab-content{padding:20px;}}
</style>
<script>
function showTab(evt, tabName) {
  var contents = document.getElementsByClassName('tab-content');
  for (var i = 0; i < contents.length; i++) contents[i].classList.remove('active');
  var buttons = document.getElementsByClassName('tab-button');
  for (var j = 0; j < buttons.length; j++) buttons[j].classList.remove('active');
  document.getElementById(tabName).classList.add('active');
  evt.currentTarget.classList.add('active');
}
document.addEventListener('DOMContentLoaded', function () { document.getElementById('overview-tab').click(); });
</script>
)CSS";
}

// Opens the container div that holds the whole visible page and is closed in WriteHtmlFooter; the
// parts between must close whatever they open. The company name and tag line are plain text and
// are escaped here.
void WriteManualBodyStart(std::string& out, const std::string& companyName, const std::string& tagLine)
{
    out += "<div class=\"container\">\n<h1>Panelyze User Manual: Master Your Solar Panel Planning</h1>\n"
           "<p class=\"company\">by " +
           escapeHtml(companyName) + "</p>\n<p class=\"tagline\">" + escapeHtml(tagLine) + "</p>\n";
}

// Takes the product name as plain text and escapes it; the welcome text around it is fixed.
void WriteIntroSection(std::string& out, const std::string& productName)
{
    out += "<div class=\"intro\"><p>Welcome to " + escapeHtml(productName) +
           ", the planning tool that takes solar planners and installers from the site survey to the energy "
           "forecast: a 3D model of the site, panels placed on its roofs and a detailed yield "
           "report.</p></div>\n";
}

void WriteFeaturesSection(std::string& out)
{
    // The grid fits as many columns of at least 350px as it can, with gaps of 25px. In the full
    // 1200px container three columns need 3 * 350 + 2 * 25 = 1100px and four would need 1475px, so
    // the six cards stand in two rows of three. Up to 768px of screen width the style sheet forces
    // one column.
    out += "<h2>Key Features Overview</h2>\n<div class=\"features-grid\">\n";
    featureCard(out, "100% Autonomous Drone Flight", "Automate Site Surveys",
                "The drone flies the site on its own and takes every photo the model needs.",
                "Surveys in minutes, not hours.");
    featureCard(out, "One-Button 3D Model Creation", "Rapid Project Foundation",
                "The photos become a measurable 3D model of the site with one command.",
                "A precise base for every design.");
    featureCard(out, "Comprehensive Energy Calculation Methodology", "Guaranteed Performance",
                "Hourly sun paths, ray-traced shading and measured climate data for every panel.",
                "Forecasts you can stand behind.");
    featureCard(out, "Monthly Energy Production Analysis", "In-Depth Client Reporting",
                "Each panel's monthly and annual energy in a report ready for the customer.",
                "Proposals that convince.");
    featureCard(out, "User-Friendly Interface", "Streamlined Workflow",
                "Clear menus and toolbar icons lead from the model to the report.",
                "Less training, more projects.");
    featureCard(out, "Integration Capabilities", "Seamless Operations",
                "Collada models, CSV tables and construction data work with your other tools.",
                "Fits the way you already work.");
    out += "</div>\n";
}

// Shows the 3D model without a caption and with a placeholder of its own wording, which is why it
// does not go through tabPicture. The section div is opened and closed here in both cases, so a
// missing picture leaves the page structure unchanged.
void WriteImageSection(std::string& out, const std::string& base64_3DModel, bool has3DModel)
{
    out += "<div class=\"image-section\">\n<h3>Panelyze Visualizations: Design &amp; Performance "
           "Insights</h3>\n";
    if (has3DModel)
        out += "<div class=\"image-wrapper\"><img src=\"data:image/jpeg;base64," + base64_3DModel +
               "\" alt=\"Solar Installation 3D Model\" style=\"max-width:100%;border-radius:8px;box-shadow:0 "
               "4px "
               "12px rgba(0,0,0,0.15);\"></div>\n";
    else
        out += "<div class=\"image-placeholder\"><h3>[3D Model Image Placeholder]</h3><p>The 3D model "
               "picture will "
               "be shown here once it is loaded.</p></div>\n";
    out += "</div>\n";
}

void WriteBenefitsTable(std::string& out)
{
    // The table is complete in this one literal, and its rows take no settings. The heading's id
    // lets a link jump to it with #benefits.
    out +=
        "<h2 id=\"benefits\">Core Benefits of Panelyze</h2>\n<table class=\"benefits-table\">\n"
        "<tr><th>Benefit</th><th>Description</th></tr>\n"
        "<tr><td><strong>Cost Savings</strong></td><td>Fewer site visits and no manual measuring.</td></tr>\n"
        "<tr><td><strong>Efficiency Boost</strong></td><td>Layouts and reports in minutes.</td></tr>\n"
        "<tr><td><strong>Sustainability</strong></td><td>Every roof used to its best for clean "
        "energy.</td></tr>\n"
        "<tr><td><strong>Time Efficiency</strong></td><td>From survey to proposal on the same "
        "day.</td></tr>\n"
        "<tr><td><strong>Scalability</strong></td><td>The same workflow for a house or a large "
        "site.</td></tr>\n</table>\n";
}

// Writes the tab buttons and then the tabs in the same order, each picture inside the tab that
// explains it. Every button's showTab name must have a tabOpen with that id, otherwise
// getElementById finds nothing and the script stops after hiding the other tabs. The parameters
// are pairs of text and flag in an order that differs from ManualPicture, and swapped pairs still
// compile, so check the order at the call.
void WriteUserGuideContent(std::string& out, const std::string& base64_Panels, bool hasPanels,
                           const std::string& base64_PanelsTools, bool hasPanelsTools,
                           const std::string& base64_Icons, bool hasIcons, const std::string& base64_Menu,
                           bool hasMenu, const std::string& base64_Graph, bool hasGraph,
                           const std::string& base64_Referenceplane, bool hasReferenceplane)
{
    // Opens three divs but closes only the button bar; the content section and the tab container
    // stay open around all tabs until the end of this method.
    out += "<div class=\"content-section\">\n<h2>User Manual</h2>\n<div class=\"tab-container\">\n"
           "<div class=\"tab-buttons\">\n"
           "<button class=\"tab-button\" id=\"overview-tab\" onclick=\"showTab(event, "
           "'overview')\">Overview</button>\n"
           "<button class=\"tab-button\" onclick=\"showTab(event, 'toolbar')\">Toolbar Icons</button>\n"
           "<button class=\"tab-button\" onclick=\"showTab(event, 'menu')\">Main Menu</button>\n"
           "<button class=\"tab-button\" onclick=\"showTab(event, 'getting-started')\">Getting "
           "Started</button>\n"
           "<button class=\"tab-button\" onclick=\"showTab(event, 'panel-placement')\">Panel "
           "Placement</button>\n"
           "<button class=\"tab-button\" onclick=\"showTab(event, 'analysis')\">Analysis &amp; "
           "Reports</button>\n"
           "</div>\n";
    // The only tab opened as active. The overview-tab button clicked on loading names the same
    // tab, so the page does not jump to another one when the script starts.
    tabOpen(out, "overview", "User Manual Overview", true);
    // This literal ends with the tab's closing div because no picture follows; tabs that end with
    // a picture close theirs after tabPicture.
    out += "<p>This manual walks through the solar planning features.</p>\n<ul>\n"
           "<li><strong>Toolbar Icons:</strong> what each icon does.</li>\n"
           "<li><strong>Main Menu:</strong> the commands of the menus.</li>\n"
           "<li><strong>Getting Started:</strong> loading a model and defining reference planes.</li>\n"
           "<li><strong>Panel Placement:</strong> placing, aligning and changing panels.</li>\n"
           "<li><strong>Analysis &amp; Reports:</strong> the energy forecast and the reports.</li>\n</ul>\n"
           "<p>Work through the tabs in order for your first project.</p>\n</div>\n";
    tabOpen(out, "toolbar", "Toolbar Icons Overview");
    out +=
        "<h4>Icon Functions:</h4>\n<ul>\n<li>The first icon restores the initial view.</li>\n"
        "<li>The second measures, or selects a panel for the panel tools.</li>\n"
        "<li>The third starts digitizing roof guide lines.</li>\n<li>The fourth exports a screenshot.</li>\n"
        "<li>The remaining icons zoom.</li>\n</ul>\n";
    tabPicture(out, kIcons, base64_Icons, hasIcons);
    out += "</div>\n";
    tabOpen(out, "menu", "Main Menu Functions");
    out +=
        "<h4>Menu Options:</h4>\n<ul>\n<li><strong>Open:</strong> opens a model.</li>\n"
        "<li><strong>Add models:</strong> adds models to the scene.</li>\n"
        "<li><strong>Export the model:</strong> a Collada file with the model and every panel's data.</li>\n"
        "<li><strong>Save/Restore:</strong> panel configurations, undo and redo.</li>\n"
        "<li><strong>Solar panels:</strong> the solar submenu.</li>\n</ul>\n<h4>Solar Panels "
        "Submenu:</h4>\n<ul>\n"
        "<li>Show roof planes</li>\n<li>Show labels</li>\n<li>Detailed report</li>\n"
        "<li>Export construction data</li>\n</ul>\n";
    tabPicture(out, kMenu, base64_Menu, hasMenu);
    out += "</div>\n";
    tabOpen(out, "getting-started", "Chapter 1: Getting Started");
    // Menu paths are written with &gt; since these literals go into the page unescaped.
    out +=
        "<h4>1.1 Loading a 3D Model</h4>\n<p>Open a DAE model through Files &gt; Open.</p>\n"
        "<h4>1.2 Defining Reference Planes</h4>\n<p>Define a reference plane for each roof section through "
        "Digitize &gt; Roofs. For tiled roofs click the vertices in order and right-click to finish (three "
        "clicks "
        "and a right click close a rectangle); for flat roofs click the four corners and right-click inside "
        "for "
        "the elevation.</p>\n";
    tabPicture(out, kReference, base64_Referenceplane, hasReferenceplane);
    out += "</div>\n";
    tabOpen(out, "panel-placement", "Panel Placement");
    out += "<h4>Basic Panel Placement</h4>\n<p>P1 and P2 set the baseline, P3 (right click) the covered "
           "rectangle; "
           "panels are placed parallel to the baseline and fill it as far as they fit.</p>\n<ul>\n"
           "<li>Panel type</li>\n<li>Tilt and lift</li>\n<li>Portrait or landscape</li>\n"
           "<li>A single row or the whole rectangle</li>\n</ul>\n";
    // This tab holds two pictures: the layout after basic placement and the tools after the
    // modification list. The tab's div stays open between them.
    tabPicture(out, kPanels, base64_Panels, hasPanels);
    out += "<h4>Automatic Alignment for Tiled Roofs</h4>\n<p>Tiled roofs are filled without gaps; a skew or "
           "tilt "
           "correction is offered.</p>\n<h4>Row Placement and Filling</h4>\n<p>Flat roofs get blocks of two "
           "rows "
           "with at least a 60 cm maintenance gap, widened against shadowing; top edges are kept level.</p>\n"
           "<h4>Post-Placement Modification</h4>\n<ul>\n<li>Delete</li>\n<li>Duplicate</li>\n<li>Move</li>\n"
           "<li>Lift</li>\n<li>Show Information</li>\n</ul>\n<p>Moved panels snap to their neighbours.</p>\n";
    tabPicture(out, kPanelsTools, base64_PanelsTools, hasPanelsTools);
    out += "<h4>Automatic System Features</h4>\n<p>Adjacent panels are grouped automatically.</p>\n</div>\n";
    tabOpen(out, "analysis", "Chapter 3: Analysis and Reporting");
    out += "<p>After placement, the Solar panels menu gives: Show roof planes, Show labels, Detailed report "
           "(energy "
           "forecast, shading analysis, system data) and Export construction data.</p>\n";
    tabPicture(out, kGraph, base64_Graph, hasGraph);
    // The three closing tags belong, in order, to the analysis tab, the tab container and the
    // content section. A missing one would leave the contact section inside the tabs.
    out += "</div>\n</div>\n</div>\n";
}

void WriteCallToActionSection(std::string& out, const std::string& supportEmail, const std::string& webSite)
{
    // Escaped once up front because both values are used repeatedly: the address in two mailto
    // links and as visible text, the site as link target and as text.
    const std::string mail = escapeHtml(supportEmail), site = escapeHtml(webSite);
    out += "<div class=\"cta-section\">\n<h2>Need Further Assistance or a Demo?</h2>\n<p>Contact us for help "
           "or a "
           "demonstration of the planner on your own project.</p>\n<a class=\"button\" href=\"mailto:" +
           mail +
           "?subject=Inquiry%20about%20Panelyze%20Manual%20Support%20/%20Demo\">Contact Support / Request "
           "Demo</a>\n<p>Or reach us directly:</p>\n<div class=\"contact-cards\">\n"
           "<div class=\"contact-card\"><strong>Email:</strong> <a class=\"contact-link\" href=\"mailto:" +
           mail + "\">" + mail +
           "</a></div>\n<div class=\"contact-card\"><strong>Website:</strong> <a class=\"contact-link\" "
           "href=\"" +
           site + "\">" + site + "</a></div>\n</div>\n</div>\n";
}

// Closes the container opened by WriteManualBodyStart, then body and html, so it has to be the
// last part appended.
void WriteHtmlFooter(std::string& out)
{
    out += "</div>\n</body>\n</html>\n";
}

// Wraps the reference plane picture in a centred section of its own. It shares kReference with the
// Getting Started tab, so a change to that caption or placeholder label shows in both.
void WriteReferencePlaneSection(std::string& out, const std::string& base64_Referenceplane,
                                bool hasReferenceplane)
{
    out += "<div class=\"image-section\">\n<h3>Reference Plane Illustration</h3>\n";
    tabPicture(out, kReference, base64_Referenceplane, hasReferenceplane);
    out += "</div>\n";
}

std::string manualText(const std::array<std::string, kManualPictures>& p, const ManualSettings& s)
{
    // An empty text is the only sign of a missing picture; the flags passed on are derived from it
    // here. The enum value is the array index, so Graph looks at p[1].
    const auto has = [&](ManualPicture which) { return !p[static_cast<size_t>(which)].empty(); };
    // The explicit reference return type matters: without it the lambda would return a copy of the
    // whole Base64 text on each call.
    const auto pic = [&](ManualPicture which) -> const std::string& { return p[static_cast<size_t>(which)]; };
    std::string out;
    WriteHtmlHeader(out, "Panelyze Manual - Solar Panel Planner User Guide");
    WriteHtmlStyles(out);
    // Closes the head left open by WriteHtmlHeader, after the styles and script have gone in, and
    // starts the body.
    out += "</head>\n<body>\n";
    WriteManualBodyStart(
        out, s.companyName,
        "Precise design, faster installations and higher returns for solar planners and installers.");
    WriteIntroSection(out, s.productName);
    WriteFeaturesSection(out);
    WriteImageSection(out, pic(ManualPicture::Model), has(ManualPicture::Model));
    WriteBenefitsTable(out);
    // Pictures are picked by enum name, not by position, because this parameter order is not the
    // array's: Panels comes first here but is p[2]. Each text must stay next to the flag of the
    // same picture.
    WriteUserGuideContent(out, pic(ManualPicture::Panels), has(ManualPicture::Panels),
                          pic(ManualPicture::PanelsTools), has(ManualPicture::PanelsTools),
                          pic(ManualPicture::Icons), has(ManualPicture::Icons), pic(ManualPicture::Menu),
                          has(ManualPicture::Menu), pic(ManualPicture::Graph), has(ManualPicture::Graph),
                          pic(ManualPicture::ReferencePlane), has(ManualPicture::ReferencePlane));
    WriteCallToActionSection(out, s.supportEmail, s.webSite);
    WriteHtmlFooter(out);
    return out;
}

} // namespace mx::solar
