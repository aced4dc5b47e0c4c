#!/usr/bin/env bash
# Runs one test program on a virtual X server of its own (Mesa's software OpenGL), so tests that
# move the pointer or the keyboard focus never meet tests running beside them.
set -u
displayFile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$displayFile" 2>/dev/null &
xvfb=$!
# A busy machine may start the server slowly: only a server that ends, or is not up after the
# hang limit, fails the run.
deadline=$((SECONDS + 300))
while [ ! -s "$displayFile" ] && [ "$SECONDS" -lt "$deadline" ] && kill -0 "$xvfb" 2>/dev/null; do
    sleep 0.05
done
if [ ! -s "$displayFile" ]; then
    echo "virtual X server did not start" >&2
    kill "$xvfb" 2>/dev/null
    rm -f "$displayFile"
    exit 1
fi
export DISPLAY=":$(head -n1 "$displayFile")"
export QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1
"$@"
status=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
rm -f "$displayFile"
exit $status
