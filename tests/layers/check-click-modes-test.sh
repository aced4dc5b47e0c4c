#!/usr/bin/env bash
# Runs scripts/check-click-modes.sh on small source trees: the router's own writes, the engine,
# definitions, comparisons and comments pass; each kind of direct write elsewhere fails and
# names the file and line.
set -uo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-click-modes.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# tree <name> <file> <line>: a tree with one file holding that line.
tree() {
    local root="$work/$1"
    mkdir -p "$root/$(dirname "$2")"
    printf '%s\n' "$3" >"$root/$2"
    echo "$root"
}

expectPass() {
    if ! out="$(bash "$check" "$1" 2>&1)"; then
        echo "expected a pass for $1:"; echo "$out"; failures=$((failures + 1))
    fi
}

expectFail() { # root, text the report must hold
    if out="$(bash "$check" "$1" 2>&1)"; then
        echo "expected a failure for $1"; failures=$((failures + 1))
    elif ! grep -qF "$2" <<<"$out"; then
        echo "report for $1 lacks '$2':"; echo "$out"; failures=$((failures + 1))
    fi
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

if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all click-mode checks behaved"
