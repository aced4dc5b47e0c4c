#pragma once
// Reading one panel record back from a Collada file that carries a panel data block.

#include "core/PanelStruct.h"

#include <string>

// The record of the first "panel_info" block of the file DAE, for showing it: Filename is the
// path read (display data only), the name comes from the file's first node id. Missing elements
// stay zero, the presets aside (ModuleType "UnknownType", Opacity 100, Repeat 1, Active, RoofType
// 1) when the file has no block. The file is streamed and read only up to the end of that block,
// so a model of hundreds of megabytes is never held whole. Texts are unescaped; the texture is
// kept as a bare file name. Never fails: a missing or unreadable file gives the presets.
PANEL ReadPanelDAE(const std::string& DAE);
