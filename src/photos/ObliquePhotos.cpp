#include "photos/ObliquePhotos.h"

void StretchOblique(const TGIS_Point3D& /*point*/) {}

std::vector<std::string> CountRelevantObliques(const TGIS_Point3D& /*point*/)
{
    return {"Distance,Res (cm/pix) ,Image"};
}
