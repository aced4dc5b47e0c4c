#!/usr/bin/env bash
# Configures and builds into build/: the targets named as arguments, or without arguments
# everything (the program, the tests, the benchmarks and the sample model). MX_JOBS=n limits the
# parallel compiles (default: every core). A new build folder is made as a unity build (several
# sources per compile, see the root CMakeLists.txt), which halves a first build; a folder
# configured before keeps its own choice (-DMX_UNITY=OFF or ON).
# CMake configures only a new folder (or one whose last configure did not finish): after that the
# build itself configures again when a CMake file, or in a unity build a source, has changed. The
# first configure's report goes to build/configure.log and is shown only when it fails, and a new
# folder keeps CMake's notes of optional packages it did not find out of later reports.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v cmake >/dev/null 2>&1 || ! command -v ninja >/dev/null 2>&1; then
    echo "build: cmake or ninja is missing; run 'bash scripts/install-deps.sh' first." >&2
    exit 1
fi
if [ ! -f build/CMakeCache.txt ] || [ ! -f build/build.ninja ]; then
    fresh=()
    [ -f build/CMakeCache.txt ] || fresh=(-DMX_UNITY=ON -DCMAKE_MESSAGE_LOG_LEVEL=NOTICE)
    mkdir -p build
    echo "build: configuring build/ (once; the report is in build/configure.log)"
    if ! cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${fresh[@]}" >build/configure.log 2>&1; then
        cat build/configure.log >&2
        echo "build: configuring build/ failed (the report above is in build/configure.log)" >&2
        exit 1
    fi
fi
if [ $# -gt 0 ]; then
    cmake --build build -j"${MX_JOBS:-$(nproc)}" --target "$@"
else
    cmake --build build -j"${MX_JOBS:-$(nproc)}"
fi
