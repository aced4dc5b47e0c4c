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

int AnalyzeExtentOfslantorSlantor()
{
    std::error_code ec;
    if (SLANTORSLANTORTXT.empty() || !std::filesystem::is_regular_file(SLANTORSLANTORTXT, ec))
        return 0;
    trace("Footprint files of " + SLANTORSLANTORTXT + " are not analysed: oblique photos are not available.");
    return 0;
}
