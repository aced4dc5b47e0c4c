#!/usr/bin/env bash
# Builds everything and runs the whole test suite; each test program gets its own virtual
# X server with Mesa's software OpenGL (tests/run-with-display.sh). Missing packages are
# installed first (nothing is asked when none is missing). MX_JOBS=n limits the parallel compiles and
# test programs (default: every core); MX_TEST_JOBS=n sets the test programs alone.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# No include may point up a layer; this fails before anything is built.
bash scripts/check-layers.sh
bash scripts/build.sh
# A build that registered no tests is a failure, not a pass.
ctest --test-dir build --output-on-failure --no-tests=error -j"${MX_TEST_JOBS:-${MX_JOBS:-$(nproc)}}" --timeout 600
