#!/usr/bin/env bash
# Runs scripts/check-layers.sh on small source trees: one that keeps the layering passes, and each
# kind of break (an include up a layer, one beside on the same layer, another library's detail/
# header, logic including a form) fails and names the file and line.
set -uo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers.sh"
source "$(dirname "$0")/checker-cases.sh"

# tree <name> <file> <include>...: a tree with one file holding these includes.
tree() {
    local root="$work/$1"
    mkdir -p "$root/$(dirname "$2")"
    printf '#include "%s"\n' "${@:3}" >"$root/$2"
    echo "$root"
}

expectPass "$(tree good models/Open.cpp models/Open.h shell/Trace.h core/Geometry.h platform/Paths.h Local.h)"
expectPass "$(tree app app/Main.cpp shell/forms/Unit1.h measure/forms/Measure.h)"
expectPass "$(tree form view/forms/View.cpp shell/forms/Unit1.h)"
expectFail "$(tree up core/Geometry.cpp shell/ShellState.h)" "core/Geometry.cpp:1: includes a higher layer (shell above core)"
expectFail "$(tree beside gis/Layer.cpp engine/ov3dx.h)" "gis/Layer.cpp:1: includes a library of its own layer"
expectFail "$(tree detail view/Camera.cpp engine/detail/Mesh.h)" "includes another library's detail/ header"
expectFail "$(tree logic shell/Messages.cpp shell/forms/Box.h)" "shell/Messages.cpp:1: logic includes a forms/ header"
expectFail "$(tree stranger tools/Tool.cpp core/Geometry.h)" "the library 'tools' has no layer"

endCases layering
