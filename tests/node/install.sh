#!/usr/bin/env bash
# Installs the tests' node package (the pinned MCP SDK) into a folder of the build tree, once per
# lock file. npm's cache is the folder's sibling npm-cache, inside the build tree too: never ~/.npm.
# A re-install prefers what that cache holds, so only the first install needs the registry.
# Usage: install.sh <node folder>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mkdir -p "$1"
work="$(cd "$1" && pwd)"
cp "$here/package.json" "$here/package-lock.json" "$work/"
cd "$work"
if ! cmp -s package-lock.json node_modules/.kelvra-installed-lock 2>/dev/null; then
    npm_config_cache="$(dirname "$work")/npm-cache" npm_config_update_notifier=false \
        npm ci --no-audit --no-fund --loglevel=error --prefer-offline >&2
    cp package-lock.json node_modules/.kelvra-installed-lock
fi
