#!/usr/bin/env bash
# Checks that only the click router (src/shell/ClickRouter.cpp) writes the click modes and the
# engine's mode flags: the globals DigiArmed, BILLBOARDMODE and MOVEBILLBOARD, and engine flags
# 282 (mesh-location mode), 287 (measuring start), 290 (selection mode) and 295 (input blocked
# while a dialog is open). Everything else goes through the router (applyModes, setEngineMode,
# InputBlockedWhileDialog, a tool's modes). The engine, which stores the flags, and the
# definitions of the globals are not writes. Prints each offending line as "file:line: text"
# and exits non-zero when there is one. scripts/check-layers.sh runs it.
# Usage: scripts/check-click-modes.sh [source root, default: the src/ folder of this checkout]
set -euo pipefail

root="${1:-$(cd "$(dirname "$0")/.." && pwd)/src}"
if [ ! -d "$root" ]; then
    echo "check-click-modes: no source folder $root" >&2
    exit 2
fi

modes='DigiArmed|BILLBOARDMODE|MOVEBILLBOARD'
flags='OV3D_FLAG_MESH_LOCATION_MODE|OV3D_FLAG_MEASURE_287|OV3D_FLAG_SELECTION_MODE|OV3D_FLAG_INPUT_BLOCKED|282|287|290|295'
flagWrite="Ov3d_WriteFlag[[:space:]]*\\([[:space:]]*($flags)[[:space:]]*,"
modeWrite="(^|[^[:alnum:]_.>])($modes)[[:space:]]*(=[^=]|\\+=|-=|\\+\\+|--)|(\\+\\+|--)[[:space:]]*($modes)\\b"
definition="^[[:space:]]*(extern[[:space:]]+)?(bool|int)[[:space:]]+($modes)\\b"

failures=0
while IFS= read -r match; do
    file="${match%%:*}"
    rest="${match#*:}"
    line="${rest%%:*}"
    text="${rest#*:}"
    relative="${file#"$root"/}"
    case "$relative" in
    shell/ClickRouter.cpp | engine/*) continue ;;
    esac
    code="${text%%//*}" # a comment may name them
    if [[ "$code" =~ $definition ]]; then
        continue
    fi
    if [[ "$code" =~ $flagWrite || "$code" =~ $modeWrite ]]; then
        echo "$relative:$line: writes a click mode outside the click router: ${text#"${text%%[![:space:]]*}"}"
        failures=$((failures + 1))
    fi
done < <(grep -rnE "$modes|Ov3d_WriteFlag" --include='*.h' --include='*.hpp' --include='*.cpp' "$root" || true)

if ((failures > 0)); then
    echo "check-click-modes: $failures write(s) of a click mode outside the click router" >&2
    exit 1
fi
echo "check-click-modes: only the click router writes the click modes"
