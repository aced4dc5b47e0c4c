/*
 * Brings the subsystems back to their start state and ties them together through observer lists.
 * Both functions work on process-wide state, so neither takes an argument. The reset comes first,
 * as in main, because it empties the lists that the joins fill.
 */
#include "app/ProcessSetup.h"

#include "core/PanelStore.h"
#include "measure/MeasureState.h"
#include "measure/forms/FormOv3Measure.h"
#include "models/ModelsState.h"
#include "panels/PanelHooks.h"
#include "panels/PanelsState.h"
#include "photos/PhotoCompanions.h"
#include "photos/PhotosState.h"
#include "phototools/PhotoToolsState.h"
#include "shell/ModelState.h"
#include "shell/ShellEvents.h"
#include "shell/ShellState.h"
#include "solar/SolarState.h"
#include "view/ViewState.h"

namespace mx::app
{

void resetProcessState()
{
    mx::shell::resetShellState();
    mx::shell::closeComprehensiveLog();
    mx::shell::resetModelState();
    mx::view::resetViewState();
    mx::photos::resetPhotosState();
    mx::phototools::resetPhotoToolsState();
    mx::models::resetModelsState();
    mx::core::resetPanelStore();
    mx::panels::resetPanelsState();
    mx::solar::resetSolarState();
    mx::measure::resetMeasureState();
}

void joinAllObservers()
{
    // Only the function is handed over; main does this before it creates the form.
    mx::shell::shellEvents().formSetUp.join("measure", mx::measure::prepareMainForm);
    mx::panels::joinModelEvents();
    mx::photos::joinPhotoObservers();
    mx::measure::joinMeasureObservers();
}

} // namespace mx::app
