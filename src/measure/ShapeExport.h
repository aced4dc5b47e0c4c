#pragma once
// Finished digitizing becomes a product here: a line or polygon shapefile (plain, elevated, or
// buffered for "Polygon with thickness"), a fly-through path of camera points, a block, a roof
// plane written as a roof polygon model (four or more points), or the panel layout on a
// three-point roof.

#include "core/PanelStruct.h"
#include "gis/VectorLayer.h"
#include "measure/MeasureUi.h"

#include <string>
#include <vector>

// Turns the digitized vertices (project coordinates) into the product the armed mode asks for;
// see the modes above. In roof mode the vertices are replaced by the fitted roof plane's points,
// in block mode raised to the block's top. path is the shapefile written when no roof or block is
// armed; polygon chooses polygon or line geometry. Returns true when the product was made; false
// when no roof plane results, the "Solar Panels" dialog or the thickness prompt was cancelled, or
// a file could not be written (the reason shown to the user). BlockDepth returns to 0 on success.
// The shapes are made in the work layer "Polygons" (GenNewLayer on GIS_TMP) and written with
// SaveLayer, so the model's ".prj" and the layer's style file lie beside the shapefile.
bool CreateSHPfileFromPoints(std::vector<TGIS_Point3D>& points, TColor color, const std::string& path,
                             bool polygon);

namespace mx::measure
{

// The drawing style of the layers of digitized shapes and measurements: outlines only (no fill),
// areas, outlines and lines in the colour of each shape's "Color" field, outline and line width -2.
mx::gis::LayerStyle digitizedShapeStyle();

// The three-point roof's proposal for the "Solar Panels" dialog: the roof tilt truncated, a
// panel tilt of at least 8 degrees, and "WHITE_FLAT " below 10 degrees of roof tilt.
SolarPanelsProposal solarPanelsProposal(double roofTilt_deg);

// Panels along a row on a roof edge of edge_m [m] in plan: floor((edge + gap) / (side + gap)),
// at least 1 (sizes [mm], single precision as the layout computes them).
int panelsPerRow(double edge_m, int side_mm, int gap_mm);

// The open path smoothed by corner cutting (Chaikin), level times; its end points stay.
std::vector<TGIS_Point3D> smoothPath(const std::vector<TGIS_Point3D>& path, int level);

// A roof model's file name in folder: pid, "_TiledRoof_" (tilt above 10 degrees) or
// "_FlatRoof_", the export's number and ".DAE"; a name already taken gets "_2", "_3", ... so
// no earlier roof model is overwritten.
std::string roofModelName(const std::string& folder, int pid, double tilt_deg, int number);

} // namespace mx::measure
