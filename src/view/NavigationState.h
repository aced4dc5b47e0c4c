#pragma once
// What the mouse and key handling of the 3D view keeps between events: the buttons and position
// of the last mouse move, the drag's direction and counters, the orbit angles captured at the
// left press, the point of the last click and the azimuth shown last. Only the user-interface
// thread touches it.

#include <cstdint>
#include <string>

extern int MouseLB, MouseRB;                            // buttons of the last mouse move (nonzero: down)
extern int MousexPos, MouseyPos;                        // position of the current move [px]
extern int LastMousexPos, LastMouseyPos;                // position of the last move that was not ignored [px]
extern char LRUD;                                       // 'L', 'R', 'U', 'D' or a blank
extern int DezeLMouseMove;                              // moves with the left button down since start
extern double CAMERAXANGLE, CAMERAYANGLE, CAMERAZANGLE; // orbit angles of the drag [deg]
extern double CAMERASTEPANGLE;                          // angle step of the drag [deg]
extern int LastAz;                                      // whole azimuth shown last; -9 at start
extern double LastClickedProject[3];                    // project point of the last click in the view [m]
extern bool LastClickedFound;                           // whether that click met the model
extern bool keep_goingAVI;                              // video frames are being rendered; Esc clears it

namespace mx::view
{

// Gives the state above its start values.
void resetNavigationState();

} // namespace mx::view

extern double GlobalVideoRotationStep; // turn of the roaming camera by one key [deg], 5 at start

// ---- Videos and panoramas ---------------------------------------------------------------------
extern float FRAMERATE;            // frames per second of a video, 25
extern std::int32_t AVIframe;      // the number of the next video frame, from 0
extern std::string PanoramaFolder; // the working folder of the last panorama; empty until one is made

// ---- Fly-through ------------------------------------------------------------------------------
#include "view/FlyThrough.h"

extern std::vector<FLYTROUGHWAYPOINT> FTWP; // the loaded path; empty when none
extern int DezeFTWP;                        // FTWP's size
extern float FlytroughLength, FlytroughSta, DeltaFlytroughSta, AviDuration; // [m], [m], [m], [s]
extern float GlobalFlyTroughSKEW, GlobalFlyDeltaZ;                          // running key values
extern std::string FlyThroughPathFile;                                      // the path file loaded last
extern mx::gis::VectorLayer FTLL; // the layer of that file as read, kept until the next path loads
// The station log: "Sta,st1,st2,Az1,Az2,DeltaAzim,Skew" and one line per station computed; a
// video empties it before its frames and saves it afterwards.
extern std::vector<std::string> TSCSV;
