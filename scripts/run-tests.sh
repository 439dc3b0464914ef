#!/usr/bin/env bash
# Builds everything and runs every test with ctest. Extra arguments go to ctest (-R NAME, -V...).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KELVRA_BUILD_DIR:-$root/build}"

KELVRA_BUILD_DIR="$build" bash "$root/scripts/build.sh" -DKELVRA_BUILD_TESTS=ON -DKELVRA_BUILD_BENCH=ON
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@"
