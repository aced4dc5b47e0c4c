/*
 * Turns a handful of measures into the rows of a side-view drawing and saves them as a CSV file.
 * The MountingWriter constructor does the whole job: it converts millimetres to centimetres,
 * derives the two spans from the panel line, then appends rows to m_lines in drawing order; text()
 * only joins them. The emit helpers and placeBlock read members such as m_US0, m_startX and
 * m_yLowerCenter, so the geometry has to be complete before the first post or block is emitted.
 * Panel2CSV checks the model and the name before it builds the text, and returns a path only after
 * the write succeeded.
 */
#include "panels/MountingDrawing.h"

#include "collada/PanelFiles.h"
#include "platform/AtomicWrite.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/KorvelSystem.h"
#include "shell/ModelState.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

using mx::platform::format;

constexpr double kPi = 3.14159265358979323846;
constexpr double kPanelW_cm = 3.0;
constexpr double kSpanW_cm = 5.0;
constexpr double kGapPanels_cm = 2.0;
// Distance between the centre lines of panel and upper span: half a panel (1.5) + the 5 cm net gap
// + half a span (2.5) = 9. Changing a thickness means changing this too, or the gap written into
// the drawing's comments no longer holds.
constexpr double kCenterSep_cm = 9.0;
// Half of kSpanW_cm: the way from a span's centre line to either of its faces.
constexpr double kSpanHalf_cm = 2.5;
constexpr int kColPanel = 16711680;
constexpr int kColGrey = 8421504; // spans, blocks, posts and the diagonal
// A first panel shorter than this counts as landscape; exactly 140 cm is portrait. The distinction
// changes the drawing only when there is a single panel.
constexpr double kLandscapeBelow_cm = 140.0;
constexpr double kYRoof = 0.0;
// Below the roof line, so the length measure of the lower span stays clear of the blocks, which
// stand on y = 0.
constexpr double kLowerMeasureY = -8.0;

struct P
{
    double x, y;
};

class MountingWriter
{
public:
    explicit MountingWriter(const mx::panels::MountingInput& in);
    std::string text() const;

private:
    // Strips are given by the two ends of their centre line plus a full width, so a caller that
    // wants a face at some height has to offset by half the thickness itself.
    void emitStripCm7(P a, P b, double w, int rgb, int measure, const std::string& comment);
    void emitStripCm6(P a, P b, double w, int rgb, const std::string& comment);
    void emitMeasureToRoof4(P a, const std::string& comment);
    double paramOnSpan(P c) const;
    void emitVerticalAt(double t, int measure, const std::string& tag);
    void emitBlock(double left, double right, const std::string& tag);
    void placeBlock(double left, double right, bool leftRule, bool rightRule, const std::string& tag);
    // Fraction 0 is the lower edge at (0, m_Y0), 1 the upper end. Depends on m_u, so it is usable
    // only once the constructor has set the slope direction.
    P onPanel1(double fraction) const { return {fraction * m_L1 * m_u.x, m_Y0 + fraction * m_L1 * m_u.y}; }
    P onPanel2(double fraction) const
    {
        return {m_p2Start.x + fraction * m_L2 * m_u.x, m_p2Start.y + fraction * m_L2 * m_u.y};
    }
    P onUpperSpan(double t) const
    {
        return {m_US0.x + t * (m_US1.x - m_US0.x), m_US0.y + t * (m_US1.y - m_US0.y)};
    }

    std::vector<std::string> m_lines;
    double m_L1, m_L2, m_Y0, m_blockH, m_blockLen;
    bool m_hasP2;
    // m_u points up the slope and m_n is m_u turned 90 degrees anticlockwise. m_S0 and m_S1 are
    // the ends of the upper span as seen on the panel line; m_US0 and m_US1 are the same points
    // moved down onto the span's own centre line.
    P m_u, m_n, m_p2Start{}, m_S0{}, m_S1{}, m_US0{}, m_US1{};
    double m_startX = 0, m_endX = 0, m_yLowerCenter = 0;
};

MountingWriter::MountingWriter(const mx::panels::MountingInput& in)
    : m_L1(in.L1_mm * 0.1), m_L2(in.L2_mm * 0.1), m_Y0(in.aboveRoof_mm * 0.1),
      m_blockH(in.blockHeight_mm * 0.1), m_blockLen(in.blockLength_mm * 0.1), m_hasP2(in.L2_mm > 0)
{
    const double tilt = in.tiltDeg * kPi / 180.0;
    // For a tilt of 30 degrees m_u is (0.866, 0.5) and m_n is (-0.5, 0.866), so subtracting a
    // multiple of m_n goes below the panel.
    m_u = {std::cos(tilt), std::sin(tilt)};
    m_n = {-std::sin(tilt), std::cos(tilt)};
    const P p1End = onPanel1(1.0);
    // The second panel continues on the same sloping line after the gap, measured along the slope
    // and not along the roof.
    m_p2Start = {p1End.x + kGapPanels_cm * m_u.x, p1End.y + kGapPanels_cm * m_u.y};
    const P p2End = onPanel2(1.0);
    const bool landscape = m_L1 < kLandscapeBelow_cm;
    const double spanLength = landscape ? 100.0 : 160.0;
    if (m_hasP2)
    {
        // With two panels the span length follows from the panels: for two of 100 cm it runs from
        // 25 to 102 + 75 = 177 along the slope, 152 cm in all.
        m_S0 = onPanel1(0.25);
        m_S1 = onPanel2(0.75);
    }
    else
    {
        // A single panel gets a span of fixed length centred under it: a 170 cm panel is portrait,
        // so the 160 cm span reaches from 5 to 165 along the slope.
        const P c = onPanel1(0.5);
        const double half = spanLength * 0.5;
        m_S0 = {c.x - half * m_u.x, c.y - half * m_u.y};
        m_S1 = {c.x + half * m_u.x, c.y + half * m_u.y};
    }
    m_US0 = {m_S0.x - kCenterSep_cm * m_n.x, m_S0.y - kCenterSep_cm * m_n.y};
    m_US1 = {m_S1.x - kCenterSep_cm * m_n.x, m_S1.y - kCenterSep_cm * m_n.y};
    // Horizontal extent of the upper span, which the lower span and the block limits share.
    // Because it is a projection, the lower span gets shorter in x as the tilt grows.
    m_startX = std::min(m_US0.x, m_US1.x);
    m_endX = std::max(m_US0.x, m_US1.x);
    // Puts the lower span's bottom face exactly on top of the blocks: a 230 mm block gives a
    // centre line at 23 + 2.5 = 25.5.
    m_yLowerCenter = m_blockH + kSpanHalf_cm;

    m_lines.push_back("// ===================== CSV for CSV2SVG =====================");
    m_lines.push_back(
        "@page=A4, margin_mm=10, dim_offset_mm=50, dim_factor=1, dim_dec=1, rotate_deg=0, interactive=1");
    emitStripCm7({0, m_Y0}, p1End, kPanelW_cm, kColPanel, 1, "Panel 1 (3.00 cm), MEASURE=1");
    if (m_hasP2)
        emitStripCm7(m_p2Start, p2End, kPanelW_cm, kColPanel, 1,
                     "Panel 2 (3.00 cm) with 2.00 cm gap after P1, MEASURE=1");
    emitMeasureToRoof4({0, m_Y0}, "Left edge measure-only line to roof (4 cols)");
    emitMeasureToRoof4(m_hasP2 ? p2End : p1End, "Right edge measure-only line to roof (4 cols)");
    const std::string spanTail = "5 cm thick; net gap panel bottom ? span top = 5 cm";
    emitStripCm6(m_US0, m_US1, kSpanW_cm, kColGrey,
                 m_hasP2
                     ? "Upper span (BELOW panels), start=25% of P1, end=75% of P2; " + spanTail
                     : "Upper span (BELOW panels), " + std::string(landscape ? "landscape" : "portrait") +
                           " single panel, " + format("%.0f", spanLength) + " cm fixed length; " + spanTail);
    emitStripCm6(
        {m_startX, m_yLowerCenter}, {m_endX, m_yLowerCenter}, kSpanW_cm, kColGrey,
        "Lower span (horizontal), same length as upper span; sits on blocks (bottom at y=blockHeight); "
        "5 cm thick");

    // The inner posts as fractions of the upper span. For two 100 cm panels they are 50 / 152 =
    // 0.329 and 102 / 152 = 0.671. With one panel the value 1.0 names the second post, which the
    // diagonal below relies on.
    const double tMiddleLeft = m_hasP2 ? paramOnSpan(onPanel1(0.75)) : 1.0;
    const double tMiddleRight = m_hasP2 ? paramOnSpan(onPanel2(0.25)) : 1.0;
    emitVerticalAt(0, 1, "Vertical span at 25% of Panel 1 (far edges), MEASURE=1");
    if (m_hasP2)
    {
        emitVerticalAt(tMiddleLeft, 1, "Vertical span at 75% of Panel 1 (far edges), MEASURE=1");
        emitVerticalAt(tMiddleRight, 1, "Vertical span at 25% of Panel 2 (far edges), MEASURE=1");
        emitVerticalAt(1, 1, "Vertical span at 75% of Panel 2 (far edges), MEASURE=1");
    }
    else if (landscape)
        emitVerticalAt(1, -1, "Vertical span at 75% of Panel 1 (far edges), MEASURE=-1");
    else
        emitVerticalAt(1, 1, "Vertical span at 75% of Panel 1 (far edges), MEASURE=1");

    // A block without height or length is left out, while the lower span is still drawn at
    // m_blockH.
    if (m_blockH > 0 && m_blockLen > 0)
    {
        const double half = m_blockLen * 0.5;
        if (m_hasP2)
        {
            // Block 1 starts at the span's start by construction and so needs only the right rule;
            // block 4 mirrors this with only the left one.
            placeBlock(m_startX, m_startX + m_blockLen, false, true,
                       "Block 1 (starts at upper span start, overlap-checked)");
            const double c2 = m_US0.x + (m_US1.x - m_US0.x) * tMiddleLeft;
            placeBlock(c2 - half, c2 + half, true, true,
                       "Block 2 (centered under middle-left vertical, overlap-checked)");
            const double c3 = m_US0.x + (m_US1.x - m_US0.x) * tMiddleRight;
            placeBlock(c3 - half, c3 + half, true, true,
                       "Block 3 (centered under middle-right vertical, overlap-checked)");
            placeBlock(m_endX - m_blockLen, m_endX, true, false,
                       "Block 4 (ends at upper span end, overlap-checked)");
        }
        else
        {
            // Centred on the span's ends, these blocks stick out by half their length, and
            // placeBlock then pushes them inwards until they end flush with the span.
            placeBlock(m_US0.x - half, m_US0.x + half, true, true, "Block 1 (under left vertical at 25%)");
            placeBlock(m_US1.x - half, m_US1.x + half, true, true, "Block 2 (under right vertical at 75%)");
        }
    }

    m_lines.push_back("");
    m_lines.push_back("// Lower span length measure line (under blocks)");
    m_lines.push_back(format("%.2f, %.2f, %.2f, %.2f", m_startX, kLowerMeasureY, m_endX, kLowerMeasureY));

    const double t0 = 0, t1 = tMiddleLeft;
    // Both ends are pulled in by a third of the distance between the first two posts: with t1 = 1
    // the brace runs from 0.33 at the top to 0.67 at the bottom.
    const double topT = t0 + (t1 - t0) * 0.33, bottomT = t1 + (t0 - t1) * 0.33;
    const P topBase = onUpperSpan(topT);
    const P top = {topBase.x + kSpanHalf_cm * m_n.x, topBase.y + kSpanHalf_cm * m_n.y};
    // Ends at the lower span's bottom face, as the posts do, so the brace crosses the full
    // thickness of both spans.
    const P bottom = {m_US0.x + bottomT * (m_US1.x - m_US0.x), m_yLowerCenter - kSpanHalf_cm};
    emitStripCm7(top, bottom, kPanelW_cm, kColGrey, 1,
                 "Diagonal: 33% between first and second verticals, MEASURE=1");
}

std::string MountingWriter::text() const
{
    std::string text;
    for (const std::string& line : m_lines)
        text += line + "\r\n";
    return text;
}

void MountingWriter::emitStripCm7(P a, P b, double w, int rgb, int measure, const std::string& comment)
{
    m_lines.push_back("");
    m_lines.push_back("// " + comment);
    m_lines.push_back(format("%.2f, %.2f, %.2f, %.2f, %.2f, %d, %d", a.x, a.y, b.x, b.y, w, rgb, measure));
}

void MountingWriter::emitStripCm6(P a, P b, double w, int rgb, const std::string& comment)
{
    m_lines.push_back("");
    m_lines.push_back("// " + comment);
    m_lines.push_back(format("%.2f, %.2f, %.2f, %.2f, %.2f, %d", a.x, a.y, b.x, b.y, w, rgb));
}

void MountingWriter::emitMeasureToRoof4(P a, const std::string& comment)
{
    m_lines.push_back("");
    m_lines.push_back("// " + comment);
    m_lines.push_back(format("%.2f, %.2f, %.2f, %.2f", a.x, a.y, a.x, kYRoof));
}

double MountingWriter::paramOnSpan(P c) const
{
    // Projects c onto the slope direction. The upper span is the S0-S1 line shifted at right
    // angles to the slope, so the same fraction is valid for onUpperSpan.
    const double num = (c.x - m_S0.x) * m_u.x + (c.y - m_S0.y) * m_u.y;
    const double den = (m_S1.x - m_S0.x) * m_u.x + (m_S1.y - m_S0.y) * m_u.y;
    // A span without length has no fractions; 0 avoids the division by zero.
    if (std::fabs(den) < 1e-9)
        return 0;
    return std::clamp(num / den, 0.0, 1.0);
}

// A post at fraction t of the upper span: from the span's upper face down to the lower span's
// bottom face, standing just inside the span's end.
void MountingWriter::emitVerticalAt(double t, int measure, const std::string& tag)
{
    const P base = onUpperSpan(t);
    // Only an exact 0 shifts the post to the right, which works because the first post is
    // requested with the literal 0; other fractions shift it to the left.
    const double centerX = t == 0 ? base.x + kSpanHalf_cm : base.x - kSpanHalf_cm;
    const P top = {centerX + kSpanHalf_cm * m_n.x, base.y + kSpanHalf_cm * m_n.y};
    const P bottom = {centerX, m_yLowerCenter - kSpanHalf_cm};
    emitStripCm7(top, bottom, kPanelW_cm, kColGrey, measure, tag);
}

void MountingWriter::emitBlock(double left, double right, const std::string& tag)
{
    m_lines.push_back("");
    m_lines.push_back("// " + tag);
    // The block is a strip lying at half its height with the height as its width: 23 cm high gives
    // a centre line at y = 11.5 and fills y = 0 to 23.
    m_lines.push_back(format("%.2f, %.2f, %.2f, %.2f, %.2f, %d", std::min(left, right), m_blockH * 0.5,
                             std::max(left, right), m_blockH * 0.5, m_blockH, kColGrey));
}

// Keeps a block under the lower span: the left rule first, then the right rule.
void MountingWriter::placeBlock(double left, double right, bool leftRule, bool rightRule,
                                const std::string& tag)
{
    if (leftRule && left < m_startX)
    {
        left = m_startX;
        right = left + m_blockLen;
    }
    // Runs last and therefore wins when a block is longer than the span: on a span from 0 to 40 a
    // 49 cm block ends up from -9 to 40.
    if (rightRule && right > m_endX)
    {
        right = m_endX;
        left = right - m_blockLen;
    }
    emitBlock(left, right, tag);
}

} // namespace

namespace mx::panels
{

std::string mountingDrawingText(const MountingInput& in)
{
    return MountingWriter(in).text();
}

} // namespace mx::panels

std::string Panel2CSV(const std::string& ConstructionName, float L1_mm, float L2_mm, float tiltDeg,
                      float aboveRoof_mm, float blockHeight_mm, float blockLength_mm, std::string& error)
{
    if (GlobalModelFileName.empty())
    {
        error = "No model is open: the mounting drawing has no folder";
        return {};
    }
    const std::string folder = mx::platform::folderOf(GlobalModelFileName) + "Reports/";
    KorvelCreateDir(folder);
    const std::string path = folder + ConstructionName + ".csv";
    // The empty name needs its own test, since ".csv" alone would still be a path inside the
    // folder.
    if (ConstructionName.empty() || !mx::collada::isInsideFolder(path, folder))
    {
        error = "The construction name \"" + ConstructionName + "\" cannot name a drawing file";
        return {};
    }
    // The values fill MountingInput by position, so their order has to match the order of its
    // fields.
    const std::string text = mx::panels::mountingDrawingText(
        {L1_mm, L2_mm, tiltDeg, aboveRoof_mm, blockHeight_mm, blockLength_mm});
    if (!mx::platform::writeAtomically(path, text, error))
        return {};
    return path;
}
