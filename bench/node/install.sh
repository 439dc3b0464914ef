#!/usr/bin/env bash
# Installs the pinned MCP SDK for the start-up benchmark's peer into a work folder outside the
# sources, once per lock file. Usage: install.sh <work folder>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$1"
mkdir -p "$work"
cp "$here/package.json" "$here/package-lock.json" "$here/mcp-peer-server.mjs" "$work/"
cd "$work"
if ! cmp -s package-lock.json node_modules/.kelvra-installed-lock 2>/dev/null; then
    npm ci --no-audit --no-fund --loglevel=error --prefer-offline >&2
    cp package-lock.json node_modules/.kelvra-installed-lock
fi
