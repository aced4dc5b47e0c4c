#pragma once
// The measure records: one item of the engine's measure list as the flat 224-byte MEASURE_DATA
// record, its derived lengths, and the model scale applied to the engine.

#include "core/PanelStruct.h"

#include <string>

struct BILLBOARD_DATA;

// A new record with all 224 bytes zero; nullptr when it cannot be allocated. The caller owns it.
MEASURE_DATA* Alloc_Measure_Data();
// The same for an engine billboard record: all 224 bytes zero (no image); nullptr when it cannot
// be allocated. The caller owns it.
BILLBOARD_DATA* Alloc_Billboard_Data();

// Copies engine item index into dataPtr and completes distance and obstruction_Distance from
// the start point (observer when observer_Flag is set, else vertex1). -1 for a null record,
// otherwise the engine's result (negative: no such item, the record left as it was).
int Get_MeasureList_Item(int index, MEASURE_DATA* dataPtr);

// Euclidean 3D distance of two points [m]; 0.0 when either is null.
double Calculate_Length(const double* p1, const double* p2);

// Scales the freshly read engine model uniformly by SCALE.
void ApplyScale();

namespace mx::measure
{

// Adds the record to the engine's measure list exactly as it is; the new count.
int addMeasureItem(const MEASURE_DATA& data);

// The record's id as text: up to its zero byte, never past its 80 bytes.
std::string measureId(const MEASURE_DATA& data);

// Whether an id names a segment of a digitized shape: exactly "POL_" + the shape's number + "-" +
// the segment's index, as digitizing makes them. A user's text that merely holds "POL_" is not.
bool isPolygonSegmentId(const std::string& id);

} // namespace mx::measure
