#!/usr/bin/env bash
# Runs the MCP client tests against the built kelvra-memory-mcp with the official TypeScript SDK.
# Usage: run-mcp-client-tests.sh <kelvra-memory-mcp binary> <work folder>
# Exits 77 (reported by ctest as skipped) when node or npm is missing.
set -euo pipefail
binary="$(realpath "$1")"
work="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    echo "SKIPPED: node and npm are needed for the MCP client tests (apt-get install nodejs npm)"
    exit 77
fi

mkdir -p "$work"
cp "$here/package.json" "$here/package-lock.json" "$here/mcp-client.test.mjs" "$work/"
cd "$work"
# Install once per lock file; a fresh machine fetches the pinned SDK from the npm registry.
if ! cmp -s package-lock.json node_modules/.kelvra-installed-lock 2>/dev/null; then
    npm ci --no-audit --no-fund --loglevel=error
    cp package-lock.json node_modules/.kelvra-installed-lock
fi
KELVRA_MEMORY_MCP="$binary" exec node --test mcp-client.test.mjs
