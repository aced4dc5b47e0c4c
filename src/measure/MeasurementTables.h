#pragma once
// The tables of the scene's measurements and icons: "Measurement.csv" (with the line colour),
// "MeasurementAndBillboards.csv" (without it) and "Billboards.csv", in project coordinates.

#include "core/PanelStruct.h"
#include "view/Billboards.h"

#include <string>
#include <vector>

namespace mx::measure
{

// What the table's last row measured: 3D and 2D distance, height difference, obstruction
// distance [m] and the azimuth from P1 to P2 [deg].
struct LastMeasurement
{
    double dist3D = 0.0, dist2D = 0.0, dz = 0.0, obstruction = 0.0, azimuth_deg = 0.0;
};

// The measurement table of the items (engine frame) with shift oc added: the header, then one
// line per item; withColor adds the line colour as a decimal colour integer. An id holding a
// comma or a quote is quoted, so the columns after it stay in place. last (may be null) receives
// the values of the last row; it is left as it was for an empty list.
std::string measurementTable(const std::vector<MEASURE_DATA>& items, const double oc[3], bool withColor,
                             LastMeasurement* last = nullptr);

// One billboard as the icon table lists it, with its engine index.
struct ListedBillboard
{
    int index = 0;
    BILLBOARD_DATA data{};
};

// The icon table: the header, then one line per billboard that is no measurement label
// (alphaFlag 2), its position with shift oc added.
std::string billboardTable(const std::vector<ListedBillboard>& billboards, const double oc[3]);

// The engine's measure list and billboards (without their pictures), in engine order; a
// billboard that cannot be read is left out.
std::vector<MEASURE_DATA> engineMeasureItems();
std::vector<ListedBillboard> engineBillboards();

} // namespace mx::measure
