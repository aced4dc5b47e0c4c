#!/usr/bin/env bash
# Configures and builds into build/: the targets named as arguments, or without arguments
# everything (the program, the tests, the benchmarks and the sample model).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v cmake >/dev/null 2>&1 || ! command -v ninja >/dev/null 2>&1; then
    echo "build: cmake or ninja is missing; run 'bash scripts/install-deps.sh' first." >&2
    exit 1
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ $# -gt 0 ]; then
    cmake --build build -j"$(nproc)" --target "$@"
else
    cmake --build build -j"$(nproc)"
fi
