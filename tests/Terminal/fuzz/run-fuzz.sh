#!/usr/bin/env bash
# Builds the terminal fuzz target with clang (libFuzzer + AddressSanitizer) in its own build
# directory and runs it for a bounded time on a corpus seeded from the program captures.
# Usage: run-fuzz.sh <build dir> [seconds]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
build="${1:?build directory}"
seconds="${2:-25}"

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$here/target" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELVRA_ROOT="$root" "${launcher[@]}" >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "${KELVRA_FUZZ_JOBS:-2}"

corpus="$build/corpus"
mkdir -p "$corpus"
cp "$root"/tests/Terminal/reference/fixtures/*.bin "$corpus/"
printf '\033[38:2::1:2:3m\033(0lqk\033(B\033[5;10r\033[99L\033]0;t\007\033P+q\033\\\303' >"$corpus/seed-mixed"

# Bounded in time and memory: a leak or an allocation past the limits fails the run.
exec "$build/terminal_fuzz" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -malloc_limit_mb=512 \
    -timeout=10 -print_final_stats=1 "$corpus"
