#pragma once
// The side view of the mounting of one construction group on a flat roof, as a drawing CSV
// (centimetres; x along the roof, y up, the roof line at y = 0): one panel row, or two rows one
// behind the other, tilted on an upper and a lower beam ("span") with vertical posts and a
// diagonal brace, the lower span resting on ballast blocks. Only the panel lengths, the tilt,
// the height above the roof and the block size come in; the rest of the design is fixed.

#include <string>

namespace mx::panels
{

struct MountingInput
{
    double L1_mm = 0;            // first panel's length up the slope
    double L2_mm = 0;            // second panel's; 0 or less: one panel
    double tiltDeg = 0;          // panel tilt
    double aboveRoof_mm = 0;     // first panel's lower edge above the roof
    double blockHeight_mm = 230; // ballast block
    double blockLength_mm = 490;
};

// The drawing CSV's text, lines ending in CR LF.
std::string mountingDrawingText(const MountingInput& in);

} // namespace mx::panels

// Writes the drawing CSV of the mounting to the model's folder + "Reports/" + ConstructionName +
// ".csv" (the folder made when missing) and returns its path. Empty, with error set, when no
// model is open, the name could leave the folder or the file cannot be written.
std::string Panel2CSV(const std::string& ConstructionName, float L1_mm, float L2_mm, float tiltDeg,
                      float aboveRoof_mm, float blockHeight_mm, float blockLength_mm, std::string& error);
