#pragma once
// The view's own steps of a press over the 3D view, registered with the click router: the pick
// of the point under the cursor (with the click's count, texts and trace), the second pick with
// the coordinate read-out and its clipboard copies, and the exchange point of the sibling 2D
// program on a Shift+right click. The libraries above add their steps between these (billboards
// and digitizing, photo look-ups; shell/ClickRouter.h lists them in their order).

#include "shell/ClickRouter.h"

#include <functional>
#include <string>

namespace mx::view
{

// The first step: counts the click, shows it in status panel 3, picks the model point under the
// cursor into click.point (with pointFound and the camera's position in click.camera) and keeps
// it in GlobalX1..Z1 (project coordinates) and GlobalLayerName1. A click on the sky hands no point
// on: the strip says so and the click ends here.
mx::shell::Flow pickClickedPoint(mx::shell::ClickContext& click);

// The read-out step: picks the point again (GlobalLayerName), and with a modifier key or while
// digitizing keeps it in GlobalX1..Z1 (engine coordinates) and FromModel_X..Z, shows and copies
// the read-out (Shift) and the short copy with a digitized-point line (right button).
mx::shell::Flow readOutClickedPoint(mx::shell::ClickContext& click);

// The last step: a Shift+right click writes the read-out point into MONITOREDFOLDER + "Zelto.tmp"
// for the sibling program, after raiseMainWindow has brought the main window to the front.
mx::shell::Flow exchangePoint(mx::shell::ClickContext& click, const std::function<void()>& raiseMainWindow);

// Registers the three steps above with the click router.
void registerViewClickSteps(std::function<void()> raiseMainWindow);

// Writes one line to the trace file of the run while it is open.
void traceClick(const std::string& line);

} // namespace mx::view
