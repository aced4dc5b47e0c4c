/*
 * Converts the measurement table into polygon shapes and saves them as a shapefile.
 * CreateSHPfileFromCsv is the outer call that shows errors; writeShapesFromMeasurementCsv reads
 * the rows, fills a work layer through addMeasurementPolygons and saves it. Neighbouring rows with
 * the same group name become the corners of one polygon, so the order of the rows decides the
 * result.
 */
#include "measure/MeasurementShapes.h"

#include "core/Numbers.h"
#include "measure/ShapeExport.h"
#include "panels/CsvTable.h"
#include "photos/PhotosState.h"
#include "photos/VectorLayers.h"
#include "platform/TextUtil.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"

namespace
{

double numberOr0(const std::vector<std::string>& row, size_t column)
{
    // Rows may be shorter than the header; a missing cell counts as 0 like an unreadable one.
    if (column >= row.size())
        return 0.0;
    return mx::core::parseNumber(mx::platform::trim(row[column])).value_or(0.0);
}

} // namespace

void CreateSHPfileFromCsv(const std::string& csvPath, const std::string& shpPath)
{
    std::string error;
    if (!mx::measure::writeShapesFromMeasurementCsv(csvPath, shpPath, error))
        MyMessageBox("Could not write the shapefile " + shpPath + "\n" + error, "Shapefile", MB_OK);
}

namespace mx::measure
{

std::string measurementGroupName(const std::string& segmentName)
{
    // Cuts at the last dash, so "Roof-1-2" belongs to "Roof-1".
    const size_t dash = segmentName.rfind('-');
    std::string group = dash == std::string::npos ? segmentName : segmentName.substr(0, dash);
    if (group.size() > 99)
    {
        // Byte 99 is the first one dropped. If it continues a character that began at byte 98, cut
        // steps back to 98 and the whole character goes.
        size_t cut = 99;
        while (cut > 0 && (static_cast<unsigned char>(group[cut]) & 0xC0) == 0x80)
            --cut; // never split a UTF-8 character
        group.resize(cut);
    }
    return group;
}

void addMeasurementPolygons(mx::gis::VectorLayer& layer, const std::vector<std::vector<std::string>>& rows)
{
    layer.type = mx::gis::ShapeType::Polygon;
    layer.hasM = true;
    layer.fields = {{"Polygon", mx::gis::FieldType::String, 40, 0},
                    {"Color", mx::gis::FieldType::Real, 20, 0}};
    layer.style = digitizedShapeStyle();
    // " !" is a name no group has, so the first row always starts a polygon.
    std::string previous = " !";
    for (size_t r = 1; r < rows.size(); ++r)
    {
        const auto& row = rows[r];
        if (row.empty() || (row.size() == 1 && mx::platform::trim(row[0]).empty()))
            continue;
        const std::string group = measurementGroupName(row[0]);
        // Compared with the running group only: rows of A, A, B, A give three polygons. The empty
        // check guarantees that back() below has a shape to return.
        if (layer.shapes.empty() || !mx::platform::equalsNoCase(group, previous))
        {
            const double colour =
                row.size() > 15 ? mx::core::parseInteger(mx::platform::trim(row[15])).value_or(0) : 0;
            // The shape starts with one empty part, which front() below relies on.
            layer.shapes.push_back({{{}}, {mx::gis::FieldValue::of(group), mx::gis::FieldValue::of(colour)}});
            previous = group;
        }
        // Columns 5 to 7 hold the start point of a segment; its end point is not added, so a
        // polygon has as many corners as it has rows.
        layer.shapes.back().parts.front().push_back(
            {numberOr0(row, 5), numberOr0(row, 6), numberOr0(row, 7), 0.0});
    }
}

bool writeShapesFromMeasurementCsv(const std::string& csvPath, const std::string& shpPath, std::string& error)
{
    mx::panels::CsvRows rows;
    if (!mx::panels::readCsvTable(csvPath, rows, error))
        return false;
    // Requested after the table has been read, so a failed read leaves the work layer alone.
    mx::gis::VectorLayer& layer = GenNewLayer(GIS_TMP, "Polygons");
    layer.cs = GlobalCS;
    addMeasurementPolygons(layer, rows);
    return SaveLayer(layer, shpPath, error);
}

} // namespace mx::measure
