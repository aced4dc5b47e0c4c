#include "photos/PhotosState.h"

#include "platform/TextUtil.h"

std::string SLANTORSLANTORTXT;
int DezeOblique = 0;
int DezeSlantorExtents = 0;

std::string OPKfile;
std::string DIR_OPK;
int DezeOPK = 0;
bool TSOPKLess::operator()(const std::string& a, const std::string& b) const
{
    return mx::platform::toLowerAscii(a) < mx::platform::toLowerAscii(b);
}
std::set<std::string, TSOPKLess> TSOPK;

int DezeFacades = 0;

TGIS_Point3D ForOBLIpoint = {0, 0, 0, 0};
double Facade1X = 0, Facade1Y = 0, Facade1Z = 0, Facade2X = 0, Facade2Y = 0, Facade2Z = 0;

namespace mx::photos
{

void resetPhotosState()
{
    SLANTORSLANTORTXT.clear();
    DezeOblique = 0;
    DezeSlantorExtents = 0;
    OPKfile.clear();
    DIR_OPK.clear();
    DezeOPK = 0;
    TSOPK.clear();
    DezeFacades = 0;
    ForOBLIpoint = {0, 0, 0, 0};
    Facade1X = Facade1Y = Facade1Z = Facade2X = Facade2Y = Facade2Z = 0;
}

} // namespace mx::photos
