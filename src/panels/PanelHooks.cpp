#include "panels/PanelHooks.h"

#include "collada/PanelEmbed.h"
#include "collada/PanelRecordsReader.h"
#include "core/PanelStore.h"
#include "models/ModelEvents.h"
#include "panels/PanelRecords.h"
#include "panels/PanelsOnly.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/Trace.h"

namespace mx::panels
{

void readPanelsFromColladaFile(const std::string& colladaPath)
{
    const collada::PanelsFromDae read =
        collada::readPanelsFromDae(colladaPath, PANELSFOLDER, panelsT, NumPanelsCreatedT);
    AddPanelsT();
    if (read.warnings.empty())
        return;
    std::string text = read.refused > 0
                           ? std::to_string(read.refused) + " panel(s) of " + colladaPath + " were not read:"
                           : "Some panel data of " + colladaPath + " was not kept:";
    for (size_t i = 0; i < read.warnings.size() && i < 8; ++i)
        text += "\n" + read.warnings[i];
    for (const std::string& warning : read.warnings)
        shell::trace(warning);
    ShowMessage(text);
}

void joinModelEvents()
{
    models::ModelEvents& events = models::modelEvents();
    events.colladaModelRead.join("panels", readPanelsFromColladaFile);
    // The panels an opened model brings are kept in its file; only what changes after is unsaved.
    events.modelOpened.join("panels", [](const std::string&) { markPanelsKept(); });
    // A model without panels has nothing to embed (and no warning to show about it).
    events.colladaWritten.join("panels",
                               [](const std::string& file)
                               {
                                   if (NumPanelsCreated > 0)
                                       EmbedPanelsToDaeFile(file);
                               });
}

} // namespace mx::panels
