#!/usr/bin/env bash
# Configures and builds the program, the tests, the benchmarks and the sample model into build/.
# MX_JOBS=n limits the parallel compiles (default: every core). A new build folder is made as a
# unity build (several sources per compile, see src/CMakeLists.txt), which halves a first build;
# a folder configured before keeps its own choice (-DMX_UNITY=OFF or ON).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v cmake >/dev/null 2>&1 || ! command -v ninja >/dev/null 2>&1; then
    echo "build: cmake or ninja is missing; run 'bash scripts/install-deps.sh' first." >&2
    exit 1
fi
fresh=()
[ -f build/CMakeCache.txt ] || fresh=(-DMX_UNITY=ON)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${fresh[@]}"
cmake --build build -j"${MX_JOBS:-$(nproc)}"
