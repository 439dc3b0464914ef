#!/usr/bin/env bash
# Builds KelvraIDE and starts it. Without a display it runs under Xvfb (say so on the console).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KELVRA_BUILD_DIR:-$root/build}"

KELVRA_BUILD_DIR="$build" bash "$root/scripts/build.sh" -DKELVRA_BUILD_TESTS=OFF -DKELVRA_BUILD_BENCH=OFF
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting KelvraIDE under Xvfb (virtual display)."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$build/app/KelvraIDE" "$@"
fi
exec "$build/app/KelvraIDE" "$@"
