#pragma once
// The state of the oblique photo window and its tools: the window, the photo it shows, its marker
// layers, the browse position, the last presses in the photo and the distance measurement that
// waits for its second point. (The photo list OOO and relevants are the photo library's,
// photos/PhotosState.h.) Only the user-interface thread uses it.

#include "gis/CoordinateSystem.h"
#include "photos/ObliqueCamera.h"

#include <string>

class TFormOBLI;
namespace mx::gis
{
class ViewerLayer;
}

extern TFormOBLI* FormOBLI;                    // the oblique photo window; nullptr while there is none
extern OBLIQUE OBLI_O;                         // the record of the photo shown
extern mx::gis::ViewerLayer* _Oblisimun;       // the window's point marker layer; nullptr until a marker
extern mx::gis::ViewerLayer* _OblisimunL;      // its line marker layer
extern int Simunshp;                           // uid of the shape added last by either marker operation
extern int Serial;                             // browse position in OOO
extern mx::gis::GisPoint LastObliMouseDownptg; // photo point of the last press; (-99999, -99999): none
extern mx::gis::GisPoint PrevObliMouseDownptg; // the press before it
extern bool INDISTANCE;                        // a distance measurement waits for its second point
extern std::string CAPREM;                     // the window title while it waits
extern double LastMouseDownOBLIwx, LastMouseDownOBLIwy; // model point of the last looked-up press
extern float LastMouseDownOBLIwz;
extern bool shift2, ctrl2, alt2, Ldown2, Rdown2; // modifiers of the last key or press in the window

namespace mx::phototools
{

// The photo point that means "no press yet".
constexpr double kNoPress = -99999.0;

// The state above as at program start (the window itself is closed by its owner).
void resetPhotoToolsState();

} // namespace mx::phototools
