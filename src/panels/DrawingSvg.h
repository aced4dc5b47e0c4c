#pragma once
// A drawing CSV rendered as a printable SVG page: landscape, in millimetres, with a frame, an
// optional bold title on top and a small line at the bottom, the drawing scaled to fit and
// centred, its polygon rows as filled bars and its dimensions as arrowed lines with length labels,
// and, when the drawing asks for it, a small script that pans and zooms the page in a browser.
// The page is written UTF-8 with a byte-order mark and CR LF line ends; a trace of the work goes
// to a ".log" beside the CSV.

#include "panels/DrawingCsv.h"

#include <string>
#include <vector>

namespace mx::panels
{

struct SvgPage
{
    std::vector<std::string> lines; // the page, one element per line; empty when nothing to draw
    std::vector<std::string> log;   // the trace
};

// Renders the lines of a drawing CSV with the title Header and the bottom line Footer (either
// may be empty and is then left out). csvPath is only named in the trace.
SvgPage renderDrawing(const std::vector<std::string>& csvLines, const std::string& csvPath,
                      const std::string& Header, const std::string& Footer);

// The label of a measured length: " 152.3 ", or " 150 " when the one decimal is 0.
std::string buildNumericLabel(double length, double dimFactor);

// True when the UTF-8 text holds a Hebrew character (U+0590 to U+05FF).
bool ContainsHebrew(const std::string& text);

// "#RRGGBB" of a Windows colour value (red in the low byte).
std::string CSVU_ColorrefToHex(long c);

} // namespace mx::panels

// Renders the drawing CSV at CSV into the same path with ".svg" and returns that path; empty when
// the file has no data row (only the trace is written then) or when it cannot be read or the page
// cannot be written (error set).
std::string CSV2SVG(const std::string& CSV, const std::string& Header, const std::string& Footer,
                    std::string& error);
