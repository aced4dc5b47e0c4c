#!/usr/bin/env bash
# Configures and builds into build/: the targets named as arguments, or without arguments
# everything (the program, the tests, the benchmarks and the sample model). MX_JOBS=n limits the
# parallel compiles (default: every core). A new build folder is made as a unity build (several
# sources per compile, see the root CMakeLists.txt), which halves a first build; a folder
# configured before keeps its own choice (-DMX_UNITY=OFF or ON).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v cmake >/dev/null 2>&1 || ! command -v ninja >/dev/null 2>&1; then
    echo "build: cmake or ninja is missing; run 'bash scripts/install-deps.sh' first." >&2
    exit 1
fi
fresh=()
[ -f build/CMakeCache.txt ] || fresh=(-DMX_UNITY=ON)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${fresh[@]}"
if [ $# -gt 0 ]; then
    cmake --build build -j"${MX_JOBS:-$(nproc)}" --target "$@"
else
    cmake --build build -j"${MX_JOBS:-$(nproc)}"
fi
