/*
 * Turns the lines of a drawing CSV into the text of an SVG page and writes that page and a trace
 * beside the CSV. CSV2SVG() reads the file and hands its lines to renderDrawing(), whose
 * SvgRenderer does its work in the constructor. A first pass gathers page settings and extents,
 * fitToPage() derives from them the mapping kept in m_fit, and the later passes append elements to
 * page.lines in drawing order. The fit must come before bars() and dimensions(), because both map
 * their points through it. Empty page.lines means no usable data row, and the trace alone is
 * written.
 */
#include "panels/DrawingSvg.h"

#include "platform/AtomicWrite.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <cmath>

namespace
{

using mx::platform::format;

constexpr double kDimDivisor = 1.0;
constexpr double kFontPx = 6.0;
constexpr double kPxToMm = 0.26;
constexpr double kGapMinVertMm = 7.0;
constexpr double kGapFactVert = 0.8;
constexpr double kGapMinAngMm = 12.0;
constexpr double kGapFactAng = 1.1;
constexpr double kGapPadMm = 3.0;
constexpr double kTextOffsetMm = 0.6;
constexpr double kNearZero = 1e-4;
constexpr double kIntTol = 1e-9;
constexpr double kPi = 3.14159265358979323846;
constexpr double kFit = 0.9;
constexpr double kExtraRoomX = 5.0;
// 2.5 * 6 * 0.26 = 3.9 mm between the edge of a bar and its dimension line.
constexpr double kBarDimClearanceMm = 2.5 * kFontPx * kPxToMm;
constexpr long kGrey = 8421504;

CSVU_P pt(double x, double y)
{
    return {x, y};
}
CSVU_P add(CSVU_P a, CSVU_P b)
{
    return {a.x + b.x, a.y + b.y};
}
CSVU_P subtract(CSVU_P a, CSVU_P b)
{
    return {a.x - b.x, a.y - b.y};
}
CSVU_P mul(CSVU_P a, double k)
{
    return {a.x * k, a.y * k};
}
double length(CSVU_P a)
{
    return std::sqrt(a.x * a.x + a.y * a.y);
}
// A zero vector stays zero instead of being divided by its length, so a row whose two ends
// coincide gives no NaN coordinates further on.
CSVU_P normalised(CSVU_P a)
{
    const double l = length(a);
    return l > 0 ? CSVU_P{a.x / l, a.y / l} : CSVU_P{0, 0};
}
CSVU_P perpendicular(CSVU_P a)
{
    return {-a.y, a.x};
}

std::string F(int decimals, double v)
{
    return format("%.*f", decimals, v);
}

// Text as XML character data: markup escaped, control characters (which no XML may hold, and
// which made the page unreadable) left out.
std::string escapeText(const std::string& text)
{
    return mx::platform::escapeMarkup(text, "&apos;");
}

// Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are skipped,
// so a two-byte letter adds 1 to the label width.
size_t utf8Length(const std::string& text)
{
    return static_cast<size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The result starts with a blank because callers append it straight after the last attribute of an
// open tag.
std::string rtlAttributes(const std::string& text)
{
    return mx::panels::ContainsHebrew(text)
               ? " direction='rtl' unicode-bidi='embed' font-family='Arial, David, sans-serif'"
               : "";
}

// The four corners of the bar of full width w around A-B.
std::string rectPoly(CSVU_P A, CSVU_P B, double w)
{
    const CSVU_P h = mul(perpendicular(normalised(subtract(B, A))), w / 2);
    // The corners run around the outline; another order would make the polygon cross itself. For A
    // (0,0), B (10,0) and w 2 they are (0,1), (10,1), (10,-1), (0,-1).
    const CSVU_P corners[4] = {add(A, h), add(B, h), subtract(B, h), subtract(A, h)};
    std::string points;
    for (const CSVU_P& c : corners)
        points += (points.empty() ? "" : " ") + F(2, c.x) + "," + F(2, c.y);
    return points;
}

// Splits the viewBox at single blanks, so head() has to write it that way. A drag is measured from
// its starting point and converted from pixels to viewBox units. The wheel keeps the point under
// the cursor in place: with the cursor at x 100, panX 0 and factor 1.1, panX becomes 100 - 100 *
// 1.1 = -10. The pan is worked out before viewBox[2] and viewBox[3] take their new sizes, since it
// needs the old ones.
const char* const kScript[] = {
    "<script><![CDATA[",
    "var svg=document.querySelector('svg');",
    "var viewBox=svg.getAttribute('viewBox').split(' ').map(Number);",
    "var panX=viewBox[0],panY=viewBox[1],isDragging=false;",
    "var startPanX=0,startPanY=0,startClientX=0,startClientY=0;",
    "svg.addEventListener('mousedown',function(e){isDragging=true;startPanX=panX;startPanY=panY;"
    "startClientX=e.clientX;startClientY=e.clientY;e.preventDefault();});",
    "svg.addEventListener('mousemove',function(e){if(!isDragging)return;var "
    "scaleX=viewBox[2]/svg.clientWidth;"
    "var scaleY=viewBox[3]/svg.clientHeight;panX=startPanX-(e.clientX-startClientX)*scaleX;"
    "panY=startPanY-(e.clientY-startClientY)*scaleY;"
    "svg.setAttribute('viewBox',[panX,panY,viewBox[2],viewBox[3]].join(' '));});",
    "svg.addEventListener('mouseup',function(){isDragging=false;});",
    "svg.addEventListener('wheel',function(e){e.preventDefault();var d=e.deltaY>0?1.1:0.9;"
    "var p=svg.createSVGPoint();p.x=e.clientX;p.y=e.clientY;var "
    "c=p.matrixTransform(svg.getScreenCTM().inverse());"
    "var "
    "nw=viewBox[2]*d,nh=viewBox[3]*d;panX=c.x-(c.x-panX)*(nw/viewBox[2]);panY=c.y-(c.y-panY)*(nh/viewBox[3]);"
    "viewBox[2]=nw;viewBox[3]=nh;svg.setAttribute('viewBox',[panX,panY,viewBox[2],viewBox[3]].join(' '));});",
    "]]></script>",
};

// Maps drawing units to page millimetres. SVG counts y downwards, so map() subtracts y from oy,
// the page position of miny. The extents start inverted, which lets the first point replace both
// ends.
struct Fit
{
    double minx = 1e100, maxx = -1e100, miny = 1e100, maxy = -1e100;
    double scale = 1, ox = 0, oy = 0;
    CSVU_P map(double x, double y) const { return {ox + (x - minx) * scale, oy - (y - miny) * scale}; }
};

// One object renders one page: the constructor runs the passes in order and the caller takes page
// from it.
class SvgRenderer
{
public:
    SvgRenderer(const std::vector<std::string>& lines, const std::string& csvPath, const std::string& header,
                const std::string& footer);
    mx::panels::SvgPage page;

private:
    bool firstPass();
    void fitToPage();
    void head(const std::string& header);
    void bars();
    void dimensions();
    void dimension(const std::vector<std::string>& f, const std::string& trimmed);
    void drawDimension(CSVU_P Ad, CSVU_P Bd, double thetaDeg, const std::string& lbl);
    template <class Each> void eachDataRow(Each each);

    // Kept for the whole run, because the first pass, the bars and the dimensions each go through
    // the lines again.
    std::vector<std::string> m_trimmed;
    CSVU_Meta m_meta;
    Fit m_fit;
    int m_dataCount = 0;
};

SvgRenderer::SvgRenderer(const std::vector<std::string>& lines, const std::string& csvPath,
                         const std::string& header, const std::string& footer)
{
    page.log = {"=== CSV2SVG LOG ===", "CSV: " + csvPath, "Header=" + header + ", Footer=" + footer,
                "Label gap allowance: " + F(0, kGapPadMm) + " mm"};
    for (const std::string& line : lines)
        m_trimmed.push_back(mx::panels::trimDrawingLine(line));
    // Leaves page.lines empty, which is how CSV2SVG() learns that there is nothing to draw.
    if (!firstPass())
        return;
    fitToPage();
    head(header);
    bars();
    dimensions();
    // Closes the group opened at the end of head(). The footer comes after it and so is not turned
    // by rotateDeg.
    page.lines.push_back("</g>");
    if (!footer.empty())
    {
        page.lines.push_back(
            "<text x='" + F(1, m_meta.pageWmm / 2) + "' y='" + F(1, m_meta.pageHmm - 0.6 * m_meta.margin) +
            "' font-size='8' fill='#000' text-anchor='middle'" + rtlAttributes(footer) + ">");
        page.lines.push_back(escapeText(footer));
        page.lines.push_back("</text>");
    }
    page.lines.push_back("</svg>");
}

// Reads settings and extents together, so a meta line counts even when it stands below the data
// rows. Rows with fewer than 4 fields touch neither the count nor the extents.
bool SvgRenderer::firstPass()
{
    std::vector<std::string> f;
    for (const std::string& t : m_trimmed)
    {
        const mx::panels::DrawingLine kind = mx::panels::drawingLineKind(t);
        if (kind == mx::panels::DrawingLine::Meta)
            mx::panels::applyMetaLine(t, m_meta);
        if (kind != mx::panels::DrawingLine::Data)
            continue;
        CSVU_SplitCSV(t, f);
        if (f.size() < 4)
            continue;
        ++m_dataCount;
        const double x1 = CSVU_D(f[0]), y1 = CSVU_D(f[1]), x2 = CSVU_D(f[2]), y2 = CSVU_D(f[3]);
        m_fit.minx = std::min({m_fit.minx, x1, x2}), m_fit.maxx = std::max({m_fit.maxx, x1, x2});
        m_fit.miny = std::min({m_fit.miny, y1, y2}), m_fit.maxy = std::max({m_fit.maxy, y1, y2});
    }
    return m_dataCount > 0;
}

void SvgRenderer::fitToPage()
{
    Fit& f = m_fit;
    // A purely vertical or horizontal drawing has no extent in one direction. Giving it 1 unit
    // avoids a division by zero below, for instance in height when dimOffsetMm is 0.
    if (f.maxx - f.minx < kIntTol)
        f.maxx = f.minx + 1;
    if (f.maxy - f.miny < kIntTol)
        f.maxy = f.miny + 1;
    f.miny -= m_meta.dimOffsetMm, f.maxy += m_meta.dimOffsetMm;
    f.minx -= kExtraRoomX, f.maxx += kExtraRoomX;
    const double availW = m_meta.pageWmm - 2 * m_meta.margin, availH = m_meta.pageHmm - 2 * m_meta.margin;
    // The tighter direction decides. With the default page, a drawing of 100 by 50 units grows to
    // 110 by 66 with its extra room; 277 / 110 = 2.52 is below 190 / 66 = 2.88, so the scale is
    // 2.52 * 0.9 = 2.27.
    f.scale = std::min(availW / (f.maxx - f.minx), availH / (f.maxy - f.miny)) * kFit;
    f.ox = m_meta.margin + (availW - (f.maxx - f.minx) * f.scale) / 2;
    // The bottom edge of the centred drawing, not its top, because map() counts upwards from here.
    f.oy = m_meta.margin + (availH - (f.maxy - f.miny) * f.scale) / 2 + (f.maxy - f.miny) * f.scale;
}

void SvgRenderer::head(const std::string& header)
{
    const CSVU_Meta& M = m_meta;
    std::vector<std::string>& S = page.lines;
    S.push_back("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    // The viewBox has the same numbers as the size in mm, so one SVG unit is one millimetre and
    // the coordinates from m_fit need no further conversion.
    S.push_back("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + F(0, M.pageWmm) + "mm\" height=\"" +
                F(0, M.pageHmm) + "mm\" viewBox=\"0 0 " + F(0, M.pageWmm) + " " + F(0, M.pageHmm) + "\">");
    if (M.interactive != 0)
        S.insert(S.end(), std::begin(kScript), std::end(kScript));
    S.push_back("<defs>");
    S.push_back(
        "  <marker id='arrEnd' markerWidth='6' markerHeight='4' refX='5' refY='2' orient='auto'><polygon "
        "points='0,0 6,2 0,4' fill='#333'/></marker>");
    // Has a mirrored shape of its own: orient='auto' turns both markers along the line, so the
    // arrow at the start must already point backwards.
    S.push_back(
        "  <marker id='arrStart' markerWidth='6' markerHeight='4' refX='1' refY='2' orient='auto'><polygon "
        "points='6,0 2,2 6,4' fill='#333'/></marker>");
    S.push_back("</defs>");
    S.push_back("<rect x='" + F(1, M.margin / 2) + "' y='" + F(1, M.margin / 2) + "' width='" +
                F(1, M.pageWmm - M.margin) + "' height='" + F(1, M.pageHmm - M.margin) +
                "' fill='none' stroke='#000' stroke-width='0.4'/>");
    if (!header.empty())
    {
        S.push_back("<text x='" + F(1, M.pageWmm / 2) + "' y='" + F(1, M.margin + 10) +
                    "' font-size='14' font-weight='bold' fill='#000' text-anchor='middle'" +
                    rtlAttributes(header) + ">");
        S.push_back(escapeText(header));
        S.push_back("</text>");
    }
    // The turn is about the page centre. Frame and header are written before this group and stay
    // upright.
    S.push_back("<g id='viewport' transform='rotate(" + F(3, M.rotateDeg) + " " + F(2, M.pageWmm * 0.5) +
                " " + F(2, M.pageHmm * 0.5) + ")'>");
}

// Hands over data rows of any length, including those too short to draw, so the callback must
// check the field count before it indexes f.
template <class Each> void SvgRenderer::eachDataRow(Each each)
{
    std::vector<std::string> f;
    for (const std::string& t : m_trimmed)
    {
        if (mx::panels::drawingLineKind(t) != mx::panels::DrawingLine::Data)
            continue;
        CSVU_SplitCSV(t, f);
        each(f, t);
    }
}

void SvgRenderer::bars()
{
    eachDataRow(
        [this](const std::vector<std::string>& f, const std::string&)
        {
            // The size test also guards the access to f[5] below.
            if (f.size() < 6 || mx::panels::drawingRowKind(f) != mx::panels::DrawingRow::Polygon)
                return;
            const CSVU_P A = m_fit.map(CSVU_D(f[0]), CSVU_D(f[1])), B = m_fit.map(CSVU_D(f[2]), CSVU_D(f[3]));
            const double wmm = CSVU_D(f[4]) * m_fit.scale;
            const long rgb = CSVU_ParseRGB(f[5]);
            // A negative colour value suppresses the bar. dimension() makes no such test, so the
            // row can still get its dimension line.
            if (rgb < 0)
                return;
            const std::string col = mx::panels::CSVU_ColorrefToHex(rgb);
            // Mid grey (128 in each channel) gets a black outline; other colours are outlined in
            // themselves.
            const std::string stroke = rgb == kGrey ? "#000000" : col;
            page.lines.push_back("  <polygon points='" + rectPoly(A, B, wmm) + "' fill='" + col +
                                 "' stroke='" + stroke + "' stroke-width='0.4'/>");
        });
}

void SvgRenderer::dimensions()
{
    eachDataRow(
        [this](const std::vector<std::string>& f, const std::string& t)
        {
            if (f.size() >= 4)
                dimension(f, t);
        });
}

// Finds the ends, angle and label of one row's dimension and passes them to drawDimension(). The
// length comes from the CSV coordinates, while the position is worked out in page millimetres.
void SvgRenderer::dimension(const std::vector<std::string>& f, const std::string& trimmed)
{
    const double x1 = CSVU_D(f[0]), y1 = CSVU_D(f[1]), x2 = CSVU_D(f[2]), y2 = CSVU_D(f[3]);
    const CSVU_P A = m_fit.map(x1, y1), B = m_fit.map(x2, y2);
    const CSVU_P uAB = normalised(subtract(B, A)), nAB = perpendicular(uAB);
    const double dx = x2 - x1, dy = y2 - y1;
    // A direction within kNearZero of vertical or horizontal is measured along that axis alone, so
    // a tiny skew does not alter the label. Coinciding ends have a zero direction, take the first
    // case and give 0.
    const double Lw = std::fabs(uAB.x) < kNearZero   ? std::fabs(dy)
                      : std::fabs(uAB.y) < kNearZero ? std::fabs(dx)
                                                     : std::sqrt(dx * dx + dy * dy);
    page.log.push_back("Processing line: " + trimmed);
    page.log.push_back("Calculated length (Lw_cm): " + F(4, Lw));
    CSVU_P Ad = A, Bd = B;
    double theta = 0;
    std::string text;
    bool hasText = false;
    if (mx::panels::drawingRowKind(f) == mx::panels::DrawingRow::Polygon)
    {
        int polyFlag = 0;
        if (f.size() >= 7)
        {
            // An integer in the seventh field gives the side: positive, negative, or 0 for no
            // dimension. Text there becomes the label and counts as 1. A row with 6 fields keeps 0
            // and leaves below with its bar only.
            polyFlag = CSVU_IsInt(f[6]) ? CSVU_I(f[6]) : 1;
            hasText = !CSVU_IsInt(f[6]) && !f[6].empty();
            text = hasText ? f[6] : "";
        }
        if (polyFlag == 0 && !hasText)
            return;
        // From the middle of the bar to its edge, then the clearance: a bar 10 units wide at scale
        // 2 gives 10 + 3.9 = 13.9 mm.
        const double offset = 0.5 * CSVU_D(f[4]) * m_fit.scale + kBarDimClearanceMm;
        // For a bar running left to right nAB points down the page, so a positive flag puts the
        // dimension above the bar and a negative one below.
        const double sign = polyFlag > 0 ? -1 : 1;
        Ad = add(Ad, mul(nAB, offset * sign));
        Bd = add(Bd, mul(nAB, offset * sign));
        // Swapping the ends turns the label by 180 degrees, so on the negative side it reads from
        // B to A.
        if (polyFlag < 0)
            std::swap(Ad, Bd);
        theta = std::atan2(Bd.y - Ad.y, Bd.x - Ad.x) * 180.0 / kPi;
    }
    else
    {
        const int orientation = f.size() >= 5 ? CSVU_I(f[4]) : 0;
        hasText = f.size() == 6 && !f[5].empty();
        text = hasText ? f[5] : "";
        if (orientation == 0)
        {
            // Orders the ends left to right, or top to bottom when x is practically equal, so a
            // row from (10,0) to (0,0) is labelled like its reverse. With a non-zero orientation
            // the order of the row is kept and that same row gets 180 degrees.
            if (Ad.x > Bd.x || (std::fabs(Ad.x - Bd.x) < kNearZero && Ad.y > Bd.y))
                std::swap(Ad, Bd);
            theta = std::atan2(Bd.y - Ad.y, Bd.x - Ad.x) * 180.0 / kPi;
            if (theta > 90 || theta < -90)
                theta += 180;
        }
        else
            theta = std::atan2(Bd.y - Ad.y, Bd.x - Ad.x) * 180.0 / kPi;
    }
    const std::string lbl = hasText ? " " + text + " " : mx::panels::buildNumericLabel(Lw, m_meta.dimFactor);
    drawDimension(Ad, Bd, theta, lbl);
}

// The two arrowed halves of a dimension line with a gap for the label, and the label in it.
void SvgRenderer::drawDimension(CSVU_P Ad, CSVU_P Bd, double thetaDeg, const std::string& lbl)
{
    const bool vertical = std::fabs(Bd.x - Ad.x) < kNearZero;
    const double gapMin = vertical ? kGapMinVertMm : kGapMinAngMm;
    const double gapFact = vertical ? kGapFactVert : kGapFactAng;
    const double dimLen = length(subtract(Bd, Ad));
    const CSVU_P mid = mul(add(Ad, Bd), 0.5);
    // Seven characters such as " 152.3 " need 7 * 6 * 1.1 * 0.26 + 3 = 15.0 mm on a line that is
    // not vertical; " 150 " comes to 11.6 and is raised to the minimum of 12. The length is taken
    // before escaping, so an ampersand counts once.
    double gap =
        std::max(gapMin, static_cast<double>(utf8Length(lbl)) * kFontPx * gapFact * kPxToMm + kGapPadMm);
    // Leaves each half at least 1 mm for its arrow: a 10 mm line gets a gap of 8 at most. Below 2
    // mm the gap is 0 and the halves meet in the middle.
    if (gap > dimLen - 2.0)
        gap = std::max(0.0, dimLen - 2.0);
    const CSVU_P half = mul(normalised(subtract(Bd, Ad)), gap / 2);
    const CSVU_P k1 = subtract(mid, half), k2 = add(mid, half);
    const double rad = thetaDeg * kPi / 180.0;
    // The upward direction of the turned label: (0,-1) at 0 degrees. Subtracting it moves the text
    // 0.6 mm towards its own lower side.
    const CSVU_P up = pt(std::sin(rad), -std::cos(rad));
    const CSVU_P textPos = subtract(mid, mul(up, kTextOffsetMm));
    page.lines.push_back("  <line x1='" + F(2, Ad.x) + "' y1='" + F(2, Ad.y) + "' x2='" + F(2, k1.x) +
                         "' y2='" + F(2, k1.y) +
                         "' stroke='#000' stroke-width='0.6' marker-start='url(#arrStart)'/>");
    page.lines.push_back("  <line x1='" + F(2, k2.x) + "' y1='" + F(2, k2.y) + "' x2='" + F(2, Bd.x) +
                         "' y2='" + F(2, Bd.y) +
                         "' stroke='#000' stroke-width='0.6' marker-end='url(#arrEnd)'/>");
    page.lines.push_back(
        "  <text x='" + F(2, textPos.x) + "' y='" + F(2, textPos.y) + "' font-size='" + F(0, kFontPx) +
        "' font-weight='bold' fill='#000' text-anchor='middle' dominant-baseline='middle' "
        "transform='rotate(" +
        F(2, thetaDeg) + " " + F(2, textPos.x) + " " + F(2, textPos.y) + ")'>" + escapeText(lbl) + "</text>");
}

std::string joinCrLf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace

namespace mx::panels
{

SvgPage renderDrawing(const std::vector<std::string>& csvLines, const std::string& csvPath,
                      const std::string& Header, const std::string& Footer)
{
    return SvgRenderer(csvLines, csvPath, Header, Footer).page;
}

std::string buildNumericLabel(double length, double dimFactor)
{
    const double v = length * dimFactor / kDimDivisor;
    std::string number = format("%.1f", v);
    // Testing the rounded text rather than the value catches lengths that round to a whole number:
    // 149.96 prints as "150.0" and becomes "150".
    if (!number.empty() && number.back() == '0')
        number = format("%.0f", v);
    return " " + number + " ";
}

bool ContainsHebrew(const std::string& text)
{
    // U+0590 .. U+05FF are the two-byte sequences D6 90 .. D7 BF.
    for (size_t i = 0; i + 1 < text.size(); ++i)
    {
        // D6 and D7 are lead bytes and cannot be continuation bytes in UTF-8, so a match can't
        // straddle two characters.
        const auto lead = static_cast<unsigned char>(text[i]), next = static_cast<unsigned char>(text[i + 1]);
        if ((lead == 0xD6 && next >= 0x90 && next <= 0xBF) || (lead == 0xD7 && next >= 0x80 && next <= 0xBF))
            return true;
    }
    return false;
}

std::string CSVU_ColorrefToHex(long c)
{
    // Red sits in the low byte but comes first in the text: 255 gives "#FF0000". Bits above the
    // lowest 24 are dropped.
    return format("#%02X%02X%02X", static_cast<unsigned>(c & 255), static_cast<unsigned>((c >> 8) & 255),
                  static_cast<unsigned>((c >> 16) & 255));
}

} // namespace mx::panels

std::string CSV2SVG(const std::string& CSV, const std::string& Header, const std::string& Footer,
                    std::string& error)
{
    std::vector<std::string> lines;
    if (!mx::panels::readDrawingLines(CSV, lines, error))
        return {};
    const mx::panels::SvgPage page = mx::panels::renderDrawing(lines, CSV, Header, Footer);
    const std::string logPath = mx::platform::changeExtension(CSV, ".log");
    std::string logError;
    if (page.lines.empty())
    {
        // A failed trace is not reported: logError is separate from error, so the caller sees an
        // empty result without an error from here.
        mx::platform::writeAtomically(logPath, joinCrLf(page.log), logError);
        return {};
    }
    const std::string svgPath = mx::platform::changeExtension(CSV, ".svg");
    if (!mx::platform::writeAtomically(svgPath, "\xEF\xBB\xBF" + joinCrLf(page.lines), error))
        return {};
    // Written after the page; if the page fails, the function has already returned and no trace is
    // left for this run.
    mx::platform::writeAtomically(logPath, joinCrLf(page.log), logError);
    return svgPath;
}
