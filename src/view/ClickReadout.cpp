/*
 * Turns a clicked point into fixed-format text: three functions return strings and one writes a
 * plan position to a small exchange file. Nothing is remembered between calls. The strings built
 * with snprintf take their decimal sign from the C locale, while the exchange file has a point in
 * every locale.
 */
#include "view/ClickReadout.h"

#include "platform/AtomicWrite.h"

#include <charconv>
#include <cstdio>

namespace mx::view
{

std::string readoutText(const Readout& r)
{
    // Text past the buffer is cut, so a very long layer name costs the colours behind it; grid and
    // degree text are appended as strings without such a limit.
    char head[512];
    std::snprintf(head, sizeof head, "  X %.2lf Y %.2lf Z %.2lf %.7lf %.7lf [%s] RGB:[%d,%d,%d]",
                  r.project[0], r.project[1], r.project[2], r.lat_deg, r.lon_deg, r.layer.c_str(), r.rgb[0],
                  r.rgb[1], r.rgb[2]);
    char tail[96];
    std::snprintf(tail, sizeof tail, " IX: %d IY: %d Az: %d", r.x_px, r.y_px, r.azimuth_deg);
    return head + r.grid + " " + r.latLonText + tail;
}

std::string rightClickClipboardText(const double project[3], double lat_deg, double lon_deg)
{
    char text[256];
    std::snprintf(text, sizeof text, "  %.2lf  %.2lf  %.2lf  %.7lf %.7lf ", project[0], project[1],
                  project[2], lat_deg, lon_deg);
    return text;
}

std::string digitizedPointLine(const double project[3])
{
    char text[256];
    std::snprintf(text, sizeof text, "  %lf  %lf  %lf  ", project[0], project[1], project[2]);
    return text;
}

namespace
{

// A number as "%lf" writes it, with "." whatever the locale.
std::string fixed6(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

} // namespace

bool writeExchangePoint(const std::string& folder, double east, double north, std::string& error)
{
    // The folder is joined as it stands and must therefore end with a separator.
    return mx::platform::writeAtomically(folder + "Zelto.tmp", fixed6(east) + " " + fixed6(north) + " \n",
                                         error);
}

} // namespace mx::view
