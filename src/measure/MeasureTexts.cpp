/*
 * Turns a picked measurement into the texts the windows show. Display_Measure_Data takes a record
 * apart into the shared Selected and distance globals, then calls DisplayDistancesInOv3W with an
 * empty text, which reads those globals back, has distanceTexts compose the wording and hands the
 * result to the strip, panel 3 and the dialog memo. The globals must therefore be set before that
 * call. Imperial does the feet and inches for both distances and areas. Save3DMeasurings stands
 * apart and appends a line to a text file.
 */
#include "measure/MeasureTexts.h"

#include "measure/MeasureState.h"
#include "measure/MeasureUi.h"
#include "platform/AtomicWrite.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "core/Geometry.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"

#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>

using mx::platform::format;

namespace
{

constexpr double kFeetPerMetre = 3.28084;
constexpr double kSquareFeetPerSquareMetre = 10.7639;
constexpr double kPi = 3.14159265358979323846;

// The part of a name after its last folder or drive delimiter.
std::string fileNamePart(const std::string& name)
{
    const auto cut = name.find_last_of("/\\:");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

} // namespace

std::string Imperial(double value, bool area)
{
    if (area)
        return format("%.1lfft\xC2\xB2", value * kSquareFeetPerSquareMetre);
    // The size is worked out without the sign, so rounding and splitting treat negative lengths
    // like positive ones; the sign is put back at the end.
    const double inches = std::fabs(value) * kFeetPerMetre * 12.0;
    const bool negative = value < 0.0;
    // Round first and split afterwards: 23.6 inches are 2' 0", never 1' 12".
    if (std::round(inches * 10.0) < 120.0)
    {
        // 0.2 m is 7.874 inches and reads 7.9". The test above looks at the value as it would
        // print: 11.96 inches would round to 12.0", so it goes on to the feet branch and reads 1'
        // 0".
        const std::string text = format("%.1f\"", inches);
        return negative ? "-" + text : text;
    }
    // 1 m is 39.37 inches, rounded to 39, which splits into 3' 3".
    const long whole = std::lround(inches);
    const std::string text = format("%ld' %ld\"", whole / 12, whole % 12);
    // The brackets make the minus cover feet and inches together.
    return negative ? "-(" + text + ")" : text;
}

namespace mx::measure
{

std::optional<DistanceTexts> distanceTexts(const MeasureValues& values, bool imperial)
{
    // This also keeps the division below away from zero; a purely vertical measurement gets no
    // texts.
    if (values.dist2D < 0.001)
        return std::nullopt;
    // The slope takes the sign of ddz: 1 m of height over 2 m of ground gives atan(0.5), shown as
    // 26.6°.
    const float slope = static_cast<float>(std::atan(values.ddz / values.dist2D) * 180.0 / kPi);
    const std::string slopeText = format(" Slope %.1f\xC2\xB0  Azimuth %.1lf ", slope, values.azimuth_deg);

    DistanceTexts texts;
    std::string summary;
    if (imperial)
    {
        const std::string i2 = Imperial(values.dist2D, false), i3 = Imperial(values.dist3D, false),
                          iz = Imperial(values.ddz, false);
        summary = "Dist 2D:" + i2 + "   3D:" + i3 + "\t DZ: " + iz;
        texts.memo = {"    Details", " ", i3 + " To target distance", i2 + " On ground distance",
                      iz + " Elevation difference"};
    }
    else
    {
        summary = format("%s Distance 2D: %.2lfm \t3D: %.2lfm  \tDZ: %.2lf",
                         fileNamePart(values.name).c_str(), values.dist2D, values.dist3D, values.ddz);
        texts.memo = {"          Details", " ", format("Distance to target   %6.2fm ", values.dist3D),
                      format("Distance on ground   %6.2fm ", values.dist2D),
                      format("Elevation difference %6.2fm ", values.ddz)};
    }
    texts.memo.push_back(slopeText);

    std::string obstruction;
    // Exactly 0.0 stands for a free line of sight, and the obstruction part is then left out of
    // the line.
    if (values.obstruction != 0.0)
        obstruction = imperial ? "   Obstruction:" + Imperial(values.obstruction, false)
                               : format("   Obstruction: %6.2lf ", values.obstruction);
    texts.line = summary + obstruction + slopeText;
    return texts;
}

} // namespace mx::measure

void DisplayDistancesInOv3W(const std::string& str)
{
    if (!str.empty())
    {
        SSetTextOv3W(str);
        // A text given by the caller also cancels a waiting area text, so that it cannot replace
        // the next distance summary.
        GlobalAreaText.clear();
        return;
    }
    // The values are matched to MeasureValues by position, and five of them are doubles, so a
    // changed order there would compile and show wrong numbers.
    const auto texts = mx::measure::distanceTexts(
        {Dist2D, Dist3D, DDZ, AzimuthToTarget, LastObstructionDistance, SelectedName}, IMPERIAL);
    // Leaving here keeps GlobalAreaText waiting for a later call.
    if (!texts)
        return;
    // The memo gets the distance details even when the strip is about to show the area text
    // instead.
    mx::measure::measureUi().showMeasureDetails(texts->memo);
    if (GlobalAreaText.empty())
    {
        SSetTextOv3W(texts->line);
        SSetTextOv3(3, texts->line);
    }
    else
        SSetTextOv3W(GlobalAreaText);
    GlobalAreaText.clear();
}

void Display_Measure_Data(int index, const MEASURE_DATA* ptr)
{
    if (!ptr || index == -1)
        return;
    // The id is a fixed array that may be filled to its last byte without a terminator, so the
    // length is bounded by the array size.
    SelectedName = std::string(ptr->id, strnlen(ptr->id, sizeof ptr->id));
    if (SelectedName.find("AREA") != std::string::npos)
    {
        // For an area item the distance field carries the area in square metres. The picked points
        // and distance globals stay those of the earlier item; SelectedName has already changed.
        const double area = ptr->distance;
        DisplayDistancesInOv3W(IMPERIAL ? "Area: " + Imperial(area, true)
                                        : format("Area: %.2lfm\xC2\xB2", area));
        return;
    }
    SelectedIDX = index;
    SelectedX1 = ptr->vertex1[0];
    SelectedY1 = ptr->vertex1[1];
    SelectedZ1 = ptr->vertex1[2];
    SelectedX2 = ptr->vertex2[0];
    SelectedY2 = ptr->vertex2[1];
    SelectedZ2 = ptr->vertex2[2];
    if (!ConfiguredForSolar)
        mx::measure::measureUi().setLookAtVisible(true);
    Dist3D = distance(SelectedX1, SelectedY1, SelectedZ1, SelectedX2, SelectedY2, SelectedZ2);
    Dist2D = distance(SelectedX1, SelectedY1, SelectedX2, SelectedY2);
    AzimuthToTarget = azimD(SelectedX1, SelectedY1, SelectedX2, SelectedY2);
    // Positive when the first point is the higher one, which makes the slope positive too.
    DDZ = SelectedZ1 - SelectedZ2;
    // Cleared first, since an item without an obstruction would otherwise show the one of the item
    // before it.
    LastObstructionDistance = 0;
    const double* o = ptr->obstruction;
    if (o[0] + o[1] + o[2] != 0.0)
        LastObstructionDistance = distance(ptr->vertex1[0] + OC(0), ptr->vertex1[1] + OC(1),
                                           ptr->vertex1[2] + OC(2), o[0] + OC(0), o[1] + OC(1), o[2] + OC(2));
    // The empty text asks for the composed summary, so all the values above must be in place by
    // now.
    DisplayDistancesInOv3W("");
}

std::unique_ptr<std::vector<std::string>> Save3DMeasurings(const std::string& file, const std::string& line)
{
    auto lines = std::make_unique<std::vector<std::string>>();
    std::error_code ec;
    if (std::filesystem::exists(file, ec))
    {
        // Rewriting a file that could not be read would lose its lines; one that comes with a
        // model may be anything under its name, so it is read within the text reader's bounds.
        std::string why;
        if (!mx::platform::readTextLines(file, *lines, why))
            return nullptr;
    }
    // The new line is added in memory first; the caller receives the list only after the file has
    // been written with it.
    lines->push_back(line);
    std::string content;
    for (const std::string& l : *lines)
        content += l + "\n";
    std::string error;
    if (!mx::platform::writeAtomically(file, content, error))
        return nullptr;
    return lines;
}
