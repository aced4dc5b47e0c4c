#pragma once
// Going to a place: File > "Go to Lat/Lon or East/North" and "Find model shift", Viewport >
// "Mark point" and "From Planora".

#include "core/PanelStruct.h"

#include <optional>

class TFormOv3;

extern double ModelSHIFTX, ModelSHIFTY, ModelSHIFTZ; // the shift found last [m]

// Asks a place; its project X, Y and the surface height Z (also in M). nullopt on Cancel.
std::optional<TGIS_Point3D> EnterLatLonAlt();

void GotoLatLon1Click(TFormOv3& form);
void Findmodelshift1Click(TFormOv3& form);
void Markpoint1Click(TFormOv3& form);
void FromPlanora1Click(TFormOv3& form);
// File > "Export GCP": the template of the placed icons, with a picture of the view.
void ExportONC1Click(TFormOv3& form);

// Binds the commands above to their menu items where the main window has them.
void connectPlaceCommands(TFormOv3& form);
