#!/usr/bin/env bash
# Builds everything and runs the whole test suite; each test program gets its own virtual
# X server with Mesa's software OpenGL (tests/run-with-display.sh). Missing packages are
# installed first (nothing is asked when none is missing).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# No include may point up a layer; this fails before anything is built.
bash scripts/check-layers.sh
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600
