#!/usr/bin/env bash
# Runs scripts/check-click-modes.sh on small source trees: the router's own writes, the engine,
# definitions, comparisons and comments pass; each kind of direct write elsewhere fails and
# names the file and line.
set -uo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-click-modes.sh"
source "$(dirname "$0")/checker-cases.sh"

# tree <name> <file> <line>: a tree with one file holding that line.
tree() {
    local root="$work/$1"
    mkdir -p "$root/$(dirname "$2")"
    printf '%s\n' "$3" >"$root/$2"
    echo "$root"
}

expectPass "$(tree router shell/ClickRouter.cpp '    DigiArmed = *modes.digiArmed; Ov3d_WriteFlag(295, 1);')"
expectPass "$(tree engine engine/ov3dx.cpp 'Ov3d_WriteFlag(OV3D_FLAG_MESH_LOCATION_MODE, 0);')"
expectPass "$(tree definition shell/ShellState.cpp 'bool DigiArmed = false;')"
expectPass "$(tree reads measure/Clicks.cpp 'if (DigiArmed == true && MOVEBILLBOARD != 0 && x.BILLBOARDMODE == 1) {}')"
expectPass "$(tree comment view/Look.cpp 'int a = 1; // Ov3d_WriteFlag(282, 0) and DigiArmed = false')"
expectPass "$(tree otherflag view/View.cpp 'Ov3d_WriteFlag(OV3D_FLAG_NO_DRAW, 1);')"
expectFail "$(tree named measure/Modes.cpp '    Ov3d_WriteFlag(OV3D_FLAG_MESH_LOCATION_MODE, 0);')" "measure/Modes.cpp:1: writes a click mode"
expectFail "$(tree number panels/Dialog.cpp 'Ov3d_WriteFlag( 295 , 1);')" "panels/Dialog.cpp:1: writes a click mode"
expectFail "$(tree selection measure/Select.cpp 'Ov3d_WriteFlag(OV3D_FLAG_SELECTION_MODE, down);')" "measure/Select.cpp:1"
expectFail "$(tree armed measure/Arm.cpp '    DigiArmed = true;')" "measure/Arm.cpp:1: writes a click mode"
expectFail "$(tree chained view/Reset.cpp 'DigiArmed = BILLBOARDMODE = false;')" "view/Reset.cpp:1"
expectFail "$(tree counted measure/Move.cpp '++MOVEBILLBOARD;')" "measure/Move.cpp:1"

endCases click-mode
