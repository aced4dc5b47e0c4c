#!/usr/bin/env bash
# The README's first command (scripts/run-sample.sh) builds only what the program and its sample
# model need before it starts the program. Run against stand-in system commands, it asks cmake
# for those two targets alone and starts the program on the sample; in the real build tree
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
# record how they were called.
bin="$work/bin"
mkdir -p "$bin"
printf '#!/bin/bash\nprintf "install ok installed"\n' >"$bin/dpkg-query"
printf '#!/bin/bash\necho de_DE.utf8\n' >"$bin/locale"
printf '#!/bin/bash\necho 1000\n' >"$bin/id"
for tool in cmake ninja xvfb-run; do
    printf '#!/bin/bash\necho "%s $*" >>"$LOG"\n' "$tool" >"$bin/$tool"
done
chmod +x "$bin"/*
for tool in bash grep tr cat dirname nproc; do ln -sf "$(command -v $tool)" "$bin/$tool"; done

env -i PATH="$bin" LOG="$work/log" bash "$root/scripts/run-sample.sh" </dev/null >"$work/out" 2>&1
status=$?
builds=$(grep -c "^cmake --build" "$work/log")
[ "$status" = 0 ] && [ "$builds" = 1 ] &&
    grep -qE "^cmake --build build -j[0-9]+ --target modelux64 mx_sample_house$" "$work/log"
result=$?
check "only the program and the sample model are built" "status $status, calls: $(cat "$work/log") $(cat "$work/out")" $result

grep -q "^xvfb-run .* ./build/modelux64 build/samples/house/house.obj$" "$work/log"
result=$?
check "the program starts on the sample house" "calls: $(cat "$work/log")" $result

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
