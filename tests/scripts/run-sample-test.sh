#!/usr/bin/env bash
# The README's first command (scripts/run-sample.sh) builds only what the program and its sample
# model need before it starts the program. Run against stand-in system commands, it asks cmake
# for those two targets alone and starts the program on the sample, configures a new build folder
# once without showing CMake's report, and a configured one not again; in the real build tree
# (the folder given as the first argument), nothing those targets need is a test or a benchmark,
# and the program's target brings the sign pictures its Signs button needs.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

check() { # name, text shown on failure, result of the test
    if [ "$3" != 0 ]; then
        echo "FAILED: $1: $2"
        failures=$((failures + 1))
    else
        echo "ok: $1"
    fi
}

# Stand-ins: every package is installed, the tests' locale exists; cmake, ninja and xvfb-run
# record how they were called, and cmake's configure leaves the files a configured folder holds.
bin="$work/bin"
mkdir -p "$bin"
printf '#!/bin/bash\nprintf "install ok installed"\n' >"$bin/dpkg-query"
printf '#!/bin/bash\necho de_DE.utf8\n' >"$bin/locale"
printf '#!/bin/bash\necho 1000\n' >"$bin/id"
for tool in ninja xvfb-run; do
    printf '#!/bin/bash\necho "%s $*" >>"$LOG"\n' "$tool" >"$bin/$tool"
done
cat >"$bin/cmake" <<'STANDIN'
#!/bin/bash
echo "cmake $*" >>"$LOG"
[ "$1" = -S ] && mkdir -p build && touch build/CMakeCache.txt build/build.ninja && echo "-- Could NOT find XKB"
exit 0
STANDIN
chmod +x "$bin"/*
for tool in bash grep tr cat dirname nproc mkdir touch; do ln -sf "$(command -v $tool)" "$bin/$tool"; done

# The scripts run in a tree of their own, so the build folder they find is new.
tree="$work/tree"
mkdir -p "$tree/scripts"
cp "$root/scripts/run-sample.sh" "$root/scripts/install-deps.sh" "$root/scripts/build.sh" "$tree/scripts/"
runSample() { env -i PATH="$bin" LOG="$work/log" bash "$tree/scripts/run-sample.sh" </dev/null >"$work/out" 2>&1; }

runSample
status=$?
builds=$(grep -c "^cmake --build" "$work/log")
[ "$status" = 0 ] && [ "$builds" = 1 ] &&
    grep -qE "^cmake --build build -j[0-9]+ --target modelux64 mx_sample_house$" "$work/log"
result=$?
check "only the program and the sample model are built" "status $status, calls: $(cat "$work/log") $(cat "$work/out")" $result

grep -q "^xvfb-run .* ./build/modelux64 build/samples/house/house.obj$" "$work/log"
result=$?
check "the program starts on the sample house" "calls: $(cat "$work/log")" $result

[ "$(grep -c "^cmake -S" "$work/log")" = 1 ] && grep -q -- "-DCMAKE_MESSAGE_LOG_LEVEL=NOTICE" "$work/log" &&
    ! grep -q "XKB" "$work/out"
result=$?
check "a new build folder is configured once, its report kept out of sight" "calls: $(cat "$work/log") output: $(cat "$work/out")" $result

: >"$work/log"
runSample
status=$?
[ "$status" = 0 ] && ! grep -q "^cmake -S" "$work/log" && grep -q "^cmake --build" "$work/log"
result=$?
check "a configured build folder is not configured again at the next start" "status $status, calls: $(cat "$work/log")" $result

# What the two targets need, as the real build tree has them.
if [ -f "$build/build.ninja" ] && command -v ninja >/dev/null 2>&1; then
    inputs=$(ninja -C "$build" -t inputs modelux64 mx_sample_house 2>&1)
    grep -q "Modelux64.cpp" <<<"$inputs" && ! grep -qE "(^|/)(tests|bench)/" <<<"$inputs"
    result=$?
    check "the program's targets need no test or benchmark" "$(grep -E "(^|/)(tests|bench)/" <<<"$inputs" | head)" $result
    # Without the sign pictures beside it the program hides its Signs button.
    query=$(ninja -C "$build" -t query modelux64 2>&1)
    grep -qE "\|\| samples/mx_sign_pictures$" <<<"$query"
    result=$?
    check "the program comes with its sign pictures" "$(head -c 400 <<<"$query")" $result
fi

exit $((failures > 0))
