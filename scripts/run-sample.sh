#!/usr/bin/env bash
# Sets everything up on a fresh machine and starts the program on the bundled sample house.
# Missing packages are installed first (nothing is asked when none is missing).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Only the program (with the sign pictures beside it) and the sample model it opens; the test
# command builds the rest.
bash scripts/build.sh modelux64 mx_sample_house
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # No screen: run on a virtual X server with software OpenGL.
    exec xvfb-run -a -s "-screen 0 1920x1080x24" env LIBGL_ALWAYS_SOFTWARE=1 ./build/modelux64 build/samples/house/house.obj
fi
exec ./build/modelux64 build/samples/house/house.obj
