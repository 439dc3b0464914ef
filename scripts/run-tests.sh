#!/usr/bin/env bash
# Builds everything (the benchmarks too, which never run here) and runs every test with ctest.
# Extra arguments go to ctest (-R NAME, -V...); KELVRA_CMAKE_ARGS adds configure options.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KELVRA_BUILD_DIR:-$root/build}"

# shellcheck disable=SC2086 # the options are words
KELVRA_BUILD_DIR="$build" bash "$root/scripts/build.sh" -DKELVRA_BUILD_TESTS=ON -DKELVRA_BUILD_BENCH=ON ${KELVRA_CMAKE_ARGS:-}
bash "$root/scripts/check-layers"
export QT_QPA_PLATFORM=offscreen
cd "$build"
# Most tests wait on shells, git and timers rather than compute, so twice as many run as there are
# processors.
ctest --output-on-failure --parallel "$(($(nproc) * 2))" --timeout 300 "$@"
