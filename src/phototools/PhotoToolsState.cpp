/*
 * Defines the shared variables of the oblique photo window and puts them back to their starting
 * values on request.
 */
#include "phototools/PhotoToolsState.h"

TFormOBLI* FormOBLI = nullptr;
OBLIQUE OBLI_O;
mx::gis::ViewerLayer* _Oblisimun = nullptr;
mx::gis::ViewerLayer* _OblisimunL = nullptr;
int Simunshp = 0;
int Serial = 0;
// A real photo point may be (0, 0), so "no press" needs a value of its own.
mx::gis::GisPoint LastObliMouseDownptg{mx::phototools::kNoPress, mx::phototools::kNoPress};
mx::gis::GisPoint PrevObliMouseDownptg{mx::phototools::kNoPress, mx::phototools::kNoPress};
bool INDISTANCE = false;
std::string CAPREM;
double LastMouseDownOBLIwx = 0, LastMouseDownOBLIwy = 0;
float LastMouseDownOBLIwz = 0;
bool shift2 = false, ctrl2 = false, alt2 = false, Ldown2 = false, Rdown2 = false;

namespace mx::phototools
{

// FormOBLI is left as it is. The layer pointers are only cleared, not freed, and a new variable
// here needs its starting value repeated below.
void resetPhotoToolsState()
{
    OBLI_O = OBLIQUE{};
    _Oblisimun = _OblisimunL = nullptr;
    Simunshp = 0;
    Serial = 0;
    LastObliMouseDownptg = PrevObliMouseDownptg = {kNoPress, kNoPress};
    INDISTANCE = false;
    CAPREM.clear();
    LastMouseDownOBLIwx = LastMouseDownOBLIwy = 0;
    LastMouseDownOBLIwz = 0;
    shift2 = ctrl2 = alt2 = Ldown2 = Rdown2 = false;
}

} // namespace mx::phototools
