#pragma once
// What the measuring commands compute and write: the confirmation of a finished rubber band (a
// named, coloured measure line with an optional distance label, or the model rescaled by a known
// length), measuring switched on and off, selecting, showing and clearing measurements.

#include "core/PanelStruct.h"

#include <string>

// Without a record: confirms the finished rubber band through the "Measure/Billboard" dialog.
// OK adds the band as a measure line (named "Random_<n>" when no name was given) and, with
// "Label", a distance label; "Scaling" rescales the model by the band's horizontal length; Cancel
// adds nothing. Earlier measure lines, segments and markers stay in the scene (rescaling drops
// them, since the model no longer lies under them). With a record: adds it to the measure list.
// While MEASUREOROBSERVER is 1 the band only aims the look-at view.
void DoSaveMeasuring(const MEASURE_DATA* ptr);

namespace mx::measure
{

// Multiplies SCALE by correct_m / measured_m and scales the engine's model by that factor.
// False, with error set and nothing changed, when measured_m or correct_m is not above 0.
bool rescaleModel(double correct_m, double measured_m, std::string& error);

// The measure button: down switches the mesh-location mode to measuring and shows measure lines,
// billboards and markers; up switches it off.
void startMeasuring(bool down);

// The selection button: down lets a right click pick measure lines and billboards.
void selectMeasuring(bool down);

// Measurements > "Clear": empties the measure list, the billboards but the panel labels, the
// sphere markers and the digitized points.
void clearMeasurements();

// Shows (down) or hides measure lines, billboards and sphere markers.
void showMeasurementsAndBillboards(bool down);

// The line width [px] of a measure line for the dialog's size choice: 2, 4 or 8.
float measureLineWidth(int sizeIndex);

} // namespace mx::measure
