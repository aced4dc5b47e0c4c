#!/usr/bin/env bash
# Builds everything and runs the whole test suite under a virtual X server with Mesa's
# software OpenGL.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600
