#!/usr/bin/env bash
# Compiles every source of the program, the tests and the benchmarks on its own, as a plain build
# without unity batches does, but only as far as the compiler's checks go (-fsyntax-only): no code
# is generated and nothing is linked. CI's builds compile the sources in unity batches, where one
# file's includes, using-directives and file-local names reach the files after it in its batch, so
# a file that compiles only thanks to an earlier one would pass them and break a plain
# "cmake -S . -B b && cmake --build b". The batches themselves fail on every warning of a file's own
# text, shadowing included; this check adds what only a file alone shows: a name it uses without
# declaring or including it.
# It runs clang with the precompiled standard library, Qt and GoogleTest headers the clang builds
# use, which keeps it to a few minutes on two cores.
# Usage: scripts/check-files-alone.sh [build folder, default build-alone]; MX_JOBS=n compiles at once.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build-alone}
jobs=${MX_JOBS:-$(nproc)}
mkdir -p "$folder"
if ! cmake -S . -B "$folder" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMX_UNITY=OFF -DMX_PCH=ON -DMX_WERROR=OFF -DMX_BUILD_BENCH=ON \
    -DMX_BUILD_TESTS=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$folder/configure.log" 2>&1; then
    cat "$folder/configure.log"
    exit 1
fi
# The sources include the meta-object code Qt's generator writes, and the compiles take the
# precompiled headers: both are made first. The generator's steps are run straight from the build
# file: as build targets they would wait for every library their program links, which would
# compile the whole program first, while what they generate needs nothing built.
(
    cd "$folder"
    ninja -t targets all | grep -oE '^[^ /:][^ :]*_autogen/timestamp' | sort -u |
        while read -r step; do ninja -t commands -s "$step"; done
) | xargs -P "$jobs" -d '\n' -I{} sh -c '{}' >/dev/null
cmake --build "$folder" -j"$jobs" --target mx_pch mx_pch_tests >/dev/null
python3 - "$folder/compile_commands.json" "$jobs" "$PWD" <<'PY'
import json, shlex, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

entries, jobs, root = json.load(open(sys.argv[1])), int(sys.argv[2]), sys.argv[3]
# Our own sources; the meta-object files are generated and the precompiled-header holders empty.
entries = [e for e in entries if e["file"].startswith(root + "/") and
           e["file"].split(root + "/", 1)[1].split("/", 1)[0] in ("src", "tests", "bench", "samples", "fuzz")]

def check(entry):
    words = shlex.split(entry["command"])
    # Drop the object file: a syntax check writes none.
    if "-o" in words:
        at = words.index("-o")
        del words[at:at + 2]
    done = subprocess.run(words + ["-fsyntax-only", "-Wno-everything"], cwd=entry["directory"],
                          capture_output=True, text=True)
    return entry["file"], done.returncode, done.stdout + done.stderr

failed = 0
with ThreadPoolExecutor(max_workers=jobs) as pool:
    for source, status, output in pool.map(check, entries):
        if status != 0:
            failed += 1
            print(f"FAILED on its own: {source}\n{output}", flush=True)
print(f"{len(entries)} sources checked on their own, {failed} failed")
sys.exit(1 if failed else 0)
PY
