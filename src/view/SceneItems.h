#pragma once
// Lines and labelled points drawn in the 3D view from project coordinates: a line becomes an item
// of the engine's measure list, a point a billboard.

#include "core/PanelStruct.h"

#include <string>

// Adds a measure-list line named Name (cut to 79 bytes at a character boundary) from P0 to P1
// (project coordinates) in the colour TC, width [px]; its obstruction point is its first point.
void AddLineToScene(const std::string& Name, const TGIS_Point3D& P0, const TGIS_Point3D& P1, TColor TC,
                    int width);

// Places a billboard at P (project coordinates) showing SelectedName, its picture raised by Pivot
// [m] above the point; an icon when IsBillboardIcon is set.
void AddPointToScene(const TGIS_Point3D& P, TColor TC, float Pivot, bool IsBillboardIcon = false);

namespace mx::view
{

// A TColor (0x00BBGGRR) as red, green and blue from 0 to 1.
void colorToRgb(TColor color, float rgb[3]);

} // namespace mx::view
