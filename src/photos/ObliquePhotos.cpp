#include "photos/ObliquePhotos.h"

std::vector<std::string> CountRelevantObliques(const TGIS_Point3D& /*point*/)
{
    return {"Distance,Res (cm/pix) ,Image"};
}
