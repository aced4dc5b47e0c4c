#pragma once
// The drawing CSV: a plain-text description of a dimensioned 2D line drawing, one item a line.
// Lines are trimmed, then read as blank, meta ("@key=value, ..." page settings), comment ("//" or
// "#") or data row. Data rows are split at commas (a comma inside parentheses belongs to its
// field, so RGB(r,g,b) is one field; an empty last field does not count):
//   7+ fields                     polygon row: x1, y1, x2, y2, width, colour, measure
//   6, the 6th a colour token     polygon row: x1, y1, x2, y2, width, colour
//   6 otherwise                   dimension row: x1, y1, x2, y2, orientation, label
//   5 / 4                         dimension row: x1, y1, x2, y2 [, orientation]
//   fewer                         ignored
// Numbers use "." whatever the locale. Colours are Windows colour values (red + 256 green +
// 65536 blue) or RGB(r,g,b).

#include <string>
#include <vector>

// Page settings of a drawing.
struct CSVU_Meta
{
    double pageWmm = 297, pageHmm = 210; // always landscape
    double rotateDeg = 0;
    double margin = 10;     // [mm]
    double dimOffsetMm = 8; // room above and below the drawing before the fit [drawing units]
    double dimFactor = 1;   // factor on measured lengths in labels
    int dimDec = 1;         // kept; the labels do not depend on it
    int interactive = 1;    // not 0: the SVG page gets its pan and zoom script
};

// A point or vector of the drawing.
struct CSVU_P
{
    double x = 0, y = 0;
};

// True when text begins with prefix, letters compared without regard to case.
bool CSVU_SW(const std::string& text, const std::string& prefix);
// The fields of a data row or meta text (see above), each trimmed.
void CSVU_SplitCSV(const std::string& line, std::vector<std::string>& list);
// A number ("." decimals, leading blanks skipped, anything after it ignored); 0 when none.
double CSVU_D(const std::string& field);
// An integer in the same way; 0 when none.
int CSVU_I(const std::string& field);
// Not empty and digits only, after at most one leading sign (a sign alone passes).
bool CSVU_IsInt(const std::string& field);
// Begins with "RGB(" (any case) or passes CSVU_IsInt.
bool IsRGBToken(const std::string& field);
// The colour value of a field; 0 for an RGB( token without exactly three numbers or for text.
long CSVU_ParseRGB(const std::string& field);

namespace mx::panels
{

enum class DrawingLine
{
    Blank,
    Meta,
    Comment,
    Data
};
enum class DrawingRow
{
    Ignored, // fewer than 4 fields
    Polygon,
    Dimension
};

// The line without blanks and control characters at both ends.
std::string trimDrawingLine(const std::string& line);
// The kind of a trimmed line.
DrawingLine drawingLineKind(const std::string& trimmed);
// The kind of a data row from its fields.
DrawingRow drawingRowKind(const std::vector<std::string>& fields);
// Applies the settings of a trimmed meta line to meta.
void applyMetaLine(const std::string& trimmed, CSVU_Meta& meta);

// The lines of a drawing CSV (UTF-8 or UTF-16 by their byte-order mark, else 8-bit Windows text).
// False, with error set, when the file is missing or cannot be read.
bool readDrawingLines(const std::string& path, std::vector<std::string>& lines, std::string& error);

} // namespace mx::panels
