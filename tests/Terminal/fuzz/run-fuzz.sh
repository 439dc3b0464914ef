#!/usr/bin/env bash
# Builds the fuzz target with clang (libFuzzer + AddressSanitizer) in its own build directory and
# runs it for a bounded time on a corpus seeded from the program captures and protocol lines.
# Usage: run-fuzz.sh <build dir> [seconds]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
build="${1:?build directory}"
seconds="${2:-25}"

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
# -O1 with line tables is what libFuzzer recommends, and half the build time of -O2 -g; a unity
# build compiles the sanitised sources in one bundle.
cmake -S "$here/target" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" -DCMAKE_UNITY_BUILD=ON \
    -DKELVRA_ROOT="$root" "${launcher[@]}" >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "${KELVRA_FUZZ_JOBS:-2}"

# The first byte of an input picks its kind (FuzzEntry.cpp): 0 terminal output, 1 kelvra-crew mcp,
# 2 kelvra-memory-mcp, 3 the line server under small limits, 4 crew socket lines.
corpus="$build/corpus"
mkdir -p "$corpus"
for fixture in "$root"/tests/Terminal/reference/fixtures/*.bin; do
    { printf '\000'; cat "$fixture"; } >"$corpus/$(basename "$fixture")"
done
printf '\000\033[38:2::1:2:3m\033(0lqk\033(B\033[5;10r\033[99L\033]0;t\007\033P+q\033\\\303' >"$corpus/seed-mixed"
mcp='{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}}
{"jsonrpc":"2.0","method":"notifications/initialized"}
{"jsonrpc":"2.0","id":2,"method":"tools/list"}
{"jsonrpc":"2.0","id":"3","method":"tools/call","params":{"name":"read_agent","arguments":{"name":"Bo","lines":5}}}
{"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"memory_search","arguments":{"query":"a/b"}}}
[{"id":5,"method":"ping"}]
{"id":6,"method":"tools/call","params":{"name":"session_recall","arguments":{"limit":2}}}'
printf '\001%s\n' "$mcp" >"$corpus/seed-crew-mcp"
printf '\002%s\n' "$mcp" >"$corpus/seed-memory-mcp"
printf '\003\377\004%s\n{"id":[[[[1]]]],"method":"echo","params":{"a":[1,{"b":"/"}]}}\n' "$mcp" >"$corpus/seed-line-limits"
printf '\004%s\n%s\n' '{"v":1,"op":"send","args":{"to":"all","message":"hi"},"pane":"P1","token":"T","client":"cli"}' \
    '{"ok":true,"text":"sent","recognized":true,"name":"Ada","role":"worker","instructions":null}' >"$corpus/seed-crew-wire"

# Bounded in time and memory: a leak or an allocation past the limits fails the run.
exec "$build/terminal_fuzz" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -malloc_limit_mb=512 \
    -timeout=10 -print_final_stats=1 "$corpus"
