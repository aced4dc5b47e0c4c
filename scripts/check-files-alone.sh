#!/usr/bin/env bash
# Compiles every source of the program, the tests and the benchmarks on its own, as the default
# build does (no unity batches, gcc, warnings as errors), but only as far as the compiler's checks
# go (-fsyntax-only): no code is generated and nothing is linked. CI's other builds compile the
# sources in unity batches, where one file's includes and names reach the next file of its batch;
# this check keeps a plain "cmake -S . -B b && cmake --build b" compiling.
# Usage: scripts/check-files-alone.sh [build folder, default build-alone]; MX_JOBS=n compiles at once.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build-alone}
jobs=${MX_JOBS:-$(nproc)}
cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMX_UNITY=OFF -DMX_WERROR=ON \
    -DMX_BUILD_BENCH=ON -DMX_BUILD_TESTS=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$folder.configure.log" 2>&1 ||
    { cat "$folder.configure.log"; exit 1; }
# The sources include the meta-object code Qt's generator writes; that runs first.
mapfile -t generated < <(ninja -C "$folder" -t targets all | grep -oE '^[A-Za-z0-9_]+_autogen:' | tr -d : | sort -u)
cmake --build "$folder" -j"$jobs" --target "${generated[@]}" >/dev/null
python3 - "$folder/compile_commands.json" "$jobs" <<'PY'
import json, shlex, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

entries = json.load(open(sys.argv[1]))

def check(entry):
    words = shlex.split(entry["command"])
    # Drop the object file: a syntax check writes none.
    if "-o" in words:
        at = words.index("-o")
        del words[at:at + 2]
    done = subprocess.run(words + ["-fsyntax-only"], cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], done.returncode, done.stdout + done.stderr

failed = 0
with ThreadPoolExecutor(max_workers=int(sys.argv[2])) as pool:
    for source, status, output in pool.map(check, entries):
        if status != 0 or output.strip():
            failed += 1
            print(f"FAILED on its own: {source}\n{output}", flush=True)
print(f"{len(entries)} sources checked on their own, {failed} failed")
sys.exit(1 if failed else 0)
PY
