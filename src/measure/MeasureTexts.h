#pragma once
// The texts of a measurement: the one-line summary of the engine's status strip and status
// panel 3, the detail lines of the "Measure/Billboard" dialog, and lengths and areas in feet and
// inches for imperial units.

#include "core/PanelStruct.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A length [m] as feet and inches (3' 3"), or under a foot as inches with one decimal (7.9");
// negative lengths as -(3' 3") or -7.9". With area, an area [m2] as square feet ("107.6ft²").
// The length is rounded to whole inches before it is split, so 0.6 m reads 2' 0".
std::string Imperial(double value, bool area);

// The texts for measure item index, whose record was just read: an area item ("AREA" in its id)
// shows its area; any other sets the picked item (SelectedIDX, SelectedX1 ..) and the distance
// values from its points and shows the distance summary. Nothing for a null record or index -1.
void Display_Measure_Data(int index, const MEASURE_DATA* ptr);

// With a text: shows it in the engine's status strip. Without: composes the distance summary from
// Dist2D, Dist3D, DDZ, AzimuthToTarget and LastObstructionDistance and shows it in the strip and in
// status panel 3 (or GlobalAreaText once in the strip, when set), with the detail lines in the
// dialog's memo. A horizontal distance under 1 mm changes nothing. GlobalAreaText is emptied.
void DisplayDistancesInOv3W(const std::string& str);

// Appends line to the text file, creating it when missing, and returns all its lines as now
// written (the caller owns them). nullptr when the file cannot be read or written; the file is
// then left as it was.
std::unique_ptr<std::vector<std::string>> Save3DMeasurings(const std::string& file, const std::string& line);

namespace mx::measure
{

struct MeasureValues
{
    double dist2D = 0, dist3D = 0, ddz = 0;
    double azimuth_deg = 0;
    double obstruction = 0; // 0: none
    std::string name;       // the measurement's name; its file-name part is shown
};

struct DistanceTexts
{
    std::string line;              // the summary with obstruction and slope
    std::vector<std::string> memo; // the detail lines
};

// The texts of a measurement; nullopt when its horizontal distance is under 0.001 m.
std::optional<DistanceTexts> distanceTexts(const MeasureValues& values, bool imperial);

} // namespace mx::measure
