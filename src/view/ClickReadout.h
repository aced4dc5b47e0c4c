#pragma once
// The texts of a click on the model: the coordinate read-out that the status strip shows and a
// Shift+click copies, the short line a right click copies, the line it adds to the digitized
// points, and the exchange point "Zelto.tmp" the sibling 2D program reads.

#include <string>

namespace mx::view
{

// What the read-out shows of one clicked point.
struct Readout
{
    double project[3] = {}; // the point in project coordinates [m]
    double lat_deg = 0, lon_deg = 0;
    std::string layer;      // engine layer under the point
    int rgb[3] = {};        // colour there, 0..255
    std::string grid;       // tactical grid cell, empty when none
    std::string latLonText; // the position as degree text
    int x_px = 0, y_px = 0; // pixel of the pick (below the status strip)
    int azimuth_deg = 0;    // from the camera to the point
};

// "  X %.2lf Y %.2lf Z %.2lf %.7lf %.7lf [%s] RGB:[%d,%d,%d]" + grid + " " + degree text +
// " IX: %d IY: %d Az: %d".
std::string readoutText(const Readout& r);
// "  %.2lf  %.2lf  %.2lf  %.7lf %.7lf ": what a right click puts on the clipboard.
std::string rightClickClipboardText(const double project[3], double lat_deg, double lon_deg);
// "  %lf  %lf  %lf  ": the line a right click adds to the digitized points.
std::string digitizedPointLine(const double project[3]);

// Writes folder + "Zelto.tmp" anew with the single line "%lf %lf \n" (east, north, "."
// decimals). False, with error set, when it cannot be written (an older file stays).
bool writeExchangePoint(const std::string& folder, double east, double north, std::string& error);

} // namespace mx::view
