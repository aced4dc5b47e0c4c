/*
 * Sets the facade count to 0 and looks for containers beside the open model; finding some only
 * adds a trace line, so the result is 0 on every path.
 */
#include "photos/PhotoSets.h"

#include "platform/FileLookup.h"
#include "platform/Paths.h"
#include "shell/ModelState.h"
#include "photos/PhotosState.h"
#include "shell/ShellState.h"
#include "shell/Trace.h"

#include <cstdio>
#include <filesystem>

using mx::shell::trace;

int LoadFacades()
{
    DezeFacades = 0;
    const std::string folder =
        mx::platform::resolvePathNoCase(mx::platform::folderOf(GlobalModelFileName) + "FACADES");
    if (folder.empty() || mx::platform::findFiles(folder, "*.fac", false).empty())
        return 0;
    trace("Facade containers in " + folder + " are not loaded: facade photos are not available.");
    return DezeFacades;
}
