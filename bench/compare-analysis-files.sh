#!/usr/bin/env bash
# Proves that a change leaves every file of the report's analysis byte for byte as it was: builds
# bench/analysis_files from a base commit (default: where this branch left main) in a separate
# tree, runs it and this build's for 500 and 2,000 panels, and compares the two folders with
# diff -r (sun-path, shading, ray and key files, the log and the results in memory).
#
#   bench/compare-analysis-files.sh [BASE_COMMIT]
#
# Env: MX_BUILD (this checkout's build folder, default build), MX_JOBS (parallel compiles, default
# 3), MX_COMPARE_DIR (work folder, default /dev/shm/mx-compare-analysis), MX_COMPARE_PANELS
# (default "500 2000"), MX_COMPARE_BASE_TREE (the base build, default
# $TMPDIR/mx-compare-base-<commit>, kept for the next comparison).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
base=${1:-$(git -C "$here" merge-base HEAD main)}
build=${MX_BUILD:-$here/build}
work=${MX_COMPARE_DIR:-/dev/shm/mx-compare-analysis}
panels=${MX_COMPARE_PANELS:-500 2000}
base_tree=${MX_COMPARE_BASE_TREE:-${TMPDIR:-/tmp}/mx-compare-base-$(git -C "$here" rev-parse --short "$base")}

# The base tree: the base commit's sources with this checkout's tool, built once.
if [ ! -x "$base_tree/build/bench/analysis_files" ]; then
    mkdir -p "$base_tree"
    git -C "$here" archive "$base" | tar -x -C "$base_tree"
    cp "$here/bench/analysis_files.cpp" "$here/bench/SolarSite.h" "$base_tree/bench/"
    # ccache speeds up a second base tree where it is installed; the build does not need it.
    launcher=()
    command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S "$base_tree" -B "$base_tree/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DMX_TEST_PER_CASE=OFF "${launcher[@]}" >/dev/null
    cmake --build "$base_tree/build" -j"${MX_JOBS:-3}" --target analysis_files >/dev/null
fi
cmake --build "$build" -j"${MX_JOBS:-3}" --target analysis_files >/dev/null

status=0
for n in $panels; do
    rm -rf "$work/base-$n" "$work/new-$n"
    mkdir -p "$work"
    "$base_tree/build/bench/analysis_files" "$n" "$work/climate.csv" "$work/base-$n"
    "$build/bench/analysis_files" "$n" "$work/climate.csv" "$work/new-$n"
    # The log and results name each folder; compare them with the folder names made equal.
    for side in base new; do
        sed -i "s#$work/$side-$n/##g" "$work/$side-$n/analysis.log" "$work/$side-$n/results.txt"
    done
    files=$(find "$work/new-$n" -type f | wc -l)
    if diff -r -q "$work/base-$n" "$work/new-$n"; then
        echo "$n panels: all $files files byte for byte equal"
        rm -rf "$work/base-$n" "$work/new-$n" # some GB of files: kept only when they differ
    else
        echo "$n panels: FILES DIFFER (kept in $work/base-$n and $work/new-$n)"
        status=1
    fi
done
exit $status
