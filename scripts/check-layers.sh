#!/usr/bin/env bash
# Checks that every include in src/ respects the layering of the libraries:
#   - a library includes only itself and libraries on lower layers (never one above it, never a
#     neighbour on its own layer);
#   - no library includes another library's detail/ headers;
#   - logic (any file outside a forms/ folder) includes nothing from a forms/ folder; only the
#     program's assembly in app/ and the forms themselves may;
#   - only the click router writes the click modes and the engine's mode flags
#     (scripts/check-click-modes.sh, run on the same tree).
# Prints each offending include as "file:line: reason: #include ..." and exits non-zero when there
# is one. Usage: scripts/check-layers.sh [source root, default: the src/ folder of this checkout]
set -euo pipefail

# The layers from the bottom up; libraries on one line share a layer. This is the one place the
# order is written down; the link lines in src/CMakeLists.txt follow it.
layers=(
    "platform"
    "engine gis imaging"
    "core"
    "shell"
    "view"
    "collada"
    "models"
    "photos"
    "panels"
    "solar"
    "measure"
    "phototools"
    "app"
)

root="${1:-$(cd "$(dirname "$0")/.." && pwd)/src}"
if [ ! -d "$root" ]; then
    echo "check-layers: no source folder $root" >&2
    exit 2
fi

declare -A layerOf
for i in "${!layers[@]}"; do
    for library in ${layers[$i]}; do
        layerOf[$library]=$i
    done
done

failures=0
report() {
    echo "$1"
    failures=$((failures + 1))
}

# Every quoted include of every source file, as "file:line:text", read in one pass.
includePattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)"'
lastFile=""
while IFS= read -r match; do
    file="${match%%:*}"
    rest="${match#*:}"
    line="${rest%%:*}"
    include="${rest#*:}"
    relative="${file#"$root"/}"
    library="${relative%%/*}"
    own="${layerOf[$library]:-}"
    if [ -z "$own" ]; then
        [ "$file" != "$lastFile" ] && report "$relative: the library '$library' has no layer in scripts/check-layers.sh"
        lastFile="$file"
        continue
    fi
    lastFile="$file"
    [[ "$include" =~ $includePattern ]] || continue
    target="${BASH_REMATCH[1]}"
    targetLibrary="${target%%/*}"
    [ "$targetLibrary" = "$target" ] && continue # a header beside the file
    targetLayer="${layerOf[$targetLibrary]:-}"
    [ -z "$targetLayer" ] && continue # not one of our libraries
    where="$relative:$line"
    if [ "$targetLibrary" != "$library" ]; then
        if ((targetLayer > own)); then
            report "$where: includes a higher layer ($targetLibrary above $library): $include"
        elif ((targetLayer == own)); then
            report "$where: includes a library of its own layer ($targetLibrary beside $library): $include"
        fi
        if [[ "/$target" == */detail/* ]]; then
            report "$where: includes another library's detail/ header: $include"
        fi
    fi
    if [[ "/$target" == */forms/* && "/$relative" != */forms/* && "$library" != "app" ]]; then
        report "$where: logic includes a forms/ header: $include"
    fi
done < <(grep -rnE "$includePattern" --include='*.h' --include='*.hpp' --include='*.cpp' "$root" | sort -t: -k1,1 -k2,2n || true)

modes=0
bash "$(dirname "$0")/check-click-modes.sh" "$root" || modes=$?
if ((failures > 0)); then
    echo "check-layers: $failures include(s) break the layering" >&2
    exit 1
fi
echo "check-layers: every include respects the layering"
exit "$modes"
