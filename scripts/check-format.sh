#!/usr/bin/env bash
# Fails when a C++ file under src, tests, bench, fuzz or samples differs from what clang-format
# makes of it with the root .clang-format, and shows each place (MX_JOBS=n files at once at most).
# To format them all:
#   find src tests bench fuzz samples -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | xargs -0 clang-format-14 -i
set -euo pipefail
cd "$(dirname "$0")/.."
find src tests bench fuzz samples -type f \( -name '*.h' -o -name '*.cpp' \) -print0 |
    xargs -0 -r -P "${MX_JOBS:-$(nproc)}" -n 20 clang-format-14 --dry-run -Werror
